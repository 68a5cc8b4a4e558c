/*
 * Checks the AVI reader with the FFmpeg backend on files made in a scratch folder. The fixture's
 * written() makes an uncompressed clip whose pixels hold their own column, row and frame number,
 * and patch() then overwrites header fields in the finished file; audio-only and compressed clips
 * come from avi_fixture_write. The tests open such a file into an avi_reader, fetch frames by
 * number in mixed orders and close the reader again. What the reader logs lands in the global
 * logged, which SetUp empties and the table of failing cases empties before each opening.
 */
#include "sources/media/aviplay/avi_read.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/base/log.h"
#include "gfx/files/avi_writer.h"
#include "plat/avi_fixture.h"
#include "plat/avi_reader.h"

namespace {

std::vector<std::string> logged;
void observe(const char* m) { logged.emplace_back(m); }

// Offsets in the writer's header: the stream header's handler, scale and
// rate, and the bitmap header's width and compression.
constexpr size_t STRH_TYPE = 108, STRH_SCALE = 128, STRH_RATE = 132, BMP_WIDTH = 176, BMP_COMPRESSION = 188;

// Gives each test an empty folder and a fresh log. A file made through file() is noted in files_,
// and TearDown has to unlink these before rmdir, which removes only an empty folder.
class AviRead : public ::testing::Test {
 protected:
  void SetUp() override {
    avi_api = &avi_ffmpeg;
    avi_reset();
    log_reset();
    logged.clear();
    log_set_observer(observe);
    // mkdtemp writes the folder's final name over the X's, so it needs a writable array and not a
    // string literal.
    char d[] = "/tmp/lv_aviread_XXXXXX";
    dir_ = mkdtemp(d);
  }
  void TearDown() override {
    log_set_observer(nullptr);
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string file(const char* name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  // The writer's clip: pixel (x, y) of frame n = 0x00RRGGBB with B n, G y, R x.
  std::string written(const char* name, int w, int h, int frames) {
    std::string p = file(name);
    EXPECT_EQ(avi_write_open(p.c_str(), w, h, 25), 1);
    std::vector<uint32_t> px(size_t(w) * h);
    for (int n = 0; n < frames; n++) {
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px[size_t(y) * w + x] = uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t(n);
      EXPECT_EQ(avi_write_frame(px.data(), w * 4), 1);
    }
    // Closing ends the written file, so patches to the header come after this call.
    EXPECT_EQ(avi_close(), 1);
    return p;
  }
  // Overwrites n bytes in place; "r+b" keeps the rest of the file and its length. A failed
  // ASSERT_NE leaves only this helper, and the calling test runs on.
  static void patch(const std::string& p, size_t at, const void* bytes, size_t n) {
    FILE* f = std::fopen(p.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, long(at), SEEK_SET);
    std::fwrite(bytes, 1, n, f);
    std::fclose(f);
  }
  static void patch32(const std::string& p, size_t at, uint32_t v) { patch(p, at, &v, 4); }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(AviRead, UncompressedFramesInAnyOrderAreTheWrittenPixelsBottomUp) {
  // 322 pixels a row: the file pads each row to 968 bytes, the frames must
  // not come out skewed.
  const int w = 322, h = 4, frames = 5;
  std::string p = written("plain.avi", w, h, frames);
  // The writer was opened with 25 frames a second; 30000 / 1001 gives 29.97002997, a rate that a
  // reader working in whole frames would miss.
  patch32(p, STRH_SCALE, 1001);
  patch32(p, STRH_RATE, 30000);
  avi_reader r;
  ASSERT_EQ(avi_open(p.c_str(), &r), 0);
  EXPECT_EQ(r.open, 1);
  EXPECT_NEAR(r.fps, 29.97002997, 1e-8);
  EXPECT_EQ(r.length, frames);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
  // The order jumps back (3 to 0), skips ahead, asks for one frame twice and steps on, so a frame
  // must not depend on the one fetched before it.
  for (int n : {3, 0, 4, 4, 1, 2}) {
    const uint8_t* bmp = avi_get_frame(&r, n);
    ASSERT_NE(bmp, nullptr) << n;
    uint32_t size;
    // The frame begins with a bitmap header whose first four bytes are its own size, 40; the
    // pixels follow directly after it.
    std::memcpy(&size, bmp, 4);
    ASSERT_EQ(size, 40u);
    const uint8_t* px = bmp + size;
    for (int row = 0; row < h; row++)
      for (int x = 0; x < w; x++) {
        const uint8_t* q = px + (size_t(row) * w + x) * 4;
        // Rows come bottom-up: with h = 4, stored row 0 is picture row 3 and stored row 3 is
        // picture row 0. The bytes of a pixel are B, G, R and 0, thus frame number, row, column.
        const int y = h - 1 - row;
        ASSERT_EQ((std::vector<int>{q[0], q[1], q[2], q[3]}), (std::vector<int>{n, y, x & 255, 0}))
            << "frame " << n << " x " << x << " y " << y;
      }
  }
  // Valid numbers are 0 to length - 1; one below, one above and any fetch after closing give null
  // without a log line.
  EXPECT_EQ(avi_get_frame(&r, -1), nullptr);
  EXPECT_EQ(avi_get_frame(&r, frames), nullptr);
  avi_read_close(&r);
  EXPECT_EQ(r.open, 0);
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(avi_get_frame(&r, 0), nullptr);
  EXPECT_TRUE(logged.empty());
}

TEST_F(AviRead, FailedOpeningsLogTheirStepAndLeaveNothingOpen) {
  std::string audio = file("audio.avi");
  ASSERT_EQ(avi_fixture_write(audio.c_str(), AVI_FIXTURE_AUDIO_ONLY, 0, 0, 0, 0), 1);
  std::string codec = written("zzzz.avi", 8, 4, 3);
  char head[4];
  FILE* f = std::fopen(codec.c_str(), "rb");
  std::fseek(f, STRH_TYPE, SEEK_SET);
  // Reading back the "vids" tag proves that the offsets above fit the header the writer makes;
  // otherwise the patches would hit other fields.
  ASSERT_EQ(std::fread(head, 1, 4, f), 4u);
  std::fclose(f);
  ASSERT_EQ(std::string(head, 4), "vids");
  // An AVI names its codec twice, in the bitmap header's compression and in the stream header's
  // handler four bytes after the type, so both get the unknown code.
  patch(codec, BMP_COMPRESSION, "ZZZZ", 4);
  patch(codec, STRH_TYPE + 4, "ZZZZ", 4);
  std::string empty = written("zero.avi", 8, 4, 3);
  patch32(empty, BMP_WIDTH, 0);

  // Names that FFmpeg would take as a protocol are plain local names.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the system picks a free one, and getsockname tells which for the http
  // name below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  const std::string http = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x.avi";
  const std::string concat = "concat:" + codec + "|" + codec;

  // Each path fails at a different step or by a different kind of name, and line is the one
  // message expected for it. Only the unknown codec is held to the result -1; for the others any
  // nonzero result will do.
  struct Case {
    std::string path;
    const char* line;
    bool minus_one;
  } cases[] = {
      {dir_ + "/missing.avi", "error AVIFileOpen", false},
      {http, "error AVIFileOpen", false},
      {concat, "error AVIFileOpen", false},
      {audio, "error AVIFileGetStream", false},
      {empty, "error AVIStreamInfo", false},
      {codec, "error AVIStreamGetFrameOpen", true},
  };
  for (const Case& c : cases) {
    logged.clear();
    avi_reader r;
    const int res = avi_open(c.path.c_str(), &r);
    EXPECT_NE(res, 0) << c.path;
    if (c.minus_one) {
      EXPECT_EQ(res, -1) << c.path;
    }
    EXPECT_EQ(r.open, 0) << c.path;
    EXPECT_EQ(logged, std::vector<std::string>{c.line}) << c.path;
    avi_read_close(&r);  // nothing to do
    EXPECT_EQ(r.open, 0);
  }
  // Without O_NONBLOCK accept would wait forever in the good case, where nobody has connected. A
  // connection made while opening the http name would still be queued here and make accept
  // succeed.
  fcntl(listener, F_SETFL, O_NONBLOCK);
  EXPECT_LT(accept(listener, nullptr, nullptr), 0) << "a name reached the network";
  close(listener);
}

TEST_F(AviRead, CutAndSingleFrameFilesStayInBounds) {
  std::string one = written("one.avi", 16, 4, 1);
  avi_reader r;
  ASSERT_EQ(avi_open(one.c_str(), &r), 0);
  EXPECT_EQ(r.length, 1);
  EXPECT_NE(avi_get_frame(&r, 0), nullptr);
  avi_read_close(&r);

  // Cut in the middle of the second frame's chunk: no index, frames past
  // the cut are none.
  std::string cut = written("cut.avi", 64, 16, 4);
  // Leaves the header, the first chunk whole (8 bytes of chunk header and 64 x 16 x 3 = 3072 of
  // pixels) and of the second its header and 100 bytes.
  ASSERT_EQ(truncate(cut.c_str(), AVI_HEADER_BYTES + 8 + 64 * 16 * 3 + 8 + 100), 0);
  // Either outcome is accepted, a refused file or an opened one. If it opens, only the last frame
  // must be null; the other fetches just have to return. The reader must end up closed both ways.
  const int res = avi_open(cut.c_str(), &r);
  if (res == 0) {
    for (int n : {0, 3, 1, 2, 0}) (void)avi_get_frame(&r, n);
    EXPECT_EQ(avi_get_frame(&r, 3), nullptr);
    avi_read_close(&r);
  }
  EXPECT_EQ(r.open, 0);
}

TEST_F(AviRead, CompressedRandomAccessEqualsSequentialDecoding) {
  const int w = 192, h = 32, frames = 40;
  // MPEG-4 predicts frames from others, so a jump may need earlier frames decoded first, while
  // each MJPEG frame stands alone.
  for (avi_fixture_codec codec : {AVI_FIXTURE_MPEG4, AVI_FIXTURE_MJPEG}) {
    std::string p = file(codec == AVI_FIXTURE_MPEG4 ? "m4.avi" : "mj.avi");
    ASSERT_EQ(avi_fixture_write(p.c_str(), codec, w, h, frames, 12), 1);
    avi_reader r;
    ASSERT_EQ(avi_open(p.c_str(), &r), 0);
    ASSERT_EQ(r.length, frames);
    EXPECT_DOUBLE_EQ(r.fps, 25.0);
    // Header and pixels together, 40 + 192 x 32 x 4 = 24616 bytes; seq keeps a copy of each frame
    // for the second pass.
    const size_t bytes = 40 + size_t(w) * h * 4;
    std::vector<std::vector<uint8_t>> seq;
    for (int n = 0; n < frames; n++) {
      const uint8_t* b = avi_get_frame(&r, n);
      ASSERT_NE(b, nullptr) << n;
      // Both codecs lose detail, so the picture is checked by the frame number read back from it
      // and not pixel by pixel.
      EXPECT_EQ(avi_fixture_number(b + 40, w, h), n);
      seq.emplace_back(b, b + bytes);
    }
    // Mixes long jumps both ways, single steps back (12 to 11), a repeat (24) and the last frame;
    // each must match the sequential pass byte for byte.
    for (int n : {25, 7, 39, 12, 11, 0, 24, 24, 13, 30}) {
      const uint8_t* b = avi_get_frame(&r, n);
      ASSERT_NE(b, nullptr) << n;
      EXPECT_TRUE(std::memcmp(b, seq[size_t(n)].data(), bytes) == 0) << "frame " << n;
    }
    avi_read_close(&r);
  }
}

}  // namespace
