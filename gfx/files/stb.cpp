#include "gfx/files/stb.h"

#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx/files/gif.h"
#include "gfx/files/tga.h"
#include "plat/fs.h"

namespace {

FILE* stb_open(const char* path, int32_t offset) {
  FILE* f = fs_fopen(path, "rb");
  if (f && offset && std::fseek(f, -static_cast<long>(offset), SEEK_END) != 0) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// The decoder takes sides up to 2^24 and allocates the whole picture from
// the header before it reads a pixel, so a header of a few bytes could have
// it fill gigabytes. Pictures keep to the side limit of the TGA and GIF
// readers, and to what the file's bytes can hold: no format of the decoder
// packs more than 8,256 pixels a byte (a one-colour, one-bit PNG: eight
// pixels a byte, deflated at most 1,032 times).
constexpr int64_t STB_PIXELS_PER_BYTE = 8 * 1032;

// The information call gives a BMP stored top-down (rows from the top, as
// programs write bitmaps straight from memory) its stored height, which is
// negative; the decoder makes it a picture as high as the magnitude.
int64_t stb_height(int stored) { return stored < 0 ? -int64_t{stored} : stored; }

bool stb_size_fits(int width, int stored_height, int64_t length) {
  const int64_t height = stb_height(stored_height);
  return width >= 1 && height >= 1 && width <= TGA_MAX_SIDE && height <= TGA_MAX_SIDE && length > 0 &&
         int64_t{width} * height <= length * STB_PIXELS_PER_BYTE;
}

// The bytes a picture read through stb_open has: offset bytes, or the whole
// file.
int64_t stb_length(const char* path, int32_t offset) { return offset ? offset : fs_file_length(path); }

// This decoder's inflater reads zeros past the end of a PNG's compressed
// data and grows its output towards 2 GB on a stream that never ends. A
// PNG reaches it only when its image data inflates to its end within what
// its header's size can hold (twice the plain rows, for interlacing).
bool png_stream_fits(const uint8_t* image, int64_t length) {
  static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (length < 8 || std::memcmp(image, signature, 8) != 0) return true;
  auto be32 = [image](int64_t at) {
    return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 | image[at + 3];
  };
  static constexpr uint8_t channels_of[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  uint8_t sink[16384];
  uint64_t limit = 0, out = 0;
  int status = Z_OK;
  // The decoder reads chunks up to IEND and takes each one's length word
  // before its bytes, growing its buffer to an IDAT's length: every chunk
  // before IEND must lie within the file, also after the stream has ended.
  bool within = true;
  for (int64_t at = 8; at + 8 <= length;) {
    const uint32_t n = be32(at);
    if (n > uint64_t(length - at - 8)) {
      within = false;
      break;
    }
    if (std::memcmp(image + at + 4, "IEND", 4) == 0) break;
    const uint8_t* data = image + at + 8;
    if (std::memcmp(image + at + 4, "IHDR", 4) == 0 && n >= 13) {
      const uint64_t w = be32(at + 8), h = be32(at + 12), bits = data[8], type = data[9];
      const uint64_t row = (w * (type < 7 ? channels_of[type] : 4) * bits + 7) / 8 + 1;
      limit = 2 * h * row + 1024;
    } else if (std::memcmp(image + at + 4, "IDAT", 4) == 0 && status == Z_OK) {
      z.next_in = const_cast<uint8_t*>(data);
      z.avail_in = n;
      while (z.avail_in > 0 && status == Z_OK && out <= limit) {
        z.next_out = sink;
        z.avail_out = sizeof sink;
        status = inflate(&z, Z_NO_FLUSH);
        out += sizeof sink - z.avail_out;
      }
      if (out > limit) status = Z_DATA_ERROR;
    }
    at += int64_t(n) + 12;
  }
  inflateEnd(&z);
  return within && status == Z_STREAM_END && out <= limit;
}

// The decoder (2.27) turns a 16-bit PNM to another channel count with its
// 8-bit converter and then reads the result as 16-bit samples, twice its
// size: such a file decodes only at its own channel count.
bool pnm16_converted(const uint8_t* image, int32_t length, int channels, int request) {
  return length >= 2 && image[0] == 'P' && (image[1] == '5' || image[1] == '6') && request != 0 &&
         request != channels && stbi_is_16_bit_from_memory(image, length);
}

// A GIF held in memory, read as the decoder reads it: a byte past the end
// is 0 and a skip stops at the end.
struct gif_cursor {
  const uint8_t* at;
  const uint8_t* end;
  int u8() { return at < end ? *at++ : 0; }
  int u16() {
    const int low = u8();
    return low | u8() << 8;
  }
  void skip(int64_t n) { at = n < end - at ? at + n : end; }
};

// The pixels the decoder draws from an image's LZW data, counted as it
// decodes them, up to limit; -1 for data it refuses. A code draws as many
// pixels as its string is long.
int64_t gif_pixels_drawn(gif_cursor* c, int64_t limit) {
  constexpr int kCodes = 8192;  // the decoder's table
  const int root_bits = c->u8();
  if (root_bits > 12) return -1;
  const int clear = 1 << root_bits;
  std::vector<int32_t> length(kCodes, 1);
  int width = root_bits + 1, mask = (1 << width) - 1, avail = clear + 2, previous = -1;
  bool cleared = false;
  int32_t bits = 0, held = 0, left = 0;
  int64_t pixels = 0;
  while (pixels < limit) {
    if (held < width) {
      if (left == 0 && (left = c->u8()) == 0) break;
      --left;
      bits |= c->u8() << held;
      held += 8;
      continue;
    }
    const int code = bits & mask;
    bits >>= width;
    held -= width;
    if (code == clear) {
      width = root_bits + 1;
      mask = (1 << width) - 1;
      avail = clear + 2;
      previous = -1;
      cleared = true;
    } else if (code == clear + 1) {
      break;
    } else if (code <= avail && cleared) {
      if (previous >= 0) {
        if (avail >= kCodes) return -1;
        length[size_t(avail++)] = length[size_t(previous)] + 1;
      } else if (code == avail) {
        return -1;
      }
      pixels += length[size_t(code)];
      if ((avail & mask) == 0 && avail <= 0x0FFF) mask = (1 << ++width) - 1;
      previous = code;
    } else {
      return -1;
    }
  }
  return pixels < limit ? pixels : limit;
}

// What the decoder makes of a GIF's first image: the logical screen's
// background and the transparent index in force (-1 for none), the image's
// place, and how many of its pixels it draws.
struct gif_first_image {
  int background = 0, transparent = -1;
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int64_t drawn = 0;
};

// Walks the blocks up to the first image as the decoder does; false where
// the decoder makes no picture of them.
bool gif_first_image_of(const uint8_t* image, int32_t length, gif_first_image* out) {
  if (length < 6 || (std::memcmp(image, "GIF87a", 6) != 0 && std::memcmp(image, "GIF89a", 6) != 0)) return false;
  gif_cursor c{image + 6, image + length};
  c.skip(4);  // the screen's size
  const int flags = c.u8();
  out->background = c.u8();
  c.u8();
  if (flags & 0x80) c.skip(3 * (2 << (flags & 7)));
  for (;;) {
    const int tag = c.u8();
    if (tag == GIF_INTRO_IMAGE) {
      out->left = c.u16();
      out->top = c.u16();
      out->width = c.u16();
      out->height = c.u16();
      const int local = c.u8();
      out->interlaced = local & 0x40;
      if (local & 0x80)
        c.skip(3 * (2 << (local & 7)));
      else if (!(flags & 0x80))
        return false;
      out->drawn = gif_pixels_drawn(&c, int64_t{out->width} * out->height);
      return out->drawn >= 0;
    }
    if (tag != GIF_INTRO_EXTENSION) return false;
    if (c.u8() == GIF_LABEL_GRAPHIC_CONTROL) {
      const int size = c.u8();
      if (size != 4) {  // the decoder passes over it and reads a block next
        c.skip(size);
        continue;
      }
      const int control = c.u8();
      c.skip(2);
      const int index = c.u8();
      out->transparent = control & 1 ? index : -1;
    }
    for (int n = c.u8(); n != 0; n = c.u8()) c.skip(n);
  }
}

// The decoder draws a GIF's first image over a screen that starts
// transparent and then fills every pixel the image left undrawn (outside
// it, or past the end of its data) with the background colour from its own
// palette store, which holds blue, green, red, and makes it opaque even
// where the background index is the transparent one. Those pixels take the
// colour and alpha the file gives them instead, red first as the decoded
// pixels are. A background index 0 is left to the decoder, which fills
// nothing then. rgba: the decoder's four-channel picture of the file.
void gif_mend_undrawn(const uint8_t* image, int32_t length, uint8_t* rgba, int width, int height) {
  gif_first_image g;
  if (!gif_first_image_of(image, length, &g) || g.background == 0) return;
  // The rows' places in the decoder's drawing order.
  std::vector<int64_t> order(size_t(g.height > 0 ? g.height : 0));
  int64_t k = 0;
  for (int pass = 0; pass < (g.interlaced ? 4 : 1); ++pass) {
    const int start = g.interlaced ? gif_pass_start[pass] : 0, step = g.interlaced ? gif_pass_step[pass] : 1;
    for (int y = start; y < g.height; y += step) order[size_t(y)] = k++;
  }
  const bool clear = g.background == g.transparent;
  for (int y = 0; y < height; ++y) {
    const int iy = y - g.top;
    const bool in_rows = iy >= 0 && iy < g.height;
    const int64_t drawn_in_row =
        in_rows ? std::clamp<int64_t>(g.drawn - order[size_t(iy)] * g.width, 0, g.width) : 0;
    for (int x = 0; x < width; ++x) {
      if (in_rows && x >= g.left && x - g.left < drawn_in_row) continue;
      uint8_t* p = rgba + (int64_t{y} * width + x) * 4;
      if (clear) {
        std::memset(p, 0, 4);
      } else {
        std::swap(p[0], p[2]);
      }
    }
  }
}

// The decoder's header of an image: its size and its own channels.
struct stb_header {
  int w = 0, h = 0, channels = 0;
};

// A whole file image through the decoder, refused before decoding when its
// header names more pixels than its bytes can hold, its PNG stream does not
// end where its header's size says, or it is a 16-bit PNM asked for other
// channels. request 0 keeps the file's channels.
uint8_t* stb_decode(const uint8_t* image, int32_t length, const stb_header& head, int* width, int* height,
                    int* channels, int request) {
  if (!stb_size_fits(head.w, head.h, length) || !png_stream_fits(image, length) ||
      pnm16_converted(image, length, head.channels, request))
    return nullptr;
  uint8_t* pixels = stbi_load_from_memory(image, length, width, height, channels, request);
  if (pixels && (request == 4 || (request == 0 && *channels == 4)))
    gif_mend_undrawn(image, length, pixels, *width, *height);
  return pixels;
}

// The file image of a picture read through stb_open, once the decoder's
// information call finds a picture whose size its length can hold.
bool stb_read_image(const char* path, int32_t offset, std::vector<uint8_t>* image, stb_header* head) {
  if (!image_info_file(path, &head->w, &head->h, &head->channels, offset)) return false;
  const int64_t length = stb_length(path, offset);
  if (!stb_size_fits(head->w, head->h, length) || length > INT32_MAX) return false;
  FILE* f = stb_open(path, offset);
  if (!f) return false;
  image->resize(static_cast<size_t>(length));
  const bool read = std::fread(image->data(), 1, image->size(), f) == image->size();
  std::fclose(f);
  return read;
}

// Channels to ask the decoder for: three become four, and grey with alpha
// also becomes four (grey in blue, green and red, the alpha kept), since a
// picture holds one or four bytes per pixel.
int stb_request(int channels) { return channels == 1 ? 1 : 4; }

// Fills pic from a decoded buffer; four-channel pixels turn from the
// decoder's red, green, blue, alpha into blue, green, red, alpha.
int stb_picture(uint8_t* pixels, int width, int height, int request, picture* pic) {
  if (!pixels) return -1;
  if (request == 4) {
    int64_t n = static_cast<int64_t>(width) * height;
    for (int64_t i = 0; i < n; ++i) {
      uint8_t r = pixels[i * 4];
      pixels[i * 4] = pixels[i * 4 + 2];
      pixels[i * 4 + 2] = r;
    }
  }
  pic->pixels = pixels;
  pic->width = width;
  pic->height = height;
  pic->type = request == 1 ? PIC_8BIT : PIC_32BIT;
  pic->alpha_mode = request == 4 ? 2 : 0;
  return 0;
}

// A whole file image into pic, its header already read.
int stb_decode_picture(const uint8_t* image, int32_t length, const stb_header& head, picture* pic) {
  const int request = stb_request(head.channels);
  int w = 0, h = 0, channels = 0;
  uint8_t* pixels = stb_decode(image, length, head, &w, &h, &channels, request);
  return stb_picture(pixels, w, h, request, pic);
}

}  // namespace

uint8_t* image_load_file(const char* path, int* width, int* height, int* channels_in_file,
                         int requested_channels, int32_t offset) {
  std::vector<uint8_t> image;
  stb_header head;
  if (!stb_read_image(path, offset, &image, &head)) return nullptr;
  return stb_decode(image.data(), int32_t(image.size()), head, width, height, channels_in_file, requested_channels);
}

int image_info_file(const char* path, int* width, int* height, int* channels, int32_t offset) {
  FILE* f = stb_open(path, offset);
  if (!f) return 0;
  int ok = stbi_info_from_file(f, width, height, channels);
  std::fclose(f);
  return ok;
}

int pic_load_stb(const char* path, int32_t offset, picture* pic) {
  std::vector<uint8_t> image;
  stb_header head;
  return stb_read_image(path, offset, &image, &head)
             ? stb_decode_picture(image.data(), int32_t(image.size()), head, pic)
             : -1;
}

int pic_info_stb(const char* path, int32_t offset, picture* pic) {
  int w = 0, h = 0, channels = 0;
  if (!image_info_file(path, &w, &h, &channels, offset)) return -1;
  if (!stb_size_fits(w, h, stb_length(path, offset))) return -1;
  pic->width = w;
  pic->height = int32_t(stb_height(h));
  pic->type = channels == 1 ? PIC_8BIT : PIC_32BIT;
  pic->alpha_mode = channels == 4 || channels == 2 ? 2 : 0;  // the files that carry alpha
  return 0;
}

int pic_decode_stb(const uint8_t* image, int32_t length, picture* pic) {
  stb_header head;
  if (!stbi_info_from_memory(image, length, &head.w, &head.h, &head.channels)) return -1;
  return stb_decode_picture(image, length, head, pic);
}
