// GIF records and the reader with its LZW decoder.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "gfx/files/gif.h"
#include "plat/fs.h"

namespace {

constexpr int32_t CODE_NONE = 4098;  // "no previous code" and "prefix not defined"
constexpr int32_t TABLE_SIZE = 4096;
constexpr int32_t MAX_CODE_SIZE = 8;  // larger code sizes do not fit byte pixels

// An image's rows are allocated from its descriptor, before any data is
// decoded, and data the file lacks decodes as zeros; so an image is given rows
// only when its own data sub-blocks could carry its pixels. Measured against
// every byte left in the file instead, each of many images without data would
// be given rows for all the bytes after it, and the rows of a file would grow
// with the square of its size. A code of w bits stands for at most 2^w
// pixels, so LZW data holds at most 4,096 pixels in 12 bits: 8,192 pixels in
// 3 bytes.
constexpr int64_t LZW_PIXELS_PER_3_BYTES = 8192;

template <class T>
T* alloc_zero(size_t count) {
  return static_cast<T*>(heap_calloc(count * sizeof(T)));
}

// Appends item to a heap array of count pointers with room for capacity; the
// array is unchanged when it cannot grow. A full array doubles, so reading is
// linear in the file: a comment of 49,000 one-byte sub-blocks is valid GIF,
// and growing by one slot each copied 1.2 G pointers for it. An array whose
// capacity is below its count was made exactly count long by its caller.
template <class T>
bool array_append(T**& array, int32_t& count, int32_t& capacity, T* item) {
  if (count >= capacity) {
    if (count == INT32_MAX) return false;
    const int32_t room = count < 4 ? 4 : count > INT32_MAX / 2 ? INT32_MAX : count * 2;
    T** grown = alloc_zero<T*>(static_cast<size_t>(room));
    if (!grown) return false;
    if (count) std::memcpy(grown, array, sizeof(T*) * count);
    std::free(array);
    array = grown;
    capacity = room;
    gif_array_growths.fetch_add(1, std::memory_order_relaxed);
  }
  array[count++] = item;
  return true;
}

// A byte read at end of file counts as 0.
int32_t read_u8(FILE* f) {
  int c = std::fgetc(f);
  return c == EOF ? 0 : c;
}

// Both bytes in one read, low byte first; 0 when fewer than two remain.
int32_t read_u16(FILE* f) {
  uint8_t b[2];
  if (std::fread(b, 1, 2, f) != 2) return 0;
  return b[0] | (b[1] << 8);
}

// Fills len bytes; what the file does not have stays 0.
void read_fill(FILE* f, uint8_t* dst, int32_t len) {
  std::memset(dst, 0, static_cast<size_t>(len));
  size_t got = std::fread(dst, 1, static_cast<size_t>(len), f);
  (void)got;
}

// Reads data sub-blocks up to and including the terminating size byte 0;
// gives the bytes of them that the file holds.
int64_t skip_sub_blocks(FILE* f) {
  uint8_t scratch[255];
  int64_t held = 0;
  for (int32_t size = read_u8(f); size != 0; size = read_u8(f))
    held += static_cast<int64_t>(std::fread(scratch, 1, static_cast<size_t>(size), f));
  return held;
}

bool read_palette(FILE* f, gif_palette* pal, int32_t bits) {
  int32_t count = 1 << bits;
  uint8_t* entries = alloc_zero<uint8_t>(static_cast<size_t>(count) * 4);
  if (!entries) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* e = entries + i * 4;
    e[0] = 255;
    e[1] = static_cast<uint8_t>(read_u8(f));
    e[2] = static_cast<uint8_t>(read_u8(f));
    e[3] = static_cast<uint8_t>(read_u8(f));
  }
  std::free(pal->entries);
  pal->entries = entries;
  pal->count = count;
  return true;
}

