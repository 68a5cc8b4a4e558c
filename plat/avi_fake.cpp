// The tests' AVI reader: clips held in memory by path, with counts of the
// openings, closings and frames delivered, and failures on request.
#include <cstring>
#include <vector>

#include "plat/avi_reader.h"

// Opening finds a clip here by path and copies its info into the handle, so fetching frames no
// longer needs the clip; each counter moves only when its call succeeds.
avi_fake_state avi_fake_files;

namespace {

struct fake_handle {
  avi_stream_info info;
  std::vector<uint8_t> bitmap;
};

int fake_open(const char* path, void** handle, avi_stream_info* info, int* code) {
  *handle = nullptr;
  *code = 0;
  auto it = avi_fake_files.clips.find(path ? path : "");
  if (it == avi_fake_files.clips.end()) {
    *code = -2;
    return AVI_STEP_FILE;
  }
  const avi_fake_clip& c = it->second;
  // A forced failure returns before anything is allocated or counted, leaving the handle null.
  if (c.fail_step) {
    *code = c.fail_step == AVI_STEP_DECODER ? -1 : -c.fail_step - 100;
    return c.fail_step;
  }
  if (c.info.width < 1 || c.info.height < 1) {
    *code = -103;
    return AVI_STEP_INFO;
  }
  auto* h = new fake_handle{c.info, {}};
  h->bitmap.assign(AVI_BITMAP_HEADER + size_t(c.info.width) * c.info.height * 4, 0);
  *info = c.info;
  *handle = h;
  avi_fake_files.opens++;
  return AVI_OK;
}

const uint8_t* fake_frame(void* handle, int32_t index) {
  auto* h = static_cast<fake_handle*>(handle);
  if (!h || index < 0 || index >= h->info.length) return nullptr;
  const uint32_t header = AVI_BITMAP_HEADER;
  // Only the header's size field is written; its other bytes keep the zeros from opening.
  std::memcpy(h->bitmap.data(), &header, 4);
  const int32_t w = h->info.width, ht = h->info.height;
  uint8_t* p = h->bitmap.data() + AVI_BITMAP_HEADER;
  for (int32_t r = 0; r < ht; r++) {
    // Rows are stored bottom-up: with height 4, the first row written is y = 3.
    const int32_t y = ht - 1 - r;
    for (int32_t x = 0; x < w; x++, p += 4) {
      // Each pixel names its frame, row and column modulo 256: frame 258, y 7, x 5 gives 2, 7, 5,
      // 0.
      p[0] = uint8_t(index);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x);
      p[3] = 0;
    }
  }
  avi_fake_files.fetches++;
  // The next fetch on this handle overwrites these pixels, and closing frees them.
  return h->bitmap.data();
}

void fake_close(void* handle) {
  if (!handle) return;
  delete static_cast<fake_handle*>(handle);
  avi_fake_files.closes++;
}

}  // namespace

const avi_backend avi_fake = {"fake", fake_open, fake_frame, fake_close};

// Drops the clips and zeroes the counts; handles still open stay usable.
void avi_fake_reset() { avi_fake_files = avi_fake_state{}; }
