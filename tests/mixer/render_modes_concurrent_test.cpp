// The same show in render modes 0, 2 and 4: a few hundred fixed-step frames
// moving the three faders through their levels in several modes, the
// master mixed last and not, every view mode, a deck showing another deck,
// effect rows, blur, time distortion, a transition and an overlay. Every
// output frame is the same in the three modes. Runs under ThreadSanitizer.
#include <iterator>
#include <string>
#include <vector>

#include "core/startup/engine.h"
#include "core/startup/workers.h"
#include "mixer/modes/colorkey.h"
#include "tests/mixer/frame_fixture.h"

namespace frame_test {
namespace {

// Sources that draw from their deck, the record clock and the pixel alone,
// so that whichever thread renders them, whenever, gives the same frame.
// Deck up adds deck down's frame before (through the deck-input picture).
template <int N>
void still_source(uint8_t msg, source_call* rec) {
  rec->state_size = 4;
  if (msg != MSG_RENDER) return;
  uint32_t* out = *rec->frame;
  const uint32_t t = uint32_t(rec_clock) / 20;
  picture other{};
  const bool with_down = N == 1 && deck_input_picture(1, -1, &other, nullptr, 0);
  const uint32_t* down = with_down ? reinterpret_cast<const uint32_t*>(other.pixels) : nullptr;
  for (int i = 0; i < gfx_frame_width * gfx_frame_height; ++i) {
    uint32_t v = (uint32_t(i) * (37u + N * 11u) + t * (5u + N)) * 2654435761u;
    v = (v >> 8) & 0x00FFFFFFu;
    if (down) v = (v >> 1 & 0x007F7F7Fu) + (down[i] >> 1 & 0x007F7F7Fu);
    out[i] = v;
  }
}

struct stage {
  const char* mode1;
  const char* mode2;
  const char* mode3;
  uint8_t last;
  const char* blur;
  int32_t blur_level;
  int32_t distort;
};
const stage stages[] = {
    {"cross", "cross", "cross", 0, "", 0, 0},
    {"lumakey", "mapalfa", "offset", 1, "motion", 64, 0},
    {"mapalfa", "strobo", "colorkey", 0, "", 0, 1},
    {"strobo", "lumakey", "offset", 0, "motion", 128, 1},
    {"colorkey", "cross", "lumakey", 1, "", 0, 0},
    {"cross", "offset", "strobo", 1, "motion", 32, 1},
    {"offset", "colorkey", "cross", 0, "", 0, 0},
    {"lumakey", "cross", "offset", 1, "", 0, 1},
};
constexpr int STAGE_FRAMES = 40;
const int32_t levels_cycle[] = {0, 1, 64, 128, 200, 254, 255};

class RenderModes : public FrameTest {
 protected:
  // The whole show in one mode: the output's hash after every frame.
  std::vector<uint64_t> show(uint8_t mode) {
    for (int n = 0; n < 4; ++n) saved_[n] = table[n].entry;
    table[0].entry = still_source<0>;
    table[1].entry = still_source<1>;
    table[2].entry = still_source<2>;
    table[3].entry = still_source<3>;
    start(32, 24);
    colorkey_set[colorkey_cell(0)] = 1;
    rec_clock = 0;
    workers_start(mode);
    std::vector<uint64_t> hashes;
    int frame_no = 0;
    for (const stage& s : stages) {
      mixer_text_set(mixer.fader_mode, s.mode1);
      mixer_text_set(mixer.fader2_mode, s.mode2);
      mixer_text_set(mixer.fader3_mode, s.mode3);
      master_last = s.last;
      mixer_text_set(mixer.blur_mode, s.blur);
      mixer.blur = s.blur_level;
      mixer.time_distort_type = s.distort;
      mixer.time_distort = s.distort ? 100 : 0;
      mixer.effect_row_start = s.last ? 3 : 0;
      for (int f = 0; f < STAGE_FRAMES; ++f, ++frame_no) {
        view_mode = uint8_t(frame_no / 5 % 8);
        const int k = frame_no % 7;
        mixer.cross_fade = mixer.cross_fade_live = levels_cycle[k];
        mixer.cross_fade2 = mixer.cross_fade2_live = levels_cycle[(k + 2) % 7];
        mixer.cross_fade3 = mixer.cross_fade3_live = levels_cycle[(k + 4) % 7];
        if (frame_no == 100) xf_request = xf_request_state{1, 0, 0, 200, 0};
        if (frame_no == 200) overlay_start(fx_overlays[0]);
        rec_clock += 20;
        std::memset(mixer.deck_rendered, 0, sizeof mixer.deck_rendered);
        render_decks();
        mixer_frame(20);
        uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < gfx_frame_width * gfx_frame_height; ++i) h = (h ^ gfx_frame2[i]) * 1099511628211ull;
        hashes.push_back(h);
      }
    }
    workers_stop();
    for (int n = 0; n < 4; ++n) table[n].entry = saved_[n];
    return hashes;
  }
  source_entry saved_[4] = {};
};

TEST_F(RenderModes, EveryFrameIsTheSameInModesZeroTwoAndFour) {
  const std::vector<uint64_t> none = show(0);
  ASSERT_EQ(none.size(), std::size(stages) * STAGE_FRAMES);
  // The show moves: nearly every frame differs from the one before.
  int moved = 0;
  for (size_t f = 1; f < none.size(); ++f) moved += none[f] != none[f - 1];
  EXPECT_GT(moved, int(none.size()) * 3 / 4);
  for (uint8_t mode : {2, 4}) {
    const std::vector<uint64_t> with = show(mode);
    ASSERT_EQ(with.size(), none.size());
    for (size_t f = 0; f < none.size(); ++f) ASSERT_EQ(with[f], none[f]) << "mode " << int(mode) << " frame " << f;
  }
}

}  // namespace
}  // namespace frame_test
