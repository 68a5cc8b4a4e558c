#pragma once
// The fixture data pack of the start-up tests: three fonts and one offset
// map, with one bad row of each kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "tests/gfx/support/pictures.h"
#include "tests/gfx/support/scratch.h"
#include "tools/mkpack/pack_writer.h"

namespace pfx_pack {

using bytes = std::vector<uint8_t>;

// The fixture maps, top-down.
inline uint8_t map_x(int x, int y) { return uint8_t(x * 7 + y * 3 + 100); }
inline uint8_t map_y(int x, int y) { return uint8_t(x * 5 + y * 11 + 200); }

// A grey TGA of w x h from a pixel function (files store rows bottom-up).
inline bytes grey_tga(int w, int h, uint8_t (*f)(int, int)) {
  bytes body;
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) body.push_back(f(x, y));
  return fixture::tga(3, w, h, 8, body);
}

// 8 x 8 glyphs whose bytes all hold the given densities.
inline bytes glyphs(std::initializer_list<uint8_t> densities) {
  bytes out;
  for (uint8_t d : densities) out.insert(out.end(), 8, d);
  return out;
}

inline std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Writes the pack for a frame of w x h into the working folder and opens it.
inline void write(int w, int h) {
  bytes big(4096);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i / 16);  // glyph g has density g
  const std::string font = "lumenvortex\\posteffects\\font\\";
  const std::string offset = "lumenvortex\\posteffects\\offset\\";
  const std::vector<pack_item> items = {
      {font + "list.txt",
       bytes_of("big.fnt 8x16\n"
                "big.fnt 8x12\n"
                "missing.fnt 8x8\n"
                "tiny.fnt 16x16\n"
                "longername.fnt 8x8\n"
                "empty.f 8x8\n"),
       PACK_FORM_PACKED},
      {font + "big.fnt", big, PACK_FORM_PACKED},
      {font + "tiny.fnt", bytes(31, 9), PACK_FORM_PACKED},
      {font + "longername.fnt", glyphs({0, 0, 10, 40, 10, 40}), PACK_FORM_PACKED},
      {font + "empty.f", glyphs({0, 0, 0}), PACK_FORM_PACKED},
      {offset + "list.txt",
       bytes_of("xa.tga ya.tga\n"
                "xa.tga nope.tga\n"
                "nope.tga ya.tga\n"),
       PACK_FORM_PACKED},
      {offset + "xa.tga", grey_tga(w, h, map_x), PACK_FORM_PACKED},
      {offset + "ya.tga", grey_tga(w, h, map_y), PACK_FORM_PACKED},
  };
  bytes pack;
  std::string error;
  ASSERT_TRUE(pack_build(items, &pack, &error)) << error;
  scratch_dir::write("lumenvortex.dat", pack);
  ASSERT_EQ(datapack_open(""), 0);
}

}  // namespace pfx_pack
