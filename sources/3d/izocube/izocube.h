#pragma once
// The izocube source: a flat background and a swarm of isometric boxes
// over it, each drawn as its right, left and top faces. The boxes rest at
// places drawn from the runtime's generator, seeded alike every frame, and
// drift and wrap across a band 512 pixels larger than the frame; their
// size, extents and position wobble with six sine waves.
//
// The picture is a function of the deck's state, the record clock and the
// frame size alone: decks render it side by side without sharing anything.
#include <cstdint>

#include "core/decks/source.h"
#include "sources/picture/frame.h"

struct izocube_wave {
  int32_t pr;  // period, milliseconds
  int32_t ml;  // phase per box number, once in time units and once in radians
  int32_t of;  // time offset per box number, milliseconds
  int32_t am;  // amplitude
};

struct izocube_state {
  int32_t num;   // number of boxes
  int32_t size;  // base size, pixels
  int32_t col1[3], col2[3], col3[3];  // right, left and top faces: red, green, blue
  int32_t col4[3];                    // background
  izocube_wave sizeA, sizeX, sizeY, sizeZ, moveX, moveY;
  int32_t mov[2];  // drift in 64ths of a pixel per millisecond
};

using izocube_box_fn = void (*)(const izocube_state* st, uint32_t* frame, int32_t x, int32_t y, float w, float d,
                                float h);

struct izocube_module {
  izocube_state templ;
  source_panel panel;
  // The box drawer of the render (izocube_draw_box unless a test records
  // the boxes).
  izocube_box_fn box;
};
extern izocube_module izocube;

// Message 4: the background and num boxes at the record clock.
void izocube_render(source_call* rec);

// The three faces of a box whose front bottom corner is at (x, y), with
// extents w (right face), d (left face) and h (height): filled in the
// state's col1, col2 and col3 and outlined in the same colours.
void izocube_draw_box(const izocube_state* st, uint32_t* frame, int32_t x, int32_t y, float w, float d, float h);
// The same faces outlined in one colour, unfilled.
void izocube_outline_box(const izocube_state* st, uint32_t* frame, int32_t x, int32_t y, float w, float d, float h,
                         const uint8_t rgb[3]);
// The box's horizontal and vertical offsets of its right (W) and left (D)
// edges.
struct izocube_offsets {
  int32_t dxW, dyW, dxD, dyD;
};
izocube_offsets izocube_box_offsets(float w, float d);
