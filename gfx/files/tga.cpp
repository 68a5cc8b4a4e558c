#include "gfx/files/tga.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/log.h"
#include "plat/fs.h"

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Where the parts of a TGA file lie, checked against its header.
struct tga_layout {
  uint8_t image_type;
  int32_t width, height;
  int bytes_per_pixel;
  bool top_down, right_to_left;  // where the descriptor puts the first stored pixel
  int64_t map_at, map_entries;  // colour map: offset and entries to read
  int64_t map_first;            // the index of the map's first entry
  int64_t pixels_at, pixel_bytes;
};

// 0 when the header describes a file these readers support. The ID field is
// skipped and a colour map is read (type 1) or skipped by its declared size.
int tga_layout_of(const uint8_t* h, bool from_pack, tga_layout* out) {
  tga_layout l{};
  l.image_type = h[2];
  l.width = le16(h + 12);
  l.height = le16(h + 14);
  uint8_t depth = h[16];
  int64_t map_first = h[1] ? le16(h + 3) : 0;
  int64_t map_length = h[1] ? le16(h + 5) : 0;
  int map_bits = h[1] ? h[7] : 0;
  switch (l.image_type) {
    case 3:  // grey, or grey and alpha (the alpha is not kept)
      if (depth != 8 && depth != 16) return -1;
      l.bytes_per_pixel = depth / 8;
      break;
    case 2:
      if (depth != 24 && depth != 32) return -1;
      l.bytes_per_pixel = depth / 8;
      break;
    case 1:
      if (from_pack || depth != 8 || map_bits != 24) return -1;
      l.bytes_per_pixel = 1;
      break;
    default: return -1;  // run-length encoded and other types
  }
  if (l.width < 1 || l.height < 1 || l.width > TGA_MAX_SIDE || l.height > TGA_MAX_SIDE) return -1;
  l.top_down = h[17] & 0x20;
  l.right_to_left = h[17] & 0x10;
  l.map_at = TGA_HEADER_BYTES + h[0];
  // The entries an index byte can name: index i is entry i - first.
  l.map_first = map_first;
  l.map_entries = l.image_type == 1 ? std::clamp<int64_t>(256 - map_first, 0, map_length) : 0;
  l.pixels_at = l.map_at + map_length * ((map_bits + 7) / 8);
  l.pixel_bytes = static_cast<int64_t>(l.width) * l.height * l.bytes_per_pixel;
  *out = l;
  return 0;
}

// The colour map of a type 1 file, as two palettes in the order of the
// inverted stored pixels (entry j = the colour of file index 255 - j, which
// is map entry 255 - j - first); an index outside the map is black.
int tga_palettes(const uint8_t* map, int64_t first, int64_t entries, picture* pic) {
  auto* planes = static_cast<uint8_t*>(std::calloc(768, 1));
  auto* rgb = static_cast<uint8_t*>(std::calloc(768, 1));
  if (!planes || !rgb) {
    std::free(planes);
    std::free(rgb);
    return -1;
  }
  for (int64_t i = 0; i < entries; ++i) {
    int j = 255 - static_cast<int>(first + i);
    const uint8_t* bgr = map + i * 3;
    planes[j] = bgr[0];
    planes[256 + j] = bgr[1];
    planes[512 + j] = bgr[2];
    rgb[j * 3] = bgr[2];
    rgb[j * 3 + 1] = bgr[1];
    rgb[j * 3 + 2] = bgr[0];
  }
  pic->palette_planes = planes;
  pic->palette_rgb = rgb;
  return 0;
}

