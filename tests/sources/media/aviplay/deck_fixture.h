#pragma once
// The aviplay source in the engine's registry and deck slots (the picture
// sources' fixture) over the fake AVI backend.
#include <filesystem>
#include <fstream>
#include <string>

#include "plat/avi_reader.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/aviplay/list.h"
#include "tests/sources/picture/source_fixture.h"

namespace aviplay_test {

class AviDeck : public src_test::SourceTest {
 public:
  void SetUp() override { begin(W, H); }
  void TearDown() override {
    for (int d = 0; d < 4; ++d) slot_clear(d);
    aviplay_reset();
    aviplay_list_reset();
    avi_api = &avi_ffmpeg;
    finish();
  }

 protected:
  void begin(int32_t w, int32_t h) {
    start(w, h);
    avi_api = &avi_fake;
    avi_fake_reset();
    aviplay_reset();
    aviplay_list_reset();
    std::filesystem::create_directories("dat/aviplay");
  }
  // A fake clip of w x h and length frames below dat/aviplay.
  static void clip_file(const std::string& name, int32_t w, int32_t h, int32_t length) {
    std::ofstream("dat/aviplay/" + name) << "x";
    avi_fake_clip fc;
    fc.info.width = w;
    fc.info.height = h;
    fc.info.length = length;
    avi_fake_files.clips["dat\\aviplay\\" + name] = fc;
  }
  static aviplay_state* deck_state(int d) { return state<aviplay_state>(d); }
};

}  // namespace aviplay_test
