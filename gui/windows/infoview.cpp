/*
 * Runs the information window, whose pages are drawn off screen, into a 32-bit picture for the
 * histogram or an 8-bit one for text, and then blitted. On each update the hook compares a stamp
 * of the shown tab's source (list head, log tail or message count) with the one saved when the
 * page was last filled, and asks for a redraw when they differ. Choosing a tab sets the saved
 * stamp to -1 to force this. The state and the widget definitions the window points at live
 * together in infoview.
 */
#include "gui/windows/infoview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/decks/input_state.h"
#include "core/input/midi_in.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/histogram.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/windows/main_screen.h"

infoview_block infoview;
int32_t infoview_ramp[INFOVIEW_RAMP];
uint8_t infoview_bar_shade[INFOVIEW_BAR_ROWS][INFOVIEW_BAR_ROWS];

namespace {

constexpr uint8_t TAB_COLOURS[INFOVIEW_TABS][3] = {
    {226, 208, 8}, {101, 138, 0}, {8, 141, 226}, {216, 122, 0}, {182, 23, 105}};
constexpr uint32_t TEXT_INK = 200;
constexpr int32_t ROW_STEP = 7, NEWEST_ROW = 28, LINES_SHOWN = 5;
constexpr int32_t BAR_MAX = INFOVIEW_BAR_ROWS - 1;

wt_image_tabs_of<INFOVIEW_TABS> tabs_of() {
  constexpr image_tab_item ITEMS[INFOVIEW_TABS] = {
      {0, 0, 32, 6, "^HELP^"}, {35, 0, 75, 6, "^HELP^"}, {79, 0, 109, 6, "^HELP^"},
      {113, 0, 128, 6, "^HELP^"}, {132, 0, 151, 6, "^HELP^"},
  };
  wt_image_tabs_of<INFOVIEW_TABS> t{};
  t.head = wt_image_tabs_def{INFOVIEW_TABS, 0, 4, &infoview.tabs_art, 7, 0, infoview_tab_select, -1};
  for (int i = 0; i < INFOVIEW_TABS; i++) t.items[i] = ITEMS[i];
  return t;
}

// Stores only constants and the addresses of functions and of infoview's own members, so it can
// run before main. It has to run again whenever the block is cleared.
void defs_init() {
  infoview.hook_def = wt_hook_def{HOOK_UPDATE | HOOK_INPUT, infoview_hook};
  infoview.frame_def = wt_custom_def{-1, infoview_frame_draw, nullptr, nullptr, -1};
  infoview.page_def = wt_custom_def{-1, infoview_page_draw, nullptr, nullptr, -1};
  infoview.tabs = tabs_of();
}

void page_redraw() { infoview.page_def.pixel_redraw = gui_redraw_frames; }

intptr_t records_stamp() { return reinterpret_cast<intptr_t>(rec_head); }
intptr_t log_stamp() { return reinterpret_cast<intptr_t>(log_tail()); }
// Every controller event counts, also two in the same millisecond.
intptr_t midi_stamp() { return midi_in.msg_count; }

void text(int32_t x, int32_t y, uint8_t font, const char* s) {
  font_printf_pic(&infoview.text_page, TEXT_INK, x, y, font, "%s", s);
}

void histogram_fill() {
  picture& p = infoview.hist_page;
  int32_t* h = infoview.histogram;
  // Without an output frame every bin is zero, and a bar of height 0 has shade 0 in all rows, so
  // the page comes out black.
  if (!gfx_frame2 || gfx_frame_width <= 0 || gfx_frame_height <= 0) {
    std::memset(h, 0, sizeof infoview.histogram);
  } else {
    gfx_histogram_rgb(h, gfx_frame2);
    gfx_histogram_scale(h, BAR_MAX);
  }
  auto bar = [](int32_t v) { return std::clamp(v, 0, BAR_MAX); };
  uint32_t* px = reinterpret_cast<uint32_t*>(p.pixels);
  for (int32_t m = 0; m < INFOVIEW_BAR_ROWS; m++) {
    const uint8_t* shade = infoview_bar_shade[m];
    for (int32_t c = 0; c < INFOVIEW_RAMP; c++) {
      const int32_t bin = infoview_ramp[c];
      // The three colours share a column and are packed into one pixel, so overlapping bars mix:
      // equal heights give grey. The clamp in bar() keeps the index inside the 34 columns of the
      // shade table.
      const uint32_t b = shade[bar(h[bin])], g = shade[bar(h[256 + bin])], r = shade[bar(h[512 + bin])];
      px[m * p.width + c] = r << 16 | g << 8 | b;
    }
  }
}

void records_fill() {
  // Returns without taking a stamp. After a tab choice the saved one is still -1, so each update
  // redraws and the page changes over once recording is enabled.
  if (rec_norecord) {
    text(40, 20, 0, "RECORD DISABLED");
    return;
  }
  const int32_t now = rec_clock;
  // Steps back over records later than the clock. Printing starts at r->prev, so the head node
  // itself is not printed.
  event_record* r = rec_head;
  while (r->prev && r->prev->time > now) r = r->prev;
  int32_t y = NEWEST_ROW;
  // The newest record is at the bottom and older ones go upwards: y runs 28, 21, 14, 7, 0 and the
  // loop ends at -7, after five lines.
  for (event_record* p = r->prev; p && y > NEWEST_ROW - ROW_STEP * LINES_SHOWN; p = p->prev, y -= ROW_STEP) {
    char stamp[REC_STAMP_SIZE];
    rec_time_format(stamp, p->time);
    char line[256];
    if (p->args)
      std::snprintf(line, sizeof line, "%s,%s,%s", stamp, p->cmd ? p->cmd : "", p->args);
    else
      std::snprintf(line, sizeof line, "%s,%s", stamp, p->cmd ? p->cmd : "");
    text(0, y, 0, line);
  }
  infoview.shown_stamp = records_stamp();
}

void log_fill() {
  log_node* tail = log_tail();
  // The tail node is passed over and the lines start at the one before it. Scrolling beyond the
  // oldest line brings n to null and leaves the page empty.
  log_node* n = tail ? tail->prev.load(std::memory_order_acquire) : nullptr;
  for (int32_t i = 0; i < infoview.log_scroll && n; i++) n = n->prev.load(std::memory_order_acquire);
  for (int32_t k = 0; k < LINES_SHOWN && n; k++, n = n->prev.load(std::memory_order_acquire)) {
    const char* t = n->text.load(std::memory_order_acquire);
    if (t) text(0, NEWEST_ROW - ROW_STEP * k, 0, t);
  }
  // Uses the tail read at the start, not a new one, so a line added during the drawing still
  // differs from the stamp at the next update.
  infoview.shown_stamp = reinterpret_cast<intptr_t>(tail);
}

void midi_fill() {
  if (!midi_in.open) {
    text(40, 14, 0, "NO MIDI PRESENT");
    return;
  }
  for (int32_t i = 0; i < LINES_SHOWN; i++) {
    const int32_t line = MIDI_DISPLAY_LINES - 1 - i;
    const char* name = midi_in.display_name[line];
    if (!name[0]) continue;  // no controller moved this far back yet
    char value[16];
    const int32_t n = std::snprintf(value, sizeof value, "%d", midi_in.display_value[line]);
    const int32_t y = NEWEST_ROW - ROW_STEP * i;
    // Aligns the value to the right at 6 pixels a character: "7" starts at x = 12 and "127" at x =
    // 0, both ending at 18, short of the name at 24.
    text(18 - 6 * n, y, 1, value);
    text(24, y, 0, name);
  }
  infoview.shown_stamp = midi_stamp();
}

}  // namespace

