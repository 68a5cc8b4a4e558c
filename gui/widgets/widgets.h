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
  const char* (*get_text)(uint32_t user, uint8_t* force);
  uint32_t user;
  void (*on_click)(uint32_t user);  // may be null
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

// The item list right behind a header record.
template <typename Item, typename Head>
inline const Item* items_behind(const Head* head) {
  static_assert(sizeof(Head) % alignof(Item) == 0, "items follow the header without padding");
  return reinterpret_cast<const Item*>(reinterpret_cast<const char*>(head) + sizeof(Head));
}

// Registers the handlers and copy sizes of every type built here.
void gui_widgets_register();
