#pragma once
// The smooth path of the "zoom" effect: a centred window of the frame scaled
// back up to the whole frame with a separable Lanczos-3 filter.
#include <cstdint>

constexpr int ZOOM_DECKS = 6;

// The window: margin is cut so that at least 10 columns remain (W / 2 - 5 at
// most); it is sw = W - 2 margin wide, sh = ceil(sw x H / W) high, its
// top-left at (margin, H x margin / W). All four bytes are resampled, with
// positions centre-aligned and samples clamped to the window. dst (W x H)
// and src are different frame buffers. The filter weights are kept per deck
// (0 .. ZOOM_DECKS - 1) until the frame size or margin changes.
void pfx_zoom_lanczos(uint32_t* dst, const uint32_t* src, int32_t margin, int deck = 0);

// The window pfx_zoom_lanczos reads for a margin.
struct zoom_window {
  int32_t x, y, w, h;
};
zoom_window pfx_zoom_window(int32_t margin);

// Releases the cached weights (tests).
void pfx_zoom_reset();
