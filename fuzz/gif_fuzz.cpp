// A GIF file through the reader, whole and first image only.
#include <cstdio>

#include "fuzz/fuzz.h"
#include "gfx/files/gif.h"

int fuzz_gif(const uint8_t* data, size_t size) {
  fuzz_begin();
  fuzz_write("p.gif", data, size);
  gif_delete(gif_read_file("p.gif"));
  if (FILE* f = std::fopen("p.gif", "rb")) {
    gif_record* rec = gif_new();
    gif_read_first_image(f, rec);
    gif_delete(rec);
    std::fclose(f);
  }
  return 0;
}

LV_FUZZ_ENTRY(fuzz_gif)
