#pragma once
// The "STRUCTURE" page: boxes for the four sources, their effect chains, the
// three faders, the final correction and the output, joined by lines in one
// of four layouts chosen by where the master deck enters the flow, with the
// part that input drives marked.
#include <cstddef>
#include <cstdint>

#include "gfx/picture.h"
#include "gui/widgets/widgets.h"

constexpr int STRUCTURE_NODES = 13;
constexpr int32_t STRUCTURE_NO_INPUT = -2;

// Node kinds: 0..3 sources of decks down, up, right, master; 4..7 their
// effect chains; 8..10 faders 1..3; 11 final correction; 12 the output.
struct structure_node {
  int32_t kind;  // -1 ends a table
  int32_t column;
  uint8_t red, green, blue;
  int32_t input_a;  // kind feeding this node, -2 for a source
  int32_t input_b;  // second input, -2 none
  int32_t x, y;     // drawn position, written while drawing
};

enum : int32_t { STRUCTURE_A, STRUCTURE_B, STRUCTURE_C, STRUCTURE_D };
extern structure_node structure_layout[4][STRUCTURE_NODES + 1];
extern picture structure_label_pic;

extern wt_custom_def structure_page_def;
extern wt_toggle_def structure_master_fx_def;
extern wt_toggle_def structure_master_last_def;
extern wt_custom_def structure_diagram_def;
extern wt_hook_def structure_hook_def;

void structure_window_create();
void structure_page_draw(int32_t col, int32_t row, wt_custom_def* def);
// The layout of the two master switches.
int32_t structure_layout_current();
void structure_draw_current();
// A box's title and its second text (empty for none).
void structure_title(int32_t kind, char* out, size_t size);
void structure_text(int32_t kind, char* out, size_t size);
void structure_diagram_draw(int32_t x0, int32_t y0, int32_t layout);
void structure_diagram_widget_draw(int32_t x, int32_t y, wt_custom_def* def);
void structure_hook(uint32_t bit);

void structure_reset();
