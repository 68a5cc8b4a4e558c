#pragma once
// Definition records of the text, button and choice widgets, the owner-drawn,
// picture, hook, key and child-window widgets, and the arrow selectors and
// label lists. Records keep their fields in the order windows write them.
// Types marked "header" keep their item list right behind the record in the
// data (a private copy holds the header only): declare such a definition
// with the *_of<N> wrappers, which put the items there.
#include <cstdint>

#include "gfx/picture.h"

struct gui_window;

// ---- text, button and choice widgets ----

struct wt_label_def {
  const char* text;
};

struct wt_button_def {
  const char* text;
  void (*on_click)();  // may be null
  const char* help;
};

constexpr int TEXT_LINE_BYTES = 512;
struct wt_text_line_def {
  char buffer[TEXT_LINE_BYTES];  // the text last printed
  const char* (*get_text)(uintptr_t user, uint8_t* force);
  uintptr_t user;  // handed to both callbacks (a number or a pointer)
  void (*on_click)(uintptr_t user);  // may be null
  const char* help;
  int32_t length;  // visible length of the buffer
};

struct choice_item {
  const char* name;
  const char* help;
};

// Header; count items follow.
struct wt_choice_def {
  int32_t count;
  int32_t current;  // -1 in the data
  int32_t (*get_index)();
  void (*on_select)(int32_t index);  // may be null
};
template <int N>
struct wt_choice_of {
  wt_choice_def head;
  choice_item items[N];
};

struct wt_toggle_def {
  uint8_t* value;
  int32_t shown;  // -1 in the data
  const char* off_text;
  const char* off_help;
  const char* on_text;
  const char* on_help;
};

struct wt_cycle_pair_def {
  wt_choice_def* first;
  wt_choice_def* second;
  int32_t selector;  // 0 first, else second
};

// ---- owner-drawn, picture, hook, key and child-window widgets ----

struct wt_custom_def {
  int32_t pixel_redraw;
  void (*draw_pixels)(int32_t x, int32_t y, wt_custom_def* def);  // may be null
  void (*draw_cells)(int32_t col, int32_t row, wt_custom_def* def);  // may be null
  void (*on_input)(int32_t x, int32_t y, wt_custom_def* def);  // may be null
  int32_t cell_redraw;
};

struct wt_picture_def {
  picture* pic;
  const char* help;
  void (*on_input)(wt_picture_def* def);   // may be null
  void (*on_update)(wt_picture_def* def);  // may be null
  int32_t redraw;
};

enum : uint32_t { HOOK_DRAW = 1, HOOK_UPDATE = 2, HOOK_INPUT = 4, HOOK_HIDE = 8 };
struct wt_hook_def {
  uint32_t mask;
  void (*hook)(uint32_t bit);
};

struct wt_keys_def {
  void (*on_input)();
  uint8_t grab;
};

struct wt_window_def {
  gui_window* child;  // null: inert
};

// ---- arrow selectors and label lists ----

// Header; count choice_items follow.
struct wt_cycle_def {
  int32_t count;
  uint8_t* value;
  int32_t shown;  // -1 in the data
};
template <int N>
struct wt_cycle_of {
  wt_cycle_def head;
  choice_item items[N];
};

// Header; count choice_items follow.
struct wt_cycle_cb_def {
  int32_t count;
  int32_t (*get)();
  void (*set)(int32_t index);
  int32_t shown;
};
template <int N>
struct wt_cycle_cb_of {
  wt_cycle_cb_def head;
  choice_item items[N];
};

struct wt_cycle_named_def {
  int32_t count;
  uint8_t* value;  // null: get and set
  int32_t shown;
  const char* (*name_of)(int32_t index);
  int32_t (*get)();
  void (*set)(int32_t index);
};

constexpr int CYCLE_LIST_MAX = 32;
struct wt_cycle_list_def {
  int32_t count;  // at most 32
  uint8_t* value;
  int32_t shown;
  const char* const* names[CYCLE_LIST_MAX];  // each points to the variable holding a name
};

struct label_item {
  int32_t x, y;  // cell offset from the widget cell
  const char* label;
  const char* help;
};

