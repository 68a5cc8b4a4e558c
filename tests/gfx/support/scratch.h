#pragma once
// Test helpers of the graphics library: a fresh working folder per test and
// a clean start of every module the pictures go through.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/log.h"

// Changes into an empty temporary folder (with a "dat" folder) and back.
class scratch_dir {
 public:
  explicit scratch_dir(const std::string& tag) {
    dir_ = std::filesystem::temp_directory_path() /
           ("lv_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "dat");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~scratch_dir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  static void write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static std::vector<uint8_t> read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }

 private:
  std::filesystem::path dir_, old_;
};

// Allocator, log, pack and reader table back to their start.
inline void core_services_reset() {
  alloc_reset();
  log_reset();
  datapack_reset();
  asset_reset();
}
