// A GIF file read and turned into the frames of an animation, each drawn
// over the one before.
#include <cstdlib>

#include "fuzz/fuzz.h"
#include "core/base/alloc.h"
#include "gfx/files/gif_anim.h"

int fuzz_gifanim(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_write("p.gif", data, size);
  gif_record* rec = gif_read_file("p.gif");
  int32_t count = 0;
  picture** frames = gif_frames_to_pictures(&count, rec);
  for (int32_t i = 0; i < count; ++i) {
    free_loaded(frames[i]);
    std::free(frames[i]);
  }
  std::free(frames);
  gif_delete(rec);
  return 0;
}

LV_FUZZ_ENTRY(fuzz_gifanim)
