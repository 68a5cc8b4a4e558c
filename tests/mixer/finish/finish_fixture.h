#pragma once
// The mixer fixture with a main frame, an output frame, the blur history
// and work slot 0 of the frame's size.
#include <cstdlib>
#include <vector>

#include "gfx/frames.h"
#include "mixer/finish/colour.h"
#include "mixer/finish/mblur.h"
#include "tests/mixer/mixer_fixture.h"

namespace finish_test {

using namespace mixer_test;

class FinishTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    mixer_init();  // the tables; the history comes from the fixture
    std::free(mixer_bufs.mblur_buffer);
    mixer_reset();
    mblur_reset();
    colour_step_reset();
    sized(8, 4);
  }
  void TearDown() override {
    gfx_frame = saved_main_;
    gfx_frame2 = saved_out_;
    *slot_frame(FRAME_ROLE_WORK, 0) = saved_tmp_;
    mixer_bufs.mblur_buffer = nullptr;
    mblur_reset();
    MixerTest::TearDown();
  }
  // A w x h frame with every buffer of that size (the blur history too).
  void sized(int w, int h) {
    frame(w, h);
    const size_t n = size_t(w) * (h + 1);
    for (auto* v : {&main_, &out_, &hist_, &tmp_}) v->assign(n, 0);
    gfx_frame = main_.data();
    gfx_frame2 = out_.data();
    mixer_bufs.mblur_buffer = hist_.data();
    *slot_frame(FRAME_ROLE_WORK, 0) = tmp_.data();
  }
  std::vector<uint32_t> main_, out_, hist_, tmp_;

 private:
  uint32_t* saved_main_ = gfx_frame;
  uint32_t* saved_out_ = gfx_frame2;
  uint32_t* saved_tmp_ = *slot_frame(FRAME_ROLE_WORK, 0);
};

}  // namespace finish_test
