#pragma once
// The model viewer ("qd-3d"): up to two meshes from the model list, drawn
// textured, flat, as wireframes and as soft dots, animated by oscillations
// and spins, deformed by morph sequences, procedural morphs and the sound
// spectrum, joined by merge lines and moved together by a master transform.
//
// The module data is shared by every deck slot that holds the source; all a
// render writes is indexed by its slot (0..3), which is also its render-slot
// index in the software renderer, so four decks render at once.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/3d/model.h"
#include "sources/3d/colours.h"
#include "sources/picture/frame.h"

constexpr int32_t VIEW3D_MODELS = 100;
constexpr int32_t VIEW3D_SLOTS = 4;
constexpr int32_t VIEW3D_SEQUENCES = 21;
constexpr int32_t VIEW3D_SEQUENCE_ENTRIES = 20;
constexpr int32_t VIEW3D_TEXTURES = 256;
constexpr int32_t VIEW3D_DOTS = 16384;
constexpr int32_t VIEW3D_DOT_HASH = 2 * VIEW3D_DOTS;  // power of two
constexpr int32_t VIEW3D_XFORM = 26;  // scale .. rot_zadd of one model

// The fields of one model, first and second alike. scale .. rot_zadd are the
// 26 transform values the master morph stores and interpolates.
struct view3d_model {
  int32_t model;       // index into the model list
  int32_t model_txt;   // 0.. textures, -1..-4 the frame of deck down, up, right, master
  int32_t model_line;  // 1 plain anti-aliased lines, other values a dot step
  uint8_t model_tmap;
  uint8_t model_on;
  uint8_t model_flat;
  int32_t model_flat_level;
  uint8_t model_dots;
  int32_t model_alfa;
  int32_t model_dots_alfa;
  int32_t scale, scale_time, scale_amp;  // 1/2048, period ms, amplitude
  int32_t hor_s, hor_e;                  // near and far distance
  int32_t pos_x, pos_xs, pos_xa;         // tenths of a unit, period, amplitude
  int32_t pos_y, pos_ys, pos_ya;
  int32_t pos_z, pos_zs, pos_za;
  int32_t rot_x, rot_xs, rot_xa, rot_xadd;  // 1/1024 turn, period, amplitude, spin period
  int32_t rot_y, rot_ys, rot_ya, rot_yadd;
  int32_t rot_z, rot_zs, rot_za, rot_zadd;
};
static_assert(offsetof(view3d_model, rot_zadd) - offsetof(view3d_model, scale) == (VIEW3D_XFORM - 1) * 4,
              "the master morph copies scale .. rot_zadd as one run");

// The spectrum distortion and procedural morph of one model.
struct view3d_distort {
  uint8_t fft_distort;
  int32_t distort_level;
  int32_t distort_type;   // 0..3
  int32_t distort_style;  // 0..4
  uint8_t distort_component;  // axes: 4 X, 2 Y, 1 Z
  uint8_t distort_dir;        // positive direction per axis, same bits
  uint8_t obj_morph;
  int32_t obj_morph_type;   // 0 twist about Y, 1 pulse
  int32_t obj_morph_level;  // twist angle in 1/1000 turn
  int32_t obj_morph_speed;  // period, ms
  int32_t morph_start;      // rec_clock when the morph was switched on
};

struct view3d_state {
  view3d_model obj[2];
  int32_t pos_add[3];    // drift of the first model: ms per unit along X, Y, Z
  int32_t drift_start[3];
  int32_t render_effect[2];  // 3 fold the wireframe, 4 shatter the textured faces
  int32_t render_effect_level[2];
  uint8_t merge_on;
  uint8_t merge_dir;
  int32_t merge_line;  // -1 plain anti-aliased lines, other values a dot step
  int32_t merge_skip;
  int32_t merge_alfa;
  uint8_t merge_dots;
  int32_t merge_dots_alfa;
  uint8_t keep_bg;
  uint8_t clear_bg;
  int32_t levels;
  uint8_t colour[5][3];  // first wire, second wire, merge lines, first flat, second flat
  uint8_t overlay;
  view3d_distort distort[2];
  int32_t master_rot_x, master_rot_y, master_rot_z;  // 1/8192 turn
  int32_t master_pos_x, master_pos_y, master_pos_z;
  int32_t master_scale;
  int32_t master_morph_time;
  int32_t master_morph_start;  // -1 none
  int32_t master_hor_s;
  uint8_t master_on;
  uint8_t master_obj_on[2];
  uint8_t show_effect[2];
  int32_t show_effect_time[2];
  int32_t show_effect_start[2];
  int32_t spectrum_bins;       // 1..1024
  int32_t spectrum_gain;       // 1/64, 1..256
  int32_t spectrum_threshold;  // 1/256 of the spectrum's range, 0..256
};

struct view3d_sequence {
  std::atomic<int32_t> start;  // rec_clock of the first frame showing it, -1 not started
  int32_t count;
  int32_t durations[VIEW3D_SEQUENCE_ENTRIES];
  int32_t models[VIEW3D_SEQUENCE_ENTRIES];
  int32_t loop;
};

struct view3d_dot_entry {
  int32_t x, y;
  uint8_t colour;  // 0..31
  uint8_t alpha;
  uint8_t size;  // 0..39
};