constexpr int RADIO_LABEL_BYTES = 128;
// Header; count label_items follow.
struct wt_radio_def {
  uint8_t style;  // 0: the selected label ends in glyph 251
  int32_t count;
  int32_t shown;
  int32_t (*get)();
  void (*set)(int32_t index);
  uint8_t selected_colour;
  uint8_t other_colour;
};
template <int N>
struct wt_radio_of {
  wt_radio_def head;
  label_item items[N];
};

// Header; count label_items follow.
struct wt_text_menu_def {
  int32_t count;
  void (*on_click)(int32_t index);  // may be null
};
template <int N>
struct wt_text_menu_of {
  wt_text_menu_def head;
  label_item items[N];
};

// ---- number fields, level bars, source selectors, pairs and time field,
// dials and pads, scope and colour picker ----

struct wt_int_def {
  const char* label;  // printed right after the number
  int32_t min, max;
  int32_t* value;
  int32_t shown;  // -1 in the data
  const char* help;
  int32_t anchor;  // pointer y at the last drag step, -1 without a drag
};

struct wt_int_cb_def {
  const char* label;
  int32_t min, max;
  int32_t (*get)();
  void (*set)(int32_t value);
  int32_t shown;  // -1 in the data
  const char* help;
};

struct wt_int_fmt_def {
  const char* format;  // receives the value twice
  int32_t min, max;
  int32_t width;  // hit area, cells
  int32_t* value;
  int32_t shown;  // -1 in the data
  const char* help;
  int32_t anchor;
};

struct wt_float_def {
  const char* label;
  float min, max, step;  // step: what one wheel step adds to the fraction
  float* value;
  float shown;  // -1 in the data
  const char* help;
  int32_t int_width;  // set by the draw: digits of the integer part
  int32_t decimals;   // set by the draw: fraction digits shown
};

// Bar flags: bits 0-1 the style, bit 7 read-only.
enum : uint8_t {
  BAR_VERTICAL = 0,
  BAR_HORIZONTAL = 1,
  BAR_OWNER_DRAWN = 2,  // vertical; draw_picture paints a 32-bit picture
  BAR_BARE = 3,         // no picture, no label
  BAR_STYLE = 3,
  BAR_READ_ONLY = 0x80,
};

struct wt_bar_def {
  uint8_t flags;
  const char* label;  // empty: none
  uint8_t width, height;  // cells
  int32_t min, max;       // max > min
  int32_t* value;
  int32_t shown;  // -1 in the data
  const char* help;
  int32_t redraw;
  void (*draw_picture)(wt_bar_def* def);  // owner-drawn style only
  picture pic;                            // owned from layout to free
  int32_t label_length;                   // cells, set by the layout
};

struct wt_bar_cb_def {
  uint8_t flags;
  const char* label;
  uint8_t width, height;
  int32_t min, max;
  int32_t (*get)();
  void (*set)(int32_t value);
  int32_t shown;
  const char* help;
  int32_t redraw;
  void (*draw_picture)(wt_bar_cb_def* def);
  picture pic;
};

// The input of a wt_bar; with report_label, 1 for a left click on the label.
int32_t gui_bar_input(wt_bar_def* def, bool report_label);

// A parameter's modulation byte: 0 off, else a source code.
struct wt_gen_link_def {
  int32_t code_a;  // the parameter's own sources: a generator 1..6 or a pair 12, 34, 56
  int32_t code_b;
  uint8_t* value;
  const char* help;
  int32_t index;  // source table entry shown
  int32_t on;
  int32_t shown_value;  // -1 after a draw
  int32_t shown_index;
};

struct wt_switch2_def {
  const char* label_a;
  const char* label_b;
  int32_t code_a, code_b;
  uint8_t* value;
  int32_t index;  // 0, 1 the labels, 2 touchpad x, 3 touchpad y
  int32_t on;
  int32_t shown_value, shown_index;
};

struct wt_bar_pair_def {
  wt_bar_def* first;
  wt_bar_def* second;
  int32_t* selector;  // 0 first, else second
  int32_t shown_selector;  // -1 in the data
};

struct wt_int_pair_def {
  wt_int_def* first;
  wt_int_def* second;
  int32_t* selector;
  int32_t shown_selector;
};

