/*
 * Turns canvases into file bytes and supplies the hash, noise, colour and text helpers that the
 * asset functions paint with. A picture is painted on a canvas first, then tga_of or jpeg_of
 * serialises it in one pass. Noise is layered: grain hashes integer coordinates, lattice scales
 * that to a fraction, and smooth_noise blends lattice values over several octaves. Text goes
 * through one template for both canvas types, which asks font_ink about each font pixel.
 */
#include "tools/assetgen/draw.h"

#include <jpeglib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/files/tga.h"
#include "gfx/text/font.h"

std::vector<uint8_t> tga_of(const canvas32& c) {
  std::vector<uint8_t> f(TGA_HEADER_BYTES + size_t(c.w) * size_t(c.h) * 4);
  tga_header_fill(f.data(), 2, c.w, c.h, 32);
  uint8_t* o = f.data() + TGA_HEADER_BYTES;
  for (int32_t y = c.h - 1; y >= 0; --y)  // rows bottom-up
    for (int32_t x = 0; x < c.w; ++x) {
      // Low byte first turns 0xAARRGGBB into the B, G, R, A order that TGA stores.
      const uint32_t v = c.px[size_t(y) * size_t(c.w) + size_t(x)];
      *o++ = uint8_t(v);
      *o++ = uint8_t(v >> 8);
      *o++ = uint8_t(v >> 16);
      *o++ = uint8_t(v >> 24);
    }
  return f;
}

std::vector<uint8_t> tga_of(const canvas8& c) {
  std::vector<uint8_t> f(TGA_HEADER_BYTES + size_t(c.w) * size_t(c.h));
  tga_header_fill(f.data(), 3, c.w, c.h, 8);
  uint8_t* o = f.data() + TGA_HEADER_BYTES;
  for (int32_t y = c.h - 1; y >= 0; --y, o += c.w) std::memcpy(o, &c.px[size_t(y) * size_t(c.w)], size_t(c.w));
  return f;
}

