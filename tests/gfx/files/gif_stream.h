#pragma once
// Test helpers: GIF streams built byte by byte, an LZW code packer that
// follows the decoder's code-width rule, reading records from memory, and
// stb_image as an independent decoder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/files/gif.h"

struct gif_stream {
  std::vector<uint8_t> b;

  gif_stream& u8(int v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  gif_stream& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  gif_stream& text(const char* s) {
    while (*s) u8(*s++);
    return *this;
  }
  gif_stream& add(const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // Signature and screen; palette_bits > 0 adds a global palette of grey
  // levels (entry i = i, i, i).
  gif_stream& head(int width, int height, int palette_bits = 0, const char* sig = "GIF89a") {
    text(sig).u16(width).u16(height);
    u8(palette_bits ? 0xF0 | (palette_bits - 1) : 0x70).u8(0).u8(0);
    for (int i = 0; palette_bits && i < (1 << palette_bits); ++i) u8(i).u8(i).u8(i);
    return *this;
  }
  gif_stream& image(int left, int top, int width, int height, int flags = 0) {
    return u8(0x2C).u16(left).u16(top).u16(width).u16(height).u8(flags);
  }
  gif_stream& comment(const char* s) {
    u8(0x21).u8(0xFE).u8(static_cast<int>(std::string(s).size())).text(s);
    return u8(0);
  }
  // Graphic control extension; transparent < 0 for none.
  gif_stream& control(int transparent, int delay = 0) {
    u8(0x21).u8(0xF9).u8(4).u8(transparent >= 0 ? 1 : 0).u16(delay).u8(transparent >= 0 ? transparent : 0);
    return u8(0);
  }
};

// Code size byte, the codes packed LSB first with the width the decoder
// will use for each, 255-byte sub-blocks and the terminator.
inline std::vector<uint8_t> lzw_codes(int code_size, const std::vector<int>& codes) {
  int clear = 1 << code_size;
  int next = clear + 2, width = code_size + 1, limit = 1 << width;
  uint32_t acc = 0;
  int bits = 0;
  std::vector<uint8_t> data;
  for (int c : codes) {
    acc |= static_cast<uint32_t>(c) << bits;
    bits += width;
    while (bits >= 8) {
      data.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
    if (++next > limit && width < 12) {
      limit <<= 1;
      width++;
    }
    if (c == clear) {
      next = clear + 2;
      width = code_size + 1;
      limit = 1 << width;
    }
  }
  if (bits > 0) data.push_back(static_cast<uint8_t>(acc));
  std::vector<uint8_t> out{static_cast<uint8_t>(code_size)};
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = data.size() - i < 255 ? data.size() - i : 255;
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
  }
  out.push_back(0);
  return out;
}

// Reads a record from bytes in memory through gif_read.
inline gif_record* gif_from_bytes(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> copy = bytes;
  FILE* f = fmemopen(copy.data(), copy.size(), "rb");
  if (!f) return nullptr;
  gif_record* rec = gif_new();
  gif_read(f, rec);
  std::fclose(f);
  return rec;
}

// The bytes gif_write produces for a record.
inline std::vector<uint8_t> gif_to_bytes(const gif_record* rec) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  gif_write(f, rec);
  std::fclose(f);
  std::vector<uint8_t> out(buf, buf + len);
  std::free(buf);
  return out;
}

inline std::vector<uint8_t> read_whole(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return out;
}

// The pixels of an image as one vector, rows in display order.
inline std::vector<uint8_t> image_pixels(const gif_image* img) {
  if (!img->rows) return {};
  return std::vector<uint8_t>(img->rows[0], img->rows[0] + static_cast<size_t>(img->width) * img->height);
}

// First frame as RGBA through stb_image; empty when stb refuses the file
// (defined in gif_write_test.cpp).
std::vector<uint8_t> stb_first_frame(const std::vector<uint8_t>& file, int* w, int* h);
