#pragma once
// A fresh working folder for the length of a test, and small file writers.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

struct temp_cwd {
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::path dir;

  explicit temp_cwd(const char* tag) {
    dir = std::filesystem::temp_directory_path() / (std::string("lv_kit_") + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~temp_cwd() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }

  // Writes bytes as given (no line-end translation), making the folders.
  static void write(const std::string& path, const std::string& bytes) {
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
};