void infoview_tables_fill() {
  for (int32_t c = 0; c < INFOVIEW_RAMP; c++) infoview_ramp[c] = c * 255 / (INFOVIEW_RAMP - 1);
  for (int32_t m = 0; m < INFOVIEW_BAR_ROWS; m++)
    for (int32_t v = 0; v < INFOVIEW_BAR_ROWS; v++) {
      // Counts rows down from the top of the bar. A bar of v = 10 starts in row 23 with d = 0 and
      // ends in row 33 with d = 10, shade 255 * 10 / 11 = 231. Bars of 16 and more share one
      // slope: 14 at d = 0, 254 at d = 15, then 255.
      const int32_t d = v + m - BAR_MAX;
      int32_t s;
      if (d < 0) s = 0;
      else if (v < 16) s = 255 * d / (v + 1);
      else if (d < 16) s = 255 * (d + 17) / 16 - 256;
      else s = 255;
      infoview_bar_shade[m][v] = static_cast<uint8_t>(s);
    }
}

void infoview_window_create() {
  // Releases an earlier window and its pictures first, so creating the window again does not leak
  // them.
  infoview_reset();
  gfx_picture_alloc8(&infoview.text_page, INFOVIEW_PAGE_W, INFOVIEW_TEXT_H);
  gfx_picture_alloc32(&infoview.hist_page, INFOVIEW_PAGE_W, INFOVIEW_HIST_H);
  if (load_picture("lumenvortex\\gui\\winfoview_sel.tga", &infoview.tabs_art, -1, -1) != 0)
    infoview.tabs_art = picture{};
  infoview_tables_fill();
  gui_window_create(&infoview_window, "INFOVIEW", 61 + 20 * gui_shift, 89, 19, 6);
  gui_window_register(&infoview_window);
  const gui_placement rows[] = {
      {wt_hook, 0, 0, &infoview.hook_def},
      {wt_custom, 0, 0, &infoview.frame_def},
      {wt_custom, 0, 0, &infoview.page_def},
      {wt_image_tabs, 0, 0, &infoview.tabs},
      {GUI_PLACEMENT_END, 0, 0, nullptr},
  };
  gui_window_add_table(&infoview_window, rows);
  gui_window_layout(&infoview_window);
  gui_window_show(&infoview_window);
}

