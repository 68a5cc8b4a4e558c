// The pastelor source: the layers' motion, where each layer's three copies
// land, the drawing order over the old frame and a missing layer.
#include <cstring>
#include <string>

#include "gui/core/widget.h"
#include "gui/widgets/widgets.h"
#include "sources/production/pastelor.h"
#include "sources/production/sources.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

// Tests pastelor_animate directly on plain state structs, comparing exact floats, and the rest of
// the source through a fixture. There ready() packs six generated one-row pictures, loads the
// source and attaches it to deck 0, which must happen before st() is used. The placement and order
// tests then set offsets, drift and view in the live state, draw() renders over a known
// background, and each pixel's colour tells which layer landed there.
constexpr uint32_t OPAQUE = 0xFF000000u;
const char* const k_files[PASTELOR_LAYERS] = {"00-obloha", "01-stars", "02-mesiac", "03-hory", "04-dedina", "05-skala"};

// Runs from 0x111111 for layer 0 to 0x666666 for layer 5, all different from each other and from
// the 0xABCDEF background, so one pixel names the layer that drew it.
uint32_t colour(int layer) { return uint32_t(layer + 1) * 0x111111u; }

class PastelorTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    pastelor_reset();
  }
  void TearDown() override {
    pastelor_reset();
    tavrel_reset();  // the start-up loads it in every run
    SourceTest::TearDown();
  }

  // Layer i as one opaque row of width(i) pixels of colour(i); skip is left
  // out of the pack.
  void ready(int32_t (*width)(int), int skip = -1) {
    items.clear();
    for (int i = 0; i < PASTELOR_LAYERS; ++i)
      if (i != skip)
        pack_tga(std::string("pastelor\\") + k_files[i] + ".tga", width(i), 1, true,
                 [i](int32_t, int32_t) { return colour(i) | OPAQUE; });
    open_pack();
    load({"pastelor"});
    attach(0, "pastelor");
  }
  pastelor_state& st() { return *state<pastelor_state>(0); }
  // Renders over a frame of 0x00ABCDEF.
  void draw() {
    std::fill(out[0].begin(), out[0].end(), 0xABCDEFu);
    render(0);
  }
  uint32_t rgb(int32_t x, int32_t y) const { return at(0, x, y) & 0xFFFFFF; }
};

TEST(PastelorAnimate, LayersMoveWrapAndDriftByTheirOwnSpeeds) {
  struct move_case {
    const char* what;
    int layer;
    float x0;
    int32_t steps, time_step;
    float want_x;
  };
  // An offset wraps only when strictly below its limit: for layer 5, -2,298.5 - 1.5 is exactly
  // -2,300 and stays, while -2,299 - 1.5 = -2,300.5 becomes -0.5. The casts repeat the rounding to
  // float because the results are compared exactly.
  const move_case cases[] = {
      {"layer 5, one step of 20", 5, 0.0f, 1, 20, -1.5f},
      {"layer 1, one step of 20", 1, 0.0f, 1, 20, float(-20 * 0.0005)},
      {"layer 5 reaching -2,300 stays", 5, -2298.5f, 1, 20, -2300.0f},
      {"layer 5 below -2,300 wraps", 5, -2299.0f, 1, 20, float(double(float(-2299.0 - 1.5)) + 2300)},
      {"layer 4 below -1,900 wraps", 4, -1899.5f, 1, 20, float(double(float(-1899.5 - 1.0)) + 1900)},
      {"layer 0 at -1,900 stays", 0, -1899.7f, 1, 20, float(-1899.7f - 20 * 0.015)},
  };
  for (const move_case& c : cases) {
    pastelor_state s{};
    s.layer_x[c.layer] = c.x0;
    for (int32_t k = 0; k < c.steps; ++k) pastelor_animate(&s, c.time_step);
    EXPECT_EQ(s.layer_x[c.layer], c.want_x) << c.what;
  }

  // Drift: layer 5 stops at -40 after 40,000 units, layer 0 at -400 after
  // 200,000; layer 2 goes on.
  pastelor_state s{};
  for (int k = 0; k < 2000; ++k) pastelor_animate(&s, 20);
  EXPECT_EQ(s.layer_y[5], -40.0f);
  EXPECT_GT(s.layer_y[0], -400.0f);
  for (int k = 2000; k < 10000; ++k) pastelor_animate(&s, 20);
  EXPECT_EQ(s.layer_y[0], -400.0f);
  EXPECT_EQ(s.layer_y[5], -40.0f);
  // Layer 2 has no limit to settle on, so the rounding of 10,000 float additions remains in its
  // value and needs a tolerance, unlike the two stopped layers.
  EXPECT_NEAR(s.layer_y[2], -400.0f, 0.05f);
  const float y2 = s.layer_y[2];
  pastelor_animate(&s, 20);
  EXPECT_LT(s.layer_y[2], y2);
  EXPECT_EQ(s.layer_y[0], -400.0f);
  for (int i : {1, 3, 4}) EXPECT_EQ(s.layer_y[i], 0.0f) << i;

  // A time step of 0 changes nothing.
  pastelor_state before = s;
  before.layer_x[3] = -17.25f;
  s = before;
  pastelor_animate(&s, 0);
  // Comparing bytes covers the whole state, base rows and view included, and would also catch a
  // 0.0 that turned into -0.0, which == treats as equal.
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(PastelorTest, AttachSetsTheDefaultsAndTheTemplateIsReported) {
  ready([](int) { return 1; });
  const pastelor_state& s = st();
  const int32_t base[PASTELOR_LAYERS] = {0, 0, 0, -420, -440, -400};
  for (int i = 0; i < PASTELOR_LAYERS; ++i) {
    EXPECT_EQ(s.layer_base_y[i], base[i]);
    EXPECT_EQ(s.layer_x[i], 0.0f);
    EXPECT_EQ(s.layer_y[i], 0.0f);
  }
  EXPECT_EQ(s.view_x, 0);
  EXPECT_EQ(s.view_y, 0);
  const source_call rec = call(src_pastelor, MSG_FREE);
  EXPECT_EQ(rec.default_state, &pastelor.pastelor_template);
  EXPECT_EQ(rec.state_size, sizeof(pastelor_state));
  EXPECT_EQ(rec.error, 0);
}

// One "BLACK" window: the standard frame and the view pad on the template.
TEST_F(PastelorTest, PanelPadMovesTheTemplateView) {
  gui_widgets_register();
  ready([](int) { return 1; });
  const source_call rec = call(src_pastelor, MSG_BUILD_GUI);
  ASSERT_NE(rec.panel, nullptr);
  EXPECT_STREQ(rec.panel->title, "BLACK");
  const gui_widget* n = rec.panel->widgets;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->type, wt_custom);
  n = n->next;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->type, wt_xy);
  EXPECT_EQ(n->x, 1);
  EXPECT_EQ(n->y, 0);
  const auto* pad = static_cast<const wt_xy_def*>(n->def);
  EXPECT_EQ(pad->width, 65);
  EXPECT_EQ(pad->height, 65);
  EXPECT_EQ(pad->x_value, &pastelor.pastelor_template.view_x);
  EXPECT_EQ(pad->y_value, &pastelor.pastelor_template.view_y);
  EXPECT_EQ(pad->x_min, 0);
  EXPECT_EQ(pad->x_max, 640);
  EXPECT_EQ(pad->y_min, 0);
  EXPECT_EQ(pad->y_max, 360);
  EXPECT_STREQ(pad->help, "^HELP^");
  EXPECT_EQ(n->next, nullptr);
  // The module's reset frees the window while the widget types still stand.
  pastelor_reset();
  widget_types_reset();
  gui_widget_assets_reset();
}