struct wt_time_def {
  int32_t* value;  // milliseconds
  const char* label;
  int32_t min, max;  // -1: no bound
  uint8_t short_form;  // seconds and milliseconds only
  void (*on_change)();  // may be null
  const char* help;
  int32_t shown;  // -1 after a draw
  int32_t hours, minutes, seconds, millis;  // the value split at the last print
};

// 24 x 24 dial pictures: entry y * 24 + x is the pixel's step 0..223 along
// the sweep, above 223 in the gap.
constexpr int KNOB_SIZE = 24;
constexpr int KNOB_SWEEP_END = 223;
extern uint8_t knob_angle_table[KNOB_SIZE * KNOB_SIZE];

struct wt_knob_def {
  const char* label;  // not printed
  int32_t min, max;
  int32_t* value;
  int32_t shown;
  const char* help;
  int32_t redraw;
  picture pic;
};

struct wt_knob_cb_def {
  const char* label;
  int32_t min, max;
  int32_t (*get)();
  void (*set)(int32_t value);
  int32_t shown;
  const char* help;
  int32_t redraw;
  picture pic;
};

struct wt_xy_def {
  int32_t width, height;  // pixels
  int32_t x_min, x_max, y_min, y_max;
  int32_t x_default, y_default;  // set by the right button
  int32_t* x_value;
  int32_t* y_value;
  int32_t shown_x, shown_y;
  const char* help;
  void (*backdrop)(wt_xy_def* def);  // may be null
  int32_t redraw;
  picture pic;
};

struct wt_xy_cb_def {
  int32_t width, height;
  int32_t x_min, x_max, y_min, y_max;
  int32_t x_default, y_default;
  void (*get)(wt_xy_cb_def* def);  // writes x and y
  void (*set)(wt_xy_cb_def* def);  // takes x and y
  const char* help;
  void (*backdrop)(wt_xy_cb_def* def);
  int32_t redraw;
  picture pic;
  int32_t x, y;
  int32_t shown_x, shown_y;
};

struct wt_scope_def {
  int32_t width, height;  // cells
  int32_t* value;         // the plotted signal
  int32_t* offset;        // written while dragging
  int32_t scale;          // signal units per pixel
  const char* help;
  picture pic;
};

// 40 x 40, 32-bit: the shading square (columns and rows 0..31, low byte),
// the swatch column (32..39) and the hue strip (rows 32..39).
constexpr int PICKER_SIZE = 40;
constexpr int PICKER_SQUARE = 32;
extern picture colour_picker_backdrop;

struct wt_colour_def {
  int32_t* red;
  int32_t* green;
  int32_t* blue;
  int32_t shown;  // packed colour last drawn, -1 after a draw
  const char* help;
  int32_t redraw;
  picture pic;
  int32_t hue;   // colour wheel entry tinting the square
  uint8_t mode;  // 0 idle, 1 picking in the square, 2 on the hue strip
};

// The dial table and the picker backdrop built again on the next
// registration (tests).
void gui_widget_assets_reset();

// The item list right behind a header record.
template <typename Item, typename Head>
inline const Item* items_behind(const Head* head) {
  static_assert(sizeof(Head) % alignof(Item) == 0, "items follow the header without padding");
  return reinterpret_cast<const Item*>(reinterpret_cast<const char*>(head) + sizeof(Head));
}

// Registers the handlers and copy sizes of every type built here.
void gui_widgets_register();

// ---- pull-down menu, grids, drag strips, picture tabs, text input, ruler ----

struct menu_item {
  const char* text;  // markup; a text starting with '-' is a separator
  const char* id;    // opens the sub-menu of that name while highlighted
};

struct menu_record {
  const char* title;
  const char* id;
  const char* name;  // null for a top-level menu, else the sub-menu's name
  const char* desc;
  int32_t hovered;         // highlighted item, -1 none
  const menu_item* items;  // ended by an item whose text is null
};

// Header; a null-ended list of menu pointers follows, top-level menus
// first (the first named menu starts the sub-menus).
struct wt_menu_def {
  menu_record* open;
  menu_record* shown;
  uint8_t changed;
  uint8_t vertical;  // 0: a menu bar; else a list whose boxes open right
};
template <int N>
struct wt_menu_of {
  wt_menu_def head;
  menu_record* menus[N];
};
// The one menu of the data: a vertical list of eight menus and three
// sub-menus. No window places it.
extern wt_menu_of<12> menu_main;

