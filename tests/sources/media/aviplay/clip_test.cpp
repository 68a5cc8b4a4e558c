/*
 * Checks how clips are mapped onto the frame and how decks open, share and release them. The map
 * tests call avi_stretch_map directly, first against worked entries and then against what
 * aviplay_fit draws with it. The AviClip tests put fake clips in the global clip table, open them
 * on a deck with avi_clip_open and look at the deck's play range, the table entry and the fake
 * backend's counts of opens and closes. Opening another clip on a deck releases the one it held,
 * and the last release of a clip frees its buffers.
 */
#include "sources/media/aviplay/clip.h"

#include <vector>

#include "gfx/picture.h"
#include "sources/media/aviplay/aviplay.h"
#include "tests/sources/media/aviplay/aviplay_fixture.h"

namespace aviplay_test {
namespace {

// A clip of w x h on a frame of W x H, with the map expected for it. Entries are byte offsets into
// the decoded pixels, 4 bytes each, so stored row r begins at r x w x 4.
struct MapCase {
  int w, h, W, H;
  bool nostretch, zoom_all;
  bool mapped;
  int first_row, rows;   // rows the map fills
  int32_t e0, e1, e2;    // entries 0..2 of the first filled row
  int32_t next_row;      // entry 0 of the row after it
};

TEST(AviStretchMap, CasesAndEveryEntryInsideTheFrame) {
  // The first frame row reads a high stored row, as decoded rows run bottom-up. For 1920 x 1080 on
  // 640 x 480 it is row 1079, and the next lies 1079 / 480 = 2.25 rows lower, at 1076 after
  // cutting the fraction. On 1280 x 720 the columns step by 1.5 pixels: 0, 1, 3, hence byte
  // offsets 0, 4 and 12.
  const MapCase cases[] = {
      {320, 240, 640, 480, false, false, false, 0, 0, 0, 0, 0, 0},
      {320, 240, 640, 480, true, false, false, 0, 0, 0, 0, 0, 0},
      {320, 240, 640, 480, false, true, true, 0, 480, 239 * 1280, 239 * 1280, 239 * 1280 + 4,
       ((239 * 65536 - 239 * 65536 / 480) >> 16) * 1280},
      {720, 576, 640, 480, false, false, true, 0, 480, 559 * 2880, 559 * 2880 + 4, 559 * 2880 + 8,
       ((559 * 65536 - 76322) >> 16) * 2880},
      // Case A: full height, columns from 106 / 65536 in steps of 3 pixels.
      {1920, 1080, 640, 480, false, false, true, 0, 480, 1079 * 7680, 1079 * 7680 + 12, 1079 * 7680 + 24,
       ((1079 * 65536 - 1079 * 65536 / 480) >> 16) * 7680},
      {1920, 1080, 1280, 720, false, false, true, 0, 720, 1079 * 7680, 1079 * 7680 + 4, 1079 * 7680 + 12,
       ((1079 * 65536 - 1079 * 65536 / 720) >> 16) * 7680},
      // Wide enough for w x 65536 to leave 32 bits: case A, columns from
      // (9,600,000 - 640) / 2 / 65536 = 73 pixels in steps of 62.5.
      {40000, 2, 640, 480, false, false, true, 0, 480, 160000 + 4 * 73, 160000 + 4 * 135, 160000 + 4 * 198, 4 * 73},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.W << "x" << c.H);
    std::shared_ptr<int32_t[]> m = avi_stretch_map(c.w, c.h, c.W, c.H, c.nostretch, c.zoom_all);
    ASSERT_EQ(m != nullptr, c.mapped);
    if (!m) continue;
    const int32_t* row = m.get() + size_t(c.first_row) * c.W;
    EXPECT_EQ(row[0], c.e0);
    EXPECT_EQ(row[1], c.e1);
    EXPECT_EQ(row[2], c.e2);
    if (c.rows > 1) {
      EXPECT_EQ(row[c.W], c.next_row);
    }
    const int64_t end = int64_t(c.w) * c.h * 4;
    // An entry names a whole pixel, so it is a multiple of 4 and at most end - 4; one beyond that
    // would make the fit read outside the decoded frame.
    for (int64_t k = 0; k < int64_t(c.W) * c.H; k++) {
      const bool filled = k / c.W >= c.first_row && k / c.W < c.first_row + c.rows;
      ASSERT_TRUE(m[k] >= 0 && m[k] + 4 <= end && (m[k] % 4) == 0) << k;
      if (!filled) {
        ASSERT_EQ(m[k], 0) << k;
      }
    }
  }
  // Not to scale: 1920 x 1080 starts its columns at 106 / 65536 pixel.
  std::shared_ptr<int32_t[]> a = avi_stretch_map(1920, 1080, 640, 480, false, false);
  // The remainder by the row size, 1920 x 4 = 7680, drops the row's part of the offset. The last
  // column is 639 x 3 = 1917, and the 106 / 65536 is too small to move it.
  EXPECT_EQ(a[639] % 7680, 4 * ((106 + 639 * 196608) >> 16));
}

// The fit of a mapped clip shows, at each frame pixel, the decoded pixel
// its map entry names: the 3 : 2 shrink, other scales, the clamped columns
// of a very wide clip and a zoomed half-width clip.
TEST(AviStretchMap, TheFitShowsThePixelsTheMapNames) {
  const struct {
    int w, h, W, H;
    bool zoom_all;
  } cases[] = {{1920, 1080, 1280, 720, false}, {1920, 1080, 640, 480, false}, {720, 576, 640, 480, false},
               {40000, 2, 640, 480, false}, {320, 240, 640, 480, true}, {1920, 800, 1280, 720, false}};
  // The frame size is global and aviplay_fit is given none, so it is set to each case's and put
  // back at the end for the tests that follow.
  const int32_t saved_w = gfx_frame_width, saved_h = gfx_frame_height;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.W << "x" << c.H);
    gfx_frame_width = c.W;
    gfx_frame_height = c.H;
    avi_clip clip{};
    clip.width = c.w;
    clip.height = c.h;
    clip.zoom_all = c.zoom_all;
    const std::shared_ptr<int32_t[]> map = avi_stretch_map(c.w, c.h, c.W, c.H, false, c.zoom_all);
    ASSERT_NE(map, nullptr);
    std::vector<uint32_t> src(size_t(c.w) * c.h), frame(size_t(c.W) * c.H);
    // Multiplying by an odd number modulo 2^32 gives each index a value of its own, so a pixel
    // taken from a wrong place can't match by chance.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i * 2654435761u);
    aviplay_fit(frame.data(), src.data(), clip, map.get());
    for (size_t k = 0; k < frame.size(); ++k) ASSERT_EQ(frame[k], src[size_t(map[k]) / 4]) << k;
  }
  gfx_frame_width = saved_w;
  gfx_frame_height = saved_h;
}

