#pragma once
// The kelmlogo source: a logo as a mosaic of coloured discs on white. At
// load the discs are packed into the black area of a mask picture and each
// becomes a 3D particle whose depth makes it cover its disc exactly; every
// render flies the particles in from behind the viewer along three easing
// curves, by the time since the deck's attach, and draws them back to front.
// The module also builds random walks over a logo mesh and holds drawing
// routines for them, for the logo picture and for the particles, which the
// entry function never calls.
//
// Everything but the per-deck attach time is module-wide and shared by the
// decks that hold the source: renders take the module lock in turn, as
// each rewrites every particle's moved and screen position.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/3d/model.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int32_t KELMLOGO_DISCS = 131072;
constexpr int32_t KELMLOGO_EASE = 1025;      // samples of each easing curve
constexpr int32_t KELMLOGO_STEPS = 1024;     // fly-in steps of 5 ms
constexpr int32_t KELMLOGO_WALK = 64;        // indices of one mesh walk
constexpr int32_t KELMLOGO_POINTS = 128;     // a walk's point list
constexpr int32_t KELMLOGO_RIBBON = 8192;    // records of one ribbon
constexpr float KELMLOGO_FOCAL = 4096.0f;
constexpr uint32_t KELMLOGO_INSIDE = 0xFF000000u;  // a mask pixel inside the packing area

constexpr const char* KELMLOGO_PIC_LOGO = "kelmlogo\\kelmlogo_sm.tga";
constexpr const char* KELMLOGO_PIC_COLOUR = "kelmlogo\\kelmlogo_sm_updateex.tga";
constexpr const char* KELMLOGO_PIC_PALETTE = "kelmlogo\\colors.tga";
constexpr const char* KELMLOGO_PIC_ANDROID = "kelmlogo\\android.tga";
constexpr const char* KELMLOGO_PIC_MASK = "kelmlogo\\kelmlogo_bw_sm.tga";
constexpr const char* KELMLOGO_MESH_LOGO = "kelmlogo\\kelmlogo2.3ds";
constexpr const char* KELMLOGO_MESH_NEURON = "kelmlogo\\kelmneuron2.3ds";
constexpr const char* KELMLOGO_MESH_CLAIM = "kelmlogo\\kelm_claim.3ds";

struct kelmlogo_disc {
  int32_t x, y;    // centre in frame pixels
  int32_t radius;  // 2..15
  uint8_t red, green, blue;
};

struct kelmlogo_particle {
  float x, y, z;     // base position in view space, z away from the viewer
  float size;        // radius in view-space units
  float mx, my, mz;  // after this frame's motion
  float sx, sy;      // on the screen
  uint8_t red, green, blue;
};

// 19 words; only attach_time is read.
struct kelmlogo_state {
  int32_t word0;
  int32_t word1;
  int32_t attach_time;  // record clock when the source entered the slot
  int32_t words3_16[14];
  int32_t word17;
  int32_t word18;
};
static_assert(sizeof(kelmlogo_state) == 76);

// One disc of a frame as it is drawn.
struct kelmlogo_draw {
  int32_t x, y, radius, alpha;
  uint8_t rgb[3];
};

struct kelmlogo_module {
  picture pic_logo, pic_colour, pic_palette, pic_android, pic_mask;
  mesh_list mesh_logo, mesh_neuron, mesh_claim;
  kelmlogo_disc discs[KELMLOGO_DISCS];
  int32_t disc_count;
  kelmlogo_particle* particles;  // disc_count, ALLOC_MEM
  int32_t* order;                // particle indices by falling base depth, ALLOC_MEM
  kelmlogo_draw* draws;          // a frame's discs in drawing order, disc_count, ALLOC_MEM
  int32_t* walks;                // walk_count indices, ALLOC_MEM
  int32_t walk_count;
  // The logo as a frame-sized buffer for the ribbon's mix: the picture's
  // pixels, zero past its end.
  uint32_t* logo_frame;
  // The settled mosaic, the same for every deck from 5,120 ms on, kept for
  // the frame size and clip window it was drawn with.
  uint32_t* settled;
  int32_t settled_size[2];
  int32_t settled_key[6];  // 0: not drawn yet
  double ease_depth[KELMLOGO_EASE], ease_turn[KELMLOGO_EASE], ease_shift[KELMLOGO_EASE];
  float elapsed;  // ms since the rendered deck's attach
  kelmlogo_state templ;
  source_panel panel;  // "EXTRA3D": the standard frame, no control
};

