#include "gfx/files/stb.h"

#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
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

// The decoder takes a palette BMP's colours into a table of 256 it never
// clears, and reads as many as it counts between the headers and the pixels:
// an index past them gives whatever the table held. It counts the entries of
// the 12-byte header's form (three bytes each) as if that header were 24
// bytes long, four too few, so such a file loses its last colours (a 1-bit
// one all of them). A palette BMP of that header, or of another one whose
// palette holds fewer colours than its indices can name, goes to the decoder
// as the same picture in the 40-byte header's form with a colour for every
// index: those the file stores (the bytes the decoder reads as its palette
// for the 40-byte form), then opaque black. What the decoder does not read
// as a palette BMP is left as it is.
enum class bmp_palette { as_is, whole, refused };

bmp_palette bmp_palette_whole(const uint8_t* image, int32_t length, std::vector<uint8_t>* whole) {
  constexpr int32_t FILE_HEADER = 14, CORE_HEADER = 12, INFO_HEADER = 40;
  auto le16 = [image](int32_t at) { return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8; };
  auto le32 = [&le16](int32_t at) { return le16(at) | le16(at + 2) << 16; };
  if (length < FILE_HEADER + CORE_HEADER || image[0] != 'B' || image[1] != 'M') return bmp_palette::as_is;
  const int64_t offset = int32_t(le32(10));
  const uint32_t header = le32(14);
  const bool core = header == CORE_HEADER;
  const int32_t bits_at = core ? 24 : 28;
  if (offset < 0 || (!core && header != 40 && header != 56 && header != 108 && header != 124) ||
      length < FILE_HEADER + (core ? CORE_HEADER : INFO_HEADER))
    return bmp_palette::as_is;
  const uint32_t bits = le16(bits_at);
  if (bits != 1 && bits != 4 && bits != 8) return bmp_palette::as_is;
  if (!core && le32(30) != 0) return bmp_palette::as_is;  // compressed: the decoder refuses it
  const int64_t colours = int64_t{1} << bits, entry_bytes = core ? 3 : 4;
  const int64_t palette_at = FILE_HEADER + header;
  // The entries the decoder reads for the 40-byte form, within the file.
  int64_t stored = std::min(offset, int64_t{length}) - palette_at;
  stored = stored > 0 ? stored / entry_bytes : 0;
  if (!core && stored >= colours) return bmp_palette::as_is;
  // The decoder refuses a palette BMP without a colour (also one whose
  // pixels begin inside its headers).
  if (stored == 0) return bmp_palette::refused;
  const int64_t pixels = std::max<int64_t>(length - offset, 0);
  const int64_t pixels_at = FILE_HEADER + INFO_HEADER + colours * 4, size = pixels_at + pixels;
  if (size > INT32_MAX) return bmp_palette::refused;
  whole->assign(size_t(size), 0);
  uint8_t* out = whole->data();
  auto put32 = [out](int32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put32(2, uint32_t(size));
  put32(10, uint32_t(pixels_at));
  put32(14, INFO_HEADER);
  // The 12-byte header's sizes are unsigned and its rows bottom-up.
  put32(18, core ? le16(18) : le32(18));
  put32(22, core ? le16(20) : le32(22));
  put32(26, 1);  // planes
  put32(28, bits);
  put32(46, uint32_t(colours));
  for (int64_t i = 0; i < std::min(stored, colours); ++i)
    std::memcpy(out + FILE_HEADER + INFO_HEADER + i * 4, image + palette_at + i * entry_bytes, 3);
  if (pixels > 0) std::memcpy(out + pixels_at, image + offset, size_t(pixels));  // offset may pass the end
  return bmp_palette::whole;
}

// The decoder (2.27) turns a 16-bit PNM to another channel count with its
// 8-bit converter and then reads the result as 16-bit samples, twice its
// size: such a file decodes only at its own channel count.
bool pnm16_converted(const uint8_t* image, int32_t length, int channels, int request) {
  return length >= 2 && image[0] == 'P' && (image[1] == '5' || image[1] == '6') && request != 0 &&
         request != channels && stbi_is_16_bit_from_memory(image, length);
}

// A pixel of a four-channel picture as one word, opaque.
uint32_t opaque_word(uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t p[4] = {red, green, blue, 255};
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// An entry of a codec palette ({spare, red, green, blue}) as it is drawn.
uint32_t entry_word(const gif_palette* pal, int i) {
  const uint8_t* e = pal->entries + i * 4;
  return opaque_word(e[1], e[2], e[3]);
}

// The decoder fills the pixels a GIF's first image leaves undrawn (outside
// it, or past the end of its data) with the background index's entry of its
// own palette store, which holds blue, green, red, is black where the
// global palette has no such entry, and is made opaque even where the index
// is the transparent one; with a background index 0 it fills nothing and
// leaves them transparent. Those pixels are to show the file's background
// colour, or stay transparent where the index is the transparent one or
// names no entry of a global palette (the index means nothing then). The
// decoder is given a copy of the file that makes its fill tell itself in
// its one decode: a background index 0 where the pixels stay transparent,
// and otherwise a background entry whose colour, drawn or filled in the
// decoder's order, is no colour the first image can draw with another
// entry; both then take the file's background colour.
struct gif_fill {
  std::vector<uint8_t> file;  // the copy the decoder reads
  bool recoloured = false;
  uint32_t drawn = 0, filled = 0, colour = 0;  // four-channel pixels as words
};

// The copy for a GIF whose background index is not 0, from the blocks up to
// its first image as the codec's own reader finds them, the image's data
// not decoded; false (the file decodes as it is) for any other file.
bool gif_fill_plan(const uint8_t* image, int32_t length, gif_fill* out) {
  constexpr int32_t BACKGROUND_AT = 11, PALETTE_AT = 13;  // in the logical screen
  if (length <= BACKGROUND_AT || std::memcmp(image, "GIF", 3) != 0 || image[BACKGROUND_AT] == 0) return false;
  FILE* f = ::fmemopen(const_cast<uint8_t*>(image), size_t(length), "rb");
  if (!f) return false;
  gif_record* rec = gif_new();
  if (rec) gif_read_first_descriptor(f, rec);
  std::fclose(f);
  int transparent = -1;
  const gif_image* first = nullptr;
  for (int32_t i = 0; rec && i < rec->block_count && !first; ++i) {
    const gif_block* b = rec->blocks[i];
    if (b->image)
      first = b->image;
    else if (b->extension && b->extension->label == GIF_LABEL_GRAPHIC_CONTROL)
      transparent = gif_transparent_index(b->extension);
  }
  bool planned = first != nullptr;
  if (planned) {
    const gif_palette* global = rec->screen->palette;  // empty without a global palette
    const int background = image[BACKGROUND_AT];
    const int64_t at = PALETTE_AT + 3 * int64_t{background};
    out->file.assign(image, image + length);
    if (background >= global->count || background == transparent) {
      out->file[BACKGROUND_AT] = 0;
    } else if (at + 3 <= length) {
      std::vector<uint32_t> drawable;
      for (int i = 0; i < global->count; ++i)
        if (i != background) drawable.push_back(entry_word(global, i));
      for (int i = 0; i < first->palette->count; ++i) drawable.push_back(entry_word(first->palette, i));
      auto free_word = [&](uint32_t w) { return std::find(drawable.begin(), drawable.end(), w) == drawable.end(); };
      // Red and blue differ, so the entry drawn and filled are two colours;
      // each drawable colour rules out at most two of the 65,536 tried.
      for (int k = 0; k < 65536 && !out->recoloured; ++k) {
        const uint8_t x = uint8_t(k), y = uint8_t(k >> 8), z = uint8_t(255 - x);
        out->drawn = opaque_word(x, y, z);
        out->filled = opaque_word(z, y, x);
        if (!free_word(out->drawn) || !free_word(out->filled)) continue;
        out->file[size_t(at)] = x;
        out->file[size_t(at + 1)] = y;
        out->file[size_t(at + 2)] = z;
        out->colour = entry_word(global, background);
        out->recoloured = true;
      }
      planned = out->recoloured;
    } else {
      planned = false;
    }
  }
  gif_delete(rec);
  return planned;
}

// The file's background colour for the pixels the decoder drew or filled
// with the copy's background entry.
void gif_fill_restore(const gif_fill& fill, uint8_t* rgba, int64_t pixels) {
  if (!fill.recoloured) return;
  for (int64_t i = 0; i < pixels; ++i) {
    uint32_t p;
    std::memcpy(&p, rgba + i * 4, 4);
    if (p == fill.drawn || p == fill.filled) std::memcpy(rgba + i * 4, &fill.colour, 4);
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
  std::vector<uint8_t> whole;
  switch (bmp_palette_whole(image, length, &whole)) {
    case bmp_palette::refused: return nullptr;
    case bmp_palette::whole: image = whole.data(), length = int32_t(whole.size()); break;
    case bmp_palette::as_is: break;
  }
  // The decoder gives a GIF four channels unless asked for others.
  gif_fill fill;
  const bool gif = (request == 4 || request == 0) && gif_fill_plan(image, length, &fill);
  uint8_t* pixels = stbi_load_from_memory(gif ? fill.file.data() : image, length, width, height, channels, request);
  if (pixels && gif) gif_fill_restore(fill, pixels, int64_t{*width} * *height);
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
