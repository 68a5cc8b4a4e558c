#pragma once
// The maker-logo source's state and the passes of its render, open to the
// tests and the benchmark. The engine reaches it only through src_tavrel.
#include <cstdint>

#include "gfx/3d/model.h"
#include "gfx/picture.h"

// The template block: the whole animation state (the source never reads a
// slot's copy).
struct logo_state {
  float rot_z;        // about the view axis, radians
  float rot_x;        // tumbling about the logo's X axis, radians
  float glow_phase;   // glow level and wobble amplitude
  float pulse_phase;  // wireframe shrink and dotted-pass scale
  uint8_t dot_phase;  // 0..31: dot spacing of the dotted pass
  int32_t tex_row;    // 0..127: first row of the texture window
  float logo_camera[16];
};

constexpr int32_t LOGO_CREDITS = 36;
constexpr int32_t LOGO_TEX_WIDTH = 256;
constexpr int32_t LOGO_TEX_WINDOW = 128;  // rows the textured pass sees
constexpr int32_t LOGO_TEX_MIN_ROWS = 255;

// The last step's scratch of one band of rows (each band has its own): the
// upscaled rows of a chunk with the row above and below it, contiguous so
// that a row's first and last pixels find their neighbours in memory order,
// their key bytes, which rows of the shown region hold colour, and which of
// its columns do over the rows that some upscaled rows weigh.
struct logo_cut_scratch {
  uint32_t* rows;
  uint8_t* keys;
  int8_t* view_lit;  // -1: not looked at yet this frame
  uint32_t* cols;    // a row: the colour bytes of those rows or-ed together
  int32_t* spans;    // the output columns that weigh some colour, as pairs
  int32_t width, height;  // the largest frame they have room for
};

// A rectangle of the frame, corners included; x1 < x0 when empty.
struct logo_box {
  int32_t x0, y0, x1, y1;
};

struct tavrel_module {
  logo_state templ;
  mesh_list logo_mesh;
  picture logo_tex;        // height cut to the window once accepted
  uint8_t* logo_tex_base;  // its first pixel as loaded; null: no textured pass
  int32_t logo_tex_rows;   // its height as loaded
  picture logo_font;
  picture logo_badge;
  uint32_t* logo_fire;     // frame-sized, kept from frame to frame
  uint32_t* logo_fire_edge;  // two rows: the upper band's view below its end
  // The textured faces of this frame in drawing order, three corners each,
  // drawn band by band once the object is sorted.
  mesh_vertex* logo_tris;
  int32_t logo_tri_count;
  int32_t logo_tri_room;
  // A byte a frame pixel: set to the frame's mark once a textured face has
  // drawn it (the faces go from the last to the first).
  uint8_t* logo_covered;
  int64_t logo_covered_room;
  uint8_t logo_covered_mark;  // the last frame's; 0: none yet
  int64_t logo_fire_room;  // bytes of logo_fire
  // Each band's rows of the walk down the frame: the streaks and the glow
  // of the row at hand (two rows of the frame's width), and each logo row's
  // first and last coloured column (two numbers a frame row).
  uint32_t* logo_rows;
  int32_t* logo_spans;
  int64_t logo_rows_room;   // pixels
  int64_t logo_spans_room;  // numbers
  // The wireframe's lines of this frame, four ends each, three a face: room
  // for logo_wire_room faces, kept from frame to frame.
  int32_t* logo_wire_ends;
  int32_t logo_wire_room;
  int32_t logo_wire_lines;  // listed this frame; -1: drawn without the list
  logo_box logo_dots_box;   // where this frame's dots may lie
  // Each fire row's columns that may hold a non-zero byte, first and last
  // (two numbers a row; the last below the first: none), as the render left
  // them; not valid once anything else wrote the fire.
  int32_t* logo_fire_ext;
  int64_t logo_fire_ext_room;  // numbers
  int32_t logo_fire_ext_width;  // the frame width they were made for
  bool logo_fire_ext_valid;
  logo_cut_scratch logo_cut[2];  // the upper band's, the lower band's
};
extern tavrel_module tavrel;

// The renderer slot of the helper's textured band (no deck draws in it).
constexpr int32_t LOGO_BAND_SLOT = 9;


// Null-terminated; the first character of a line is its style.
extern const char* const logo_credits[LOGO_CREDITS + 1];

// Releases what message 0 loaded and clears the module (tests; the engine
// keeps it for the whole run). The picture cache holds none of it.
void tavrel_reset();

// The dotted pass's step for the state's dot phase: 2..17 and back.
int32_t logo_dot_step(const logo_state& st);

