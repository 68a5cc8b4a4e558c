// A GIF file read and turned into the frames of an animation, each drawn
// over the one before.
#include "fuzz/fuzz.h"

int fuzz_gifanim(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_write("p.gif", data, size);
  fuzz_gif_frames("p.gif");
  return 0;
}

LV_FUZZ_ENTRY(fuzz_gifanim)
