#pragma once
// Fader maps 0 and 1 as a fader-map list leaves them, for the tests of the
// paths that write a map: one file on both lines (one map and one thumb
// between them) or a file each. Every writer must reach its own line only,
// and the release after must give every block back once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/alloc.h"
#include "gfx/picture.h"
#include "gfx/picture_shares.h"
#include "mixer/modes/fader.h"

namespace fadermap_shares {

struct list_case {
  const char* what;
  bool one_file;
};
inline constexpr list_case lists[] = {{"one file on two lines", true}, {"two files", false}};

// What the lines hold at the start: pixels and thumbs are all `value`.
inline void make(bool one_file, uint8_t value) {
  for (int k = 0; k < 2; ++k) {
    fadermap_entry& e = fadermaps[k];
    e = fadermap_entry{};
    if (k == 1 && one_file) {
      e.map = fadermaps[0].map;
      e.thumb = fadermaps[0].thumb;
      continue;
    }
    ASSERT_EQ(gfx_picture_alloc8(&e.map, gfx_frame_width, gfx_frame_height), 1);
    std::memset(e.map.pixels, value, size_t(gfx_frame_width) * gfx_frame_height);
    ASSERT_EQ(gfx_picture_alloc8(&e.thumb, 32, 24), 1);
    std::memset(e.thumb.pixels, value, 32 * 24);
  }
  fadermap_count = 2;
}

inline uint8_t first(int k) { return fadermaps[k].map.pixels[0]; }
inline uint8_t thumb_first(int k) { return fadermaps[k].thumb.pixels[0]; }

// Releases the two lines as faders_free does: each block once.
inline void release() {
  std::vector<picture*> records;
  for (int k = 0; k < 2; ++k) records.insert(records.end(), {&fadermaps[k].map, &fadermaps[k].thumb});
  picture_release_shared(records);
  fadermap_count = 0;
}

// The held picture bytes and image bytes before make, to compare after
// release: every copy a write made is given back too. `elsewhere`: image
// bytes counted meanwhile for blocks that are not pictures (released
// without being taken off the count).
struct at_rest {
  int64_t held = picture_pixels_held();
  int64_t image = gfx_image_bytes.load();
  void expect_back(int64_t elsewhere = 0) const {
    EXPECT_EQ(picture_pixels_held(), held);
    EXPECT_EQ(gfx_image_bytes.load(), image + elsewhere);
  }
};

}  // namespace fadermap_shares