int tga_decode_layout(const uint8_t* image, const tga_layout& l, picture* pic, bool from_pack) {
  const int64_t w = l.width, h = l.height;
  const int bpp = l.bytes_per_pixel;
  const bool wide = l.image_type == 2;
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h * (wide ? 4 : 1))));
  if (!out) return -1;
  const uint8_t* data = image + l.pixels_at;
  for (int64_t r = 0; r < h; ++r) {
    const uint8_t* row = data + (l.top_down ? r : h - 1 - r) * w * bpp;
    if (!wide && bpp == 1 && !l.right_to_left) {
      std::memcpy(out + r * w, row, static_cast<size_t>(w));
      continue;
    }
    for (int64_t c = 0; c < w; ++c) {
      const uint8_t* src = row + (l.right_to_left ? w - 1 - c : c) * bpp;
      if (!wide) {
        out[r * w + c] = src[0];  // the grey byte of a grey and alpha pair
        continue;
      }
      uint8_t* dst = out + (r * w + c) * 4;
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = bpp == 4 ? src[3] : 255;
    }
  }
  if (l.image_type == 1) {
    if (tga_palettes(image + l.map_at, l.map_first, l.map_entries, pic) != 0) {
      std::free(out);
      return -1;
    }
    for (int64_t i = 0; i < w * h; ++i) out[i] = static_cast<uint8_t>(255 - out[i]);
  }
  pic->pixels = out;
  pic->type = wide ? PIC_32BIT : PIC_8BIT;
  pic->width = l.width;
  pic->height = l.height;
  pic->alpha_mode = !from_pack && wide && bpp == 4 ? 2 : 0;
  return 0;
}

// Opens path positioned at the TGA start; *available = bytes from there to the
// end of the file.
int tga_open(const char* path, int32_t offset, int64_t* available) {
  int fd = fs_open(path, FS_READ);
  if (fd < 0) return -1;
  int64_t length = fs_length(fd);
  int64_t start = offset ? length - offset : 0;
  if (length < 0 || start < 0 || fs_seek(fd, start, SEEK_SET) != start) {
    fs_close(fd);
    return -1;
  }
  *available = length - start;
  return fd;
}

}  // namespace

void tga_header_fill(uint8_t* hdr, uint8_t image_type, int32_t width, int32_t height,
                     uint8_t depth) {
  std::memset(hdr, 0, TGA_HEADER_BYTES);
  hdr[2] = image_type;
  hdr[12] = static_cast<uint8_t>(width);
  hdr[13] = static_cast<uint8_t>(width >> 8);
  hdr[14] = static_cast<uint8_t>(height);
  hdr[15] = static_cast<uint8_t>(height >> 8);
  hdr[16] = depth;
}

int tga_decode(const uint8_t* image, int64_t length, picture* pic, bool from_pack) {
  tga_layout l;
  if (length < TGA_HEADER_BYTES || tga_layout_of(image, from_pack, &l) != 0) return -1;
  if (l.map_at + l.map_entries * 3 > length || l.pixels_at + l.pixel_bytes > length) return -1;
  return tga_decode_layout(image, l, pic, from_pack);
}

int tga_read(const char* path, int32_t offset, picture* pic) {
  int64_t available = 0;
  int fd = tga_open(path, offset, &available);
  if (fd < 0) return -1;
  uint8_t hdr[TGA_HEADER_BYTES];
  tga_layout l;
  int result = -1;
  // The whole image is read at once, after its size is checked against what
  // the file holds, so a short or lying file never leaves bytes unset.
  if (fs_read(fd, hdr, TGA_HEADER_BYTES) == TGA_HEADER_BYTES && tga_layout_of(hdr, false, &l) == 0) {
    int64_t total = l.pixels_at + l.pixel_bytes;
    auto* image = total <= available ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)))
                                     : nullptr;
    if (image) {
      std::memcpy(image, hdr, TGA_HEADER_BYTES);
      int64_t rest = total - TGA_HEADER_BYTES;
      if (fs_read(fd, image + TGA_HEADER_BYTES, rest) == rest)
        result = tga_decode_layout(image, l, pic, false);
      std::free(image);
    }
  }
  fs_close(fd);
  return result;
}

