#include "gui/windows/structure.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/base/alloc.h"
#include "core/decks/slots.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/windows/main_screen.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"

picture structure_label_pic;

namespace {

constexpr int32_t N = STRUCTURE_NO_INPUT;
constexpr int32_t LABEL_W = 52, LABEL_H = 32;
constexpr int32_t COLUMNS = 8;

#define SOURCES                                                                           \
  {3, 0, 255, 255, 255, N, N, 0, 0}, {2, 0, 0, 0, 255, N, N, 0, 0}, {1, 0, 0, 255, 0, N, N, 0, 0}, \
      {0, 0, 255, 0, 0, N, N, 0, 0}
#define CHAINS_012                                                                          \
  {6, 1, 0, 0, 255, 2, N, 0, 0}, {5, 1, 0, 255, 0, 1, N, 0, 0}, {4, 1, 255, 0, 0, 0, N, 0, 0}, \
      {8, 2, 255, 128, 0, 5, 4, 0, 0}, {9, 3, 176, 176, 176, 6, 8, 0, 0}
#define END {-1, 0, 0, 0, 0, N, N, 0, 0}

}  // namespace

// Positions are written on every drawing, so the tables need no reset.
structure_node structure_layout[4][STRUCTURE_NODES + 1] = {
    {SOURCES, {7, 1, 255, 255, 255, 3, N, 0, 0}, CHAINS_012, {10, 4, 255, 255, 255, 7, 9, 0, 0},
     {11, 5, 255, 255, 255, 10, N, 0, 0}, {12, 6, 255, 255, 255, 11, N, 0, 0}, END},
    {SOURCES, {7, 1, 255, 255, 255, 3, N, 0, 0}, CHAINS_012, {11, 4, 255, 255, 255, 9, N, 0, 0},
     {10, 5, 255, 255, 255, 7, 11, 0, 0}, {12, 6, 255, 255, 255, 10, N, 0, 0}, END},
    {SOURCES, CHAINS_012, {11, 4, 255, 255, 255, 9, N, 0, 0}, {7, 5, 255, 255, 255, 11, N, 0, 0},
     {10, 6, 255, 255, 255, 3, 7, 0, 0}, {12, 7, 255, 255, 255, 10, N, 0, 0}, END},
    {SOURCES, CHAINS_012, {10, 4, 255, 255, 255, 3, 9, 0, 0}, {11, 5, 255, 255, 255, 10, N, 0, 0},
     {7, 6, 255, 255, 255, 11, N, 0, 0}, {12, 7, 255, 255, 255, 7, N, 0, 0}, END},
};
#undef SOURCES
#undef CHAINS_012
#undef END

namespace {

const structure_node* node_of(const structure_node* table, int32_t kind) {
  for (const structure_node* n = table; n->kind >= 0; n++)
    if (n->kind == kind) return n;
  return nullptr;
}

// Whether the part input drives now is this node.
bool focused(int32_t kind) {
  const int32_t f = deck_focus;
  if (f >= 0 && f <= 3) return kind == f || kind == f + 4;
  if (f >= 5 && f <= 7) return kind == f + 3 || kind == 11;
  return false;
}

// A text through the label picture, its shadow one pixel right and below.
void label_draw(int32_t x, int32_t y, const char* text, const uint8_t* ink, const uint8_t* shadow) {
  if (!structure_label_pic.pixels) return;
  std::memset(structure_label_pic.pixels, 0, size_t(LABEL_W) * LABEL_H);
  font_printf_pic(&structure_label_pic, 255, 3, 1, 0, "%s", text);
  gui_blit8(x + 1, y + 1, LABEL_W, LABEL_H, &structure_label_pic, 0, 0, 0, 255, shadow);
  gui_blit8(x, y, LABEL_W, LABEL_H, &structure_label_pic, 0, 0, 0, 255, ink);
}

}  // namespace

wt_custom_def structure_page_def{-1, nullptr, structure_page_draw, nullptr, -1};
wt_toggle_def structure_master_fx_def{&master_with_fx, -1, "#23#master with fx~166~#15#~160~~161~", "^HELP^",
                                      "#23#master with fx~166~#11#~162~~163~", "^HELP^"};
wt_toggle_def structure_master_last_def{&master_last, -1, "#23#master last~166~#15#~160~~161~", "^HELP^",
                                        "#23#master last~166~#11#~162~~163~", "^HELP^"};
wt_custom_def structure_diagram_def{-1, structure_diagram_widget_draw, nullptr, nullptr, -1};
wt_hook_def structure_hook_def{2, structure_hook};

void structure_title(int32_t kind, char* out, size_t size) {
  if (kind <= 3) std::snprintf(out, size, "Source %d", kind + 1);
  else if (kind <= 7) std::snprintf(out, size, "PFX %d | %d", kind - 3, posteffects_count_active(kind - 4));
  else if (kind <= 10) std::snprintf(out, size, "Mix %d", kind - 7);
  else if (kind == 11) std::snprintf(out, size, "Final Color\nCorrection\n+ Blur\n+Time Dst");
  else std::snprintf(out, size, "Output");
}

