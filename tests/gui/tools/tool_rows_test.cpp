// The four tools as rows of the built-in registry: loaded when configured,
// the shaders row skipped without the GL stage while the others stay, and
// the panel pass building their panels.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "gui/windows/sources_windows.h"
#include "tests/gui/tools/control_tools_fixture.h"

namespace {

using namespace tools_test;

// Runs the registry's load pass, and for the panels the GUI build after it, then reads the outcome
// from the rows, where a tool that reports a load error ends as SOURCE_OFF.
class ToolRows : public ToolsTest {
 protected:
  static const source_row& row(const char* name) {
    const int32_t i = row_index(name);
    // A fatal assertion cannot be used in a function that returns a value, so a missing name is
    // reported here and row 0 stands in to keep the index valid.
    EXPECT_GE(i, 0) << name;
    return source_rows[i < 0 ? 0 : i];
  }
  static void load_tools() { load_builtin_tools({"clipboard", "generators", "launchpad", "shaders"}); }
};

TEST_F(ToolRows, WithoutTheGlStageOnlyShadersIsSkipped) {
  load_tools();
  EXPECT_EQ(row("shaders").state, SOURCE_OFF);
  for (const char* n : {"clipboard", "generators", "launchpad"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(row(n).state, SOURCE_LOADED);
    EXPECT_EQ(row(n).kind & SOURCE_KIND_TOOL, SOURCE_KIND_TOOL);
  }
  EXPECT_EQ(tools_loaded, 3);
  const std::vector<std::string> log = fakes::logged();
  // Exactly one report: the load is tried once and not repeated.
  EXPECT_EQ(std::count(log.begin(), log.end(), "glgpu not initialized!"), 1);
  EXPECT_EQ(row("clipboard").state_size, sizeof(clipboard_state));
  EXPECT_EQ(row("launchpad").state_size, sizeof(launchpad_state));
  EXPECT_EQ(row("generators").state_size, 1u);
}

TEST_F(ToolRows, ThePanelPassBuildsEachLoadedToolsPanels) {
  ini_add_line("glgpu");
  load_tools();
  EXPECT_EQ(row("shaders").state, SOURCE_LOADED);
  sources_gui_build();
  for (const char* n : {"clipboard", "generators", "shaders"}) {
    SCOPED_TRACE(n);
    EXPECT_NE(row(n).panel, nullptr);
    EXPECT_NE(row(n).panel2, nullptr);
  }
  EXPECT_NE(row("launchpad").panel, nullptr);
  // The launchpad builds a single panel, so code using panel2 must accept null.
  EXPECT_EQ(row("launchpad").panel2, nullptr);
}

}  // namespace
