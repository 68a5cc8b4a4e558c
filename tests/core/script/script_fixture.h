#pragma once
// Shared start for the command-language tests: empty list, macro and string
// tables, clocks at 0, no injected failures, rand seeded with 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <tuple>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/datapack.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/script/cmdline.h"
#include "core/script/interp.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "tools/mkpack/pack_writer.h"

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

// A record built in code; args null when given as nullptr.
struct rec {
  std::string cmd;
  std::string args;
  bool has_args;
  event_record r{};
  rec(const char* c, const char* a, int32_t time = 0) : cmd(c), args(a ? a : ""), has_args(a != nullptr) {
    r.time = time;
    r.cmd = cmd.data();
    r.args = has_args ? args.data() : nullptr;
  }
};
// Runs it as a due record.
inline void run(const char* cmd, const char* args, int32_t time = 0) {
  rec x(cmd, args, time);
  exec_record(&x.r);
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

// The same in an empty working folder with a "dat" folder, for tests that
// write files.
class ScratchScriptTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/lv_script_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    std::filesystem::create_directory("dat");
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ScriptTest::TearDown();
  }
  static std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path old_;
  std::string dir_;
};

// The same with a data pack: "lumenvortex.dat" in the scratch folder.
class PackScriptTest : public ScratchScriptTest {
 protected:
  void SetUp() override {
    ScratchScriptTest::SetUp();
    datapack_reset();
  }
  void TearDown() override {
    datapack_reset();
    ScratchScriptTest::TearDown();
  }
  // Writes the pack holding the given entries and opens it.
  static void open_pack(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<pack_item> items;
    for (auto& [name, text] : entries)
      items.push_back({name, std::vector<uint8_t>(text.begin(), text.end()), PACK_FORM_PACKED});
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(pack_build(items, &pack, &error)) << error;
    std::ofstream("lumenvortex.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    ASSERT_EQ(datapack_open(""), 0);
  }
};
