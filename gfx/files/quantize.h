#pragma once
// Colour quantizer for the GIF animation writer: Xiaolin Wu's
// variance-minimising box cuts over a 32-level-per-channel histogram, with
// single-precision moments and fixed tie-breaks so that a frame always gets
// the same palette.
//
// The moment tables are module-level: one quantization at a time.
#include <cstdint>

#include "gfx/files/gif.h"

constexpr int32_t WU_SIDE = 33;                               // cell 0 is the empty border
constexpr int32_t WU_CELLS = WU_SIDE * WU_SIDE * WU_SIDE;     // 35,937

struct wu_box {
  int32_t r0, r1, g0, g1, b0, b1;  // cells r0 < r <= r1 and so on
  int32_t volume;
};

enum wu_axis : int32_t { WU_RED = 0, WU_GREEN = 1, WU_BLUE = 2 };

// Reduces count pixels (0x00RRGGBB, top byte ignored) to at most K =
// palette->count colours (1 .. 256): writes count indices and the red, green
// and blue bytes of palette entries 0 .. K - 1 (entries no box reaches get
// black). When its working memory cannot be had it logs
// "Gif quantizer: out of memory" and writes nothing.
void wu_quantize(const uint32_t* pixels, int32_t count, uint8_t* indices, gif_palette* palette);

// The steps of wu_quantize, on the module's tables.
void wu_histogram(const uint32_t* pixels, int32_t count, uint16_t* cells);
void wu_moments();
void wu_label_boxes(const wu_box* box, uint8_t label, uint8_t* labels);
float wu_maximize(const wu_box* box, wu_axis axis, int32_t first, int32_t last, int32_t* cut,
                  int32_t whole_r, int32_t whole_g, int32_t whole_b, int32_t whole_w);
float wu_variance(const wu_box* box);

// Tests: the next call fails its cell buffer (which = 1) or its label table
// (which = 2) as if the heap were exhausted; 0 fails nothing.
void wu_fail_allocation(int32_t which);

// Tests: tables cleared, no failure pending.
void wu_reset();