bool read_screen(FILE* f, gif_screen* s) {
  s->width = read_u16(f);
  s->height = read_u16(f);
  int32_t flags = read_u8(f);
  s->has_global_palette = (flags >> 7) & 1;
  s->color_resolution = ((flags >> 4) & 7) + 1;
  s->sorted = (flags >> 3) & 1;
  s->palette_bits = (flags & 7) + 1;
  s->background = read_u8(f);
  s->aspect = read_u8(f);
  if (s->has_global_palette) return read_palette(f, s->palette, s->palette_bits);
  return true;
}

bool read_extension(FILE* f, gif_extension* ext) {
  ext->label = read_u8(f);
  for (int32_t size = read_u8(f); size != 0; size = read_u8(f)) {
    gif_bytes* sub = gif_new_bytes(size);
    if (!sub) return false;
    read_fill(f, sub->bytes, size);
    if (!array_append(ext->blocks, ext->count, ext->capacity, sub)) {
      std::free(sub->bytes);
      std::free(sub);
      return false;
    }
  }
  return true;
}

struct gif_decoder {
  int32_t code_size;
  int32_t clear;
  int32_t end;
  int32_t next;   // counts up at every code read; the entry being defined is next - 2
  int32_t width;  // code width in bits, at most 12
  int32_t limit;  // 2^width
  int32_t prev;   // previous code or CODE_NONE
  uint32_t acc;
  int32_t bits;
  uint8_t buf[256];
  int32_t buf_len;  // size byte of the last sub-block read
  int32_t buf_pos;
  bool end_of_data;
  uint8_t stack[TABLE_SIZE];
  int32_t depth;
  uint8_t suffix[TABLE_SIZE];
  uint16_t prefix[TABLE_SIZE];
};

void clear_prefixes(gif_decoder* d) {
  for (auto& p : d->prefix) p = CODE_NONE;
}

void decoder_start(gif_decoder* d, int32_t code_size) {
  std::memset(d, 0, sizeof(*d));
  d->code_size = code_size;
  d->clear = 1 << code_size;
  d->end = d->clear + 1;
  d->next = d->clear + 2;
  d->width = code_size + 1;
  d->limit = 1 << d->width;
  d->prev = CODE_NONE;
  clear_prefixes(d);
}

int32_t next_data_byte(FILE* f, gif_decoder* d) {
  if (d->end_of_data) return 0;
  if (d->buf_pos >= d->buf_len) {
    int32_t size = read_u8(f);
    d->buf_len = size;
    d->buf_pos = 0;
    if (size == 0) {
      d->end_of_data = true;
      return 0;
    }
    read_fill(f, d->buf, size);
  }
  return d->buf[d->buf_pos++];
}

int32_t read_code(FILE* f, gif_decoder* d) {
  while (d->bits < d->width) {
    d->acc |= static_cast<uint32_t>(next_data_byte(f, d)) << d->bits;
    d->bits += 8;
  }
  int32_t code = static_cast<int32_t>(d->acc & ((1u << d->width) - 1));
  d->acc >>= d->width;
  d->bits -= d->width;
  d->next++;
  if (d->next > d->limit && d->width < 12) {
    d->limit <<= 1;
    d->width++;
  }
  return code;
}

// The first pixel of a code's string, or -1 when the chain leaves the table.
int32_t first_pixel(const gif_decoder* d, int32_t code) {
  for (int32_t steps = 0; code > d->clear && steps < TABLE_SIZE; ++steps) {
    if (code >= TABLE_SIZE) return -1;
    code = d->prefix[code];
  }
  return code >= TABLE_SIZE ? -1 : code;
}

