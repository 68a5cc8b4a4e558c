/*
 * Checks the AVI writer by writing small files into a temporary folder, reading them back whole
 * and comparing sizes and fields at fixed byte offsets. The calls run in the order open, frames,
 * close, and the writer keeps its state between them outside the fixture, so the fixture resets it
 * around each test. Test pixels carry their own coordinates, which lets a stored byte show which
 * source row and column it came from. The last two tests cover refused calls and a file that runs
 * out of room.
 */
#include "gfx/files/avi_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "tests/gfx/files/gif_stream.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& f, size_t at) {
  // The top byte is widened before its shift: as a promoted int, a value of 0x80 or more shifted
  // by 24 would reach the sign bit.
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}
uint32_t u16(const std::vector<uint8_t>& f, size_t at) { return f[at] | f[at + 1] << 8; }

class AviWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    avi_reset();
    char d[] = "/tmp/lv_avi_XXXXXX";
    dir_ = mkdtemp(d);
    path_ = dir_ + "/out.avi";
  }
  void TearDown() override {
    // A test may end with its file still open, so the writer is reset before the file goes; rmdir
    // then needs the folder empty.
    avi_reset();
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  // Frame of w x h with pitch_px pixels a row; pixel (x, y) = y << 16 | x.
  static std::vector<uint32_t> frame(int w, int h, int pitch_px, uint32_t salt = 0) {
    // Pixels past w keep this filler, so a writer that ignored the pitch would store visibly wrong
    // values.
    std::vector<uint32_t> px(static_cast<size_t>(pitch_px) * h, 0xDEADBEEF);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * pitch_px + x] = (static_cast<uint32_t>(y) << 16 | x) ^ salt;
    return px;
  }
  std::string dir_, path_;
};

TEST_F(AviWriter, ThreeFramesMatchTheStoredHeader) {
  ASSERT_EQ(avi_write_open(path_.c_str(), 320, 200, 25), 1);
  for (uint32_t k = 0; k < 3; ++k) {
    std::vector<uint32_t> px = frame(320, 200, 320, k);
    ASSERT_EQ(avi_write_frame(px.data(), 320 * 4), 1);
  }
  ASSERT_EQ(avi_close(), 1);
  std::vector<uint8_t> f = read_whole(path_);
  // 2048 bytes up to the first chunk, 3 chunks of 8 + 192000, then an index of 8 + 3 * 16: 578128.
  ASSERT_EQ(f.size(), 578128u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + AVI_HEADER_BYTES),
            std::vector<uint8_t>(avi_header_template.begin(), avi_header_template.end()));
  // First chunk: the bottom source row comes first, blue green red.
  EXPECT_EQ(std::string(f.begin() + 2048, f.begin() + 2052), "00db");
  EXPECT_EQ(u32(f, 2052), 192000u);
  const size_t data = 2056;
  EXPECT_EQ(f[data + 0], 0);    // x = 0 of row 199: blue
  EXPECT_EQ(f[data + 2], 199);  // red = y
  EXPECT_EQ(f[data + 3 * 5], 5);
  EXPECT_EQ(f[data + 199 * 960 + 2], 0);  // last stored row is source row 0
  // Index: offsets from the "movi" tag.
  size_t idx = 2048 + 3 * 192008;
  EXPECT_EQ(std::string(f.begin() + static_cast<long>(idx), f.begin() + static_cast<long>(idx) + 4), "idx1");
  EXPECT_EQ(u32(f, idx + 4), 48u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(u32(f, idx + 8 + 16 * k + 4), 0x10u);
    // The tag sits at 2044, so the first chunk at 2048 has offset 4.
    EXPECT_EQ(u32(f, idx + 8 + 16 * k + 8), 4 + k * 192008);
    EXPECT_EQ(u32(f, idx + 8 + 16 * k + 12), 192000u);
  }
}

TEST_F(AviWriter, ZeroFrames) {
  ASSERT_EQ(avi_write_open(path_.c_str(), 320, 200, 25), 1);
  ASSERT_EQ(avi_close(), 1);
  std::vector<uint8_t> f = read_whole(path_);
  ASSERT_EQ(f.size(), 2056u);
  // The size at 4 leaves out its own 8 leading bytes: 2056 - 8. The one at 2040 counts just the
  // "movi" tag.
  EXPECT_EQ(u32(f, 4), 2048u);
  EXPECT_EQ(u32(f, 48), 0u);
  EXPECT_EQ(u32(f, 140), 0u);
  EXPECT_EQ(u32(f, 2040), 4u);
  EXPECT_EQ(std::string(f.begin() + 2048, f.begin() + 2052), "idx1");
  EXPECT_EQ(u32(f, 2052), 0u);
}

