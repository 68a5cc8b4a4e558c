#pragma once
// Frames from GIF records and animated GIFs from frames.
//
// gif_frames_to_pictures turns every image of a read record into a 32-bit
// picture of the logical screen's size, each drawn through its palette over a
// copy of the previous frame (GIF transparency honoured, disposal ignored).
//
// The gifanim_* calls build one looping animation at a time in module state:
// gifanim_begin, any number of gifanim_add_frame and gifanim_write calls,
// gifanim_free. Every frame is quantized to its own 256-colour palette.
#include <cstdint>

#include "gfx/files/gif.h"
#include "gfx/picture.h"

// Every frame is a whole canvas of the logical screen, whatever the file
// holds: a few bytes can name a screen of 16,384 x 16,384 and many images. The
// frames of one animation together take at most this many bytes: 218 frames
// of 640 x 480, 32 of 1920 x 1080.
constexpr int64_t GIF_FRAMES_MAX_BYTES = int64_t{256} << 20;

// One picture pointer per image block; *count receives how many were made
// (the conversion stops at the first image it cannot make, and at the first
// frame past GIF_FRAMES_MAX_BYTES, logging "gif alloc error W H"). The caller owns
// the array and the pictures: the array and records with std::free, the
// pixels with free_loaded. Null (count 0) for a null record or no memory.
picture** gif_frames_to_pictures(int32_t* count, const gif_record* rec);
// One step: image drawn over a copy of previous (or over black) with the
// transparency of the graphic control extension in force. Null when neither
// the image nor the screen has a palette, the canvas alone is above
// GIF_FRAMES_MAX_BYTES, or memory runs out.
picture* gif_frame_to_picture(const gif_image* img, const gif_extension* ext, const gif_screen* screen,
                              const picture* previous);

// Frames of width x height (each 0 .. GIF_MAX_SIDE) looping loop_count
// times (0 = for ever). Returns the new record, or null.
gif_record* gifanim_begin(int32_t width, int32_t height, int32_t loop_count);
// Appends one frame of width x height pixels (0x00RRGGBB, rows packed) shown
// for delay hundredths of a second. The current record, or null when there is
// none or memory runs out.
gif_record* gifanim_add_frame(const uint32_t* pixels, int32_t delay);
// Writes every frame so far; 1 when the file was written whole, 0 otherwise.
// Without a current record the file is created empty.
int gifanim_write(const char* path);
void gifanim_free();
// A fresh bbgggrrr palette becomes the module's fixed palette.
void gif_fixed_palette();
// The module's fixed palette (null before the first build).
const gif_palette* gifanim_fixed_palette();

// Tests: the animation and the fixed palette released.
void gifanim_reset();
