#pragma once
// What the SET page files share: a page table built row by row, with each
// widget's definition kept in a pool the windows' release frees, and the
// getters and setters generated for a field of the work copy.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "gui/core/window.h"
#include "gui/widgets/widgets.h"
#include "gui/windows/pfx_windows.h"
#include "posteffects/posteffects.h"

// Switch labels: the off text, then the on text of the same prefix.
#define PFX_SW(prefix) prefix "#05#~160~~161~", prefix "#01#~162~~163~"
#define PFX_MIX(prefix) prefix "#00#~136~~137~", prefix "#00#~138~~139~"
#define PFX_DIR "#03#dir~166~#00#~24~", "#03#dir~166~#00#~25~"

// The fader names a mix cycle offers.
inline constexpr const char* PFX_FADERS[10] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS", "DIF", "OFF", "LMC", "LCI"};

inline posteffect_settings& pfx_work() { return pfx.pfx_template; }

// Getters and setters of a field of the work copy, for the widgets that
// take functions.
template <auto F>
int32_t pfx_get() {
  return int32_t(pfx_work().*F);
}
template <auto F>
void pfx_set(int32_t v) {
  using T = std::remove_reference_t<decltype(pfx_work().*F)>;
  pfx_work().*F = T(v);
}
// A byte of a window-only group.
template <auto F, int I>
int32_t pfx_get_byte() {
  return (pfx_work().*F)[I];
}
template <auto F, int I>
void pfx_set_byte(int32_t v) {
  (pfx_work().*F)[I] = uint8_t(v);
}

// Definitions live until pfx_def_pool_release.
void* pfx_def_keep(void* def, void (*release)(void*));
void pfx_def_pool_release();

// The fields whose maxima follow the frame and the loaded counts.
struct pfx_ranged_defs {
  wt_int_fmt_def* zoom2x_x;
  wt_int_fmt_def* zoom2x_y;
  wt_int_fmt_def* pos_x;
  wt_int_fmt_def* pos_y;
  wt_xy_def* pos_pad;
  wt_int_def* offset_map;
  wt_cycle_named_def* font_face;
  wt_int_def* grad_map;
  wt_int_cb_def* vector_map;
  wt_int_def* overlay_pic;
};
extern pfx_ranged_defs pfx_ranged;

class pfx_page_builder {
 public:
  explicit pfx_page_builder(std::vector<gui_placement>* rows) : rows_(rows) { rows_->clear(); }
  // Ends the table.
  const gui_placement* done() {
    rows_->push_back({GUI_PLACEMENT_END, 0, 0, nullptr});
    return rows_->data();
  }

  template <typename D>
  D* add(uint32_t type, int32_t x, int32_t y, const D& def) {
    D* kept = static_cast<D*>(pfx_def_keep(new D(def), [](void* p) { delete static_cast<D*>(p); }));
    rows_->push_back({type, x, y, kept});
    return kept;
  }
  // A definition kept without a row (for builders that place their own).
  template <typename D>
  D* keep(const D& def) {
    return static_cast<D*>(pfx_def_keep(new D(def), [](void* p) { delete static_cast<D*>(p); }));
  }
  void row(const gui_placement& r) { rows_->push_back(r); }
  void rows(const gui_placement* src) {
    for (; src->type != GUI_PLACEMENT_END; src++) rows_->push_back(*src);
  }