// One frame of the fire layer in place (w x h pixels): each byte of each
// inner pixel of rows 0..h-3 from the bytes around and below it before the
// step, then the border zeroed. The scalar twin gives the same bytes.
void logo_fire_step(uint32_t* fire, int32_t w, int32_t h);
void logo_fire_step_scalar(uint32_t* fire, int32_t w, int32_t h);
// The render's fire passes in one walk down the rows, the same bytes as:
// pix_mix_add(fire, dots, 130, -1); logo_fire_step(fire, w, h); a copy of
// the fire into out; pix_mix_add(out, streaks, 128, -1) twice. dots may be
// out (it is read a row ahead of where out is written).
void logo_fire_feed(uint32_t* fire, const uint32_t* dots, const uint32_t* streaks, uint32_t* out, int32_t w,
                    int32_t h);
// The fire step's inner pixels of row y from x on, eight a step, into the
// row above (AVX2); returns where it stopped.
int32_t logo_fire_row_avx2(uint32_t* above, const uint32_t* row, const uint32_t* below, int32_t x, int32_t w);

// dst = s2 + floor(m x 127 / 128) where m = s1 + floor(x x 127 / 128),
// each sum saturated, byte for byte, n pixels: two pix_mix_add steps at
// weight 128 in one walk. dst may be x. The AVX2 form does eight pixels a
// step and returns how many it did; the rest, and every other path, take
// the two steps in turn.
void logo_mix_twice(uint32_t* dst, const uint32_t* x, const uint32_t* s1, const uint32_t* s2, int64_t n);
int64_t logo_mix_twice_avx2(uint32_t* dst, const uint32_t* x, const uint32_t* s1, const uint32_t* s2, int64_t n);

// out = l + f(G + f(s + f(s + f(fire)))) with f(v) = floor(v x 127 / 128),
// each sum saturated, byte for byte, n pixels, where G is g, or s's fourth
// bytes alone (colour bytes 0) where g is null, and l is black where null:
// the walk's two
// logo_mix_twice steps (the streaks, then the glow and the logo) in one.
// The AVX2 form does eight pixels a step and returns how many it did.
void logo_mix_four(uint32_t* out, const uint32_t* fire, const uint32_t* s, const uint32_t* g, const uint32_t* l,
                   int64_t n);
int64_t logo_mix_four_avx2(uint32_t* out, const uint32_t* fire, const uint32_t* s, const uint32_t* g,
                           const uint32_t* l, int64_t n);

// The wobble: every row of src moved sideways into dst by an amount that
// follows the brightness of column min(320, W - 1) of probe down the rows.
// Only the first `cols` pixels of the first `rows` rows are written (the
// screen shows no more of it).
void logo_wobble(uint32_t* dst, const uint32_t* src, const uint32_t* probe, int32_t amp, int32_t cols, int32_t rows);
// The credits lines (null-terminated) in their styles and the badge, on buf.
void logo_text_layer(uint32_t* buf, const char* const* lines);
// The top-left min(640, W) x min(360, H) of src scaled to the frame into dst.
void logo_upscale(uint32_t* dst, const uint32_t* src);
// Rows first..end-1 of that.
void logo_upscale_rows(uint32_t* dst, const uint32_t* src, int32_t first, int32_t end);
// The frame's last step on rows first..end-1 of dst, with the bytes of
// logo_upscale(logo, view) followed by luma_outline_cut_rows(dst, logo, 250,
// 0, first, end) (the upscale keeping logo's fourth bytes), writing into
// logo only each row's last pixel and the whole last row, the pixels the
// next frame reads again: each upscaled row is made once, in band's
// scratch, with the rows around it that the outline reads; rows of the
// shown region without colour are not resampled, and dst rows that nothing
// keys are left alone. False, with nothing done, when the scratch cannot be
// had (logo_cut_ready).
bool logo_upscale_cut_rows(uint32_t* dst, uint32_t* logo, const uint32_t* view, int32_t first, int32_t end,
                           int32_t band);
// Room in both bands' scratch for the frame as it is; false when the heap
// refuses.
bool logo_cut_ready();
// Key bytes of n upscaled pixels: 255 where b + g + r is above t, else 0
// (AVX2, 32 pixels a step); returns where it stopped.
int32_t logo_keys_avx2(uint8_t* key, const uint32_t* u, int32_t n, int32_t t);
// The cut and outline of one row of w pixels from its upscaled row u, the
// fourth bytes of `fourth` and the key bytes of the row (key; the rows above
// and below at key - w and key + w): keyed pixels take u's colour and
// fourth's fourth byte, the others with a keyed neighbour (when `outline`
// is 255) become 0 (AVX2, 32 pixels a step); returns where it stopped.
int32_t logo_cut_row_avx2(uint32_t* dst, const uint32_t* u, const uint32_t* fourth, const uint8_t* key, int32_t w,
                          uint8_t outline);
