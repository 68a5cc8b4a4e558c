#pragma once
// Shared by the tests of the clipboard, generators, launchpad and shaders
// tools: the deck fakes' counting registry with the
// tools' modules back at their start, and the widgets of a built panel.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/startup/registry.h"
#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "gui/tools/tools.h"
#include "mixer/control/shaders.h"
#include "mixer/mixer.h"
#include "tests/core/decks/decks_fakes.h"

namespace tools_test {

inline void tools_clean() {
  clipboard_reset();
  generators_reset();
  launchpad_reset();
  shaders_tool_reset();
  shaders_reset();
  mixer = mixer_state{};
}

// The fake registry loaded, every tool module at its start and the widget
// types registered for the panels.
class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::reset();
    tools_clean();
    gui_widgets_register();
  }
  void TearDown() override {
    tools_clean();
    fakes::restore();
  }
  static source_call call(source_entry entry, uint8_t msg) {
    source_call rec;
    entry(msg, &rec);
    return rec;
  }
};

// The registry in use becomes the built-in one, with the named tools
// configured and loaded (other configuration lines added before stay).
inline void load_builtin_tools(std::initializer_list<const char*> names) {
  source_rows = source_registry;
  for (const char* n : names) ini_add_line((std::string("tool_") + n).c_str());
  sources_init();
}
// The index of the registry row of that name, or -1.
inline int32_t row_index(const char* name) {
  for (int32_t i = 0; source_rows[i].entry; ++i)
    if (!std::strcmp(source_rows[i].name, name)) return i;
  return -1;
}

inline std::vector<gui_widget*> widgets_of(const gui_window* w) {
  std::vector<gui_widget*> v;
  for (gui_widget* n = w->widgets; n; n = n->next) v.push_back(n);
  return v;
}

// The definition of the widget of that type at a cell, or null.
template <class T>
T* widget_def(const gui_window* w, int32_t type, int32_t x, int32_t y) {
  for (gui_widget* n = w->widgets; n; n = n->next)
    if (n->type == type && n->x == x && n->y == y) return static_cast<T*>(n->def);
  return nullptr;
}

}  // namespace tools_test