struct wt_icon_grid_def {
  int32_t columns, rows;
  int32_t dx, dy;  // first cell, pixels from the widget cell
  int32_t (*exists)(int32_t index);
  int32_t pitch_x, pitch_y;
  void (*draw)(int32_t index, int32_t exists, int32_t x, int32_t y, int32_t highlighted);
  void (*on_click)(int32_t index, int32_t hit, int32_t button);  // button 0 left, 1 right
  // Whether the pointer lies on the item whose top-left is (x, y), in the
  // frame of gui_in at that moment (relative in input, absolute in update).
  int32_t (*hit)(int32_t index, int32_t x, int32_t y);
  const char* help;
  int32_t hover;     // -1 none
  int32_t previous;  // -1 none, -11 repaint every cell
  int32_t redraw;
};

struct button_grid_item {
  int32_t src_x, src_y;  // normal look in the artwork
  int32_t w, h;
  int32_t pos_x, pos_y;  // pos_x -1: at src_x, src_y
  const char* help;
  int32_t shown;
  int32_t redraw;
};
// Header; count button_grid_items follow (a private copy holds them too).
struct wt_button_grid_def {
  int32_t count;
  int32_t dx, dy;
  picture* artwork;
  int32_t state_height;  // rows between the looks normal, on, hovered, on and hovered
  int32_t hover;
  int32_t* selected;  // null: is_on and on_click
  int32_t (*is_on)(int32_t index);
  void (*on_click)(int32_t index);
};
template <int N>
struct wt_button_grid_of {
  wt_button_grid_def head;
  button_grid_item items[N];
};

struct wt_drag_strip_def {
  int32_t width;  // pixels; positions 0 .. width - 1
  int32_t (*get_pos)(int32_t width);  // -1: no handle now
  void (*set_pos)(int32_t position, int32_t width);
  void (*draw)(int32_t x, int32_t y);
  int32_t (*grab_test)(int32_t position, int32_t zero);
  int32_t (*jump_test)();  // may be null
  const char* help;
  int32_t position;  // taken while no drag runs
  int32_t dragging;
  int32_t grab_x;
};

struct image_tab_item {
  int32_t x1, y1, x2, y2;  // inclusive, in the artwork and from the widget cell
  const char* help;
};
// Header; count image_tab_items follow (a private copy holds them too).
struct wt_image_tabs_def {
  int32_t count;
  int32_t dx, dy;
  picture* artwork;
  int32_t unselected_offset;  // rows down to the plain looks
  int32_t selected;
  void (*on_select)(int32_t index);  // may be null
  int32_t redraw;
};
template <int N>
struct wt_image_tabs_of {
  wt_image_tabs_def head;
  image_tab_item items[N];
};

struct wt_text_input_def {
  const char* label;
  char* text;  // at least max_length + 1 bytes, owned by the window
  int32_t visible;
  int32_t max_length;
  int32_t colours;    // bit 0: the second colour set
  void (*on_done)();  // may be null
  const char* help;
  char* undo;  // the text before editing; allocated at the first draw
  uint8_t dirty;
  uint8_t label_width;
};
// Set when an edit ends; the next text field update clears it and calls
// its own on_done.
extern uint8_t text_edit_done;

struct timeline_event {
  int32_t id;
  int32_t time;  // ms
  picture* pic;  // 32-bit; null: neither shown nor found
};
struct wt_timeline_def {
  int32_t width, height;  // cells
  int32_t* duration;      // ms
  int32_t* zoom;
  int32_t* scroll;  // 2048ths of the duration
  int32_t (*count)();
  void (*get)(int32_t index, timeline_event* out);
  void (*move)(int32_t id, int32_t time);
  void (*decorate)(timeline_event* event, int32_t x, int32_t y);  // may be null
  void (*on_select)(timeline_event* event);                       // may be null
  const char* help;
  int32_t redraw;
  int32_t shown_zoom, shown_scroll;
  int32_t active;  // id under the pointer or dragged, -1 none
  int32_t grab_x, grab_time, grab_px;
  picture label_picture;  // 8-bit, 55 x 8
};
// The visible time span and the time at the left edge, in ms.
int32_t timeline_view_span(const wt_timeline_def* def);
int32_t timeline_view_start(const wt_timeline_def* def);
