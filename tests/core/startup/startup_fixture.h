#pragma once
// A scratch folder as the working folder and the runtime folder of one
// test, so that packs and instance locks never meet another test's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "tests/support/child_process.h"
#include "tools/mkpack/pack_writer.h"

class scratch_folder {
 public:
  scratch_folder() {
    char tmpl[] = "/tmp/lv_startup_XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_cwd_ = getcwd(nullptr, 0);
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run) old_run_ = run;
    had_run_ = run != nullptr;
    EXPECT_EQ(chdir(dir_.c_str()), 0);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Window surfaces without a GL renderer: the software rasteriser SDL
    // would load keeps blocks past its unload.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  }
  ~scratch_folder() {
    if (chdir(old_cwd_) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
    std::free(old_cwd_);
    if (had_run_) setenv("XDG_RUNTIME_DIR", old_run_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    datapack_reset();
  }
  const std::string& dir() const { return dir_; }

  // "lumenvortex.dat" in the folder, from (name, text) entries, packed.
  void write_pack(const std::vector<std::pair<std::string, std::string>>& entries, bool damage = false) {
    std::vector<pack_item> items;
    for (const auto& [name, text] : entries) items.push_back({name, {text.begin(), text.end()}, PACK_FORM_PACKED});
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(pack_build(items, &bytes, &error)) << error;
    if (damage) bytes.back() ^= 1;
    FILE* f = std::fopen("lumenvortex.dat", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

 private:
  std::string dir_;
  char* old_cwd_;
  std::string old_run_;
  bool had_run_;
};

#ifdef LV_PROGRAM
// Starts the program in the folder with one mode token; the child's pid.
inline pid_t start_program(const scratch_folder& tmp, const char* token) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(tmp.dir().c_str()) != 0) _exit(99);
    setenv("XDG_RUNTIME_DIR", tmp.dir().c_str(), 1);
    execl(LV_PROGRAM, "lumenvortex", token, static_cast<char*>(nullptr));
    _exit(98);
  }
  return pid;
}

#endif
