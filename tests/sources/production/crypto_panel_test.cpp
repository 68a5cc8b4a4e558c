// The crypto panel: two cloned windows over the standard frame with the
// two bars and the snap menu bound to the template.
#include <cstddef>
#include <string>

#include "gui/core/widget.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/production/crypto_fixture.h"

namespace {

// Each test gets a freshly built panel: the widget types are registered and the source is loaded
// first, then the build message makes the windows and leaves both pointers in the call record for
// the test to inspect.
class CryptoPanel : public crypto_test::CryptoTest {
 protected:
  void SetUp() override {
    CryptoTest::SetUp();
    gui_widgets_register();
    ready();
    src_crypto(MSG_BUILD_GUI, &rec);
  }
  void TearDown() override {
    CryptoTest::TearDown();  // the module's reset frees the windows
    // The type and asset tables go last, once the windows that use them are freed.
    widget_types_reset();
    gui_widget_assets_reset();
  }
  source_call rec;
};

TEST_F(CryptoPanel, TwoClonedWindowsOfBarsAndTheSnapMenu) {
  ASSERT_NE(rec.panel, nullptr);
  ASSERT_NE(rec.panel2, nullptr);
  EXPECT_NE(rec.panel, rec.panel2);
  struct widget_case {
    int32_t type, x, y;
    const char* label;
    const int32_t* field;
    int32_t min, max;
  };
  // The rows stand in chain order, since the loop below moves one widget on for each row. The
  // label, field and range are compared for bars, the label also for the menu.
  const widget_case cases[] = {
      {wt_custom, 0, 0, nullptr, nullptr, 0, 0},
      {wt_bar, 1, 0, "ang", &templ().panel_ang, 0, 320},
      {wt_bar, 7, 0, "pos", &templ().panel_pos, 0, 27},
      {wt_text_menu, 1, 10, "~175~snap~134~", nullptr, 0, 0},
  };
  for (const gui_window* w : {rec.panel, rec.panel2}) {
    EXPECT_STREQ(w->title, "BLACK");
    EXPECT_EQ(w->cloned, 1);
    const gui_widget* n = w->widgets;
    for (const widget_case& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->type, c.type);
      EXPECT_EQ(n->x, c.x);
      EXPECT_EQ(n->y, c.y);
      if (c.type == wt_bar) {
        const auto* d = static_cast<const wt_bar_def*>(n->def);
        EXPECT_STREQ(d->label, c.label);
        // Pointer equality, not equal values: the bars of both windows must edit the same template
        // field.
        EXPECT_EQ(d->value, c.field);
        EXPECT_EQ(d->min, c.min);
        EXPECT_EQ(d->max, c.max);
      }
      if (c.type == wt_text_menu) {
        const auto* d = static_cast<const wt_text_menu_of<1>*>(n->def);
        EXPECT_EQ(d->head.count, 1);
        EXPECT_STREQ(d->items[0].label, c.label);
        // Cleared for each window, so the second window's click has to raise the flag by itself.
        templ().export_flag = 0;
        d->head.on_click(0);
        EXPECT_EQ(templ().export_flag, 1);
      }
      n = n->next;
    }
    // The chain must end after the last row; an extra widget fails here.
    EXPECT_EQ(n, nullptr);
  }
}

}  // namespace
