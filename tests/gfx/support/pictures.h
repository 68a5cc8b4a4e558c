#pragma once
// Picture files made in the tests: PNG through stb_image_write, JPEG through
// libjpeg, TGA from its header.
#include <cstdio>
#include <cstdlib>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <stb/stb_image_write.h>

#include "gfx/files/tga.h"

namespace fixture {

using bytes = std::vector<uint8_t>;

inline void append(void* ctx, void* data, int size) {
  auto* out = static_cast<bytes*>(ctx);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

inline bytes png(int w, int h, int channels, const bytes& px) {
  bytes out;
  stbi_write_png_to_func(append, &out, w, h, channels, px.data(), w * channels);
  return out;
}

// A JPEG at the given quality (100 unless said) of the given colour space
// (components per pixel) whose rows come from row(y, bytes of the row);
// baseline unless progressive is asked.
template <class Row>
bytes jpeg_rows(int w, int h, J_COLOR_SPACE space, int comps, Row&& row_at, int quality = 100,
                bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long len = 0;
  jpeg_mem_dest(&c, &mem, &len);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = comps;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  bytes row(size_t(w) * size_t(comps));
  while (c.next_scanline < c.image_height) {
    row_at(int(c.next_scanline), &row);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  bytes out(mem, mem + len);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// A flat-coloured JPEG of the given colour space (components per pixel), or
// with `busy` a pattern that makes the scan the bulk of the file.
inline bytes jpeg(int w, int h, J_COLOR_SPACE space, int comps, const bytes& colour, bool busy = false) {
  return jpeg_rows(w, h, space, comps, [&](int y, bytes* row) {
    for (size_t i = 0; i < row->size(); ++i)
      (*row)[i] = busy ? uint8_t(i * 37 + size_t(y) * 11) : colour[i % colour.size()];
  });
}

// Header (no ID, no colour map) followed by the given bytes.
inline bytes tga(uint8_t type, int w, int h, uint8_t depth, const bytes& body) {
  bytes f(TGA_HEADER_BYTES);
  tga_header_fill(f.data(), type, w, h, depth);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

}  // namespace fixture
