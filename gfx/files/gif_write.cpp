// The GIF writer and its LZW encoder.
#include <cstring>

#include "gfx/files/gif.h"
#include "plat/fs.h"

namespace {

constexpr int32_t CODE_NONE = 4097;   // no string matched yet
constexpr int32_t CODE_FLUSH = 4096;  // pseudo-code: flush bits and terminate the data
// Table entries stop at code 4094, so codes fit in 12 bits and no stored hash word can equal
// HASH_EMPTY.
constexpr int32_t CODE_LAST = 4095;   // a clear code goes out when next code reaches it
// About twice the possible entries, so a probe always meets a free slot and ends; the power of two
// lets a mask wrap the index.
constexpr int32_t HASH_SLOTS = 8192;
constexpr uint32_t HASH_EMPTY = 0xFFFFFFFFu;

// State of one image's LZW data, carried from row to row so that strings run across row ends. cur
// is the code of the string matched so far, acc holds bits not yet moved to buf, lowest first, and
// buf gathers one data sub-block.
struct gif_encoder {
  int32_t code_size;
  int32_t clear;
  int32_t end;
  int32_t next;
  int32_t width;
  int32_t limit;
  int32_t cur;
  uint32_t acc;
  int32_t bits;
  uint8_t buf[255];
  int32_t fill;
  bool finished;
  uint32_t hash[HASH_SLOTS];  // key << 12 | code, key = prefix code x 256 + pixel
};

void put_u8(FILE* f, int32_t v) { std::fputc(v & 0xFF, f); }

void put_u16(FILE* f, int32_t v) {
  put_u8(f, v);
  put_u8(f, v >> 8);
}

void emit_byte(FILE* f, gif_encoder* e, uint8_t byte) {
  if (e->finished) return;
  if (e->fill == 255) {
    put_u8(f, 255);
    std::fwrite(e->buf, 1, 255, f);
    e->fill = 0;
  }
  e->buf[e->fill++] = byte;
}

void lzw_put_code(FILE* f, gif_encoder* e, int32_t code) {
  if (code == CODE_FLUSH) {
    // Fewer than 8 bits remain between codes, so this sends at most one byte, its unused upper
    // bits zero.
    while (e->bits > 0) {
      emit_byte(f, e, static_cast<uint8_t>(e->acc & 0xFF));
      e->acc >>= 8;
      e->bits -= 8;
    }
    e->bits = 0;
    if (!e->finished) {
      if (e->fill) {
        put_u8(f, e->fill);
        std::fwrite(e->buf, 1, static_cast<size_t>(e->fill), f);
      }
      put_u8(f, 0);
      e->finished = true;
    }
  } else {
    e->acc |= static_cast<uint32_t>(code) << e->bits;
    e->bits += e->width;
    while (e->bits >= 8) {
      emit_byte(f, e, static_cast<uint8_t>(e->acc & 0xFF));
      e->acc >>= 8;
      e->bits -= 8;
    }
  }
  // Tested after the code is written, so the new width starts with the following code. With code
  // size 2, the code written while next is 8 still takes 3 bits and the one after it 4. The
  // decoder widens at the same point by counting codes read.
  if (e->next >= e->limit && code <= CODE_LAST) {
    e->width++;
    e->limit = 1 << e->width;
  }
}

void encoder_start(FILE* f, gif_encoder* e, int32_t code_size) {
  e->code_size = code_size;
  e->clear = 1 << code_size;
  e->end = e->clear + 1;
  e->next = e->clear + 2;
  e->width = code_size + 1;
  e->limit = 1 << e->width;
  e->cur = CODE_NONE;
  e->acc = 0;
  e->bits = 0;
  e->fill = 0;
  e->finished = false;
  std::memset(e->hash, 0xFF, sizeof(e->hash));
  put_u8(f, code_size);
  lzw_put_code(f, e, e->clear);
}

// Extends the current string while string plus pixel is in the hash; otherwise writes its code,
// adds the longer string and restarts from the pixel. At code size 8, pixels 10 10 10 write code
// 10, define 258 as 10 10, and leave cur at 258 for the next row or the caller.
void encode_line(FILE* f, gif_encoder* e, const uint8_t* pixels, int32_t count) {
  int32_t i = 0;
  if (e->cur == CODE_NONE) {
    if (count <= 0) return;
    e->cur = pixels[0];
    i = 1;
  }
  for (; i < count; ++i) {
    int32_t p = pixels[i];
    uint32_t key = static_cast<uint32_t>(e->cur) * 256 + static_cast<uint32_t>(p);
    uint32_t slot = (key ^ (key >> 12)) & (HASH_SLOTS - 1);
    while (e->hash[slot] != HASH_EMPTY && (e->hash[slot] >> 12) != key) slot = (slot + 1) & (HASH_SLOTS - 1);
    if (e->hash[slot] != HASH_EMPTY) {
      e->cur = static_cast<int32_t>(e->hash[slot] & 0xFFF);
      continue;
    }
    lzw_put_code(f, e, e->cur);
    e->cur = p;
    // The clear code must go out at the old width, before the reset. The string just found is not
    // added, since its prefix may belong to the discarded table.
    if (e->next >= CODE_LAST) {
      lzw_put_code(f, e, e->clear);
      e->next = e->end + 1;
      e->width = e->code_size + 1;
      e->limit = 1 << e->width;
      std::memset(e->hash, 0xFF, sizeof(e->hash));
    } else {
      e->hash[slot] = key << 12 | static_cast<uint32_t>(e->next);
      e->next++;
    }
  }
}

int32_t bits_for(int32_t value) {
  int32_t bits = 0;
  while (bits < 8 && (value >> bits) != 0) bits++;
  return bits;
}

// Enough bits for the palette and for every pixel the image holds, at least
// 2 and at most 8.
int32_t code_size_for(const gif_image* img) {
  int32_t size = img->palette_bits > 8 ? 8 : img->palette_bits;
  if (size < 2) size = 2;
  if (!img->rows) return size;
  int32_t largest = 0;
  // Scans all pixels from rows[0], so the rows must lie back to back, as gif_image_alloc_rows
  // makes them.
  const uint8_t* px = img->rows[0];
  size_t n = static_cast<size_t>(img->width) * static_cast<size_t>(img->height);
  for (size_t i = 0; i < n; ++i)
    if (px[i] > largest) largest = px[i];
  int32_t need = bits_for(largest);
  return need > size ? need : size;
}

void write_palette(FILE* f, const gif_palette* pal) {
  // The first byte of each 4-byte entry is left out. Readers derive the entry count from
  // palette_bits, so count must be 2 to that power.
  for (int32_t i = 0; i < pal->count; ++i) std::fwrite(pal->entries + i * 4 + 1, 1, 3, f);
}

void write_screen(FILE* f, const gif_screen* s) {
  put_u16(f, s->width);
  put_u16(f, s->height);
  // A fresh record's colour resolution of 0 is written as 1.
  int32_t res = s->color_resolution > 0 ? s->color_resolution - 1 : 0;
  int32_t flags = (s->has_global_palette ? 0x80 : 0) | (res & 7) << 4 | (s->sorted ? 0x08 : 0);
  if (s->palette_bits > 0) flags |= (s->palette_bits - 1) & 7;
  put_u8(f, flags);
  put_u8(f, s->background);
  put_u8(f, s->aspect);
  if (s->has_global_palette && s->palette) write_palette(f, s->palette);
}

void write_image(FILE* f, const gif_image* img) {
  put_u16(f, img->left);
  put_u16(f, img->top);
  put_u16(f, img->width);
  put_u16(f, img->height);
  int32_t flags = (img->has_local_palette ? 0x80 : 0) | (img->interlaced ? 0x40 : 0) |
                  (img->sorted ? 0x20 : 0) | ((img->reserved * 8) & 0x18);
  if (img->has_local_palette) flags |= (img->palette_bits - 1) & 7;
  put_u8(f, flags);
  if (img->has_local_palette && img->palette) write_palette(f, img->palette);
  gif_encode_picture(f, img);
}

void write_extension(FILE* f, const gif_extension* ext) {
  put_u8(f, ext->label);
  for (int32_t i = 0; i < ext->count; ++i) {
    const gif_bytes* sub = ext->blocks[i];
    if (!sub) {
      put_u8(f, 0);
      continue;
    }
    put_u8(f, sub->length);
    std::fwrite(sub->bytes, 1, static_cast<size_t>(sub->length), f);
  }
  put_u8(f, 0);
}

}  // namespace