// Fills one row of n pixels. Defective data ends the row at once: the rest
// stays 0 and the decoder keeps the previous code and stack depth it had when
// the row began, reading on from where the stream stands.
void lzw_decode(FILE* f, gif_decoder* d, uint8_t* row, int32_t n) {
  int32_t prev = d->prev;
  int32_t depth = d->depth;
  int32_t i = 0;
  while (depth > 0 && i < n) row[i++] = d->stack[--depth];
  while (i < n) {
    int32_t c = read_code(f, d);
    if (c == d->end) {
      if (n - i == 1) break;  // the last pixel counts as done and stays 0
      return;
    }
    if (c == d->clear) {
      clear_prefixes(d);
      d->next = d->end + 1;
      d->width = d->code_size + 1;
      d->limit = 1 << d->width;
      prev = CODE_NONE;
      d->prev = CODE_NONE;
      continue;
    }
    int32_t first;  // first pixel of the string of c
    if (c < d->clear) {
      row[i++] = static_cast<uint8_t>(c);
      first = c;
    } else {
      if (c >= TABLE_SIZE) return;
      int32_t code = c;
      if (d->prefix[c] == CODE_NONE) {
        // The code being defined right now: previous string plus its own
        // first pixel. Without a previous string it cannot be formed.
        if (c != d->next - 2 || prev == CODE_NONE) return;
        int32_t fp = first_pixel(d, prev);
        if (fp < 0) return;
        d->stack[depth++] = static_cast<uint8_t>(fp);
        d->suffix[c] = static_cast<uint8_t>(fp);
        code = prev;
      }
      int32_t pushed = 0;
      while (code > d->clear) {
        if (code >= TABLE_SIZE) return;
        d->stack[depth++] = d->suffix[code];
        if (++pushed >= TABLE_SIZE - 2) return;
        code = d->prefix[code];
      }
      d->stack[depth++] = static_cast<uint8_t>(code);
      first = code;
      while (depth > 0 && i < n) row[i++] = d->stack[--depth];
    }
    if (prev != CODE_NONE) {
      int32_t entry = d->next - 2;
      if (entry >= TABLE_SIZE) return;
      d->prefix[entry] = static_cast<uint16_t>(prev);
      d->suffix[entry] = static_cast<uint8_t>(first);
    }
    prev = c;
  }
  d->prev = prev;
  d->depth = depth;
}

// Decodes the image data into rows already allocated, then consumes what is
// left of the data sub-blocks.
bool decode_image(FILE* f, gif_image* img) {
  gif_images_decoded.fetch_add(1, std::memory_order_relaxed);
  int32_t code_size = read_u8(f);
  if (code_size > MAX_CODE_SIZE) {
    skip_sub_blocks(f);  // rows stay 0
    return true;
  }
  gif_decoder* d = alloc_zero<gif_decoder>(1);
  if (!d) return false;
  decoder_start(d, code_size);
  if (img->interlaced) {
    for (int p = 0; p < 4; ++p)
      for (int32_t y = gif_pass_start[p]; y < img->height; y += gif_pass_step[p])
        lzw_decode(f, d, img->rows[y], img->width);
  } else {
    for (int32_t y = 0; y < img->height; ++y) lzw_decode(f, d, img->rows[y], img->width);
  }
  if (d->buf_len != 0) skip_sub_blocks(f);
  std::free(d);
  return true;
}

// The bytes of the data sub-blocks from the stream's position (the code size
// byte) that the file holds, the stream left where it was; -1 when the
// stream cannot tell or regain its position.
int64_t data_bytes(FILE* f) {
  const long at = std::ftell(f);
  if (at < 0) return -1;
  read_u8(f);
  const int64_t held = skip_sub_blocks(f);
  return std::fseek(f, at, SEEK_SET) == 0 ? held : -1;
}

// Whether the image's own data could carry its pixels; any size passes on a
// stream whose data cannot be measured ahead.
bool data_can_carry(FILE* f, const gif_image* img) {
  const int64_t held = data_bytes(f);
  return held < 0 || static_cast<int64_t>(img->width) * img->height * 3 <= held * LZW_PIXELS_PER_3_BYTES;
}

// How far a read goes.
enum class read_until { trailer, first_image, first_descriptor };

