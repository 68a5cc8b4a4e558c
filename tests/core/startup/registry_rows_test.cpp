// The program's built-in source registry as the host hands it to the decks:
// the shape of its rows, and the deck loader walking them under the built-in
// configuration at a small frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "core/config/config.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/startup/registry.h"
#include "gfx/picture.h"
#include "sources/3d/sources.h"
#include "sources/picture/sources.h"
#include "sources/production/tavrel.h"

namespace registry_rows {
namespace {

const char* const builtin_loaded[] = {"qd-3d",     "render",  "picblur", "picblock", "picwave", "picmaze",
                                      "picplasma", "qd-schm", "mtadist", "genetron", "noise",   "alfapic"};

bool is_builtin_loaded(const char* name) {
  for (const char* n : builtin_loaded)
    if (!std::strcmp(n, name)) return true;
  return false;
}

// The rows of the built-in configuration that load at this test's small
// frame: genetron refuses it (its grid needs at least 64 x 32 pixels) and is
// skipped.
bool loads_at_small_frame(const char* name) {
  for (const char* loads :
       {"qd-3d", "noise", "alfapic", "render", "picwave", "picplasma", "picmaze", "mtadist", "picblur", "picblock", "qd-schm"})
    if (!std::strcmp(name, loads)) return true;
  return false;
}

constexpr int W = 8, H = 4;
uint32_t frame[W * H];
std::vector<std::string> logged;
std::vector<std::pair<std::string, uint8_t>> called;  // (the record's name, message)

// Answers with the row's name only: a module that loads at any frame.
void named_entry(uint8_t msg, source_call* rec) {
  called.emplace_back(rec->name ? rec->name : "", msg);
  rec->state_size = 8;
  rec->default_state = nullptr;
}

// The decks as the host left them (its rows in use, every row at its start
// state), the picture cache's start a no-op, the log noted, a small frame.
class registry_rows_test : public ::testing::Test {
 protected:
  void SetUp() override {
    clean();
    logged.clear();
    called.clear();
    log_set_observer([](const char* text) { logged.emplace_back(text); });
    deck_svc.imgcache_init = [] {};
    gfx_frame_width = W;
    gfx_frame_height = H;
    gfx_frame = frame;
  }
  void TearDown() override {
    log_set_observer(nullptr);
    clean();
    gfx_frame = nullptr;
    gfx_frame_width = 640;
    gfx_frame_height = 480;
  }
  static void clean() {
    decks_reset();
    input_state_reset();
    ini_reset();
    log_reset();
    alloc_reset();
  }
};

TEST_F(registry_rows_test, BuiltInTableShape) {
  EXPECT_EQ(source_rows, source_registry);  // handed over before main
  int rows = 0, tools = 0;
  while (source_registry[rows].entry) {
    const source_row& r = source_registry[rows];
    EXPECT_LE(std::strlen(r.short_name), 8u) << r.name;
    EXPECT_EQ(r.state, rows == 1 ? SOURCE_INIT_ONLY : SOURCE_OFF) << r.name;
    tools += (r.kind & SOURCE_KIND_TOOL) != 0;
    ++rows;
  }
  EXPECT_EQ(rows, SOURCE_ROWS);
  EXPECT_EQ(tools, 8);
  EXPECT_STREQ(source_registry[1].name, "tavrel");
  EXPECT_STREQ(source_registry[54].name, "m42intro");
  // The painter serves a tool row and a source row through one entry.
  EXPECT_STREQ(source_registry[8].name, "painter");
  EXPECT_STREQ(source_registry[9].name, "painter");
  EXPECT_EQ(source_registry[8].entry, source_registry[9].entry);
  EXPECT_EQ(source_registry[8].kind, SOURCE_KIND_TOOL);
  EXPECT_EQ(source_registry[9].kind, SOURCE_KIND_SOURCE);
}

TEST_F(registry_rows_test, BuiltInConfigurationLoadsTheTwelveRows) {
  // The built-in table with every entry answering successfully.
  source_row copy[SOURCE_ROWS + 1];
  std::memcpy(copy, source_registry, sizeof copy);
  for (int i = 0; i < SOURCE_ROWS; ++i) copy[i].entry = named_entry;
  source_rows = copy;
  config_builtin(config_file_name);
  sources_init();

  std::vector<std::string> loaded, load_msgs, all_loaded_msgs;
  for (int i = 0; i < SOURCE_ROWS; ++i)
    if (copy[i].state == SOURCE_LOADED) loaded.push_back(copy[i].name);
  for (auto& [name, msg] : called) (msg == MSG_LOAD ? load_msgs : all_loaded_msgs).push_back(name);

  std::vector<std::string> expect;  // table order
  for (int i = 0; i < SOURCE_ROWS; ++i)
    if (is_builtin_loaded(copy[i].name)) expect.push_back(copy[i].name);
  ASSERT_EQ(expect.size(), 12u);
  EXPECT_EQ(loaded, expect);
  EXPECT_EQ(all_loaded_msgs, expect);  // message 13, in table order, with the name
  std::vector<std::string> expect_load;  // row 1 (init-only) too
  for (int i = 0; i < SOURCE_ROWS; ++i)
    if (i == 1 || is_builtin_loaded(copy[i].name)) expect_load.push_back(copy[i].name);
  EXPECT_EQ(load_msgs, expect_load);
  EXPECT_EQ(copy[1].state, SOURCE_OFF);
  EXPECT_EQ(tools_loaded, 0);
  EXPECT_EQ(max_state_size, 8);
}

TEST_F(registry_rows_test, RowsThatRefuseTheSmallFrameAreSkippedAndTheSlotsStillExist) {
  source_rows = source_registry;
  config_builtin(config_file_name);
  sources_init();
  std::vector<std::string> expect;
  for (int i = 0; i < SOURCE_ROWS; ++i) {
    const char* name = source_registry[i].name;
    const bool loads = loads_at_small_frame(name);
    EXPECT_EQ(source_registry[i].state, loads ? SOURCE_LOADED : SOURCE_OFF) << name;
    if (!loads && is_builtin_loaded(name))  // configured, but refused
      expect.push_back(std::string("source > ") + name + " < skipping due to error");
  }
  tavrel_reset();
  view3d_reset();
  noise_reset();
  alfapic_reset();
  picblur_reset();
  picwave_reset();
  picplasma_reset();
  picmaze_reset();
  mtadist_reset();
  render_reset();
  picblock_reset();
  genetron_reset();
  scheme_reset();
  std::vector<std::string> skipped;
  for (auto& l : logged)
    if (l.find("skipping") != std::string::npos) skipped.push_back(l);
  EXPECT_EQ(skipped, expect);
  for (auto& s : deck_slots) EXPECT_NE(s.state, nullptr);
  EXPECT_NE(swap_state, nullptr);
}

}  // namespace
}  // namespace registry_rows
