#pragma once
// Shared by the text sources' tests: the picture-source fixture on a frame
// large enough to see a line of text, DejaVu fonts from fonts-dejavu-core
// as plain pack entries, FreeType started, and pictures rendered the way
// the sources render them to compare frames against.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "gfx/text/ft.h"
#include "tests/sources/picture/source_fixture.h"

namespace src_test {

// The typer's slot state.
struct typer_state {
  int32_t x, y, size;
  uint8_t center;
};

inline const char* const dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const dejavu_mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

inline std::vector<uint8_t> file_bytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A rendered text picture that releases its pixels.
struct text_picture {
  picture pic{};
  text_picture() = default;
  text_picture(const text_picture&) = delete;
  text_picture& operator=(const text_picture&) = delete;
  ~text_picture() {
    if (pic.pixels) free_loaded(&pic);
  }
};

class TextSourceTest : public SourceTest {
 public:
  static constexpr int32_t FW = 160, FH = 80;

  void SetUp() override {
    start(FW, FH);
    ft_init();
  }
  void TearDown() override {
    ft_done();
    finish();
  }

  // A font file as a plain pack entry (the text renderer reads those only).
  void pack_font(const std::string& name, const char* path = dejavu_sans) {
    std::vector<uint8_t> bytes = file_bytes(path);
    ASSERT_FALSE(bytes.empty()) << "fonts-dejavu-core is needed";
    items.push_back({name, bytes, PACK_FORM_PLAIN});
  }
  void pack_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    items.push_back({name, bytes, PACK_FORM_PACKED});
  }

  // n bytes of text rendered as the sources render them.
  static void render_text(text_picture* out, const std::string& text, uint8_t two_byte, int32_t n,
                          const char* font, uint8_t size, float advance, float line) {
    ASSERT_EQ(ft_render_text(reinterpret_cast<const uint8_t*>(text.data()), two_byte, n, font, size, advance,
                             line, &out->pic, 0, 0, 0),
              0);
  }

  // A black frame, and pictures copied into it as grey, clipped.
  static std::vector<uint32_t> black() { return std::vector<uint32_t>(size_t(gfx_frame_width) * gfx_frame_height, 0); }
  static void place(std::vector<uint32_t>* f, const picture& p, int32_t x, int32_t y) {
    for (int32_t r = 0; r < p.height; ++r)
      for (int32_t c = 0; c < p.width; ++c) {
        const int32_t fx = x + c, fy = y + r;
        if (fx < 0 || fy < 0 || fx >= gfx_frame_width || fy >= gfx_frame_height) continue;
        (*f)[size_t(fy) * gfx_frame_width + fx] = p.pixels[size_t(r) * p.width + c] * 0x010101u;
      }
  }
  // Deck d's output frame.
  std::vector<uint32_t> shown(int d) const {
    return {out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height};
  }
  static int32_t lit(const std::vector<uint32_t>& f) {
    int32_t n = 0;
    for (uint32_t v : f) n += v != 0;
    return n;
  }
};

}  // namespace src_test
