// The typer source: the panel's lines joined and broken at '|', the size
// and font of each render, and the copy at a position or centred.
#include <cstring>
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "tests/sources/picture/text_fixture.h"

namespace {

using namespace src_test;

class Typer : public TextSourceTest {
 protected:
  static typer_state& st(int d = 0) { return *state<typer_state>(d); }
  void ready() {
    pack_font("fonts\\default.ttf");
    pack_font("fonts\\mono.ttf", dejavu_mono);
    open_pack();
    load({"typer"});
    attach(0, "typer");
  }
  static void type(const char* line1, const char* line2) {
    std::strcpy(typer_line(1), line1);
    std::strcpy(typer_line(2), line2);
    typer_render_text();
  }
  // The text as the typer renders it.
  static void expect_text(text_picture* p, const std::string& text, uint8_t size = 32,
                          const char* font = "fonts\\default.ttf") {
    render_text(p, text, 0, -1, font, size, 1.0f, 1.3f);
  }
  static std::vector<uint32_t> at_xy(const picture& p, int32_t x, int32_t y) {
    std::vector<uint32_t> f = black();
    place(&f, p, x, y);
    return f;
  }
};

TEST_F(Typer, JoinsTheLinesAndBreaksAtBars) {
  ready();
  render(0);
  EXPECT_EQ(lit(shown(0)), 0);  // nothing typed yet
  const struct {
    const char *line1, *line2, *text;
  } rows[] = {{"ab|", "cd", "ab\ncd"}, {"ab", "cd", "abcd"}, {"|x", "", "\nx"}};
  for (const auto& r : rows) {
    type(r.line1, r.line2);
    render(0);
    text_picture p;
    expect_text(&p, r.text);
    EXPECT_EQ(shown(0), at_xy(p.pic, 0, 0)) << r.line1 << r.line2;
  }
  type("", "");
  render(0);
  EXPECT_EQ(lit(shown(0)), 0);
}

TEST_F(Typer, SizeSetterStoresAndRenders) {
  ready();
  EXPECT_EQ(typer_get_size(), 32);
  type("Hi", "");
  typer_set_size(14);
  EXPECT_EQ(typer_get_size(), 14);
  st().x = 7;
  st().y = 9;
  render(0);
  text_picture p;
  expect_text(&p, "Hi", 14);
  EXPECT_EQ(shown(0), at_xy(p.pic, 7, 9));
}

TEST_F(Typer, FontKeyIsReadAtEachRender) {
  ready();
  type("Wide", "");
  ini_add_line("typer_font=MONO.ttf");
  render(0);
  text_picture sans, mono;
  expect_text(&sans, "Wide");
  expect_text(&mono, "Wide", 32, "fonts\\mono.ttf");
  EXPECT_EQ(shown(0), at_xy(sans.pic, 0, 0));  // not before the next change
  typer_render_text();
  render(0);
  EXPECT_EQ(shown(0), at_xy(mono.pic, 0, 0));

  // A font that does not open leaves no picture: black.
  ini_remove("typer_font");
  ini_add_line("typer_font=gone.ttf");
  typer_set_size(20);
  EXPECT_TRUE(logged("!! freetype: can't load fonts\\gone.ttf font !!"));
  render(0);
  EXPECT_EQ(lit(shown(0)), 0);
}

TEST_F(Typer, AttachPutsTheTextTopLeft) {
  ready();
  typer_state* t = static_cast<typer_state*>(call(src_typer, MSG_LOAD).default_state);
  *t = typer_state{5, 6, 40, 1};
  const source_call rec = call(src_typer, MSG_ATTACH);
  EXPECT_EQ(rec.state_size, sizeof(typer_state));
  EXPECT_EQ(t->x, 0);
  EXPECT_EQ(t->y, 0);
  EXPECT_EQ(t->size, 40);
  EXPECT_EQ(t->center, 1);
}

TEST_F(Typer, CentredTextLargerThanTheFrameIsClipped) {
  ready();
  text_picture p;
  expect_text(&p, "Big\nText");
  const int32_t pw = p.pic.width, ph = p.pic.height;
  // A frame 3 columns narrower and 5 rows lower than the picture: the
  // halves of -3 and -5 round down.
  finish();
  start(pw - 3, ph - 5);
  items.clear();
  ready();
  type("Big|", "Text");
  st().center = 1;
  st().x = st().y = 100;  // unused while centred
  render(0);
  EXPECT_EQ(shown(0), at_xy(p.pic, -2, -3));
}

}  // namespace
