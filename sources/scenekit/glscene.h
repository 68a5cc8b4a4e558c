#pragma once
// The GL scene source: the kit's register scene shown in a deck. The deck in
// slot 0 ticks the scene once a render, copies its picture into the deck
// frame, publishes it for the other slots and keeps the frame's inverted
// alpha for fader map 1; decks in slots 1-3 copy the published picture.
// The scene runs at the output frame's size. It has no registry row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/decks/source.h"
#include "gui/widgets/widgets.h"
#include "sources/picture/frame.h"

struct glscene_state {
  int32_t enc[3];  // relative encoders 1-3 of the deck; nothing reads them
  int32_t fx;      // scene pass
  int32_t time_base;  // record clock (ms) where the scene time starts
  int32_t sl1, sl2, sl3;
  int32_t time_wrap;   // s
  int32_t time_shift;  // ms
  int32_t sld1_per, sld1_amp;
  int32_t sld2_per, sld2_amp;
  int32_t sld3_per, sld3_amp;
  int32_t time_per, time_amp;
  int32_t time2_per, time2_amp;
  int32_t speed;    // thousandths
  int32_t scratch;  // written and shown only
  int32_t speed_mul;
  uint8_t keep_time;  // a new fx keeps the running time
  uint8_t pause;      // the scene time stays at time_shift
};
static_assert(sizeof(glscene_state) == 96);

class register_scene;
class body;

// The picture slot 0 published: two frame-sized buffers, the front one
// readable under the lock.
// The scene's read-back buffer trades places with the back one after each
// tick, so publishing copies nothing.
struct glscene_publish {
  std::mutex lock;
  std::unique_ptr<uint8_t[]> buf[2];
  size_t pixels = 0;  // of each buffer
  int front = 0;
  bool ready = false;  // a picture was published at the current size
};

struct glscene_module {
  glscene_state templ{};
  int32_t last_base = 0;
  source_panel panel{};
  // The scene message 0 built, and what it holds.
  register_scene* scene = nullptr;
  body* bodies[2] = {};
  glscene_publish pub;
  // Slot 0's inverted alpha, handed to fader map 1 by the map step.
  std::vector<uint8_t> map;
  bool map_fresh = false;
};
extern glscene_module glscene;
// The names the panels and tests use.
extern glscene_state& glscene_template;
extern int32_t& glscene_last_base;
extern gui_window& glscene_panel;
extern gui_window& glscene_panel2;

void glscene_handler(uint8_t msg, source_call* rec);

// Panel callbacks on the template.
int32_t glscene_fx_get();
void glscene_fx_set(int32_t value);
void glscene_restart(int32_t item);
// Message 11: the two panels, reported in the record.
void glscene_panels_build(source_call* rec);

// Copies n pixels and writes 255 minus each one's top byte into map.
void glscene_copy_capture(uint32_t* dst, const uint32_t* src, uint8_t* map, size_t n);

// The scene time in ms and the three slider values at record clock t.
int32_t glscene_time(const glscene_state& s, int32_t t);
float glscene_slider(int32_t sl, int32_t amp, int32_t per, int32_t t);

// Engine thread, between frames (no worker renders): slot 0's latest
// inverted alpha into fader map 1 and its thumbnail. Nothing when nothing
// new was captured, fewer than two fader maps exist or map 1 is not
// frame-sized.
void glscene_map_step();

// Exit, before the GL stage closes: message 9, which releases the scene.
void glscene_free();

// Tests: scene released, panels freed, module state to its start.
void glscene_reset();

// ---- the GL side (glscene_gl.cpp) ----
// Builds the scene at width x height from the scene data, makes it current
// and installs it in the frame driver. The GL context must be current and
// the kit's GL started.
void glscene_scene_build(int32_t width, int32_t height);
// Frees the scene's GL names, buffers, meshes and bodies; clears
// scene_current and the driver's callback.
void glscene_scene_release();
// The frame driver's tick inside a save and restore of the GL state the
// graphics library's stage relies on (framebuffers, program, buffers,
// matrices, attributes). Without the kit's GL started, a plain tick.
void glscene_tick(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1, float pos_y);

// The scene data's folder and files.
constexpr const char* GLSCENE_DIR = "dat/demos/pelja/";
constexpr int GLSCENE_MESHES = 11;  // meshes 0-10; null: not loaded
extern const char* const glscene_mesh_files[GLSCENE_MESHES];
extern const char* const glscene_body_files[2];
extern const char* const glscene_vertex_file;        // slots 1-8
extern const char* const glscene_fragment_files[8];  // slots 1-8
