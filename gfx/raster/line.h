#pragma once
// Lines into frame-sized 32-bit buffers, the line clipper shared with the
// triangle fillers, the row-offset table and the 3D system's start-up and
// shut-down entries. Every routine clips against the whole frame.
#include <cstdint>

// Row offsets y * gfx_frame_width for y = 0..2047; built by
// gfx_row_table_init (through gfx_static_init) once the frame size is fixed.
constexpr int32_t GFX_MAX_ROWS = 2048;
extern int32_t gfx_row_offset[GFX_MAX_ROWS];

// Moves the endpoints into the frame along the line, in place. Returns 0
// when something is left to draw, -1 when the line is wholly outside.
int32_t gfx_clip_line(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);

// Solid lines write (red << 16) | (green << 8) | blue (alpha byte 0).
// step >= 1 draws every step-th position.
void gfx_line(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);
void gfx_line_dotted(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step,
                     const uint8_t* rgb);
void gfx_frame_line_step2(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);
void gfx_frame_line_step3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb);

// Lines blended through the multiplication table; alpha 0..127 is the row.
void gfx_line_blend(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const uint8_t* rgb, uint8_t alpha);
void gfx_frame_line_blend_step2(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                const uint8_t* rgb, uint8_t alpha);

// Anti-aliased lines: each position blends a pixel pair across the line.
// skip_first leaves out the first position so joined segments do not draw
// their common point twice.
void gfx_line_aa(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const uint8_t* rgb, uint8_t alpha, uint8_t skip_first);
// count lines one after another as gfx_line_aa draws them, line i from
// (ends[4i], ends[4i + 1]) to (ends[4i + 2], ends[4i + 3]); the same pixels
// in the same order, with the set-up done once.
void gfx_lines_aa(uint32_t* buf, const int32_t* ends, int32_t count, const uint8_t* rgb, uint8_t alpha,
                  uint8_t skip_first);
void gfx_line_aa2(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const uint8_t* rgb, uint8_t alpha);
void gfx_line_aa_dotted(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t step, const uint8_t* rgb, uint8_t alpha, uint8_t skip_first);
void gfx_line_aa_dotted2(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t step, const uint8_t* rgb, uint8_t alpha);

// Colour per position: (byte offset of the position's first pixel counted
// from gfx_frame, x, y, user, user_byte) -> 0xAARRGGBB; the top byte weighs
// the colour and is accumulated into the pixels' alpha bytes.
using gfx_line_colour_fn = uint32_t (*)(int32_t offset, int32_t x, int32_t y, void* user,
                                        uint8_t user_byte);
void gfx_line_aa_fn(uint32_t* buf, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    gfx_line_colour_fn fn, void* user, uint8_t user_byte, uint8_t skip_first);

void gfx_row_table_init();

// Start-up and shut-down of the 3D system: builds the row table; releases
// the module block (which nothing allocates, so it is normally null).
void gfx_static_init();
void gfx_static_free();
