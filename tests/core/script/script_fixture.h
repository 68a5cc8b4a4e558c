#pragma once
// Shared start for the command-language tests: empty list, macro and string
// tables, clocks at 0, no injected failures, rand seeded with 1.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/script/cmdline.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/startup/clock.h"

// (time, command, arguments or "-" when null, done)
using rec_row = std::tuple<int, std::string, std::string, int>;

inline std::vector<rec_row> list_rows() {
  std::vector<rec_row> out;
  const event_record* prev = nullptr;
  for (event_record* r = &rec_first; r != rec_head; r = r->next) {
    EXPECT_EQ(r->prev, prev) << "back link of the record at " << r->time;
    prev = r;
    out.emplace_back(r->time, r->cmd, r->args ? r->args : "-", r->done);
  }
  if (rec_head != &rec_first) {  // rec_first as write head may keep its fields
    EXPECT_EQ(rec_head->prev, prev) << "back link of the write head";
    EXPECT_EQ(rec_head->cmd, nullptr);
  }
  return out;
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
  static void reset_all() {
    records_reset();
    player_reset();
    cmdline_reset();
    clock_vars_reset();
    alloc_reset();
    log_reset();
    crt_srand(1);
  }
};
