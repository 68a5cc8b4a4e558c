#include "gfx/files/stb.h"

#include <stb/stb_image.h>

#include <cstdio>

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

bool stb_size_fits(int width, int height, int64_t length) {
  return width >= 1 && height >= 1 && width <= TGA_MAX_SIDE && height <= TGA_MAX_SIDE && length > 0 &&
         int64_t{width} * height <= length * STB_PIXELS_PER_BYTE;
}

// The bytes a picture read through stb_open has: offset bytes, or the whole
// file.
int64_t stb_length(const char* path, int32_t offset) { return offset ? offset : fs_file_length(path); }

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

}  // namespace

uint8_t* image_load_file(const char* path, int* width, int* height, int* channels_in_file,
                         int requested_channels, int32_t offset) {
  FILE* f = stb_open(path, offset);
  if (!f) return nullptr;
  uint8_t* pixels = stbi_load_from_file(f, width, height, channels_in_file, requested_channels);
  std::fclose(f);
  return pixels;
}

int image_info_file(const char* path, int* width, int* height, int* channels, int32_t offset) {
  FILE* f = stb_open(path, offset);
  if (!f) return 0;
  int ok = stbi_info_from_file(f, width, height, channels);
  std::fclose(f);
  return ok;
}

int pic_load_stb(const char* path, int32_t offset, picture* pic) {
  int w = 0, h = 0, channels = 0;
  if (!image_info_file(path, &w, &h, &channels, offset)) return -1;
  if (!stb_size_fits(w, h, stb_length(path, offset))) return -1;
  int request = stb_request(channels);
  uint8_t* pixels = image_load_file(path, &w, &h, &channels, request, offset);
  return stb_picture(pixels, w, h, request, pic);
}

int pic_info_stb(const char* path, int32_t offset, picture* pic) {
  int w = 0, h = 0, channels = 0;
  if (!image_info_file(path, &w, &h, &channels, offset)) return -1;
  if (!stb_size_fits(w, h, stb_length(path, offset))) return -1;
  pic->width = w;
  pic->height = h;
  pic->type = channels == 1 ? PIC_8BIT : PIC_32BIT;
  pic->alpha_mode = channels == 4 || channels == 2 ? 2 : 0;  // the files that carry alpha
  return 0;
}

int pic_decode_stb(const uint8_t* image, int32_t length, picture* pic) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(image, length, &w, &h, &channels)) return -1;
  if (!stb_size_fits(w, h, length)) return -1;
  int request = stb_request(channels);
  uint8_t* pixels = stbi_load_from_memory(image, length, &w, &h, &channels, request);
  return stb_picture(pixels, w, h, request, pic);
}
