// The geoplay stream's records and frame index.
#include <cstdlib>

#include "tests/sources/media/geoplay/geoplay_fixture.h"

namespace {

using namespace geoplay_test;

// The index of a file held in a block of exactly its size, so that a read
// past the end is caught.
struct stream_index {
  // Owns the block at data, which the destructor frees; a copy of this struct would free it a
  // second time.
  geoplay_video v{};
  explicit stream_index(const bytes& b) {
    v.data = exact_copy(b);
    v.size = int32_t(b.size());
    vecvid_index_frames(&v);
  }
  ~stream_index() { std::free(v.data); }
};

TEST(GeoplayStream, FramesOfByteStrings) {
  // The stroke takes 10 bytes and the point 2, so the frame's length is 12. Its end adds seven FF
  // and two size bytes, which puts the colours at 12 + 9 = 21.
  const bytes worked = cat({stroke(0x10, 0x20, 0x30, 0x40, 0xFF, 0, 0, 0x80), pt(5, 6), frame_end(30, 17)});
  struct row {
    const char* what;
    bytes file;
    int32_t frames;
    vecvid_frame first;  // of frame 0, when there is one
  } rows[] = {
      {"the worked example", worked, 1, {0, 21, 12}},
      {"FF 05 is a point", cat({pt(0xFF, 5), frame_end()}), 1, {0, 11, 2}},
      {"FF then a byte other than FF is a point", cat({bytes{0xFF, 0x00}, frame_end()}), 1, {0, 11, 2}},
      {"six FF then 00 is a stroke", cat({bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2, 3}, frame_end()}), 1,
       {0, 19, 10}},
      {"600 frames", repeat(cat({pt(1, 1), frame_end()}), 600), GEOPLAY_MAX_FRAMES, {0, 11, 2}},
      {"a last frame without its end", cat({pt(1, 1), frame_end(), pt(2, 2), stroke(1, 2, 3, 4)}), 1, {0, 11, 2}},
      {"an end right after an end", cat({frame_end(), frame_end()}), 2, {0, 9, 0}},
      {"a cut stroke", cat({frame_end(), bytes{0xFF, 0xFF, 1, 2, 3, 4}}), 1, {0, 9, 0}},
      {"a cut point", cat({frame_end(), bytes{7}}), 1, {0, 9, 0}},
      {"an end whose block runs past the file", cat({frame_end(), bytes(7, 0xFF), bytes{2, 2, 1, 2, 3}}), 1,
       {0, 9, 0}},
      {"an end cut before its sizes", cat({pt(1, 1), bytes(8, 0xFF)}), 0, {}},
      {"empty", {}, 0, {}},
  };
  for (const row& r : rows) {
    stream_index ix(r.file);
    // The count stops at GEOPLAY_MAX_FRAMES for the 600-frame row, and a frame whose end is
    // missing or cut is not counted.
    EXPECT_EQ(ix.v.frame_count, r.frames) << r.what;
    // Without a frame there is no entry 0 to compare; such rows leave first empty.
    if (r.frames == 0) continue;
    EXPECT_EQ(ix.v.frames[0].start, r.first.start) << r.what;
    EXPECT_EQ(ix.v.frames[0].colours, r.first.colours) << r.what;
    EXPECT_EQ(ix.v.frames[0].length, r.first.length) << r.what;
  }
  stream_index two(cat({frame_end(), pt(1, 1), frame_end(1, 1)}));
  // The first frame is a bare end of 9 bytes with no colours, so the second starts at 9. Its point
  // takes 2 bytes and its end 9, giving colours at 20.
  EXPECT_EQ(two.v.frames[1].start, 9);
  EXPECT_EQ(two.v.frames[1].length, 2);
  EXPECT_EQ(two.v.frames[1].colours, 20);
  stream_index ab(worked);
  // The block's two sizes sit just before its colours: 30 at offset 19 and 17 at offset 20.
  EXPECT_EQ(ab.v.data[ab.v.frames[0].colours - 2], 30);
  EXPECT_EQ(ab.v.data[ab.v.frames[0].colours - 1], 17);
}

}  // namespace
