#pragma once
// Shared by the panel tests of the 3D sources: a source's one-window panel
// walked widget by widget, each widget's place, range and the state line of
// the template field it is bound to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/decks/source.h"
#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"

namespace panel_check {

// A source's test fixture with the widget types registered around each
// test; build() runs message 1 and then message 11 on the template.
template <class Base>
class with_widgets : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    gui_widgets_register();
  }
  void TearDown() override {
    Base::TearDown();  // the source's reset frees its window
    widget_types_reset();
    gui_widget_assets_reset();
  }
  // The reply to message 11; panel2 keeps what the engine put there.
  source_call build(source_entry entry) {
    source_call rec;
    entry(MSG_ATTACH, &rec);
    rec.panel2 = &engine_panel2;
    entry(MSG_BUILD_GUI, &rec);
    return rec;
  }
  gui_window engine_panel2{};
};

// A widget at cell (x, y), bound to value k of the state line named line
// (a pad: x to value k, y to value k + 1).
struct widget_row {
  int32_t type, x, y;
  const char* line;
  int k;
  int32_t min, max;
};

inline gui_widget* widget_at(const gui_window* w, int32_t type, int32_t x, int32_t y) {
  for (gui_widget* n = w->widgets; n; n = n->next)
    if (n->type == type && n->x == x && n->y == y) return n;
  return nullptr;
}

inline std::vector<std::string>& written_lines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void keep_line(const char* line) { written_lines().emplace_back(line); }

// Value k of the template's state line of that name, or "?".
inline std::string line_value(source_entry entry, void* templ, const std::string& name, int k) {
  written_lines().clear();
  source_call rec;
  rec.state = templ;
  rec.write_line = keep_line;
  entry(MSG_WRITE_STATE, &rec);
  for (const std::string& l : written_lines()) {
    if (l.rfind(name + ",", 0) != 0) continue;
    size_t at = name.size() + 1;
    for (int i = 0; i < k && at != std::string::npos; ++i) at = l.find(',', at) + 1;
    if (at == 0 || at == std::string::npos) return "?";
    return l.substr(at, l.find(',', at) - at);
  }
  return "?";
}

// The built panel: one uncloned window titled "BLACK" with the standard
// frame first at (0, 0), widgets widgets in all (the frame included), each
// inside the panel's cells, and the rows bound as listed.
inline void check_panel(const gui_window* w, source_entry entry, void* templ, size_t widgets,
                        const std::vector<widget_row>& rows) {
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "BLACK");
  EXPECT_EQ(w->cloned, 0);
  ASSERT_NE(w->widgets, nullptr);
  EXPECT_EQ(w->widgets->type, wt_custom);
  EXPECT_EQ(w->widgets->x | w->widgets->y, 0);
  EXPECT_EQ(static_cast<wt_custom_def*>(w->widgets->def)->draw_pixels, gui_panel_backdrop);
  EXPECT_EQ(static_cast<wt_custom_def*>(w->widgets->def)->draw_cells, gui_panel_clear);
  size_t n = 0;
  for (const gui_widget* g = w->widgets; g; g = g->next, ++n)
    EXPECT_TRUE(g->x >= 0 && g->x <= PANEL_COLUMNS && g->y >= 0 && g->y < PANEL_ROWS) << g->x << "," << g->y;
  EXPECT_EQ(n, widgets);
  int32_t v = 17;
  for (const widget_row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.line << " " << r.k << " at " << r.x << "," << r.y);
    gui_widget* g = widget_at(w, r.type, r.x, r.y);
    ASSERT_NE(g, nullptr);
    ++v;
    if (r.type == wt_bar) {
      auto* d = static_cast<wt_bar_def*>(g->def);
      EXPECT_TRUE(d->min == r.min && d->max == r.max);
      *d->value = v;
    } else if (r.type == wt_int) {
      auto* d = static_cast<wt_int_def*>(g->def);
      EXPECT_TRUE(d->min == r.min && d->max == r.max);
      *d->value = v;
    } else if (r.type == wt_xy) {
      auto* d = static_cast<wt_xy_def*>(g->def);
      EXPECT_TRUE(d->x_min == r.min && d->x_max == r.max && d->y_min == r.min && d->y_max == r.max);
      *d->x_value = v;
      *d->y_value = -v;
      EXPECT_EQ(line_value(entry, templ, r.line, r.k + 1), std::to_string(-v));
    }
    EXPECT_EQ(line_value(entry, templ, r.line, r.k), std::to_string(v));
  }
}

// A colour picker at (x, y) whose red, green and blue reach the named lines'
// values.
inline void check_colour(const gui_window* w, int32_t x, int32_t y, source_entry entry, void* templ,
                         const std::string (&line)[3], const int (&k)[3]) {
  gui_widget* g = widget_at(w, wt_colour, x, y);
  ASSERT_NE(g, nullptr) << x << "," << y;
  auto* d = static_cast<wt_colour_def*>(g->def);
  *d->red = 11, *d->green = 22, *d->blue = 33;
  EXPECT_EQ(line_value(entry, templ, line[0], k[0]), "11");
  EXPECT_EQ(line_value(entry, templ, line[1], k[1]), "22");
  EXPECT_EQ(line_value(entry, templ, line[2], k[2]), "33");
}

}  // namespace panel_check