class AviClip : public Aviplay {};

// Follows one deck through a first opening, a switch with keep_position set and the release. The
// stale frame 7 must go back to 0 at the first opening, and the switch must close the first clip's
// reader, since no other deck uses it.
TEST_F(AviClip, OpeningSetsThePlayRangeAndCountsTheDeck) {
  const int32_t i = clip("a.avi", 10);
  deck d;
  d.s.frame = 7;
  avi_clip_open(&d.call, i);
  ASSERT_EQ(d.s.clip, i);
  EXPECT_EQ(d.s.reader.open, 1);
  EXPECT_EQ((std::vector<int>{d.s.trim_start, d.s.trim_length, d.s.frame_start, d.s.frame_end, d.s.direction,
                              d.s.frame, d.s.xfade_capture}),
            (std::vector<int>{0, 10, 0, 9, 0, 0, -1}));
  EXPECT_EQ(avi_clip_table[i].references, 1);
  EXPECT_EQ(avi_clip_table[i].open, 1);

  // Keep-position: the next clip starts where the deck last fetched.
  const int32_t j = clip("b.avi", 20);
  d.s.keep_position = 1;
  // Stands for a deck that last fetched frame 13; the next clip has 20 frames, so 13 lies within
  // it.
  d.s.reader.frame = 13;
  avi_clip_open(&d.call, j);
  EXPECT_EQ(d.s.frame, 13);
  EXPECT_EQ(d.s.base_frame, 13);
  EXPECT_EQ(avi_clip_table[i].references, 0);
  EXPECT_EQ(avi_clip_table[i].open, 0);
  EXPECT_EQ(avi_fake_files.closes, 1);
  avi_clip_release(&d.call);
  EXPECT_EQ(d.s.clip, -1);
  EXPECT_EQ(avi_fake_files.closes, 2);
  EXPECT_TRUE(logged.empty());
}