extern kelmlogo_module kelmlogo;

// ---- entry ------------------------------------------------------------------
void kelmlogo_load();
// The load after its pictures and meshes: discs, particles and their order,
// walks, easing curves and the logo's frame-sized copy.
void kelmlogo_build();
void kelmlogo_attach();
void kelmlogo_render(source_call* rec);

// The fly-in of one frame: step k (0..1024, from the elapsed time) and the
// depth shift, sideways shift and turn it gives.
struct kelmlogo_motion {
  int32_t k;
  float dz, dx, ay;
};
kelmlogo_motion kelmlogo_motion_at(float elapsed);

// ---- discs and particles ------------------------------------------------------
// Pixel c + r * W of a picture read as a frame-sized array (W the frame
// width): 0 past its pixels and for a picture that is not 32-bit.
uint32_t kelmlogo_frame_pixel(const picture* pic, int64_t element);

// 1 when every ring sample of the candidate lies inside the mask.
int32_t kelmlogo_disc_fits(int32_t x, int32_t y, int32_t radius, const picture* mask);
// 1 when some disc of the count given lies too close to the candidate.
int32_t kelmlogo_disc_collides(int32_t x, int32_t y, int32_t radius, const kelmlogo_disc* discs,
                               int32_t count);
// Packs discs into the mask, largest grid first, coloured from the colour
// picture, at most capacity of them; the number packed.
int32_t kelmlogo_pack_discs(const picture* mask, const picture* colour, kelmlogo_disc* discs,
                            int32_t capacity);
// One particle per disc, depths drawn after a fixed seed.
void kelmlogo_make_particles(kelmlogo_particle* particles, const kelmlogo_disc* discs, int32_t count);

// ---- walks and routines -------------------------------------------------------
// The walks of the load over object: one of length indices from the first
// corner of every fourth face; the number of indices written. out must hold
// kelmlogo_walk_room(face count, length) indices.
int32_t kelmlogo_mesh_walks(int32_t* out, const mesh_object* object, int32_t face_step, int32_t corner_step,
                            int32_t length);
int64_t kelmlogo_walk_room(int32_t faces, int32_t length);

// Drawn from the object's camera-space vertices (as the renderer left them).
void kelmlogo_draw_tendril(uint32_t* frame, int32_t phase, const mesh_object* object, const int32_t* walk,
                           int32_t length, int32_t alpha);
void kelmlogo_draw_ribbon(uint32_t* frame, int32_t colour, int32_t thread, const mesh_object* object,
                          const int32_t* walk, int32_t length, float spread, float position, float window);
void kelmlogo_draw_tiles(uint32_t* frame, int32_t level);
// The particle other than skip whose last screen position lies nearest to
// (x, y) at a distance strictly between min and max; -1 when none does.
int32_t kelmlogo_nearest_particle(int32_t skip, float x, float y, int32_t min, int32_t max);

// A walk's point list: camera-space points of its vertices with midpoints
// between, up to KELMLOGO_POINTS, and its mean depth.
struct kelmlogo_points {
  float x[KELMLOGO_POINTS], y[KELMLOGO_POINTS], z[KELMLOGO_POINTS];
  int32_t n;
  float mean;
};
void kelmlogo_point_list(kelmlogo_points* list, const mesh_object* object, const int32_t* walk, int32_t length);