// The descriptor and local palette, then the data unless the read stops at
// the first descriptor.
bool read_image(FILE* f, gif_image* img, read_until until) {
  img->left = read_u16(f);
  img->top = read_u16(f);
  img->width = read_u16(f);
  img->height = read_u16(f);
  int32_t flags = read_u8(f);
  img->has_local_palette = (flags >> 7) & 1;
  img->interlaced = (flags >> 6) & 1;
  img->sorted = (flags >> 5) & 1;
  img->reserved = (flags >> 3) & 3;
  if (img->has_local_palette) {
    img->palette_bits = (flags & 7) + 1;
    if (!read_palette(f, img->palette, img->palette_bits)) return false;
  }
  if (until == read_until::first_descriptor) return true;
  if (img->width > 0 && img->height > 0 && data_can_carry(f, img) && gif_image_alloc_rows(img))
    return decode_image(f, img);
  // No pixels to decode (empty, oversized, more than its data carries or no
  // memory): pass over the data.
  read_u8(f);
  skip_sub_blocks(f);
  return true;
}

// Reads one block; false when memory ran out while reading it.
bool read_block(FILE* f, gif_block* block, read_until until) {
  block->introducer = read_u8(f);
  if (block->introducer == GIF_INTRO_IMAGE) {
    block->image = gif_new_image();
    return block->image && read_image(f, block->image, until);
  }
  if (block->introducer == GIF_INTRO_EXTENSION) {
    block->extension = alloc_zero<gif_extension>(1);
    return block->extension && read_extension(f, block->extension);
  }
  return true;
}

void read_stream(FILE* f, gif_record* rec, read_until until) {
  char sig[6] = {};
  size_t got = std::fread(sig, 1, 6, f);
  (void)got;
  std::memcpy(rec->signature, sig, 6);
  if (std::memcmp(sig, "GIF", 3) != 0) return;
  if (!read_screen(f, rec->screen)) return;
  for (;;) {
    gif_block* block = gif_new_block();
    if (!block) return;
    bool ok = read_block(f, block, until);
    int32_t intro = block->introducer;
    bool keep = ok && (intro == GIF_INTRO_IMAGE || intro == GIF_INTRO_EXTENSION);
    if (!keep || !gif_append_block(rec, block)) {
      gif_delete_block(block);
      return;
    }
    if (until != read_until::trailer && intro == GIF_INTRO_IMAGE) return;
  }
}

}  // namespace

std::atomic<int64_t> gif_array_growths{0};
std::atomic<int64_t> gif_images_decoded{0};

gif_palette* gif_new_palette(int32_t count) {
  gif_palette* pal = alloc_zero<gif_palette>(1);
  if (!pal || count <= 0) return pal;
  pal->entries = alloc_zero<uint8_t>(static_cast<size_t>(count) * 4);
  if (!pal->entries) {
    std::free(pal);
    return nullptr;
  }
  pal->count = count;
  return pal;
}

void gif_delete_palette(gif_palette* pal) {
  if (!pal) return;
  std::free(pal->entries);
  std::free(pal);
}

gif_record* gif_new() {
  gif_record* rec = alloc_zero<gif_record>(1);
  if (!rec) return nullptr;
  std::memcpy(rec->signature, "GIF87a", 7);
  rec->screen = alloc_zero<gif_screen>(1);
  if (rec->screen) rec->screen->palette = gif_new_palette(0);
  if (!rec->screen || !rec->screen->palette) {
    gif_delete(rec);
    return nullptr;
  }
  return rec;
}

gif_block* gif_new_block() { return alloc_zero<gif_block>(1); }

gif_image* gif_new_image() {
  gif_image* img = alloc_zero<gif_image>(1);
  if (!img) return nullptr;
  img->palette = gif_new_palette(0);
  if (!img->palette) {
    std::free(img);
    return nullptr;
  }
  return img;
}