// Times are in ms and turn into frames at 25 a second: 2000 ms is frame 50, which leaves 150 of
// 200. Deinterlacing doubles the rate, so the same time is frame 100. Ends are inclusive: 1000 to
// 1400 ms is frames 25 to 35, 11 in all. An end of 500 is cut to frame 199, so from 3 there are
// 197.
TEST_F(AviClip, StartAndEndTimesAndIllegalRanges) {
  struct Case {
    int32_t start_time, end_time, start_frame, end_frame;
    bool deinterlace;
    int trim_start, trim_length;
    bool illegal;
  } cases[] = {
      {2000, -1, -1, -1, false, 50, 150, false},
      {2000, -1, -1, -1, true, 100, 100, false},  // fields: 50 fps
      {1000, 1400, -1, -1, false, 25, 11, false},
      {-1, -1, 10, 19, false, 10, 10, false},
      {-1, -1, 200, -1, false, 0, 200, true},     // at the end
      {-1, -1, 10, 5, false, 0, 200, true},
      {-1, -1, -5, -7, false, 0, 200, false},     // negative: none
      {-1, -1, 3, 500, false, 3, 197, false},     // an end past the clip plays to its end
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.start_time << " " << t.start_frame << " " << t.end_frame);
    // Each case starts with an empty table and zeroed backend, so its clip gets index 0 and no
    // range is carried over.
    avi_clip_reset();
    avi_fake_reset();
    logged.clear();
    const int32_t i = clip("c.avi", 200);
    avi_clip& c = avi_clip_table[i];
    c.start_time = t.start_time;
    c.end_time = t.end_time;
    c.start_frame = t.start_frame;
    c.end_frame = t.end_frame;
    c.deinterlace = t.deinterlace;
    deck d;
    avi_clip_open(&d.call, i);
    ASSERT_EQ(d.s.clip, i);
    EXPECT_EQ(d.s.trim_start, t.trim_start);
    EXPECT_EQ(d.s.trim_length, t.trim_length);
    // frame_end counts from trim_start and not from the clip's start: for a start at 50 and a
    // length of 150 it is 149.
    EXPECT_EQ(d.s.frame_end, t.trim_length - 1);
    if (t.illegal) {
      EXPECT_EQ(logged, std::vector<std::string>{"aviplay: illegal start/end frame/time"});
      // An illegal range is wiped from the table entry as well, and the clip then plays in full.
      EXPECT_EQ(c.start_frame, -1);
      EXPECT_EQ(c.end_frame, -1);
    } else {
      EXPECT_TRUE(logged.empty());
    }
    avi_clip_release(&d.call);
  }
}

