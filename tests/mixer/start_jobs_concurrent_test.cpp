// The mixer's start-up helpers: the early one decodes the pictures ahead of
// their loads; with the deferral on, the pictures' resamples and the maps'
// thumbs run on a helper while the start-up goes on. Everything comes out
// as the serial start-up makes it: the records, log lines and byte counts
// at once, the pixels after the join. Runs under ThreadSanitizer.
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/files/readers.h"
#include "mixer/frame.h"
#include "mixer/start_jobs.h"
#include "tests/gfx/support/pictures.h"
#include "tests/gfx/support/scratch.h"
#include "tests/mixer/mixer_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/mkpack/pack_writer.h"

namespace mixer_test {
namespace {

constexpr int W = 48, H = 30;

// A picture whose resample shows any wrong weight or row.
std::vector<uint8_t> pattern(int w, int h, int bytes_per_pixel) {
  std::vector<uint8_t> v(size_t(w) * h * bytes_per_pixel);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 37 + i / 7 * 11);
  return v;
}
std::vector<uint8_t> grey(int w, int h) { return fixture::tga(3, w, h, 8, pattern(w, h, 1)); }

class StartJobs : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    frame(W, H);
    pic_readers_connect();
    bilinear_weights_init();  // as the graphics library's start leaves them
  }
  void pack() {
    const std::string list =
        "# maps\nwide wide.tga\nsame same.tga\ntall tall.tga\ngone gone.tga\nrgb rgb.tga\nphoto p.jpg\n"
        "again wide.tga\n";
    const std::vector<pack_item> items = {
        {"lumenvortex\\fadermaps\\list.txt", {list.begin(), list.end()}, PACK_FORM_PACKED},
        {"lumenvortex\\fadermaps\\wide.tga", grey(20, 13), PACK_FORM_PACKED},   // both sides differ
        {"lumenvortex\\fadermaps\\same.tga", grey(W, H), PACK_FORM_PACKED},     // the frame's size
        {"lumenvortex\\fadermaps\\tall.tga", grey(20, H), PACK_FORM_PACKED},    // one side the frame's
        {"lumenvortex\\fadermaps\\rgb.tga", fixture::tga(2, 17, 9, 32, pattern(17, 9, 4)), PACK_FORM_PACKED},
        {"lumenvortex\\motionblur\\mask.tga", grey(31, 17), PACK_FORM_PACKED},
        {"lumenvortex\\mixer\\testcard.tga", fixture::tga(2, 12, 10, 32, pattern(12, 10, 4)), PACK_FORM_PACKED},
        {"lumenvortex\\mixer\\testcard_digits.tga", grey(3, 50), PACK_FORM_PACKED},
    };  // no corner picture
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(pack_build(items, &out, &error)) << error;
    scratch_dir::write("lumenvortex.dat", out);
    ASSERT_EQ(datapack_open(""), 0);
  }
};

struct loaded {
  int32_t result = 0;
  picture record{};
  std::vector<uint8_t> pixels;
  int64_t counted = 0;
  std::vector<std::string> log;
  bool operator==(const loaded& o) const {
    return result == o.result && record.type == o.record.type && record.width == o.record.width &&
           record.height == o.record.height && pixels == o.pixels && counted == o.counted && log == o.log;
  }
};

std::vector<uint8_t> bytes_of(const picture& p) {
  if (!p.pixels) return {};
  const size_t n = size_t(p.width) * p.height * (p.type == PIC_32BIT ? 4 : 1);
  return {p.pixels, p.pixels + n};
}

