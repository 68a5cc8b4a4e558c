#pragma once
// Shared by the data pack, asset and list-file tests: a scratch working
// folder, captured log lines, and packs built in memory with the writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/base/pack_format.h"
#include "plat/fs.h"
#include "tools/mkpack/pack_writer.h"

namespace pack_test {

inline std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}

inline void capture(const char* message) { logged().push_back(message); }

inline int count_logged(const std::string& text) {
  int n = 0;
  for (const std::string& l : logged()) n += l == text;
  return n;
}

inline std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::string& path, const std::string& text) { write_file(path, bytes_of(text)); }

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of an asset read through asset_open to the asset's end; false
// when it does not open.
inline bool read_asset(const char* name, std::string* got) {
  asset_file f = asset_open(name);
  if (f.fd < 0) return false;
  char block[256];
  for (int64_t n; (n = asset_read(&f, block, sizeof block)) > 0;) got->append(block, static_cast<size_t>(n));
  asset_close(&f);
  return true;
}

inline std::vector<uint8_t> build(const std::vector<pack_item>& items, std::vector<uint8_t> prefix = {}) {
  std::string error;
  EXPECT_TRUE(pack_build(items, &prefix, &error)) << error;
  return prefix;
}

// Rewrites the stored size of directory entry `index` and, when refold is
// set, the trailer's check value to match.
inline void set_entry_size(std::vector<uint8_t>* pack, int32_t index, uint32_t size, bool refold) {
  const size_t e = pack->size();
  const uint32_t count = pack_get_u32(pack->data() + e - 73) ^ PACK_COUNT_MASK;
  const size_t dir = e - PACK_TRAILER_LEN - PACK_DIR_ENTRY_LEN * count;
  uint8_t* rec = pack->data() + dir + PACK_DIR_ENTRY_LEN * index;
  pack_put_u32(rec + PACK_NAME_LEN, size ^ pack_size_mask(index));
  if (!refold) return;
  uint32_t fold = PACK_FOLD_EMPTY;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* r = pack->data() + dir + PACK_DIR_ENTRY_LEN * i;
    fold = pack_fold(fold, pack_get_u32(r + PACK_NAME_LEN) ^ pack_size_mask(static_cast<int32_t>(i)),
                     r[PACK_NAME_LEN + 4] ^ PACK_FLAG_MASK);
  }
  pack_put_u32(pack->data() + e - PACK_TRAILER_LEN, fold);
}

// Each test runs in its own empty working folder with clean module state.
class scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/lv_pack_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    datapack_reset();
    asset_reset();
    alloc_reset();
    log_reset();
    logged().clear();
    log_set_observer(capture);
  }
  void TearDown() override {
    log_set_observer(nullptr);
    datapack_reset();
    asset_reset();
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path old_;
  std::string dir_;
};

}  // namespace pack_test
