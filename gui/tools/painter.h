#pragma once
// The painter, as a tool and as a source: a soft disc-shaped brush paints,
// erases or alpha-blends into the slot's frame, the canvas is kept from
// render to render, and it is exchanged with the mixer's fader maps.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/picture.h"

constexpr int32_t BRUSH_SIDE = 512;
constexpr const char* PAINTBLOB_NAME = "lumenvortex\\tools\\paintblob.tga";

struct painter_state {
  int32_t prev_x, prev_y;    // brush position of the last stamp
  int32_t brush_x, brush_y;  // pointer of the last left-button event
  int32_t brush_blue, brush_green, brush_red;
  int32_t size;     // 1..256
  int32_t opacity;  // 0..255
  int32_t shown_map;
  uint8_t paint_mode;  // 0 PAINT, 1 ERASE
  uint8_t alpha_blend;
  uint8_t clear_request;
  uint8_t keep;
  uint8_t kept;
  int32_t map;
  uint8_t get_request;
  uint8_t put_request;
  uint8_t add_request;  // set by ">add<"; nothing reads it
  uint8_t save_map_request;
  uint8_t live;
};

void src_painter(uint8_t msg, source_call* rec);
painter_state* painter_template();

// The 256-entry table from blob intensity to brush pixel.
void painter_brush_table(const painter_state* st, uint32_t* table);
// One stamp centred on the brush position into frame f, with slot's brush.
void painter_stamp(uint32_t* f, const painter_state* st, int slot);

// Panel callbacks on the template.
void painter_clear_click();
void painter_menu(int32_t item);
// The wheel over the map thumbnail: map + steps wrapped into the list.
void painter_map_step(int32_t steps);

// Tests: the blob and the brushes released, the template cleared.
void painter_reset();
