#pragma once
// TrueType text: renders one or more lines with a TrueType font into an
// 8-bit picture of five grey levels (0, 64, 128, 192, 255), for sources to
// use as a mask or to tint and blit.
//
// Fonts come from the data pack (a plain entry of exactly the given name)
// or else from the file "dat\" + name, and stay open in a cache of
// FT_MAX_FONTS faces keyed by "dat\" + name. All module state sits behind one
// lock, so the calls may come from any thread; they run one at a time.
#include <cstdint>

#include "gfx/picture.h"

struct FT_FaceRec_;
typedef struct FT_FaceRec_* FT_Face;

constexpr int FT_MAX_FONTS = 32;
// Bytes (pixels) of a new text picture: 32 frames of 1920 x 1080. A whole
// banner line at the largest size takes a few tens of MB; a letter spacing
// of 1e30 asks for over a GB for one letter.
constexpr int64_t FT_MAX_PICTURE_BYTES = int64_t{64} << 20;
constexpr int FT_KEY_MAX = 255;  // characters of a cache key
// The advance and line scales that list files may give, either sign: eight
// times a letter's own advance or line distance is far past any text meant
// to be read, and keeps a letter of the largest size a few thousand pixels
// wide.
constexpr float FT_SCALE_MAX = 8;
// Such a scale as a list file gives it (text after "spacing=" or "shift="),
// held to FT_SCALE_MAX either way; one that is no finite number gives
// fallback.
float ft_scale_read(const char* text, float fallback);

// Starts FreeType; logs "!! error freetype init !!" when it cannot. A second
// call while started does nothing.
void ft_init();

// Renders len bytes of text (-1: up to the first zero byte; two_byte: two
// bytes a character, low byte first) with font file `font` at `size` points
// (96 dpi, no hinting). Advances are scaled by advance_scale, lines are
// trunc(size x line_scale) rows apart. The picture becomes 8-bit with
// (widest line + 2 x margin_x, rounded down to a multiple of 4) + 4 columns
// and lines + 2 x size + 2 x margin_y rows, where a line feed counts
// trunc(size x line_scale) and the first line 1. With reuse set and a pixel
// buffer large enough, the picture's pixels are drawn over in place (no
// clearing); otherwise a new zeroed, counted buffer is allocated, and a
// picture above FT_MAX_PICTURE_BYTES fails as when memory runs out. Code 10 is
// a line feed, 13 is skipped; a code the font lacks draws the font's
// missing-glyph shape; a glyph FreeType cannot load is skipped.
// 0 when rendered, 1 on failure (logged).
int32_t ft_render_text(const uint8_t* text, uint8_t two_byte, int32_t len, const char* font,
                       uint8_t size, float advance_scale, float line_scale, picture* pic,
                       int32_t margin_x, int32_t margin_y, uint8_t reuse);

// The cached face of a font, opening and caching it on a miss; null when it
// cannot be opened, the cache is full or FreeType is not started. The
// pointer stays valid until ft_done.
FT_Face* ft_find_font(const char* font);

// Closes every cached face and ends FreeType. The cache is empty afterwards
// and the wrapper is back to its unstarted state (rendering logs
// "!! freetype uninitialised !!" until ft_init runs again).
void ft_done();

// Faces in the cache.
int32_t ft_font_count();

// Tests: the next ft_init fails as when FreeType cannot start.
void ft_fail_next_init();
