#pragma once
// The six built-in bitmap fonts and the drawers that put their glyphs into
// frame-sized buffers and pictures, plus text drawn with a font held in an
// 8-bit picture strip.
//
// Glyph g of a font occupies rows r = 0 .. height - 1 at
// bits[bytes_per_row * (height * g + r)], one or two bytes a row, most
// significant bit first. The proportional font keeps one advance a glyph at
// bits[width_offset + g]. The glyph tables are generated at build time
// (tools/fontgen).
#include <atomic>
#include <cstdint>

#include "gfx/picture.h"

constexpr int FONT_COUNT = 6;
constexpr int FONT_BITS_SIZE = 8448;  // 256 glyphs of 16 x 16, then 256 widths
constexpr int FONT_TEXT_MAX = 255;    // formatted texts are cut here

struct font_record {
  uint8_t glyph_width;    // cell width; the advance of a fixed-width font
  uint8_t glyph_height;   // rows a glyph, and the line height
  uint8_t bytes_per_row;  // 1 up to 8 columns, 2 up to 16
  uint8_t proportional;   // 1: advances come from the width table
  uint8_t first_code;     // code of glyph 0
  uint8_t last_code;      // code of the last glyph
  uint16_t width_offset;  // width table inside bits
  uint8_t bits[FONT_BITS_SIZE];
};

// 0: 6 x 6 proportional, codes 0..127; 1: 6 x 6, 32..127; 2: 8 x 8, 0..255;
// 3: 16 x 16, 32..127; 4: 8 x 16, 0..255; 5: 8 x 14, 0..255.
extern const font_record font_records[FONT_COUNT];

// The colour font_printf draws in, 0x00RRGGBB; white until a caller sets it.
// Callers on any thread may set it, so it is atomic.
extern std::atomic<uint32_t> font_colour;

// Formatted text into a frame-sized buffer, one pixel at a time through the
// clip window, in font_colour. A line feed returns to x and moves down one
// glyph height. Positions are taken modulo 65,536 for each glyph, so a glyph
// left of or above the frame lands far right or below and is clipped whole.
// Texts are cut at FONT_TEXT_MAX characters; the result is the drawn length.
// Codes outside the font draw nothing and advance one cell width.
int32_t font_printf(uint32_t* buf, int32_t x, int32_t y, uint8_t font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The same walk into a picture in the given colour: a glyph is drawn only
// when its whole cell fits the picture; the pen advances either way. A
// 32-bit picture gets the whole colour, any other type its low byte.
int32_t font_printf_pic(picture* pic, uint32_t colour, int32_t x, int32_t y, uint8_t font,
                        const char* format, ...) __attribute__((format(printf, 6, 7)));

// Width of the widest line and glyph height times the number of lines (a
// trailing line feed starts one more). An empty text is 0 wide and one glyph
// high.
void font_text_size(int32_t* width, int32_t* height, uint8_t font, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// One glyph by its index (code - first code) at (x, y), through the clip
// window; the double-size form draws each set bit as a 2 x 2 block. The
// picture form draws only when the whole cell fits. Indices past the font's
// last glyph draw nothing.
void font_putc(uint32_t* buf, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph, uint32_t colour);
void font_putc_2x(uint32_t* buf, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph,
                  uint32_t colour);
void font_putc_pic(picture* pic, uint32_t colour, uint16_t x, uint16_t y, uint8_t glyph,
                   uint8_t font);

// Text with a picture font: an 8-bit picture whose row 0 holds the glyphs of
// codes 32, 33, ... side by side, each followed by one marker pixel of 127.
// The glyph height is the number of rows above the first row whose column 0
// is 127 (the whole picture when there is none). Pixels of 255 are drawn in
// the colour of the rgb triple, inside the clip window. Line feed and
// carriage return start a new line; every glyph advances its width plus 1,
// and a code the strip lacks draws nothing and advances 1.
void gfx_text_strip(uint32_t* buf, const picture* font, int32_t x, int32_t y, const char* text,
                    const uint8_t* rgb);
