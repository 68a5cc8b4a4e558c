// The post-effects' glyph files, made from the built-in bitmap fonts
// (rendered from DejaVu at build time).
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/draw.h"
#include "gfx/text/font.h"

namespace {

// Glyph bits of codes first..last in rows of width / 8 bytes.
std::vector<uint8_t> glyph_file(int font, int width, int height, int first, int last) {
  std::vector<uint8_t> o;
  for (int code = first; code <= last; ++code)
    for (int y = 0; y < height; ++y)
      for (int byte = 0; byte < width / 8; ++byte) {
        uint8_t b = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (font_ink(font, code, byte * 8 + bit, y)) b |= uint8_t(0x80 >> bit);
        o.push_back(b);
      }
  return o;
}

}  // namespace

std::vector<uint8_t> assetgen_pe_font_8x8() { return glyph_file(2, 8, 8, 0, 255); }
std::vector<uint8_t> assetgen_pe_font_8x16() { return glyph_file(4, 8, 16, 0, 255); }
std::vector<uint8_t> assetgen_pe_font_16x16() { return glyph_file(3, 16, 16, 32, 127); }


