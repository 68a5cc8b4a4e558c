// Opening the capture device: the index the configuration chooses, the
// connect retries, each failing step with its log line, the format table
// of V4L2's formats, and no frame after the close.
#include <gtest/gtest.h>

#include "tests/sources/media/capture/capture_fixture.h"

namespace {

using capture_test::CaptureTest;

// Opens the fake device through the real opening code and checks the chosen index, the retries,
// the log lines and the state left behind. The fake counts tries and closes and can be told to
// fail at a given step, so each way out of the open can be reached. The log and the configuration
// last through a test, so loops count lines from a mark or reset the rows, and a successful open
// is closed before the next.
struct open_result {
  int ok;
  // Values no open reports, so an untouched field can be told from a written one; the code starts
  // at -9 because -1 already means an unknown format.
  int32_t w = -1, h = -1, bits = -1, code = -9;
};
open_result open_device() {
  open_result r{};
  r.ok = capture_open(&r.w, &r.h, &r.bits, &r.code);
  return r;
}

class CaptureDevice : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    frame(16, 12);
  }
};

TEST_F(CaptureDevice, TheConfigurationChoosesTheIndex) {
  struct row {
    std::vector<const char*> ini;
    int index;
  };
  // "capture_device" wins over "capture" unless it is empty, and the result is held within 0 to
  // 15: 20 becomes 15 and -4 becomes 0.
  const row rows[] = {
      {{}, 0},
      {{"capture_device=20"}, 15},
      {{"capture_device=3", "capture=5"}, 3},
      {{"capture_device=", "capture=5"}, 5},  // empty: falls back to "capture"
      {{"capture=-4"}, 0},
  };
  for (const row& r : rows) {
    // Without the reset, rows from the earlier cases would still be in force.
    ini_reset();
    for (const char* line : r.ini) ini_add_line(line);
    EXPECT_EQ(capture_device_index(), r.index) << (r.ini.empty() ? "" : r.ini[0]);
  }
  // One device means only index 0 connects; the last row's "capture=-4" still holds and gives that
  // index, so the first try succeeds.
  capture_fake_device.devices = 1;
  ASSERT_EQ(open_device().ok, 1);
  EXPECT_EQ(capture_fake_device.tried[0], 0);
  EXPECT_EQ(capture_fake_device.tries, 1);
  capture_close();
}

TEST_F(CaptureDevice, RetriesFallBackToTheIndexModuloEight) {
  ini_add_line("capture_device=12");
  capture_fake_device.devices = 5;  // 12 is missing, 4 connects
  ASSERT_EQ(open_device().ok, 1);
  // The first try is 12 itself, the second 12 % 8 = 4, which is among the five devices 0 to 4.
  EXPECT_EQ(capture_fake_device.tries, 2);
  EXPECT_EQ(capture_fake_device.tried[1], 4);
  capture_close();

  capture_fake_reset();
  capture_fake_device.devices = 0;
  EXPECT_EQ(open_device().ok, 0);
  // The configured index once and then eight retries before the open gives up.
  EXPECT_EQ(capture_fake_device.tries, 9);
  EXPECT_TRUE(logged("error driver connect"));
}

TEST_F(CaptureDevice, EachFailingStepLogsAndLeavesTheDeviceClosed) {
  struct row {
    int capture_fake_state::*fail;
    const char* line;  // null: no line
    bool format_written;
  };
  // In the order the open takes its steps. The format is read before it is set, so the last two
  // failures have already written the caller's sizes and code: only the return value tells
  // success.
  const row rows[] = {
      {&capture_fake_state::fail_init, "capture error init window", false},
      {&capture_fake_state::fail_setup, "capture set setup error", false},
      {&capture_fake_state::fail_set_format, "capture unsupported video format", true},
      {&capture_fake_state::fail_start, nullptr, true},
  };
  for (const row& r : rows) {
    // Clears the failure set by the row before, so that just one step fails at a time.
    capture_fake_reset();
    const int lines_before = int(log_messages().size());
    capture_fake_device.*r.fail = 1;
    const open_result o = open_device();
    EXPECT_EQ(o.ok, 0);
    EXPECT_EQ(o.w, r.format_written ? 320 : -1);
    EXPECT_EQ(o.code, r.format_written ? 1 : -9);
    const std::vector<std::string> lines = log_messages();
    // The log keeps the earlier rows' lines, so only the growth counts: one line once the format
    // is read and one for the failure, if it has any.
    ASSERT_EQ(int(lines.size()), lines_before + (r.format_written ? 1 : 0) + (r.line ? 1 : 0));
    if (r.line) {
      EXPECT_EQ(lines.back(), r.line);
    }
    EXPECT_EQ(capture_fake_device.connected, -1);
    EXPECT_EQ(capture_fake_device.streaming, 0);
  }
}