int tga_read_header(const char* path, int32_t offset, picture* pic) {
  int64_t available = 0;
  int fd = tga_open(path, offset, &available);
  if (fd < 0) return -1;
  uint8_t hdr[TGA_HEADER_BYTES];
  int64_t got = fs_read(fd, hdr, TGA_HEADER_BYTES);
  fs_close(fd);
  if (got != TGA_HEADER_BYTES) return -1;
  pic->width = le16(hdr + 12);
  pic->height = le16(hdr + 14);
  pic->type = hdr[2] == 2 ? PIC_32BIT : PIC_8BIT;
  pic->alpha_mode = 0;
  return 0;
}

namespace {

// Writes the parts in order; 1 with "error saving %s" when any write or the
// close fails.
int tga_save(const char* path, int32_t in_dat, const uint8_t* const* parts, const int64_t* sizes,
             int count) {
  std::string name = in_dat ? std::string("dat\\") + path : std::string(path);
  int fd = fs_open(name.c_str(), FS_WRITE);
  bool ok = fd >= 0;
  for (int i = 0; ok && i < count; ++i) ok = fs_write(fd, parts[i], sizes[i]) == sizes[i];
  if (fd >= 0 && fs_close(fd) != 0) ok = false;
  if (ok) return 0;
  log_printf("error saving %s", path);
  return 1;
}

}  // namespace

int tga_write(const char* path, const void* pixels, int32_t width, int32_t height, int32_t type,
              int32_t in_dat) {
  const int64_t w = width, h = height;
  const bool wide = type == PIC_32BIT;
  const int64_t size = w * h * (wide ? 3 : 1);
  auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size > 0 ? size : 1)));
  if (!data) return -1;
  const auto* src = static_cast<const uint8_t*>(pixels);
  for (int64_t r = 0; r < h; ++r) {
    uint8_t* dst = data + (h - 1 - r) * w * (wide ? 3 : 1);
    if (!wide) {
      std::memcpy(dst, src + r * w, static_cast<size_t>(w));
      continue;
    }
    const uint8_t* s = src + r * w * 4;
    for (int64_t c = 0; c < w; ++c, s += 4, dst += 3) {
      dst[0] = s[0];
      dst[1] = s[1];
      dst[2] = s[2];
    }
  }
  uint8_t hdr[TGA_HEADER_BYTES];
  tga_header_fill(hdr, wide ? 2 : 3, width, height, wide ? 24 : 8);
  const uint8_t* parts[] = {hdr, data};
  const int64_t sizes[] = {TGA_HEADER_BYTES, size};
  int result = tga_save(path, in_dat, parts, sizes, 2);
  std::free(data);
  return result;
}

int tga_write_indexed(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                      const uint8_t* palette) {
  const int64_t w = width, h = height;
  auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h > 0 ? w * h : 1)));
  if (!data) return -1;
  for (int64_t r = 0; r < h; ++r) std::memcpy(data + (h - 1 - r) * w, pixels + r * w, static_cast<size_t>(w));
  uint8_t map[768];
  for (int i = 0; i < 256; ++i) {
    map[i * 3] = static_cast<uint8_t>(palette[i * 3 + 2] * 4);
    map[i * 3 + 1] = static_cast<uint8_t>(palette[i * 3 + 1] * 4);
    map[i * 3 + 2] = static_cast<uint8_t>(palette[i * 3] * 4);
  }
  uint8_t hdr[TGA_HEADER_BYTES];
  tga_header_fill(hdr, 1, width, height, 8);
  hdr[1] = 1;     // colour map present
  hdr[6] = 1;     // 256 entries
  hdr[7] = 24;    // of 24 bits
  hdr[17] = 8;
  const uint8_t* parts[] = {hdr, map, data};
  const int64_t sizes[] = {TGA_HEADER_BYTES, 768, w * h};
  int result = tga_save(path, 0, parts, sizes, 3);
  std::free(data);
  return result;
}
