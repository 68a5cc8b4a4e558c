#pragma once
// Drawing helpers of the asset generator: canvases, file images of them, a
// fixed hash for grain and smooth noise, and text drawn with the built-in
// bitmap fonts. Everything is a pure function of its arguments, so two
// generator runs write the same bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct canvas32 {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xAARRGGBB, rows top-down
  canvas32(int32_t width, int32_t height, uint32_t fill = 0xFF000000u)
      : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
  uint32_t& at(int32_t x, int32_t y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

struct canvas8 {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> px;
  canvas8(int32_t width, int32_t height, uint8_t fill = 0)
      : w(width), h(height), px(size_t(width) * size_t(height), fill) {}
  uint8_t& at(int32_t x, int32_t y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Uncompressed TGA images: 32-bit true colour with alpha, 8-bit grey.
std::vector<uint8_t> tga_of(const canvas32& c);
std::vector<uint8_t> tga_of(const canvas8& c);
// A baseline JPEG of the canvas (quality 88).
std::vector<uint8_t> jpeg_of(const canvas32& c);
std::vector<uint8_t> text_bytes(const char* text);

// Turns the canvas upside down, for readers that take a picture's first
// stored row as its bottom row.
template <class C>
void canvas_flip(C& c) {
  for (int32_t y = 0; y < c.h / 2; ++y)
    for (int32_t x = 0; x < c.w; ++x) std::swap(c.at(x, y), c.at(x, c.h - 1 - y));
}

// Fills every pixel from f(x, y).
template <class C, class F>
void canvas_fill(C& c, F f) {
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) c.at(x, y) = f(x, y);
}

uint32_t grain(uint32_t x, uint32_t y);
// Smooth value noise in 0..1 with `octaves` octaves, the first of `cell`
// pixels; seed picks the field.
double smooth_noise(double x, double y, double cell, int octaves, uint32_t seed);
uint8_t clamp_byte(double v);
uint32_t argb(double r, double g, double b, double a = 255);
// A colour of a smooth palette: t in 0..1 around a cosine colour wheel.
uint32_t palette_colour(double t, double phase_r, double phase_g, double phase_b);

// Text with built-in bitmap font `font` (0..5), each font pixel drawn as a
// sx x sy block. Returns the width drawn.
int32_t canvas_text(canvas32& c, int32_t x, int32_t y, int font, int sx, int sy, uint32_t colour,
                    const char* text);
int32_t canvas_text(canvas8& c, int32_t x, int32_t y, int font, int sx, int sy, uint8_t value,
                    const char* text);
// Width of a text in a fixed-width built-in font at scale sx.
int32_t text_width(int font, int sx, const char* text);
// Whether glyph `code` of built-in font `font` has its pixel (gx, gy) set.
bool font_ink(int font, int code, int gx, int gy);
