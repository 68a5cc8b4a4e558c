// The generators tool: its panel's switches over the mixer's generators
// and the effect deck's work copy, and the title of the effect deck.
#include <string>

#include "gui/core/state.h"
#include "posteffects/posteffects.h"
#include "tests/gui/tools/control_tools_fixture.h"

namespace {

using namespace tools_test;

class Generators : public ToolsTest {};

TEST_F(Generators, PanelColumnsReachTheirGenerators) {
  source_call rec = call(src_generators, MSG_BUILD_GUI);
  EXPECT_EQ(rec.state_size, 1u);
  ASSERT_NE(rec.panel, nullptr);
  ASSERT_NE(rec.panel2, nullptr);
  EXPECT_NE(rec.panel, rec.panel2);
  // The fourth column, "GEN", is the global generator; the fifth, "MOUSE",
  // the mouse generator.
  param_gen* mixer_columns[5] = {&mixer.cross_fade_gen, &mixer.cross_fade2_gen, &mixer.cross_fade3_gen,
                                 &mixer.global_gen, &mixer.mouse_gen};
  for (gui_window* w : {rec.panel, rec.panel2}) {
    EXPECT_STREQ(w->title, "GENERATORS");
    EXPECT_EQ(widgets_of(w).size(), 28u);
    EXPECT_EQ(widget_def<wt_bar_def>(w, wt_bar, 38, 1)->value, &mixer.generators_master_level);
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(widget_def<wt_toggle_def>(w, wt_toggle, 1 + 7 * k, 5)->value, &mixer_columns[k]->inv);
      EXPECT_EQ(widget_def<wt_toggle_def>(w, wt_toggle, 1 + 7 * k, 7)->value, &mixer_columns[k]->neg);
    }
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(widget_def<wt_toggle_def>(w, wt_toggle, 1 + 7 * k, 14)->value, &pfx.pfx_template.gen[k].inv);
      EXPECT_EQ(widget_def<wt_toggle_def>(w, wt_toggle, 1 + 7 * k, 16)->value, &pfx.pfx_template.gen[k].neg);
    }
  }
}

TEST_F(Generators, TitleNamesTheEffectDeck) {
  const int32_t saved = gui_fx_deck;
  for (int32_t deck : {0, 2, 3}) {
    gui_fx_deck = deck;
    EXPECT_EQ(std::string(generators_title_text(0, nullptr)),
              "POSTEFFECTS " + std::to_string(deck + 1) + " generators");
  }
  gui_fx_deck = saved;
}

}  // namespace