// Interlaced rows go out in the same pass order the decoder uses. The pending string must precede
// the end code, and the flush comes last. Without rows the data is just a clear and an end code.
void gif_encode_picture(FILE* f, const gif_image* img) {
  gif_encoder e;
  encoder_start(f, &e, code_size_for(img));
  if (img->rows && img->width > 0 && img->height > 0) {
    if (img->interlaced) {
      for (int p = 0; p < 4; ++p)
        for (int32_t y = gif_pass_start[p]; y < img->height; y += gif_pass_step[p])
          encode_line(f, &e, img->rows[y], img->width);
    } else {
      for (int32_t y = 0; y < img->height; ++y) encode_line(f, &e, img->rows[y], img->width);
    }
  }
  if (e.cur != CODE_NONE) lzw_put_code(f, &e, e.cur);
  lzw_put_code(f, &e, e.end);
  lzw_put_code(f, &e, CODE_FLUSH);
}

int gif_write(FILE* f, const gif_record* rec) {
  std::fwrite(rec->signature, 1, strnlen(rec->signature, sizeof(rec->signature)), f);
  write_screen(f, rec->screen);
  for (int32_t i = 0; i < rec->block_count; ++i) {
    const gif_block* b = rec->blocks[i];
    put_u8(f, b->introducer);
    if (b->image)
      write_image(f, b->image);
    else if (b->extension)
      write_extension(f, b->extension);
  }
  put_u8(f, GIF_TRAILER);
  // The stream's error flag stays set after a failed write, so one test covers the unchecked
  // writes before it.
  return std::ferror(f) ? 0 : 1;
}

int gif_write_file(const char* path, const gif_record* rec) {
  FILE* f = fs_fopen(path, "wb");
  if (!f) return 0;
  int ok = rec ? gif_write(f, rec) : 1;
  // Buffered bytes may only fail to be written at the close, so its result counts too.
  if (std::fclose(f) != 0) ok = 0;
  return ok;
}
