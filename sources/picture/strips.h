#pragma once
// Alpha blits of a photo's rectangle for the sources that cut photos into
// lines and strips.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

// Blends the w x h rectangle of pic at (sx, sy) into the frame-sized buf at
// (x, y), weighted by the photo's alpha byte and opacity, through
// gfx_blit_alpha (accum 0) or gfx_blit_alpha_accum (accum 1). Source rows
// and columns below 0 are outside the photo and not drawn, like those past
// its end. An 8-bit photo is drawn as opaque grey: the rectangle is
// expanded into scratch (frame-sized) first.
void photo_blit_alpha(uint32_t* buf, int64_t x, int64_t y, int64_t w, int64_t h, const picture* pic, int64_t sx,
                      int64_t sy, int32_t opacity, uint8_t accum, uint32_t* scratch);

// v brought into 0 .. n - 1 by a true modulo (n above 0).
inline int32_t wrap_into(int64_t v, int32_t n) {
  const int64_t r = v % n;
  return int32_t(r < 0 ? r + n : r);
}

// The photo keys: Q one back (below 0 the last), W one on (modulo the
// count); nothing with an empty list.
inline void photo_keys(const source_call* rec, int32_t* photo, int32_t count) {
  const char k = source_key(rec);
  if (count > 0 && (k == 'Q' || k == 'W')) *photo = list_step(*photo, k == 'W' ? 1 : -1, count);
}