TEST_F(AviClip, SharedClipBuffersLiveWhileADeckPlaysIt) {
  const int32_t i = clip("big.avi", 10, 0, 720, 576);
  avi_clip_table[i].deinterlace = 1;
  deck a(0), b(1);
  avi_clip_open(&a.call, i);
  // This copy plays the part of a render that took the map before the decks left; it keeps the
  // memory alive after the table lets go.
  const std::shared_ptr<int32_t[]> map = avi_clip_table[i].stretch_map;
  ASSERT_NE(map, nullptr);
  ASSERT_NE(avi_clip_table[i].deinterlace_buf, nullptr);
  avi_clip_open(&b.call, i);
  EXPECT_EQ(avi_clip_table[i].stretch_map, map);  // built once
  EXPECT_EQ(avi_clip_table[i].references, 2);
  EXPECT_EQ(avi_fake_files.opens, 2);  // a reader for each deck

  avi_clip_release(&a.call);
  EXPECT_EQ(avi_fake_files.closes, 1);  // the leaving deck's reader closes
  EXPECT_EQ(avi_clip_table[i].stretch_map, map);
  EXPECT_EQ(avi_clip_table[i].open, 1);
  EXPECT_EQ(b.s.reader.open, 1);

  avi_clip_release(&b.call);
  EXPECT_EQ(avi_fake_files.closes, 2);
  EXPECT_EQ(avi_clip_table[i].stretch_map, nullptr);
  EXPECT_EQ(avi_clip_table[i].deinterlace_buf, nullptr);
  EXPECT_EQ(avi_clip_table[i].open, 0);
  EXPECT_EQ(avi_clip_table[i].references, 0);
  EXPECT_EQ(map.use_count(), 1);  // a render that took it still holds it
}

// A clip marked preload goes the same way as others here: one open for the deck, one close at its
// release.
TEST_F(AviClip, PreloadClipsOpenTheirOwnReader) {
  const int32_t i = clip("p.avi");
  avi_clip_table[i].preload = 1;
  deck d;
  avi_clip_open(&d.call, i);
  EXPECT_EQ(d.s.clip, i);
  EXPECT_EQ(avi_fake_files.opens, 1);
  avi_clip_release(&d.call);
  EXPECT_EQ(avi_fake_files.closes, 1);
  EXPECT_EQ(d.s.reader.open, 0);
}

// The three clips fail at different points: too few frames, no decoder, and a width of 0. Each
// must leave the deck without a clip, the reader closed and as many closes as opens. The table
// isn't reset between cases, so each clip gets an entry of its own.
TEST_F(AviClip, FailingClipsAreNeverOpenedAgain) {
  struct Case {
    const char* path;
    int32_t length, width;
    int fail_step;
    std::vector<std::string> lines;
  } cases[] = {
      {"one.avi", 1, 8, 0, {"AVI AT LEAST 2 FRAMES LONG :-) (one.avi)"}},
      {"codec.avi", 10, 8, 4, {"error AVIStreamGetFrameOpen", "AVI codec.avi UNKNOWN CODEC"}},
      {"zero.avi", 10, 0, 0, {"error AVIStreamInfo", "AVI zero.avi UNKNOWN CODEC"}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.path);
    logged.clear();
    avi_fake_reset();
    const int32_t i = clip(t.path, t.length, t.fail_step, t.width);
    deck d;
    avi_clip_open(&d.call, i);
    EXPECT_EQ(d.s.clip, -1);
    EXPECT_EQ(d.s.reader.open, 0);
    EXPECT_EQ(avi_clip_table[i].failed, 1);
    EXPECT_EQ(avi_clip_table[i].open, 0);
    EXPECT_EQ(logged, t.lines);
    EXPECT_EQ(avi_fake_files.opens, avi_fake_files.closes);
    // With failed set, a second try must return before it reaches the backend, so the count of
    // opens stays as it is.
    const int opens = avi_fake_files.opens;
    avi_clip_open(&d.call, i);
    EXPECT_EQ(avi_fake_files.opens, opens);
  }
}

}  // namespace
}  // namespace aviplay_test