TEST_F(CaptureDevice, FormatsAreLoggedAndACompressedOneOpensAsUnknown) {
  ASSERT_EQ(open_device().ok, 1);
  EXPECT_TRUE(logged("capture format YUY2 (16 bits)"));
  capture_close();

  capture_fake_reset();
  capture_fake_device.format = {640, 480, 16, -1, V4L2_PIX_FMT_MJPEG};
  const open_result o = open_device();
  // An unknown format is no failure here; the code -1 is passed on and the source's load refuses
  // it.
  EXPECT_EQ(o.ok, 1);
  EXPECT_EQ(o.code, -1);
  EXPECT_TRUE(logged("capture unknown format 47504a4d (16 bits)"));
  capture_close();
}

TEST(CaptureFormats, V4l2FormatsMapToCodesAndBits) {
  struct row {
    uint32_t fourcc;
    int32_t code, bits;
  };
  const row rows[] = {
      {V4L2_PIX_FMT_YUYV, 1, 16},  {V4L2_PIX_FMT_UYVY, 3, 16},   {V4L2_PIX_FMT_YUV420, 2, 12},
      {V4L2_PIX_FMT_BGR24, 0, 24}, {V4L2_PIX_FMT_BGR32, 0, 32},  {V4L2_PIX_FMT_XBGR32, 0, 32},
      {V4L2_PIX_FMT_RGB555, 0, 16}, {V4L2_PIX_FMT_MJPEG, -1, 8},  // bytesperline 80 x 8 / 80
      {V4L2_PIX_FMT_GREY, -1, 8},
  };
  for (const row& r : rows) {
    capture_format f{};
    // Known formats take their bits from the table whatever the row length: YUYV gives 16 although
    // 80 bytes for 80 pixels would make 8. Only the unknown ones are worked out from the row.
    capture_classify(r.fourcc, 80, 80, &f);
    EXPECT_EQ(f.code, r.code) << std::hex << r.fourcc;
    EXPECT_EQ(f.bits, r.bits) << std::hex << r.fourcc;
    EXPECT_EQ(f.fourcc, r.fourcc);
  }
}

// The handler gets just the bytes and their count, so the tally has to be a global.
int callbacks = 0;
void count_frame(const uint8_t*, uint32_t) { ++callbacks; }

TEST_F(CaptureDevice, NoFrameArrivesAfterTheClose) {
  ASSERT_EQ(open_device().ok, 1);
  const uint8_t px[4] = {};
  // The push counts as delivered although 4 bytes are far less than a frame and no deck holds the
  // source.
  EXPECT_EQ(capture_fake_push(px, 4), 1);
  capture_close();
  EXPECT_EQ(capture_fake_push(px, 4), 0);
  capture_close();  // a second close sends nothing
  EXPECT_EQ(capture_fake_device.closes, 1);
  // The fake's own handler check: start then close.
  ASSERT_EQ(capture_fake.connect(0), 0);
  ASSERT_EQ(capture_fake.start(count_frame), 0);
  // This push falls between start and close and is counted; the one after the close is not, which
  // leaves the tally at 1.
  capture_fake_push(px, 4);
  capture_fake.close();
  capture_fake_push(px, 4);
  EXPECT_EQ(callbacks, 1);
}

}  // namespace
