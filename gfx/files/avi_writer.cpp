// Uncompressed AVI writer.
#include "gfx/files/avi_writer.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "plat/fs.h"

namespace {

constexpr int32_t CHUNK_HEAD = 8;      // "00db" and the size
constexpr int32_t INDEX_ENTRY = 16;    // "00db", flags, offset, size
constexpr int32_t MOVI_TAG = 2044;     // index offsets count from here
constexpr int32_t MAX_SIDE = 65535;    // the frame rectangle holds 16-bit sides
// Leaves room for one frame's chunk head and index entry below 2^31, so frame_bytes and those
// additions to it fit an int32_t.
constexpr int64_t MAX_FRAME = 0x7FFFFFFF - CHUNK_HEAD - INDEX_ENTRY;

// Header field offsets.
enum : int32_t {
  AVI_RIFF_SIZE = 4,
  AVI_USEC_PER_FRAME = 32,
  AVI_TOTAL_FRAMES = 48,
  AVI_BUFFER_SIZE = 60,
  AVI_WIDTH = 64,
  AVI_HEIGHT = 68,
  AVI_SCALE = 128,
  AVI_LENGTH = 140,
  AVI_STREAM_BUFFER = 144,
  // Four 16-bit values: left, top, right, bottom. The right side is therefore at +4 and the bottom
  // at +6.
  AVI_FRAME_RECT = 156,
  AVI_BMP_WIDTH = 176,
  AVI_BMP_HEIGHT = 180,
  AVI_IMAGE_SIZE = 192,
  AVI_MOVI_SIZE = 2040,
};

// RIFF numbers are little-endian, and writing byte by byte gives that on any host: 320 (0x140)
// becomes 40 01 00 00.
constexpr void put32(std::array<uint8_t, AVI_HEADER_BYTES>& h, int32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
constexpr void put16(std::array<uint8_t, AVI_HEADER_BYTES>& h, int32_t at, uint32_t v) {
  h[at] = static_cast<uint8_t>(v);
  h[at + 1] = static_cast<uint8_t>(v >> 8);
}
constexpr void put_tag(std::array<uint8_t, AVI_HEADER_BYTES>& h, int32_t at, const char* tag) {
  for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(tag[i]);
}

// Fields not set here stay zero. The list and chunk sizes nest, so a moved field means new sizes:
// the hdrl list ends at 20 + 192 = 212, where JUNK starts, and JUNK ends at 220 + 1816 = 2036,
// where the movi list starts. That padding keeps the header at 2048 bytes, with frames following
// directly.
constexpr std::array<uint8_t, AVI_HEADER_BYTES> make_template() {
  std::array<uint8_t, AVI_HEADER_BYTES> h{};
  put_tag(h, 0, "RIFF");
  put32(h, 4, 578120);
  put_tag(h, 8, "AVI ");
  put_tag(h, 12, "LIST");
  put32(h, 16, 192);
  put_tag(h, 20, "hdrl");
  put_tag(h, 24, "avih");
  put32(h, 28, 56);
  put32(h, 32, 40000);
  put32(h, 44, 0x810);
  put32(h, 48, 3);
  put32(h, 56, 1);
  put32(h, 60, 192000);
  put32(h, 64, 320);
  put32(h, 68, 200);
  put_tag(h, 88, "LIST");
  put32(h, 92, 116);
  put_tag(h, 96, "strl");
  put_tag(h, 100, "strh");
  put32(h, 104, 56);
  put_tag(h, 108, "vids");
  put_tag(h, 112, "DIB ");
  put32(h, 128, 40000);
  put32(h, 132, 1000000);
  put32(h, 140, 3);
  put32(h, 144, 192000);
  put32(h, 148, 8500);
  put16(h, 160, 320);
  put16(h, 162, 200);
  put_tag(h, 164, "strf");
  put32(h, 168, 40);
  put32(h, 172, 40);
  put32(h, 176, 320);
  put32(h, 180, 200);
  put16(h, 184, 1);
  put16(h, 186, 24);
  put32(h, 192, 192000);
  put_tag(h, 212, "JUNK");
  put32(h, 216, 1816);
  put_tag(h, 2036, "LIST");
  put32(h, 2040, 576028);
  put_tag(h, 2044, "movi");
  return h;
}
constexpr std::array<uint8_t, AVI_HEADER_BYTES> kTemplate = make_template();

// The one open file. avi_write_open fills this only when everything has succeeded, avi_write_frame
// appends and counts, and avi_close or avi_reset puts it back to closed. The fd alone tells open
// from closed, and 0 counts as open, so the closed state needs -1 and not plain zeros. The buffer
// belongs to this state and holds one converted frame.
struct avi_writer {
  int32_t frames;
  int32_t frame_bytes;  // row stride x height
  int fd;               // -1 while closed
  int32_t width;
  int32_t height;
  int32_t fps;
  uint8_t* buffer;
  int32_t stride;       // 3 x width rounded up to 4
};
avi_writer g_avi = {0, 0, -1, 0, 0, 0, nullptr, 0};

void le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A short write counts as a failure.
bool write_all(const void* data, int64_t len) { return fs_write(g_avi.fd, data, len) == len; }

// Moves the file position, so it may run only once the frames and the index are written.
bool write_u32_at(int64_t at, uint32_t v) {
  uint8_t b[4];
  le32(b, v);
  return fs_seek(g_avi.fd, at, SEEK_SET) == at && write_all(b, 4);
}

}  // namespace

const std::array<uint8_t, AVI_HEADER_BYTES> avi_header_template = kTemplate;

// Checks and the buffer allocation come before the file is opened, so bad arguments or lack of
// memory never touch the path. The frame counts, the total sizes and the frame time stay the
// template's until avi_close.
int avi_write_open(const char* path, int32_t width, int32_t height, int32_t fps) {
  if (g_avi.fd >= 0 || fps <= 0) return 0;
  if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return 0;
  // Rounds up to a multiple of 4: width 321 needs 963 bytes and gets 964. The 64-bit type also
  // keeps the product with height from overflowing before it is checked.
  int64_t stride = (static_cast<int64_t>(width) * 3 + 3) & ~int64_t{3};
  if (stride * height > MAX_FRAME) return 0;
  int32_t frame_bytes = static_cast<int32_t>(stride * height);
  auto* buffer = static_cast<uint8_t*>(heap_calloc(static_cast<size_t>(frame_bytes)));
  if (!buffer) return 0;
  int fd = fs_open(path, FS_WRITE);
  if (fd < 0) {
    std::free(buffer);
    return 0;
  }
  uint8_t header[AVI_HEADER_BYTES];
  std::memcpy(header, kTemplate.data(), sizeof(header));
  le32(header + AVI_BUFFER_SIZE, static_cast<uint32_t>(frame_bytes));
  le32(header + AVI_WIDTH, static_cast<uint32_t>(width));
  le32(header + AVI_HEIGHT, static_cast<uint32_t>(height));
  le32(header + AVI_STREAM_BUFFER, static_cast<uint32_t>(frame_bytes));
  // The template's left and top are 0, so right and bottom are simply width and height, low byte
  // first: 640 is stored as 80 02.
  header[AVI_FRAME_RECT + 4] = static_cast<uint8_t>(width);
  header[AVI_FRAME_RECT + 5] = static_cast<uint8_t>(width >> 8);
  header[AVI_FRAME_RECT + 6] = static_cast<uint8_t>(height);
  header[AVI_FRAME_RECT + 7] = static_cast<uint8_t>(height >> 8);
  le32(header + AVI_BMP_WIDTH, static_cast<uint32_t>(width));
  le32(header + AVI_BMP_HEIGHT, static_cast<uint32_t>(height));
  le32(header + AVI_IMAGE_SIZE, static_cast<uint32_t>(frame_bytes));
  if (fs_write(fd, header, AVI_HEADER_BYTES) != AVI_HEADER_BYTES) {
    fs_close(fd);
    std::free(buffer);
    return 0;
  }
  g_avi = {0, frame_bytes, fd, width, height, fps, buffer, static_cast<int32_t>(stride)};
  return 1;
}

// Converts the frame into the shared buffer, then writes chunk head and data at the current file
// position. The pitch is in bytes, hence the row address computed on a byte pointer.
int avi_write_frame(const uint32_t* pixels, int32_t pitch) {
  if (g_avi.fd < 0) return 0;
  const auto* src = reinterpret_cast<const uint8_t*>(pixels);
  for (int32_t r = 0; r < g_avi.height; ++r) {
    const auto* row = reinterpret_cast<const uint32_t*>(src + static_cast<int64_t>(r) * pitch);
    // DIB rows run bottom-up: with 200 rows, source row 0 lands in buffer row 199.
    uint8_t* out = g_avi.buffer + static_cast<int64_t>(g_avi.height - 1 - r) * g_avi.stride;
    for (int32_t x = 0; x < g_avi.width; ++x) {
      uint32_t px = row[x];
      // Stored as blue, green, red: 0x00112233 becomes 33 22 11. The top byte is dropped.
      out[x * 3] = static_cast<uint8_t>(px);
      out[x * 3 + 1] = static_cast<uint8_t>(px >> 8);
      out[x * 3 + 2] = static_cast<uint8_t>(px >> 16);
    }
  }
  // Where this chunk begins, from the frames counted so far: the third 320 x 200 frame starts at
  // 2048 + 2 x 192008 = 386064.
  int64_t start = AVI_HEADER_BYTES + static_cast<int64_t>(g_avi.frames) * (g_avi.frame_bytes + CHUNK_HEAD);
  uint8_t head[CHUNK_HEAD] = {'0', '0', 'd', 'b'};
  le32(head + 4, static_cast<uint32_t>(g_avi.frame_bytes));
  if (!write_all(head, CHUNK_HEAD) || !write_all(g_avi.buffer, g_avi.frame_bytes)) {
    fs_seek(g_avi.fd, start, SEEK_SET);  // the next chunk or the index goes here
    return 0;
  }
  g_avi.frames++;
  return 1;
}

// The index goes at the current position, right behind the last counted frame, and the header
// fields are patched after it. Whatever fails, the file is closed, the buffer freed and the state
// reset, so a result of 0 can't be retried.
int avi_close() {
  if (g_avi.fd < 0) return 0;
  const uint32_t frames = static_cast<uint32_t>(g_avi.frames);
  const uint32_t fb = static_cast<uint32_t>(g_avi.frame_bytes);
  bool ok = true;
  uint8_t head[8] = {'i', 'd', 'x', '1'};
  le32(head + 4, INDEX_ENTRY * frames);
  ok = write_all(head, 8);
  // Offsets count from the "movi" tag, whose own four bytes put the first chunk at 4. For 320 x
  // 200 frames the next ones are at 192012 and 384020.
  uint32_t offset = 4;
  for (uint32_t k = 0; ok && k < frames; ++k) {
    uint8_t e[INDEX_ENTRY] = {'0', '0', 'd', 'b'};
    le32(e + 4, 0x10);
    le32(e + 8, offset);
    le32(e + 12, fb);
    ok = write_all(e, INDEX_ENTRY);
    offset += fb + CHUNK_HEAD;
  }
  // Whole microseconds: 25 fps gives 40000, 30 fps gives 33333. avi_write_open refused fps <= 0,
  // so the division is defined.
  uint32_t usec = static_cast<uint32_t>(1000000 / g_avi.fps);
  // Each frame adds its data, 8 bytes of chunk head and 16 of index. The index's own 8-byte head
  // cancels the 8 bytes the RIFF size leaves out, so just the header is added: 192024 x 3 + 2048 =
  // 578120. The write stands left of "&& ok" here and below so that it runs even after an earlier
  // failure.
  ok = write_u32_at(AVI_RIFF_SIZE, (fb + 24) * frames + AVI_HEADER_BYTES) && ok;
  ok = write_u32_at(AVI_USEC_PER_FRAME, usec) && ok;
  ok = write_u32_at(AVI_SCALE, usec) && ok;
  ok = write_u32_at(AVI_MOVI_SIZE, (fb + CHUNK_HEAD) * frames + 4) && ok;
  ok = write_u32_at(AVI_TOTAL_FRAMES, frames) && ok;
  ok = write_u32_at(AVI_LENGTH, frames) && ok;
  if (fs_close(g_avi.fd) != 0) ok = false;
  std::free(g_avi.buffer);
  g_avi = {0, 0, -1, 0, 0, 0, nullptr, 0};
  return ok ? 1 : 0;
}

int32_t avi_frames_written() { return g_avi.frames; }

// Also works with nothing open, as freeing a null buffer does nothing.
void avi_reset() {
  if (g_avi.fd >= 0) fs_close(g_avi.fd);
  std::free(g_avi.buffer);
  g_avi = {0, 0, -1, 0, 0, 0, nullptr, 0};
}