// What the face drawers of one slot use for the object being drawn.
struct view3d_drawer {
  const uint8_t* colour;
  int32_t line;
  int32_t alpha;
  int32_t effect;
  int32_t effect_level;
  int32_t flat_level;
  const view3d_dot_params* dots;
  int32_t now;
  bool clear;  // the banded passes clear each band before they draw it
};

// Rows of a band when the textured and flat-shaded passes of a model are
// drawn band by band, so that a band stays in the cache between its passes.
constexpr int32_t VIEW3D_BAND_ROWS = 64;

struct view3d_module {
  mesh_list model_copy_first[VIEW3D_MODELS][VIEW3D_SLOTS];
  mesh_list model_copy_second[VIEW3D_MODELS][VIEW3D_SLOTS];
  mesh_list model_copy_work[VIEW3D_MODELS][VIEW3D_SLOTS];
  int32_t model_count;
  int32_t model_sequence_index[VIEW3D_MODELS];
  view3d_sequence sequences[VIEW3D_SEQUENCES];
  int32_t sequence_count;  // -1 none
  picture_list textures;   // view3d_textures: borrowed 32-bit pictures, at most 256
  view3d_dot_entry* slot_draw_list[VIEW3D_SLOTS];
  int32_t draw_count[VIEW3D_SLOTS];
  // Per slot: list position + 1 of each listed dot by its hash, 0 free;
  // emptied with the list.
  int32_t* dot_hash[VIEW3D_SLOTS];
  // Per slot, for the merge: the first visited position in the second
  // object's visible list of each vertex index (-1 none), and the next
  // position with the same index.
  int32_t* merge_head[VIEW3D_SLOTS];
  int32_t merge_head_room[VIEW3D_SLOTS];
  int32_t* merge_next[VIEW3D_SLOTS];
  int32_t merge_next_room[VIEW3D_SLOTS];
  // Per slot, for the banded passes: where each band's list starts, then
  // the lists, each band's faces by their place in the sorted list.
  int32_t* band_faces[VIEW3D_SLOTS];
  int32_t band_faces_room[VIEW3D_SLOTS];
  // Rows of a band; 0 draws the passes one after the other over the whole
  // frame (the same pixels).
  int32_t band_rows;
  view3d_drawer drawer[VIEW3D_SLOTS];
  picture deck_texture[VIEW3D_SLOTS][2];  // deck frames as texture records
  int32_t master_morph_saved[VIEW3D_SLOTS][2 * VIEW3D_XFORM];
  view3d_state templ;
  source_panel panel;
};

extern view3d_module view3d;

// The 26 transform values of a model, from scale on.
inline int32_t* view3d_xform(view3d_model* m) { return &m->scale; }

// The first object of a model's copy in a table for the slot, or null when
// the model or the slot is out of range or its file gave no object.
mesh_object* view3d_object(mesh_list (*table)[VIEW3D_SLOTS], int32_t model, int32_t slot);

// Message 11: the panel, one window bound to the template, model and
// texture numbers bounded by the loaded counts.
void view3d_build_panel(source_call* rec);
// The panel's buttons: "col" copies the default colour bands (col1..col5)
// into the template's colours; the two spin stops zero one model's three
// spin periods.
void view3d_reset_colours();
void view3d_stop_spin1();
void view3d_stop_spin2();

// The defaults of a fresh deck.
void view3d_defaults(view3d_state* st);

// Messages 5 and 6.
void view3d_write_lines(const source_call* rec, const view3d_state* st);
void view3d_apply_line(const source_call* rec, view3d_state* st);

// Message 4.
void view3d_render(source_call* rec);

// The object to draw for model k (0 first, 1 second) in the slot, with the
// deformations written into its work copy; null when there is nothing.
mesh_object* view3d_deform(view3d_state* st, int32_t k, int32_t slot, int32_t now);
// The single deformations, source x to destination w (which may be x).
// 0 when the sequence cannot move (fewer than two entries, a total of 0 or
// an entry without an object): w is left as it is.
int32_t view3d_interpolate(const view3d_sequence* seq, mesh_object* w, int32_t slot, int32_t now);
void view3d_twist(const view3d_distort* d, const mesh_object* x, mesh_object* w, int32_t now);
void view3d_pulse(const view3d_distort* d, const mesh_object* x, mesh_object* w, int32_t now);
void view3d_spectrum(const view3d_state* st, const view3d_distort* d, const mesh_object* x, mesh_object* w,
                     int32_t now);

// Draw mode (0 all faces, 1 a share) and share in 1/10000 of model k's
// show effect at now; ends the effect when its time is over.
void view3d_show_effect(view3d_state* st, int32_t k, int32_t now, int32_t* mode, int32_t* amount);

// Face drawers.
void view3d_draw_face_tex(uint32_t* frame, int32_t slot, mesh_face* face);
void view3d_draw_face_flat(uint32_t* frame, int32_t slot, mesh_face* face);
void view3d_draw_face_flat_tex(uint32_t* frame, int32_t slot, mesh_face* face);
void view3d_draw_face_lines(uint32_t* frame, int32_t slot, mesh_face* face);
void view3d_draw_face_dots(uint32_t* frame, int32_t slot, mesh_face* face);

// The flat shade factor k of a face normal's camera X at a flat level.
int32_t view3d_flat_k(float nx, int32_t level);
// Colour index 0..31 and size index 0..39 of a dot set at phase inputs.
int32_t view3d_dot_colour(const view3d_dot_params* p, int32_t now, int32_t phase);
int32_t view3d_dot_size(const view3d_dot_params* p, int32_t now, int32_t phase, float depth);
