#pragma once
// Gradient map, picture overlay and fader snap: the effects that tie a
// deck's chain to the mixer's fader maps and the picture cache.
#include <cstdint>

// The gradient of a grad_map run: 256 colours from `from` to `to` (0xRRGGBB
// components as i32 triples, red first) along a wave of period n (1..256)
// with phase p; type 0 saw, 1 trg, 2 sin, 3 sqr, 4 rnd.
void grad_table_build(uint32_t* table, const int32_t* from, const int32_t* to, int32_t n, int32_t p, uint8_t type);

// A fader snap captures the deck's frame as grey into the deck's own buffer
// on the thread that renders it. The engine thread publishes the captures
// into their fader maps (and thumbnails while the GUI is shown) once the
// render workers have handed over, before the mixer frame: every reader
// sees a snap from the next frame on.
void pfx_fader_snap_publish();
// Drops pending captures and releases their buffers (tests, shut-down).
void pfx_fader_snap_reset();
