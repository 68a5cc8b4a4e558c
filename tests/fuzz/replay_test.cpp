// The stored inputs of every fuzz target: the seed corpora and the inputs
// of mended crashes, each run once through its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"

namespace {

namespace fs = std::filesystem;

// Walks the table up to the entry with a null name, which ends it. An unknown name gives nullptr,
// so callers must test the result.
const fuzz_target* target_named(const std::string& name) {
  for (const fuzz_target* t = fuzz_targets; t->name; ++t)
    if (name == t->name) return t;
  return nullptr;
}

// Lists the plain files directly inside the target's folder; subfolders are not entered. A missing
// folder gives an empty list, so a target without stored inputs passes.
std::vector<fs::path> files_of(const char* kind, const char* target) {
  std::vector<fs::path> out;
  const fs::path dir = fs::path(LV_FUZZ_DIR) / kind / target;
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) out.push_back(e.path());
  // Directory order is unspecified; sorting makes each run take the inputs in the same order.
  std::sort(out.begin(), out.end());
  return out;
}

class Replay : public ::testing::TestWithParam<const char*> {};

TEST_P(Replay, EveryStoredInputRuns) {
  const fuzz_target* t = target_named(GetParam());
  ASSERT_NE(t, nullptr);
  for (const char* kind : {"corpus", "regressions"})
    for (const fs::path& p : files_of(kind, t->name)) {
      // Names the input file in a failure message; a nonzero result does not stop the remaining
      // files.
      SCOPED_TRACE(p.string());
      std::ifstream in(p, std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(t->run(bytes.data(), bytes.size()), 0);
    }
}

// The pointers refer to the table's own strings. The names also become test name suffixes, so they
// must be unique and hold only letters, digits and underscores.
std::vector<const char*> target_names() {
  std::vector<const char*> out;
  for (const fuzz_target* t = fuzz_targets; t->name; ++t) out.push_back(t->name);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn(target_names()),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A stored input in a folder no target reads would never run.
TEST(ReplayFolders, EveryFolderNamesATarget) {
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(LV_FUZZ_DIR) / kind;
    if (!fs::is_directory(dir)) continue;
    // Entries are not filtered by type, so a stray file at this level fails too.
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_NE(target_named(e.path().filename().string()), nullptr) << e.path();
  }
}

}  // namespace
