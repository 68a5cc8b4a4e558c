/*
 * Gives each TrueType test its own set of fonts and a started text renderer, then takes both down
 * again. render() supplies defaults for the layout arguments, and advance_sum() measures a line
 * through a separate FreeType library, so that expected widths do not come from the code under
 * test.
 */
#pragma once
// TrueType tests: a scratch working folder with a data pack holding DejaVu
// fonts as plain entries, the same font in "dat/", and FreeType started.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "gfx/text/ft.h"
#include "tests/core/base/pack_fixture.h"

namespace ft_test {

inline const char* const sans_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const mono_path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class ft_scratch : public pack_test::scratch {
 protected:
  // The pack file has to exist before datapack_open reads it. The broken entry is 4096 equal
  // bytes: present in the pack, but not a font.
  void SetUp() override {
    pack_test::scratch::SetUp();
    const std::vector<uint8_t> sans = pack_test::read_file(sans_path);
    ASSERT_FALSE(sans.empty()) << "fonts-dejavu-core is needed";
    pack_test::write_file(
        "lumenvortex.dat",
        pack_test::build({{"sans.ttf", sans, PACK_FORM_PLAIN},
                          {"mono.ttf", pack_test::read_file(mono_path), PACK_FORM_PLAIN},
                          {"broken.ttf", std::vector<uint8_t>(4096, 0x5A), PACK_FORM_PLAIN}}));
    ASSERT_EQ(datapack_open(""), 0);
    pack_test::write_file("dat/disk.ttf", sans);
    ft_init();
  }
  void TearDown() override {
    ft_done();
    for (picture* p : owned_)
      if (p->pixels) std::free(p->pixels);
    pack_test::scratch::TearDown();
  }
  // A zeroed picture released after the test.
  picture* make_picture() {
    pictures_.emplace_back();
    owned_.push_back(&pictures_.back());
    return &pictures_.back();
  }
  int32_t render(picture* pic, const std::string& text, const char* font = "sans.ttf",
                 uint8_t size = 20, float advance_scale = 1.0f, float line_scale = 1.0f,
                 int32_t mx = 0, int32_t my = 0, uint8_t reuse = 0) {
    return ft_render_text(reinterpret_cast<const uint8_t*>(text.data()), 0,
                          static_cast<int32_t>(text.size()), font, size, advance_scale, line_scale,
                          pic, mx, my, reuse);
  }

  std::vector<picture*> owned_;
  // A deque, because adding at its end leaves earlier elements in place while owned_ and the tests
  // hold pointers to them. A growing vector would move them.
  std::deque<picture> pictures_;
};

// Sum of the pixel advances of a line, measured with FreeType directly.
inline int32_t advance_sum(const char* path, const std::u32string& line, uint8_t size,
                           float scale = 1.0f) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0) return -1;
  int32_t sum = 0;
  // A font that cannot be opened gives 0, a library that cannot start gives -1.
  if (FT_New_Face(lib, path, 0, &face) == 0) {
    FT_Set_Charmap(face, face->charmaps[0]);
    FT_Set_Char_Size(face, size * 64, size * 64, 96, 96);
    for (char32_t c : line) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING);
      const int32_t a =
          static_cast<int32_t>(static_cast<float>(face->glyph->metrics.horiAdvance) * scale);
      // Advances are in 1/64 pixel, and each is rounded up by itself before it is added: 641
      // becomes 11 pixels.
      sum += (a + 63) / 64;
    }
  }
  // Also releases the face, which belongs to the library.
  FT_Done_FreeType(lib);
  return sum;
}

}  // namespace ft_test