  void label(int32_t x, int32_t y, const char* text) { add(wt_label, x, y, wt_label_def{text}); }
  wt_toggle_def* toggle(int32_t x, int32_t y, uint8_t* v, const char* off, const char* on) {
    return add(wt_toggle, x, y, wt_toggle_def{v, -1, off, "^HELP^", on, "^HELP^"});
  }
  wt_int_def* number(int32_t x, int32_t y, int32_t* v, int32_t min, int32_t max, const char* label) {
    return add(wt_int, x, y, wt_int_def{label, min, max, v, -1, "^HELP^", -1});
  }
  wt_int_cb_def* number_cb(int32_t x, int32_t y, int32_t (*get)(), void (*set)(int32_t), int32_t min, int32_t max,
                           const char* label) {
    return add(wt_int_cb, x, y, wt_int_cb_def{label, min, max, get, set, -1, "^HELP^"});
  }
  wt_int_fmt_def* number_fmt(int32_t x, int32_t y, int32_t* v, int32_t min, int32_t max, const char* format) {
    return add(wt_int_fmt, x, y, wt_int_fmt_def{format, min, max, 4, v, -1, "^HELP^", -1});
  }
  // A vertical level bar, 3 x 4 cells.
  wt_bar_def* bar(int32_t x, int32_t y, int32_t* v, int32_t min, int32_t max, const char* label = "") {
    return add(wt_bar, x, y, wt_bar_def{BAR_VERTICAL, label, 3, 4, min, max, v, -1, "^HELP^", 0, nullptr, {}, 0});
  }
  wt_bar_cb_def* bar_cb(int32_t x, int32_t y, int32_t (*get)(), void (*set)(int32_t), int32_t min, int32_t max,
                        const char* label = "") {
    return add(wt_bar_cb, x, y,
               wt_bar_cb_def{BAR_VERTICAL, label, 3, 4, min, max, get, set, -1, "^HELP^", 0, nullptr, {}});
  }
  wt_knob_def* knob(int32_t x, int32_t y, int32_t* v, int32_t min, int32_t max) {
    return add(wt_knob, x, y, wt_knob_def{"", min, max, v, -1, "^HELP^", 0, {}});
  }
  wt_gen_link_def* link(int32_t x, int32_t y, uint8_t* v, int32_t a, int32_t b) {
    return add(wt_gen_link, x, y, wt_gen_link_def{a, b, v, "^HELP^", 0, 0, -1, -1});
  }
  wt_xy_def* pad(int32_t x, int32_t y, int32_t* vx, int32_t* vy, int32_t x_min, int32_t x_max, int32_t y_min,
                 int32_t y_max, int32_t w, int32_t h, void (*backdrop)(wt_xy_def*)) {
    return add(wt_xy, x, y,
               wt_xy_def{w, h, x_min, x_max, y_min, y_max, 0, 0, vx, vy, -1, -1, "^HELP^", backdrop, 0, {}});
  }
  wt_colour_def* colour(int32_t x, int32_t y, int32_t* r, int32_t* g, int32_t* b) {
    return add(wt_colour, x, y, wt_colour_def{r, g, b, -1, "^HELP^", 0, {}, 0, 0});
  }
  wt_picture_def* preview(int32_t x, int32_t y, picture* pic, void (*input)(wt_picture_def*),
                          void (*update)(wt_picture_def*)) {
    return add(wt_picture, x, y, wt_picture_def{pic, "^HELP^", input, update, 0});
  }
  template <int N>
  wt_cycle_def* cycle(int32_t x, int32_t y, uint8_t* v, const char* const (&names)[N]) {
    wt_cycle_of<N> d{};
    d.head = wt_cycle_def{N, v, -1};
    for (int i = 0; i < N; i++) d.items[i] = choice_item{names[i], "^HELP^"};
    return &add(wt_cycle, x, y, d)->head;
  }
  template <int N>
  wt_cycle_cb_def* cycle_cb(int32_t x, int32_t y, int32_t (*get)(), void (*set)(int32_t),
                            const char* const (&names)[N]) {
    wt_cycle_cb_of<N> d{};
    d.head = wt_cycle_cb_def{N, get, set, -1};
    for (int i = 0; i < N; i++) d.items[i] = choice_item{names[i], "^HELP^"};
    return &add(wt_cycle_cb, x, y, d)->head;
  }
  template <int N>
  wt_choice_def* choice(int32_t x, int32_t y, int32_t (*get)(), void (*set)(int32_t), const char* const (&names)[N]) {
    wt_choice_of<N> d{};
    d.head = wt_choice_def{N, -1, get, set};
    for (int i = 0; i < N; i++) d.items[i] = choice_item{names[i], "^HELP^"};
    return &add(wt_choice, x, y, d)->head;
  }
  // Radio items placed `across` to a row, 4 cells apart.
  template <int N>
  wt_radio_def* radio(int32_t x, int32_t y, int32_t (*get)(), void (*set)(int32_t), const char* const (&names)[N],
                      int32_t across) {
    wt_radio_of<N> d{};
    d.head = wt_radio_def{0, N, -1, get, set, 0x0e, 0x02};
    for (int i = 0; i < N; i++) d.items[i] = label_item{i % across * 4, i / across, names[i], "^HELP^"};
    return &add(wt_radio, x, y, d)->head;
  }

 private:
  std::vector<gui_placement>* rows_;
};

// The separator lines of a SET page in cell rows (pixel y = 3 + 8 row),
// each list ended by 0: across the page, over its left, middle and right
// thirds; the two upright lines between the thirds start at row `upright`.
struct pfx_separators {
  int8_t across[8];
  int8_t left[10];
  int8_t middle[10];
  int8_t right[8];
  int8_t upright;
  uint8_t bottom_strip;  // the page frame's bottom pattern strip
};
// The first rows of a SET page: the hook that keeps the maxima and serves
// the refresh flag, and the page frame with its separators.
void pfx_set_page_head(pfx_page_builder& b, const pfx_separators* lines);

// The generator panels GN<first + 1> and GN<first + 2> of a SET page: the
// work copy's generators first and first + 1 at page columns 1 and 21,
// rows 47 to 51.
void pfx_gen_panels(pfx_page_builder& b, int32_t first);

// The work picture of a pad: value 128 on a small cross at its centre.
void pfx_pad_centre(wt_xy_def* d);
// The work picture of a pad: value 128 along its middle column and row.
void pfx_pad_cross(wt_xy_def* d);
// Steps *value by the wheel within 0..count - 1, wrapping; nothing at 0.
void pfx_wheel_wrap(int32_t* value, int32_t count);
