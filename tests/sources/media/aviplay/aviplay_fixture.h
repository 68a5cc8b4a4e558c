#pragma once
// A scratch working folder with dat/aviplay below it, the log caught, and
// the clip table, lists and fake AVI backend as before a load.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/source.h"
#include "gfx/picture.h"
#include "plat/avi_reader.h"
#include "sources/media/aviplay/clip.h"
#include "sources/media/aviplay/list.h"

namespace aviplay_test {

inline std::vector<std::string> logged;
inline void observe(const char* m) { logged.emplace_back(m); }

class Aviplay : public ::testing::Test {
 protected:
  void SetUp() override {
    avi_api = &avi_fake;
    avi_fake_reset();
    avi_clip_reset();
    aviplay_list_reset();
    ini_reset();
    log_reset();
    logged.clear();
    log_set_observer(observe);
    gfx_frame_width = 640;
    gfx_frame_height = 480;
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    char d[] = "/tmp/lv_aviplay_XXXXXX";
    dir_ = mkdtemp(d);
    std::filesystem::create_directories(dir_ + "/dat/aviplay");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    log_set_observer(nullptr);
    avi_clip_reset();
    avi_api = &avi_ffmpeg;
    if (chdir(old_) != 0) ADD_FAILURE();
    std::filesystem::remove_all(dir_);
  }
  // A file below the scratch folder.
  void touch(const std::string& rel, const std::string& text = "x") {
    FILE* f = std::fopen((dir_ + "/" + rel).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // A fake clip of length frames added to the table as a list line would
  // add it (looping, no ranges, no MIDI); its index.
  int32_t clip(const char* path, int32_t length = 10, int fail_step = 0, int32_t w = 8, int32_t h = 6) {
    avi_fake_clip fc;
    fc.info.length = length;
    fc.info.width = w;
    fc.info.height = h;
    fc.fail_step = fail_step;
    avi_fake_files.clips[path] = fc;
    avi_clip& c = avi_clip_table[avi_clip_count];
    c = avi_clip{};
    std::snprintf(c.path, sizeof c.path, "%s", path);
    c.loop = 1;
    c.midi = c.midi_note = c.start_frame = c.end_frame = c.start_time = c.end_time = -1;
    return avi_clip_count++;
  }
  // A deck without clip on slot `slot`.
  struct deck {
    aviplay_state s{};
    source_call call{};
    explicit deck(uint8_t slot = 0) {
      s.clip = -1;
      call.slot = slot;
      call.state = &s;
    }
  };
  std::string dir_;
  char old_[PATH_MAX];
};

}  // namespace aviplay_test
