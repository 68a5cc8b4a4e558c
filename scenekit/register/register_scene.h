#pragma once
// The kit's demo scene: each frame binds the scene's framebuffer object,
// adds to the beat pulse, runs one of nine passes chosen by fx and reads the
// picture back into memory for the GL scene source. GL context thread only.
#include <cstdint>
#include <memory>

#include "scenekit/body.h"
#include "scenekit/framedriver.h"
#include "scenekit/objmesh.h"
#include "scenekit/shaderprog.h"

class register_scene final : public scene_callback {
 public:
  // register_render.
  void render_frame(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1, float pos_y) override;

  // Colour attachments 0 and 1 as B, G, R, A bytes, bottom row first;
  // width * height * 4 bytes each once fbo_create ran.
  std::unique_ptr<uint8_t[]> readback[2];
  uint32_t fbo_texture = 0;  // colour target of fbo_resolve
  uint32_t rb_colour0 = 0;
  uint32_t rb_colour1 = 0;
  uint32_t rb_depth = 0;
  uint32_t fbo_draw = 0;  // every pass draws here
  uint32_t fbo_resolve = 0;
  shaderprog programs;  // the passes use slots 1 to 9; an empty slot acts as program 0
  int32_t width = 0;
  int32_t height = 0;
  int32_t reserved = 0;
  // Held, not owned. The figure passes draw body_a while register_pos_y is
  // below 0.5 and body_b otherwise; a missing body is neither written nor
  // drawn.
  body* body_a = nullptr;
  body* body_b = nullptr;
  // 0: the figures' body-part mesh; 11: the room, loaded by register_init;
  // 1, 2, 6-10 drawn by the passes.
  objmesh meshes[12];
};

extern float register_pulse;           // grows by p^5 every frame
extern float register_pos_y;           // the frame's pos_y, stored before its pass
extern register_scene* scene_current;  // the scene the GL scene source shows
extern objmesh scene_objmesh;          // made at start, destroyed at exit; nothing draws it

// Tests: pulse, pos_y and scene_current back to their start.
void register_reset();

// Compiles slot 9 from the scene's two shader files, creates the
// framebuffer object at width x height and loads the room mesh, keeping its
// file's normals. Nothing is tested: missing files show only in the printed
// messages.
void register_init(register_scene& s, int32_t width, int32_t height);
void register_render(register_scene& s, int32_t fx, float ttime, float ttimebeat, float slider0, float slider1,
                     float pos_y);

void fbo_create(register_scene& s);
// Binds fbo_draw with both colour attachments as draw buffers, the viewport
// and identity projection, texture and modelview matrices.
void fbo_bind(register_scene& s);
// Resolves attachment 0 (and 1 when which is non-zero) and reads it into
// readback[0] (and [1]); ends with framebuffer 0 bound and no program.
void fbo_readback(register_scene& s, uint8_t which);
// scene_current's readback[0]; null without a current scene.
uint8_t* scene_pixels();

// The passes, by fx: 0 rows, 1 sequence, 2 chevron, 3 layers, 4 room,
// 5 wire_row, 6 lattice_small, 7 spin, 9 lattice.
using register_pass = void(register_scene& s, const scene_input& dat, float slider0, float slider1, float pos_y,
                           float ttime, float ttimebeat);
using register_pass_fn = register_pass*;
register_pass register_pass_rows;
register_pass register_pass_sequence;
register_pass register_pass_chevron;
register_pass register_pass_layers;
register_pass register_pass_room;
register_pass register_pass_wire_row;
register_pass register_pass_lattice_small;
register_pass register_pass_spin;
register_pass register_pass_lattice;

// The pass table: null where fx runs no pass.
constexpr int REGISTER_PASSES = 10;
extern const register_pass_fn register_passes[REGISTER_PASSES];
