#pragma once
// The GIF codec: a whole GIF file held in memory as a gif_record (signature,
// logical screen with its global palette, image and extension blocks in file
// order, every image already decoded to one palette index per pixel), the
// reader that fills one from a file and the writer that turns one back into a
// file with freshly LZW-encoded images.
//
// Records and everything hanging off them are plain heap blocks; a record is
// released with gif_delete. The codec keeps no module state but a counter for
// the tests: separate records may be read or written on separate threads.
#include <atomic>
#include <cstdint>
#include <cstdio>

constexpr int32_t GIF_MAX_SIDE = 16384;  // images above this many pixels a side keep no rows
constexpr int32_t GIF_INTRO_IMAGE = 0x2C;
constexpr int32_t GIF_INTRO_EXTENSION = 0x21;
constexpr int32_t GIF_TRAILER = 0x3B;
constexpr int32_t GIF_LABEL_GRAPHIC_CONTROL = 0xF9;
constexpr int32_t GIF_LABEL_APPLICATION = 0xFF;

// Interlaced images store their rows in four passes.
constexpr int32_t gif_pass_start[4] = {0, 4, 2, 1};
constexpr int32_t gif_pass_step[4] = {8, 8, 4, 2};

struct gif_palette {
  int32_t count;
  uint8_t* entries;  // count x {spare, red, green, blue}; null while count is 0
};

struct gif_screen {
  int32_t width;
  int32_t height;
  int32_t has_global_palette;
  int32_t color_resolution;  // 1 .. 8
  int32_t sorted;
  int32_t palette_bits;      // 1 .. 8: the palette has 2^bits entries
  int32_t background;
  int32_t aspect;
  gif_palette* palette;      // always present; empty without a global palette
};

struct gif_bytes {
  int32_t length;
  uint8_t* bytes;
};

struct gif_extension {
  int32_t label;
  int32_t count;
  gif_bytes** blocks;  // count sub-blocks in file order (a null entry is written as 0)
  int32_t capacity;    // slots of blocks; below count when blocks holds count exactly
};

struct gif_image {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  int32_t has_local_palette;
  int32_t interlaced;
  int32_t sorted;
  int32_t reserved;      // the descriptor's two reserved bits, as read
  int32_t palette_bits;  // 0 for an image read without a local palette
  gif_palette* palette;  // always present
  uint8_t** rows;        // height rows of width indices in display order, all in
                         // one block starting at rows[0]; null without pixels
};

struct gif_block {
  int32_t introducer;  // 0x2C image, 0x21 extension
  gif_image* image;
  gif_extension* extension;
};

struct gif_record {
  char signature[8];
  gif_screen* screen;
  int32_t block_count;
  gif_block** blocks;
  int32_t block_capacity;  // slots of blocks; below block_count when blocks holds them exactly
};

// --- records ---
gif_record* gif_new();  // "GIF87a", zero screen with an empty palette, no blocks
void gif_delete(gif_record* rec);
gif_block* gif_new_block();
gif_image* gif_new_image();          // empty palette, no rows
gif_bytes* gif_new_bytes(int32_t length);  // length zero bytes
gif_palette* gif_new_palette(int32_t count);  // count zero entries
void gif_delete_palette(gif_palette* pal);
void gif_delete_image(gif_image* img);
void gif_delete_block(gif_block* block);
void gif_delete_extension(gif_extension* ext);
// Appends a block to the record (the record then owns it); false when the
// block array cannot grow, and the record is unchanged.
bool gif_append_block(gif_record* rec, gif_block* block);
// Block and sub-block arrays grown since the start, each by doubling (tests).
extern std::atomic<int64_t> gif_array_growths;
// Images whose data the reader has decoded since the start (tests).
extern std::atomic<int64_t> gif_images_decoded;
// Gives an image a zero-filled pixel block of width x height with its row
// table; false (and no rows) when the size is above GIF_MAX_SIDE or memory
// runs out.
bool gif_image_alloc_rows(gif_image* img);

// Holds the rows of every image of the record against the picture ceiling
// (core/base/alloc.h), as a reader's picture pixels are held: a record kept
// beside the pictures is picture memory too, and one small file may carry
// hundreds of megabytes of rows. False when the ceiling refuses one of them,
// logged and flagged as a refused allocation when report is set; the record
// is then to be deleted, which gives back the rows held before it, as
// gif_delete gives back every held row.
bool gif_hold_rows(gif_record* rec, bool report);

// The transparent index a graphic control extension sets, or -1 (none, or
// not a graphic control extension of the standard four bytes).
int32_t gif_transparent_index(const gif_extension* ext);

// --- reader ---
// An image keeps no rows when its own data sub-blocks could not carry its
// pixels (data a short file lacks decodes as zeros, so its size alone would
// decide the memory). Null when the file cannot be opened or does not start
// with "GIF".
gif_record* gif_read_file(const char* path);
void gif_read(FILE* f, gif_record* rec);
void gif_read_first_image(FILE* f, gif_record* rec);
// The blocks up to the first image and that image's descriptor and local
// palette, its data left unread: the image keeps no rows.
void gif_read_first_descriptor(FILE* f, gif_record* rec);

// --- writer ---
// 1 when the whole stream reached the file, 0 when the file cannot be
// created or a write fails. A null record leaves an empty file.
int gif_write_file(const char* path, const gif_record* rec);
// 1 unless the stream reports an error.
int gif_write(FILE* f, const gif_record* rec);
// One image's LZW data: code size byte, data sub-blocks, terminator.
void gif_encode_picture(FILE* f, const gif_image* img);
