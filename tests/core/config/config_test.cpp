/*
 * Checks the two built-in configurations by letting them fill the global ini row list and reading
 * it back, both as raw rows in order and through the typed getters. The show configuration depends
 * on the mode switches cmd_windowed and cmd_display, which must be set before config_builtin runs;
 * the default one ignores cmd_windowed. The fixture resets rows and switches around each test,
 * since both outlive a test.
 */
#include "core/config/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/runstate.h"
#include "core/config/ini.h"

namespace {
// Turns the rows from index first on into text, as "key=value", or as the bare key when the value
// is empty.
std::vector<std::string> rows_from(int first) {
  std::vector<std::string> out;
  for (int i = first; i < ini_count(); ++i) {
    const ini_row* r = ini_row_at(i);
    out.push_back(r->value[0] ? std::string(r->key) + "=" + r->value : std::string(r->key));
  }
  return out;
}

class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_reset();
    runstate_reset();
  }
  void TearDown() override {
    ini_reset();
    runstate_reset();
  }
};

// The first 29 rows are common to the cases; the switches decide the tail. The output goes to the
// secondary display only with windowed 0 and display 1, and windowed adds gui_windowed as one more
// row.
TEST_F(Config, DisplayRowsFollowTheModeSwitches) {
  struct {
    const char* mode;
    int windowed, display;
    std::vector<std::string> tail;
  } cases[] = {
      {"none", 0, 1, {"display_secondary=output"}},
      {"win", 1, 1, {"display_primary=output", "gui_windowed"}},
      {"fs", 0, 0, {"display_primary=output"}},
      {"win fs", 1, 0, {"display_primary=output", "gui_windowed"}},
  };
  for (auto& c : cases) {
    // Drops the rows of the previous case, which would otherwise add to the count.
    ini_reset();
    cmd_windowed = c.windowed;
    cmd_display = c.display;
    EXPECT_EQ(config_builtin(config_file_name), 0);
    ASSERT_EQ(ini_count(), 29 + int(c.tail.size())) << c.mode;
    EXPECT_EQ(rows_from(29), c.tail) << c.mode;
    ini_add_line((std::string("%config=") + config_file_name).c_str());
    EXPECT_EQ(ini_count(), 30 + int(c.tail.size())) << c.mode;
    EXPECT_STREQ(ini_get_str("%config"), "lumenvortex.ini");
  }
}

TEST_F(Config, BuiltinRowsAreTheShowConfiguration) {
  config_builtin(config_file_name);
  auto rows = rows_from(0);
  // 29 common rows and one display row, as the switches are left at their reset state.
  ASSERT_EQ(rows.size(), 30u);
  // Fixed positions are checked, so a row added, lost or moved ahead of them shows up.
  EXPECT_EQ(rows[0], "fastquit");
  EXPECT_EQ(rows[12], "preset_xfmotion_frames=0");
  EXPECT_EQ(rows[13], "source_qd-3d");
  EXPECT_EQ(rows[24], "source_alfapic");
  EXPECT_EQ(rows[28], "timeline=timeline-pelja.lvd");
  // What the readers see.
  EXPECT_EQ(ini_has("render_cores"), 0);
  EXPECT_EQ(ini_get_int("render_mth"), 4);
  EXPECT_EQ(ini_get_int_clamped("fps_max", 1, 99), 60);
  EXPECT_EQ(ini_has("resolution"), 0);
  EXPECT_EQ(ini_get_int("res_x"), 1280);
  EXPECT_EQ(ini_get_int("res_y"), 720);
  EXPECT_EQ(ini_value_is("bpm_sync", "int"), 1);
  EXPECT_EQ(ini_has("sound_device"), 1);
  EXPECT_EQ(ini_has("glgpu"), 1);
  EXPECT_STREQ(ini_get_str("replay"), "timeline-pelja.lvt");
}

TEST_F(Config, DefaultsAddTheirRowsInOrder) {
  cmd_windowed = 1;  // the default set ignores the mode switches
  config_defaults();
  // The full list is compared from row 0, so it must have been empty before. No gui_windowed
  // appears, although the switch set above would add it to the show configuration.
  EXPECT_EQ(rows_from(0),
            (std::vector<std::string>{"log", "master_with_fx", "fps_nolimit", "mmx", "interactive",
                                      "resolution=800x600", "render_cores=4", "display_primary=gui",
                                      "display_secondary=output", "source_painter", "source_copper",
                                      "source_render", "tool_painter", "replay=welcome.lvs"}));
}
}  // namespace
