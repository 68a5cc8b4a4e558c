#pragma once
// The post effect "emboss": the colour channels lit as relief through a
// per-deck 512 x 512 byte map made from a 256 x 256 8-bit light picture.
// Frames are gfx_frame_width x gfx_frame_height pixels.
#include <cstdint>

#include "gfx/picture.h"

constexpr int EMBOSS_MAP_SIDE = 512;

extern picture emboss_light_picture;
extern const uint8_t emboss_light_curve[256];
extern const uint8_t emboss_dark_curve[256];

// The level's tone table: level 64..127 moves each value towards the light
// curve by (level - 64) / 63, 0..63 towards the dark curve by
// (63 - level) / 63, truncated towards zero; 63 and 64 keep it. The mixer's
// brightness builds its table the same way.
void tone_table_build(uint8_t* t, int32_t level);

// Writes the light picture through the level's tone table (low byte of level:
// 0..63 darkens, 64..127 brightens, 63 and 64 keep it) into the square
// of the map at (128 + x, 128 + y); x and y are held to -128..128. Without a
// 256 x 256 8-bit light picture the square is written flat (zero).
void emboss_map_build(uint8_t* map, int32_t x, int32_t y, int32_t level);
// type 0 "normal" (cross-fade by level 0..127), 1 "light" (add), 2
// "shadow" (subtract); the slot's swap frame is the work buffer. The frame
// changes in place and ends with frame_border_replicate.
void emboss_kernel(uint32_t** frame, uint8_t slot, const uint8_t* map, uint8_t type, int32_t level);
// Rows 0 and H - 1 repeat their inner neighbours, then columns 0 and W - 1.
void frame_border_replicate(uint32_t* frame);
// Grey relief from the blue bytes, for frames of up to 640 x 480 (a larger
// frame is worked on in its top-left 640 x 480 only).
void emboss_gray_640(uint32_t** frame, uint8_t slot, const uint8_t* map, uint8_t type);
