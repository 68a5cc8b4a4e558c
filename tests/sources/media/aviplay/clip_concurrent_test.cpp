// Two decks fetch frames of one FFmpeg clip on threads of their own, as the
// engine thread switches a third deck between that clip and another.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "plat/avi_fixture.h"
#include "plat/avi_reader.h"
#include "sources/media/aviplay/clip.h"

namespace {

// Counts the entries of /proc/self/fd. The descriptor that the listing itself uses is counted too,
// but equally in each call, so two counts can be compared.
int open_descriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n += e.path().empty() ? 0 : 1;
  return n;
}

TEST(AviClipConcurrent, RendersFetchWhileTheEngineSwitchesClips) {
  avi_api = &avi_ffmpeg;
  avi_clip_reset();
  gfx_frame_width = 320;
  gfx_frame_height = 240;
  char d[] = "/tmp/lv_aviconc_XXXXXX";
  const std::string dir = mkdtemp(d);
  const int w = 192, h = 16, frames = 30;
  for (int i = 0; i < 2; i++) {
    const std::string p = dir + "/c" + std::to_string(i) + ".avi";
    ASSERT_EQ(avi_fixture_write(p.c_str(), AVI_FIXTURE_MJPEG, w, h, frames, 12), 1);
    avi_clip& c = avi_clip_table[avi_clip_count++];
    std::snprintf(c.path, sizeof c.path, "%s", p.c_str());
    c.loop = 1;
    c.deinterlace = 1;
    c.start_frame = c.end_frame = c.start_time = c.end_time = -1;
  }
  // Taken before any deck opens a clip, so the count after the releases must come back to it; a
  // reader left open would raise it.
  const int fds = open_descriptors();

  struct deck {
    aviplay_state s{};
    source_call call{};
  } decks[3];
  for (int i = 0; i < 3; i++) {
    decks[i].s.clip = -1;
    decks[i].call.slot = uint8_t(i);
    decks[i].call.state = &decks[i].s;
  }
  // Decks 0 and 1 hold clip 0 for the whole run, so deck 2 leaving it never takes its references
  // to 0 and its map must stay. Clip 1 has deck 2 as its sole user and is opened and dropped over
  // and over.
  avi_clip_open(&decks[0].call, 0);
  avi_clip_open(&decks[1].call, 0);
  ASSERT_EQ(decks[0].s.clip, 0);
  ASSERT_EQ(decks[1].s.clip, 0);

  std::atomic<int> wrong{0};
  // Fetches frames 0 to 29 in turn, 1000 times. The fetch, the copy of the pixels and the taking
  // of the map happen under avi_clip_lock; the check then works on the thread's own copy, outside
  // the lock. A null frame leaves the previous pixels in px and may count twice, which does no
  // harm as wrong must be 0.
  auto render = [&](deck& dk) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int k = 0; k < 1000; k++) {
      const int n = k % frames;
      std::shared_ptr<int32_t[]> map;
      {
        std::lock_guard<std::mutex> hold(avi_clip_lock);
        const uint8_t* b = avi_get_frame(&dk.s.reader, n);
        if (b) std::memcpy(px.data(), b + 40, px.size());
        map = avi_clip_table[dk.s.clip].stretch_map;
        if (!b) wrong++;
      }
      if (avi_fixture_number(px.data(), w, h) != n || !map) wrong++;
    }
  };
  std::thread a(render, std::ref(decks[0])), b(render, std::ref(decks[1]));
  // Even k opens clip 0 and odd k clip 1, so the last switch, k = 39, leaves the deck on clip 1.
  for (int k = 0; k < 40; k++) avi_clip_open(&decks[2].call, k % 2);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);

  // The render threads have joined by now, so no one reads the decks' readers while they close.
  for (deck& dk : decks) avi_clip_release(&dk.call);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(avi_clip_table[i].references, 0);
    EXPECT_EQ(avi_clip_table[i].open, 0);
    EXPECT_EQ(avi_clip_table[i].stretch_map, nullptr);
    EXPECT_EQ(avi_clip_table[i].deinterlace_buf, nullptr);
  }
  for (deck& dk : decks) EXPECT_EQ(dk.s.reader.open, 0);
  EXPECT_EQ(open_descriptors(), fds);
  avi_clip_reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