TEST_F(AviWriter, RatesAndSizes) {
  const struct {
    int w, h, fps;
    // Frame times are cut to whole microseconds (1000000 / 60 gives 16666), and rows are padded to
    // 4 bytes (642 * 3 = 1926 becomes 1928).
    uint32_t usec, stride;
  } rows[] = {{320, 200, 30, 33333, 960}, {642, 3, 25, 40000, 1928}, {1280, 720, 60, 16666, 3840}, {1, 1, 1, 1000000, 4}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.w);
    ASSERT_EQ(avi_write_open(path_.c_str(), r.w, r.h, r.fps), 1);
    // Source rows a little longer than the frame: the extra pixels are skipped.
    std::vector<uint32_t> px = frame(r.w, r.h, r.w + 3);
    ASSERT_EQ(avi_write_frame(px.data(), (r.w + 3) * 4), 1);
    ASSERT_EQ(avi_close(), 1);
    std::vector<uint8_t> f = read_whole(path_);
    uint32_t fb = r.stride * r.h;
    // Every round reuses the path, so opening must drop the old contents: the 1 x 1 file is 2084
    // bytes although it follows a 1280 x 720 one.
    ASSERT_EQ(f.size(), 2056u + fb + 24);
    EXPECT_EQ(u32(f, 32), r.usec);
    EXPECT_EQ(u32(f, 128), r.usec);
    EXPECT_EQ(u32(f, 132), 1000000u);
    for (size_t at : {60, 144, 192}) EXPECT_EQ(u32(f, at), fb) << at;
    for (size_t at : {64, 176}) EXPECT_EQ(u32(f, at), uint32_t(r.w)) << at;
    for (size_t at : {68, 180}) EXPECT_EQ(u32(f, at), uint32_t(r.h)) << at;
    EXPECT_EQ(u16(f, 160), uint32_t(r.w));
    EXPECT_EQ(u16(f, 162), uint32_t(r.h));
    EXPECT_EQ(u32(f, 2052), fb);
    // Every stored row starts at a multiple of the stride and ends in zeros.
    for (int row = 0; row < r.h; ++row) {
      size_t at = 2056 + static_cast<size_t>(row) * r.stride;
      int y = r.h - 1 - row;
      // Only the low byte of y lands in red, so row 719 reads back as 207.
      ASSERT_EQ(f[at + 2], y & 0xFF) << row;
      ASSERT_EQ(f[at + 3 * (r.w - 1)], (r.w - 1) & 0xFF) << row;
      for (size_t p = 3 * static_cast<size_t>(r.w); p < r.stride; ++p) ASSERT_EQ(f[at + p], 0) << row;
    }
  }
}

TEST_F(AviWriter, RefusalsAndFailures) {
  EXPECT_EQ(avi_write_open(path_.c_str(), 320, 200, 0), 0);
  EXPECT_EQ(avi_write_open(path_.c_str(), 320, 200, -5), 0);
  EXPECT_EQ(avi_write_open(path_.c_str(), 0, 200, 25), 0);
  EXPECT_EQ(avi_write_open((dir_ + "/missing/x.avi").c_str(), 320, 200, 25), 0);
  // This device opens but fails writes for lack of space, so the refusal depends on open noticing
  // a failed header write.
  EXPECT_EQ(avi_write_open("/dev/full", 320, 200, 25), 0);
  std::vector<uint32_t> px = frame(4, 4, 4);
  EXPECT_EQ(avi_write_frame(px.data(), 16), 0);
  EXPECT_EQ(avi_close(), 0);
  ASSERT_EQ(avi_write_open(path_.c_str(), 4, 4, 25), 1);
  EXPECT_EQ(avi_write_open(path_.c_str(), 4, 4, 25), 0);  // one file at a time
}

// A file that reaches the size limit claims only the frames written whole.
TEST_F(AviWriter, FullDeviceCountsWholeFramesOnly) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process; ignored, the write past the limit just fails.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  const uint32_t chunk = 48 + 8;  // 4 x 4 frames
  rlimit lim = old;
  // The limit is 2180 bytes: two chunks end at 2160, and the 20 bytes left hold neither a third
  // chunk of 56 nor the index of 8 + 2 * 16 = 40.
  lim.rlim_cur = 2048 + 2 * chunk + 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  ASSERT_EQ(avi_write_open(path_.c_str(), 4, 4, 25), 1);
  std::vector<uint32_t> px = frame(4, 4, 4);
  EXPECT_EQ(avi_write_frame(px.data(), 16), 1);
  EXPECT_EQ(avi_write_frame(px.data(), 16), 1);
  EXPECT_EQ(avi_write_frame(px.data(), 16), 0);
  EXPECT_EQ(avi_frames_written(), 2);
  EXPECT_EQ(avi_close(), 0);  // the index does not fit
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  std::vector<uint8_t> f = read_whole(path_);
  EXPECT_EQ(u32(f, 48), 2u);
  EXPECT_EQ(u32(f, 140), 2u);
  EXPECT_EQ(u32(f, 2040), 2 * chunk + 4);
  // This is 2192, the size with a complete index (2200 - 8), though the file itself stops at the
  // limit.
  EXPECT_EQ(u32(f, 4), 2 * (48 + 24) + 2048u);
  // The index starts at 2160, over whatever the failed third frame left there.
  EXPECT_EQ(std::string(f.begin() + 2048 + 2 * chunk, f.begin() + 2048 + 2 * chunk + 4), "idx1");
}

}  // namespace
