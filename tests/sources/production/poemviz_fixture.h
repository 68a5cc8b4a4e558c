#pragma once
// Shared by the poemviz tests: the text-source fixture (DejaVu Sans packed
// under "fonts\", FreeType started) with the module reset around each test,
// banner texts as UTF-16LE with a byte-order mark, a list packed with them,
// and banners of hand-made words (a glyph of 255 at a given place) for the
// renderer.
#include <cstring>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/startup/clock.h"
#include "sources/production/poemviz.h"
#include "sources/production/sources.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/text_fixture.h"

namespace poemviz_test {

inline const char* const FONT = "fonts\\dejavu.ttf";

// A text as UTF-16LE after the byte-order mark FF FE.
inline std::vector<uint8_t> utf16(const std::string& text) {
  std::vector<uint8_t> b{0xFF, 0xFE};
  for (unsigned char c : text) b.push_back(c), b.push_back(0);
  return b;
}

// A word's characters as text (one byte a unit).
inline std::string word_text(const poemviz_word* w) {
  std::string s;
  for (int32_t k = 0; k < w->length / 2; ++k) s += char(w->text[k]);
  return s;
}

// A hand-made word: place, glyph size (0: no glyph) and sentence end.
struct word_spec {
  float x, y, z;
  int32_t gw = 0, gh = 0;
  uint8_t end = 0;
};

class PoemvizTest : public src_test::TextSourceTest {
 protected:
  void SetUp() override { begin(FW, FH); }
  void TearDown() override {
    poemviz_reset();
    tavrel_reset();  // the start-up loads it in every run
    ft_done();
    finish();
  }
  void begin(int32_t w, int32_t h) {
    start(w, h);
    ft_init();
    poemviz_reset();
  }

  // The list and its banner texts, the font, then the pack opened.
  void pack_banners(const std::string& list, const std::vector<std::pair<std::string, std::string>>& texts) {
    pack_text("poemviz\\list.txt", list);
    for (const auto& [name, text] : texts) pack_bytes("poemviz\\" + name, utf16(text));
    pack_font(FONT);
    open_pack();
  }
  // Three banners: "first" (A, two sentences of six words), "second" (B,
  // six words) and "third" (C, one long sentence of twenty words).
  void pack_default() {
    pack_banners(
        "a one.txt name=first font=dejavu.ttf size=12\n"
        "b two.txt name=second font=dejavu.ttf size=12\n"
        "c three.txt name=third font=dejavu.ttf size=12\n",
        {{"one.txt", "We see. The sea is wide. "},
         {"two.txt", "Light falls on the quiet hill "},
         {"three.txt", "a b c d e f g h i j k l m n o p q r s t "}});
  }
  // Loads the source and attaches it to the decks.
  void ready(std::initializer_list<int> decks = {0}) {
    load({"poemviz"});
    for (int d : decks) attach(d, "poemviz");
  }
  static poemviz_state& st(int d = 0) { return *state<poemviz_state>(d); }
  static poemviz_banner& banner(int32_t i) { return poemviz.poemviz_banners[i]; }
  static std::vector<poemviz_word*> words(int32_t i) {
    std::vector<poemviz_word*> v;
    for (poemviz_word* w = banner(i).words; w; w = w->next) v.push_back(w);
    return v;
  }

  // Appends a banner of hand-made words (freed by the module's reset) and
  // returns its index.
  static int32_t made_banner(const std::vector<word_spec>& specs) {
    const int32_t i = poemviz.poemviz_banner_count++;
    poemviz_banner& b = banner(i);
    std::snprintf(b.name, sizeof b.name, "made%d", int(i));
    b.loaded = 1;
    poemviz_word** tail = &b.words;
    for (const word_spec& s : specs) {
      auto* w = static_cast<poemviz_word*>(heap_calloc(sizeof(poemviz_word)));
      w->text = static_cast<uint16_t*>(heap_calloc(2 * sizeof(uint16_t)));
      w->text[0] = 'w';
      w->length = 2;
      w->x = s.x, w->y = s.y, w->z = s.z;
      w->sentence_end = s.end;
      if (s.gw > 0) {
        EXPECT_EQ(gfx_picture_alloc8(&w->picture, s.gw, s.gh), 1);
        std::memset(w->picture.pixels, 255, size_t(s.gw) * size_t(s.gh));
      }
      *tail = w;
      tail = &w->next;
    }
    return i;
  }

  // Renders deck d at record clock ms.
  void render_at(int32_t ms, int d = 0) {
    rec_clock = ms;
    render(d);
  }
  // Columns and rows of deck d's frame holding any ink: [min, max], or
  // {-1, -1} for none.
  std::pair<int32_t, int32_t> ink_columns(int d = 0) const { return ink_span(d, true); }
  std::pair<int32_t, int32_t> ink_rows(int d = 0) const { return ink_span(d, false); }
  bool black(int d = 0) const { return ink_columns(d).first < 0; }
  std::vector<uint32_t> frame_of(int d = 0) const {
    return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height);
  }

 private:
  std::pair<int32_t, int32_t> ink_span(int d, bool columns) const {
    int32_t lo = -1, hi = -1;
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x)
        if (at(d, x, y) & 0xFFFFFF) {
          const int32_t v = columns ? x : y;
          if (lo < 0 || v < lo) lo = v;
          if (v > hi) hi = v;
        }
    return {lo, hi};
  }
};

}  // namespace poemviz_test