void infoview_tab_select(int32_t tab) {
  infoview.tab = tab;
  infoview.frame_def.pixel_redraw = gui_redraw_frames;
  page_redraw();
  infoview.shown_stamp = INFOVIEW_STAMP_NONE;
}

void infoview_hook(uint32_t bit) {
  infoview_block& v = infoview;
  if (bit == HOOK_UPDATE) {
    switch (v.tab) {
      case 0:
        // The histogram has no stamp to compare, so it is redrawn at every update.
        page_redraw();
        break;
      case 2:
        if (records_stamp() != v.shown_stamp) page_redraw();
        break;
      case 3:
        if (log_stamp() != v.shown_stamp) page_redraw();
        break;
      case 4:
        if (midi_stamp() != v.shown_stamp) page_redraw();
        break;
      default:
        break;
    }
  } else if (bit == HOOK_INPUT) {
    if (v.tab == 3) {
      // Differs from the stamp of any existing tail, so the next update redraws at the new scroll
      // position even if no line was added.
      v.shown_stamp = 0;
      v.log_scroll += gui_in.wheel * (input.lctrl ? 5 : 1);
    }
    v.log_scroll = std::max(v.log_scroll, 0);
  }
}

void infoview_frame_draw(int32_t x, int32_t y, wt_custom_def*) {
  const int32_t tab = std::clamp(infoview.tab, 0, INFOVIEW_TABS - 1);
  gui_rect(x, y + 4, INFOVIEW_PAGE_W, 44, TAB_COLOURS[tab]);
  if (!infoview.tabs_art.pixels) return;
  // Covers the gaps between the tabs with a piece of the tab picture: 76..78, for example, lies
  // between the tab ending at 75 and the one starting at 79.
  for (int32_t dx : {32, 76, 110, 129}) gui_blit(x + dx, y + 4, 3, 7, &infoview.tabs_art, 32, 0);
}

void infoview_page_fill() {
  infoview_block& v = infoview;
  if (v.tab == 0) {
    if (!v.hist_page.pixels) return;
    // Clears just the 35 rows that the page draw blits; the bars fill the first 34 of them.
    std::memset(v.hist_page.pixels, 0, size_t(v.hist_page.width) * INFOVIEW_TEXT_H * 4);
    histogram_fill();
    return;
  }
  if (!v.text_page.pixels) return;
  std::memset(v.text_page.pixels, 0, size_t(v.text_page.width) * v.text_page.height);
  switch (v.tab) {
    case 2:
      records_fill();
      break;
    case 3:
      log_fill();
      break;
    case 4:
      midi_fill();
      break;
    default:
      break;
  }
}

void infoview_page_draw(int32_t x, int32_t y, wt_custom_def*) {
  infoview_page_fill();
  if (infoview.tab == 0) {
    if (infoview.hist_page.pixels) gui_blit(x + 2, y + 12, INFOVIEW_RAMP, INFOVIEW_TEXT_H, &infoview.hist_page, 0, 0);
  } else if (infoview.text_page.pixels) {
    gui_blit8_grey(x + 2, y + 12, INFOVIEW_RAMP, INFOVIEW_TEXT_H, &infoview.text_page, 0, 0);
  }
}

void infoview_reset() {
  // The window goes before the definitions it points at are wiped, and the pictures are freed
  // before their pointers are overwritten.
  gui_window_release(&infoview_window);
  for (picture* p : {&infoview.text_page, &infoview.hist_page, &infoview.tabs_art})
    if (p->pixels) free_loaded(p);
  infoview = infoview_block{};
  defs_init();
}

namespace {
// Fills the definitions at program start, so they are usable even before the window is created.
struct infoview_init {
  infoview_init() { defs_init(); }
} init_infoview;
}  // namespace
