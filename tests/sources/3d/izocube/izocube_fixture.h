#pragma once
// Shared by the izocube tests: the picture-source fixture with the source's
// module reset around each test and a box drawer that records the boxes
// instead of drawing them.
#include <vector>

#include "core/startup/clock.h"
#include "sources/3d/izocube/izocube.h"
#include "sources/3d/sources.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace izocube_test {

struct box_drawn {
  int32_t x, y;
  float w, d, h;
};
inline std::vector<box_drawn> boxes;
inline void record_box(const izocube_state*, uint32_t*, int32_t x, int32_t y, float w, float d, float h) {
  boxes.push_back({x, y, w, d, h});
}

class IzocubeTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    izocube_reset();
    boxes.clear();
  }
  void TearDown() override {
    izocube_reset();
    tavrel_reset();  // the start-up loads it in every run
    boxes.clear();
    SourceTest::TearDown();
  }
  static void ready(std::initializer_list<int> decks = {0}) {
    load({"izocube"});
    for (int d : decks) attach(d, "izocube");
  }
  static izocube_state& st(int d = 0) { return *state<izocube_state>(d); }
  // The boxes of deck d's frame at record clock t.
  std::vector<box_drawn> boxes_at(int32_t t, int d = 0) {
    izocube.box = record_box;
    boxes.clear();
    rec_clock = t;
    render(d);
    return boxes;
  }
  std::vector<uint32_t> frame_of(int d = 0) const {
    return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + size_t(gfx_frame_width) * gfx_frame_height);
  }
};

}  // namespace izocube_test