std::vector<uint8_t> jpeg_of(const canvas32& c) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager must be in place before the compressor is created; libjpeg's standard one
  // exits the process on a fatal error.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long mem_size = 0;
  // With a null buffer and size 0, libjpeg allocates the output itself and leaves freeing it to
  // the caller.
  jpeg_mem_dest(&cinfo, &mem, &mem_size);
  cinfo.image_width = JDIMENSION(c.w);
  cinfo.image_height = JDIMENSION(c.h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set first; they also reset the quality, so
  // that is set after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 88, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(c.w) * 3);
  // jpeg_write_scanlines advances next_scanline, which ends the loop. Alpha is dropped.
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t* src = &c.px[size_t(cinfo.next_scanline) * size_t(c.w)];
    for (int32_t x = 0; x < c.w; ++x) {
      row[size_t(x) * 3] = uint8_t(src[x] >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(src[x]);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  // mem and mem_size are final only after jpeg_finish_compress, and destroying the compressor does
  // not free mem.
  std::vector<uint8_t> out(mem, mem + mem_size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

std::vector<uint8_t> text_bytes(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

uint32_t grain(uint32_t x, uint32_t y) {
  uint32_t v = x * 73856093u ^ y * 19349663u;
  v ^= v >> 13;
  v *= 0x5BD1E995u;
  return v ^ (v >> 15);
}

namespace {

// Keeps 16 hash bits, so the result spans 0 to 1 inclusive. Negative coordinates wrap to large
// unsigned values.
double lattice(int32_t x, int32_t y, uint32_t seed) {
  return double(grain(uint32_t(x) + seed * 7919u, uint32_t(y) ^ (seed * 104729u)) & 0xFFFF) / 65535.0;
}

double smoothstep(double t) { return t * t * (3 - 2 * t); }

}  // namespace

double smooth_noise(double x, double y, double cell, int octaves, uint32_t seed) {
  double sum = 0, weight = 0, amp = 1;
  for (int o = 0; o < octaves; ++o, cell /= 2, amp /= 2) {
    const double fx = x / cell, fy = y / cell;
    // floor, not truncation, keeps cells even below zero: x = -3 with cell 8 gives -0.375, so cell
    // -1 and fraction 0.625.
    const double ix = std::floor(fx), iy = std::floor(fy);
    const double tx = smoothstep(fx - ix), ty = smoothstep(fy - iy);
    const int32_t x0 = int32_t(ix), y0 = int32_t(iy);
    const uint32_t s = seed + uint32_t(o) * 31u;
    const double a = lattice(x0, y0, s), b = lattice(x0 + 1, y0, s);
    const double c = lattice(x0, y0 + 1, s), d = lattice(x0 + 1, y0 + 1, s);
    sum += amp * ((a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty);
    weight += amp;
  }
  return sum / weight;
}

uint8_t clamp_byte(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

uint32_t argb(double r, double g, double b, double a) {
  return uint32_t(clamp_byte(a)) << 24 | uint32_t(clamp_byte(r)) << 16 | uint32_t(clamp_byte(g)) << 8 |
         uint32_t(clamp_byte(b));
}

// Phases are in whole turns, like t: a channel peaks at 255 when t + phase is 0 and reaches 0 at
// 0.5.
uint32_t palette_colour(double t, double phase_r, double phase_g, double phase_b) {
  const double k = 6.283185307179586;
  return argb(127.5 + 127.5 * std::cos(k * (t + phase_r)), 127.5 + 127.5 * std::cos(k * (t + phase_g)),
              127.5 + 127.5 * std::cos(k * (t + phase_b)));
}

bool font_ink(int font, int code, int gx, int gy) {
  const font_record& f = font_records[font];
  const int g = code - f.first_code;
  if (g < 0 || g > f.last_code - f.first_code || gx < 0 || gy < 0 || gy >= f.glyph_height ||
      gx >= 8 * f.bytes_per_row)
    return false;
  // The leftmost pixel is the high bit: gx = 10 reads the row's second byte, bit 5.
  const uint8_t row = f.bits[f.bytes_per_row * (f.glyph_height * g + gy) + (gx >> 3)];
  return (row >> (7 - (gx & 7))) & 1;
}

int32_t text_width(int font, int sx, const char* text) {
  return int32_t(std::strlen(text)) * font_records[font].glyph_width * sx;
}

namespace {

template <class C, class V>
int32_t draw_text(C& c, int32_t x, int32_t y, int font, int sx, int sy, V value, const char* text) {
  const font_record& f = font_records[font];
  int32_t pen = x;
  for (const char* p = text; *p; ++p) {
    // The cast keeps bytes above 127 from becoming negative codes.
    const int code = uint8_t(*p);
    for (int gy = 0; gy < f.glyph_height; ++gy)
      for (int gx = 0; gx < f.glyph_width; ++gx) {
        if (!font_ink(font, code, gx, gy)) continue;
        for (int by = 0; by < sy; ++by)
          for (int bx = 0; bx < sx; ++bx) {
            const int32_t px = pen + gx * sx + bx, py = y + gy * sy + by;
            // Pixels off the canvas are skipped but the pen still advances, so the returned width
            // ignores clipping.
            if (px >= 0 && py >= 0 && px < c.w && py < c.h) c.at(px, py) = value;
          }
      }
    pen += f.glyph_width * sx;
  }
  return pen - x;
}

}  // namespace

int32_t canvas_text(canvas32& c, int32_t x, int32_t y, int font, int sx, int sy, uint32_t colour,
                    const char* text) {
  return draw_text(c, x, y, font, sx, sy, colour, text);
}

int32_t canvas_text(canvas8& c, int32_t x, int32_t y, int font, int sx, int sy, uint8_t value,
                    const char* text) {
  return draw_text(c, x, y, font, sx, sy, value, text);
}
