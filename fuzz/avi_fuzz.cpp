// An AVI file through the clip player's reading layer: opened as the
// player opens a clip, its first, second, last and one past the last frame
// asked for, then closed.
#include "fuzz/fuzz.h"
#include "sources/media/aviplay/avi_read.h"

int fuzz_avi(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_write("clip.avi", data, size);
  avi_reader r{};
  if (avi_open("clip.avi", &r) == 0) {
    for (int32_t index : {0, 1, r.length - 1, r.length}) avi_get_frame(&r, index);
    avi_read_close(&r);
  }
  return 0;
}

LV_FUZZ_ENTRY(fuzz_avi)