TEST_F(StartJobs, DeferredLoadsAreTheSerialLoads) {
  scratch_dir dir("start_jobs_load");
  pack();
  struct row {
    const char* name;
    int32_t want_w, want_h;
    bool fail;  // the heap refuses the fitted block
  } rows[] = {
      {"lumenvortex\\fadermaps\\wide.tga", W, H, false}, {"lumenvortex\\fadermaps\\rgb.tga", W, H, false},
      {"lumenvortex\\fadermaps\\tall.tga", W, H, false}, {"lumenvortex\\fadermaps\\same.tga", W, H, false},
      {"lumenvortex\\fadermaps\\wide.tga", 64, 5, false}, {"lumenvortex\\fadermaps\\wide.tga", -1, -1, false},
      {"lumenvortex\\fadermaps\\gone.tga", W, H, false}, {"lumenvortex\\fadermaps\\wide.tga", W, H, true},
      {"lumenvortex\\fadermaps\\rgb.tga", W, H, true},
  };
  for (const row& r : rows) {
    loaded out[2];
    for (int deferred = 0; deferred < 2; ++deferred) {
      loaded& o = out[deferred];
      alloc_reset();
      log_capture cap;
      if (deferred) mixer_start_defer();
      if (r.fail) alloc_fail_next(1);
      o.result = deferred ? mixer_load_picture(r.name, &o.record, r.want_w, r.want_h)
                          : load_picture(r.name, &o.record, r.want_w, r.want_h);
      // What the calling thread sees comes before the join.
      o.counted = gfx_image_bytes.load();
      o.log = cap.messages();
      EXPECT_EQ(alloc_error.load(), 0);
      mixer_start_wait();
      o.pixels = bytes_of(o.record);
      std::free(o.record.pixels);
    }
    EXPECT_TRUE(out[0] == out[1]) << r.name << " " << r.want_w << "x" << r.want_h << (r.fail ? " failing" : "");
    EXPECT_EQ(out[0].result, r.fail || std::string(r.name).find("gone") != std::string::npos);
  }
}

// What the fader and mixer start-up leave, read after the join.
struct start_result {
  std::vector<std::string> log;
  int64_t counted_faders = 0, counted_mixer = 0;
  int32_t maps = 0;
  std::vector<std::vector<uint8_t>> pixels;  // each map, each thumb, the mask, the test card's pictures
  bool operator==(const start_result&) const = default;
};

TEST_F(StartJobs, EarlyAndDeferredStartUpsAreTheSerialOne) {
  scratch_dir dir("start_jobs_init");
  pack();
  struct row {
    bool early, deferred;
  } rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  start_result out[4];
  for (int r = 0; r < 4; ++r) {
    start_result& o = out[r];
    faders_free();
    mixer_free();
    alloc_reset();
    log_capture cap;
    if (rows[r].early) mixer_start_early();
    if (rows[r].deferred) mixer_start_defer();
    faders_init();
    o.counted_faders = gfx_image_bytes.load();
    mixer_init();
    o.counted_mixer = gfx_image_bytes.load();
    o.log = cap.messages();
    o.maps = fadermap_count;
    mixer_start_wait();
    for (int i = 0; i < fadermap_count; ++i) {
      o.pixels.push_back(bytes_of(fadermaps[i].map));
      o.pixels.push_back(bytes_of(fadermaps[i].thumb));
    }
    o.pixels.push_back(bytes_of(mixer_bufs.mblur_mask));
    o.pixels.push_back(bytes_of(mixer_fs.test_card_picture));
    o.pixels.push_back(bytes_of(mixer_fs.test_card_digits));
  }
  EXPECT_EQ(out[0].maps, 5);
  EXPECT_EQ(out[0].pixels[out[0].pixels.size() - 3].size(), size_t(W) * H);  // the mask
  EXPECT_EQ(out[0].pixels.back().size(), size_t(3) * 50);
  for (int r = 1; r < 4; ++r)
    EXPECT_TRUE(out[0] == out[r]) << "early " << rows[r].early << " deferred " << rows[r].deferred;
}

TEST_F(StartJobs, FreeingJoinsAndTheWaitEndsTheDeferral) {
  scratch_dir dir("start_jobs_free");
  pack();
  // Freed with the helpers still on them: the free joins them first.
  mixer_start_early();
  mixer_start_defer();
  faders_init();
  mixer_init();
  faders_free();
  mixer_free();
  // The deferral ended with the join: a job runs at once again.
  bool ran = false;
  mixer_start_job([&ran] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace mixer_test