void structure_text(int32_t kind, char* out, size_t size) {
  out[0] = 0;
  if (kind <= 3) {
    const int32_t src = deck_slots[kind].source;
    char name[32] = "<none>";
    if (src >= 0 && source_rows[src].short_name) {
      std::snprintf(name, sizeof name, "%s", source_rows[src].short_name);
      for (char* c = name; *c; c++) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    std::snprintf(out, size, "\n%s", name);
  } else if (kind <= 7) {
    posteffects_active_names(kind - 4, out);
  } else if (kind <= 10) {
    const char* modes[3] = {mixer.fader_mode, mixer.fader2_mode, mixer.fader3_mode};
    std::snprintf(out, size, "\n%s", modes[kind - 8]);
  }
}

void structure_window_create() {
  if (!structure_label_pic.pixels) gfx_picture_alloc8(&structure_label_pic, LABEL_W, LABEL_H);
  gui_window_create(&structure_window, "STRUCTURE", 20 * gui_shift, 0, 80, 60);
  gui_window_register(&structure_window);
  const gui_placement rows[] = {
      {wt_custom, 0, 0, &structure_page_def},
      {wt_toggle, 55, 39, &structure_master_fx_def},
      {wt_toggle, 58, 41, &structure_master_last_def},
      {GUI_PLACEMENT_END, 0, 0, nullptr},
  };
  gui_window_add_table(&structure_window, rows);
}

void structure_page_draw(int32_t col, int32_t row, wt_custom_def*) {
  gui_fill(col, row, 80, 60);
  gui_fill_char(col + 5, row + 15, 70, 30, 32, 0x20);
  char rule[400] = "#20#";
  for (int i = 0; i < 30; i++) std::strcat(rule, "~196~");
  std::strcat(rule, "#21# STRUCTURE #20#");
  for (int i = 0; i < 29; i++) std::strcat(rule, "~196~");
  gui_printf(5, 17, "%s", rule);
}

int32_t structure_layout_current() {
  if (master_with_fx) return master_last ? STRUCTURE_B : STRUCTURE_A;
  return master_last ? STRUCTURE_C : STRUCTURE_D;
}

void structure_draw_current() {
  structure_diagram_draw(8 * structure_window.x + 48, 8 * structure_window.y + 160, structure_layout_current());
}

void structure_diagram_draw(int32_t x0, int32_t y0, int32_t layout) {
  if (layout < 0 || layout > 3) return;
  structure_node* table = structure_layout[layout];
  static constexpr uint8_t GREY[3] = {128, 128, 128}, BLACK[3] = {0, 0, 0};
  for (int32_t c = 0; c < COLUMNS; c++) {
    const int32_t x = x0 + 68 * c;
    int32_t run_y = y0;
    for (structure_node* n = table; n->kind >= 0; n++) {
      if (n->column != c) continue;
      const uint8_t rgb[3] = {n->red, n->green, n->blue};
      int32_t y = run_y;
      const structure_node* a = node_of(table, n->input_a);
      const structure_node* b = node_of(table, n->input_b);
      if (c > 0 && a && !b) {
        y = a->y;
        const uint8_t ca[3] = {a->red, a->green, a->blue};
        gui_line(x - 16, y + 16, x, y + 16, ca);
      } else if (c > 0 && a && b) {
        y = (a->y + b->y) / 2;
        const uint8_t ca[3] = {a->red, a->green, a->blue}, cb[3] = {b->red, b->green, b->blue};
        gui_line(a->x + 52, a->y + 16, x, y + 8, ca);
        gui_line(b->x + 52, b->y + 16, x, y + 24, cb);
      }
      char title[64];
      structure_title(n->kind, title, sizeof title);
      const uint8_t* shadow = n->kind == 9 ? BLACK : GREY;
      if (n->kind == 12) {
        gui_line(x, y + 16, x + 52, y, rgb);
        gui_line(x + 52, y, x + 52, y + 32, rgb);
        gui_line(x + 52, y + 32, x, y + 17, rgb);
        label_draw(x + 16, y + 13, title, rgb, shadow);
      } else {
        gui_rect(x, y, LABEL_W, LABEL_H, rgb);
        if (n->kind != 11) gui_line(x + 2, y + 10, x + 49, y + 10, rgb);
        label_draw(x, y + 2, title, rgb, shadow);
      }
      if (focused(n->kind)) gui_rect_dotted(x - 3, y - 3, 58, 38, 3, rgb);
      char text[256];
      structure_text(n->kind, text, sizeof text);
      if (text[0]) label_draw(x, y + 12, text, rgb, shadow);
      n->x = x;
      n->y = y;
      run_y += 48;
    }
  }
}

void structure_diagram_widget_draw(int32_t x, int32_t y, wt_custom_def*) { structure_diagram_draw(x, y, STRUCTURE_A); }

void structure_hook(uint32_t bit) {
  if (bit == 2 && structure_open) structure_diagram_def.pixel_redraw = gui_redraw_frames;
}

void structure_reset() {
  if (structure_label_pic.pixels) free_loaded(&structure_label_pic);
  structure_label_pic = picture{};
}