gif_bytes* gif_new_bytes(int32_t length) {
  gif_bytes* b = alloc_zero<gif_bytes>(1);
  if (!b) return nullptr;
  b->bytes = alloc_zero<uint8_t>(length > 0 ? static_cast<size_t>(length) : 0);
  if (!b->bytes) {
    std::free(b);
    return nullptr;
  }
  b->length = length;
  return b;
}

bool gif_image_alloc_rows(gif_image* img) {
  if (img->width <= 0 || img->height <= 0 || img->width > GIF_MAX_SIDE || img->height > GIF_MAX_SIDE)
    return false;
  size_t w = static_cast<size_t>(img->width);
  size_t h = static_cast<size_t>(img->height);
  uint8_t** rows = alloc_zero<uint8_t*>(h);
  uint8_t* pixels = rows ? alloc_zero<uint8_t>(w * h) : nullptr;
  if (!pixels) {
    std::free(rows);
    return false;
  }
  for (size_t y = 0; y < h; ++y) rows[y] = pixels + y * w;
  img->rows = rows;
  return true;
}

void gif_delete_image(gif_image* img) {
  if (!img) return;
  gif_delete_palette(img->palette);
  if (img->rows) picture_pixels_free(img->rows[0]);  // rows held by gif_hold_rows are given back
  std::free(img->rows);
  std::free(img);
}

void gif_delete_extension(gif_extension* ext) {
  if (!ext) return;
  for (int32_t i = 0; i < ext->count; ++i) {
    if (!ext->blocks[i]) continue;
    std::free(ext->blocks[i]->bytes);
    std::free(ext->blocks[i]);
  }
  std::free(ext->blocks);
  std::free(ext);
}

void gif_delete_block(gif_block* block) {
  if (!block) return;
  gif_delete_image(block->image);
  gif_delete_extension(block->extension);
  std::free(block);
}

void gif_delete(gif_record* rec) {
  if (!rec) return;
  if (rec->screen) {
    gif_delete_palette(rec->screen->palette);
    std::free(rec->screen);
  }
  for (int32_t i = 0; i < rec->block_count; ++i) gif_delete_block(rec->blocks[i]);
  std::free(rec->blocks);
  std::free(rec);
}

bool gif_append_block(gif_record* rec, gif_block* block) {
  return array_append(rec->blocks, rec->block_count, rec->block_capacity, block);
}

int32_t gif_transparent_index(const gif_extension* ext) {
  if (!ext || ext->label != GIF_LABEL_GRAPHIC_CONTROL || ext->count < 1) return -1;
  const gif_bytes* gce = ext->blocks[0];
  if (!gce || gce->length != 4 || !(gce->bytes[0] & 1)) return -1;
  return gce->bytes[3];
}

bool gif_hold_rows(gif_record* rec, bool report) {
  for (int32_t i = 0; i < rec->block_count; ++i) {
    const gif_image* img = rec->blocks[i] ? rec->blocks[i]->image : nullptr;
    if (img && img->rows &&
        !picture_pixels_hold(img->rows[0], static_cast<int64_t>(img->width) * img->height, report))
      return false;
  }
  return true;
}

void gif_read(FILE* f, gif_record* rec) { read_stream(f, rec, read_until::trailer); }

void gif_read_first_image(FILE* f, gif_record* rec) { read_stream(f, rec, read_until::first_image); }

void gif_read_first_descriptor(FILE* f, gif_record* rec) { read_stream(f, rec, read_until::first_descriptor); }

gif_record* gif_read_file(const char* path) {
  FILE* f = fs_fopen(path, "rb");
  if (!f) return nullptr;
  gif_record* rec = gif_new();
  if (rec) gif_read(f, rec);
  std::fclose(f);
  if (rec && std::memcmp(rec->signature, "GIF", 3) != 0) {
    gif_delete(rec);
    return nullptr;
  }
  return rec;
}