TEST_F(PastelorTest, EachCopySitsAtItsOffsetMinusTheView) {
  ready([](int) { return 1; });
  struct place_case {
    const char* what;
    int layer;
    float lx, ly;
    int32_t vx, vy;
    int32_t x, y;
  };
  // A copy lands at x = trunc(lx) + copy offset - vx and y = base + trunc(ly) - vy. For layer 3
  // that is -5 + 20 = 15 and -420 + 430 = 10; for layer 5's second copy, 2300 - 2288 = 12 and -400
  // - 2 + 405 = 3.
  const place_case cases[] = {
      {"offset -0.9 truncates to 0", 1, -0.9f, 0.0f, 0, 0, 0, 0},
      {"offset -1,900.5: the second copy at 0", 1, -1900.5f, 0.0f, 0, 0, 0, 0},
      {"drift truncates toward zero", 0, 0.0f, -3.7f, 0, -10, 0, 7},
      {"base, view and offset", 3, -5.2f, 0.0f, -20, -430, 15, 10},
      {"layer 5's second copy 2,300 on", 5, 0.0f, -2.5f, 2300 - 12, -405, 12, 3},
      {"layer 4's third copy 3,800 on", 4, 0.0f, 0.0f, 3800 - 7, -444, 7, 4},
  };
  for (const place_case& c : cases) {
    pastelor_state& s = st();
    for (int i = 0; i < PASTELOR_LAYERS; ++i) s.layer_x[i] = -100.0f, s.layer_y[i] = 0.0f;  // off the frame
    s.layer_x[c.layer] = c.lx, s.layer_y[c.layer] = c.ly, s.view_x = c.vx, s.view_y = c.vy;
    draw();
    int32_t lit = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) lit += rgb(x, y) != 0xABCDEFu;
    // Exactly one changed pixel means the other two copies and the five parked layers all missed
    // the frame, which checking the expected pixel alone would not show.
    EXPECT_EQ(lit, 1) << c.what;
    EXPECT_EQ(rgb(c.x, c.y), colour(c.layer)) << c.what;
  }
}

TEST_F(PastelorTest, LayersDrawBackToFrontOverTheOldFrameAndAMissingOneIsSkipped) {
  // Layer i is 6 - i pixels wide, all six at (0, 0): pixel k shows layer
  // 5 - k, the nearest that reaches it.
  for (int skip : {-1, 1}) {
    SCOPED_TRACE(skip);
    if (skip >= 0) {
      // The framework runs these only around the whole test, and the second pass needs a reset
      // module before its different pack is loaded.
      TearDown();
      SetUp();
    }
    ready([](int i) { return 6 - i; }, skip);
    pastelor_state& s = st();
    // Cancels the base rows, for example -420 + 420 = 0 for layer 3, so that all layers share row
    // 0.
    for (int i = 0; i < PASTELOR_LAYERS; ++i) s.layer_y[i] = float(-s.layer_base_y[i]);
    draw();
    for (int32_t k = 0; k < 6; ++k) {
      // With layer 1 missing only pixel 4 changes: 5 - 4 = 1 is the skipped layer, so layer 0
      // shows. A skip of -1 never matches, as 5 - k stays within 0 to 5.
      const int top = 5 - k == skip ? 5 - k - 1 : 5 - k;
      EXPECT_EQ(rgb(k, 0), colour(top)) << k;
    }
    EXPECT_EQ(rgb(6, 0), 0xABCDEFu);
    EXPECT_EQ(rgb(0, 1), 0xABCDEFu);
    EXPECT_EQ(deck_slots[0].source, row_of("pastelor"));
  }
  EXPECT_TRUE(logged("Datapack picture not found: pastelor\\01-stars.tga")) << ::testing::PrintToString(log_messages());
}

}  // namespace
