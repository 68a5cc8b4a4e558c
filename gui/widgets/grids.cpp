// Widgets whose look is drawn by their owner or cut from an artwork picture
// and whose items are found by the pointer: icon grids with callbacks for
// everything, counted button grids with four looks a button, drag strips
// with one handle, and rows of picture tabs with one selected.
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/widgets/handlers.h"
#include "gui/widgets/widgets.h"

namespace {

// In hover and previous this marks that the whole grid is to be painted; -1 in either means no
// cell.
constexpr int32_t REPAINT_ALL = -11;

// The widget cell's top-left pixel.
int32_t c0_x() { return 8 * gui_cell_x; }
int32_t c0_y() { return 8 * gui_cell_y; }

// The item records behind a header that counts them; a private copy holds
// them too.
template <typename Item, typename Head>
Item* counted_items(Head* head) {
  // items_behind hands out const records, yet a button_grid_item holds its button's shown state
  // and repaint count, which the update has to write.
  return const_cast<Item*>(items_behind<Item>(head));
}

template <typename Head, typename Item>
uint32_t header_and_items_size(const gui_widget* node) {
  const int32_t count = static_cast<const Head*>(node->def)->count;
  return uint32_t(sizeof(Head) + sizeof(Item) * uint32_t(count > 0 ? count : 0));
}

// ---- icon grid ----

int32_t grid_cells(const wt_icon_grid_def* d) { return d->columns > 0 && d->rows > 0 ? d->columns * d->rows : 0; }

// Top-left of cell i relative to the widget cell.
int32_t cell_x(const wt_icon_grid_def* d, int32_t i) { return d->dx + i % d->columns * d->pitch_x; }
// Cells run row by row: with 4 columns, cell 6 lies in column 2 (6 % 4) of row 1 (6 / 4). Both
// functions divide by columns, so call them just for an index below grid_cells, which is 0 when
// there are no columns.
int32_t cell_y(const wt_icon_grid_def* d, int32_t i) { return d->dy + i / d->columns * d->pitch_y; }

// Each call paints one pass and counts redraw down, so a change is painted gui_redraw_frames
// times. After WA_DRAW the passes cover the whole grid, later ones just the cell entered and the
// cell left.
void icon_grid_update(wt_icon_grid_def* d) {
  if (d->redraw == 0) return;
  if (d->previous == REPAINT_ALL) {
    for (int32_t i = 0, n = grid_cells(d); i < n; i++) {
      const int32_t x = c0_x() + cell_x(d, i), y = c0_y() + cell_y(d, i);
      const int32_t h = d->hit(i, x, y);
      d->draw(i, d->exists(i), x, y, h);
    }
    // The mark has to last through all passes of the full repaint; the last one drops it, before
    // the branch below could take it for a cell index.
    if (d->redraw == 1) d->hover = d->previous = -1;
  } else {
    if (d->hover != -1) d->draw(d->hover, 1, c0_x() + cell_x(d, d->hover), c0_y() + cell_y(d, d->hover), 1);
    if (d->previous != -1) {
      d->draw(d->previous, 1, c0_x() + cell_x(d, d->previous), c0_y() + cell_y(d, d->previous), 0);
      if (d->redraw == 1) d->previous = -1;
    }
  }
  d->redraw--;
}

// The first existing cell whose hit callback answers takes the event, and the answer is passed on
// to on_click with 0 for the left and 1 for the right button. Clicks go through even during a
// repaint.
void icon_grid_input(wt_icon_grid_def* d) {
  int32_t hit_cell = -1;
  for (int32_t i = 0, n = grid_cells(d); i < n; i++) {
    if (!d->exists(i)) continue;
    const int32_t h = d->hit(i, cell_x(d, i), cell_y(d, i));
    if (!h) continue;
    if (gui_in.left_click) d->on_click(i, h, 0);
    if (gui_in.right_click) d->on_click(i, h, 1);
    hit_cell = i;
    break;
  }
  // While a repaint runs the highlight waits for a later event.
  if (d->redraw != 0) return;
  if (hit_cell == -1) {
    if (d->hover == -1) return;
    d->previous = d->hover;
    d->hover = -1;
    d->redraw = gui_redraw_frames;
    gui_capture = 0;
    return;
  }
  // Moving straight from cell 3 to cell 5 leaves 3 in previous, so the next passes unlight it
  // while they light 5.
  if (d->hover != -1 && d->hover != hit_cell) d->previous = d->hover;
  d->hover = hit_cell;
  d->redraw = gui_redraw_frames;
}

void wt_icon_grid_run(uint8_t action, gui_widget* node) {
  wt_icon_grid_def* d = def_of<wt_icon_grid_def>(node);
  switch (action) {
    case WA_DRAW:
      d->hover = d->previous = REPAINT_ALL;
      d->redraw = gui_redraw_frames;
      break;
    case WA_UPDATE:
      icon_grid_update(d);
      break;
    case WA_INPUT:
      icon_grid_input(d);
      break;
  }
}

// ---- button grid ----

bool button_on(const wt_button_grid_def* d, int32_t i) {
  if (d->selected) return *d->selected == i;
  return d->is_on && d->is_on(i) != 0;
}

// 0 is off, 1 on, 2 off under the pointer, 3 on under the pointer. The artwork stacks the looks in
// this order, so state 3 is cut 3 * state_height below src_y.
int32_t button_state(const wt_button_grid_def* d, int32_t i) {
  return (button_on(d, i) ? 1 : 0) + (d->hover == i ? 2 : 0);
}

// Where a button sits, relative to the widget cell plus (dx, dy).
int32_t button_x(const button_grid_item& b) { return b.pos_x == -1 ? b.src_x : b.pos_x; }
// pos_x decides for both axes: at -1 the button sits where its look lies in the artwork, whatever
// pos_y holds.
int32_t button_y(const button_grid_item& b) { return b.pos_x == -1 ? b.src_y : b.pos_y; }

void wt_button_grid_run(uint8_t action, gui_widget* node) {
  wt_button_grid_def* d = def_of<wt_button_grid_def>(node);
  button_grid_item* items = counted_items<button_grid_item>(d);
  switch (action) {
    case WA_DRAW:
      for (int32_t i = 0; i < d->count; i++) items[i].shown = -1;
      d->hover = -1;
      break;
    case WA_UPDATE:
      // A change of look sets the button's own count, so just the changed buttons are painted, and
      // a change during the passes starts the count anew.
      for (int32_t i = 0; i < d->count; i++) {
        const int32_t s = button_state(d, i);
        if (s == items[i].shown) continue;
        items[i].shown = s;
        items[i].redraw = gui_redraw_frames;
      }
      for (int32_t i = 0; i < d->count; i++) {
        button_grid_item& b = items[i];
        if (b.redraw == 0) continue;
        gui_blit(c0_x() + d->dx + button_x(b), c0_y() + d->dy + button_y(b), b.w, b.h, d->artwork, b.src_x,
                 b.src_y + button_state(d, i) * d->state_height);
        b.redraw--;
      }
      break;
    case WA_INPUT: {
      d->hover = -1;
      for (int32_t i = 0; i < d->count && d->hover == -1; i++) {
        const button_grid_item& b = items[i];
        const int32_t x = d->dx + button_x(b), y = d->dy + button_y(b);
        if (gui_hit(x, y, x + b.w - 1, y + b.h - 1)) d->hover = i;
      }
      if (d->hover == -1 || !gui_in.left_click) break;
      if (d->selected)
        *d->selected = d->hover;
      else if (d->on_click)
        d->on_click(d->hover);
      break;
    }
  }
}

// ---- drag strip ----

void drag_strip_input(wt_drag_strip_def* d) {
  const int32_t x = gui_in.x;
  if (gui_capture && (!gui_in.left || d->get_pos(d->width) == -1)) {
    gui_capture = 0;
    d->dragging = 0;
    return;
  }
  if (gui_in.left_click && d->jump_test && d->jump_test()) {
    d->set_pos(x, d->width);
    // Read back, since a drag that starts below measures from where the owner put the handle.
    d->position = d->get_pos(d->width);
  }
  if (d->position == -1) return;
  if (!gui_capture) {
    if (gui_in.left_click && d->grab_test(d->position, 0)) {
      gui_capture = 1;
      d->grab_x = x;
      d->dragging = 1;
    }
    return;
  }
  // The handle moves by the pointer's travel since the grab; position
  // still holds where it was then.
  if (x < 0) {
    d->set_pos(0, d->width);
  } else if (x >= d->width) {
    d->set_pos(d->width - 1, d->width);
  } else {
    // Grabbed at x = 43 with the handle at 40, a pointer at 60 gives 40 + 17 = 57, so the handle
    // keeps its offset to the pointer. At x = 2 the sum is -1 and the handle stays where it was
    // last set.
    const int32_t n = d->position + (x - d->grab_x);
    if (n >= 0 && n < d->width) d->set_pos(n, d->width);
  }
}

void wt_drag_strip_run(uint8_t action, gui_widget* node) {
  wt_drag_strip_def* d = def_of<wt_drag_strip_def>(node);
  switch (action) {
    case WA_DRAW:
      d->dragging = 0;
      break;
    case WA_UPDATE: {
      const int32_t p = d->get_pos(d->width);
      // Frozen during a drag: drag_strip_input adds the whole travel since the grab each time, so
      // a refreshed position would count that travel twice.
      if (d->dragging == 0) d->position = p;
      if (p != -1) d->draw(c0_x() + p, c0_y());
      break;
    }
    case WA_INPUT:
      drag_strip_input(d);
      break;
  }
}

// ---- picture tabs ----

void wt_image_tabs_run(uint8_t action, gui_widget* node) {
  wt_image_tabs_def* d = def_of<wt_image_tabs_def>(node);
  const image_tab_item* tabs = items_behind<image_tab_item>(d);
  switch (action) {
    case WA_DRAW:
      d->redraw = gui_redraw_frames;
      break;
    case WA_UPDATE:
      if (d->redraw == 0) break;
      for (int32_t i = 0; i < d->count; i++) {
        const image_tab_item& t = tabs[i];
        // Corners are inclusive, hence the + 1. A tab is shown at the same offset at which it lies
        // in the artwork, and the unselected look is cut unselected_offset rows further down.
        gui_blit(c0_x() + d->dx + t.x1, c0_y() + d->dy + t.y1, t.x2 - t.x1 + 1, t.y2 - t.y1 + 1, d->artwork, t.x1,
                 t.y1 + (i == d->selected ? 0 : d->unselected_offset));
      }
      d->redraw--;
      break;
    case WA_INPUT:
      if (!gui_in.left_click) break;
      // Every tab is tested: among overlapping tabs the last one hit wins.
      for (int32_t i = 0; i < d->count; i++) {
        const image_tab_item& t = tabs[i];
        if (!gui_hit(d->dx + t.x1, d->dy + t.y1, d->dx + t.x2, d->dy + t.y2) || i == d->selected) continue;
        d->selected = i;
        if (d->on_select) d->on_select(i);
        d->redraw = gui_redraw_frames;
      }
      break;
  }
}

}  // namespace

// Definitions followed by item records need a size that depends on their count; the other two are
// plain records.
void gui_widgets_register_grids() {
  widget_type_register(wt_icon_grid, wt_icon_grid_run, record_size<wt_icon_grid_def>);
  widget_type_register(wt_button_grid, wt_button_grid_run, header_and_items_size<wt_button_grid_def, button_grid_item>);
  widget_type_register(wt_drag_strip, wt_drag_strip_run, record_size<wt_drag_strip_def>);
  widget_type_register(wt_image_tabs, wt_image_tabs_run, header_and_items_size<wt_image_tabs_def, image_tab_item>);
}
