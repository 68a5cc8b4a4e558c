// The black source: fills the frame with one colour, black by default.
#include <cstddef>
#include <cstring>

#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

// Three levels per deck, black when all are zero. Keys, encoders and state lines write them
// straight into the deck's state, while the panel bars point at the module's template. Encoders
// may leave a level outside 0 to 255 until the next render clamps it.
struct black_state {
  int32_t red;
  int32_t green;
  int32_t blue;
};

struct black_module {
  black_state templ;
  source_panel panel;
};
black_module black;

wt_bar_def red_bar = panel_bar("  r", 2053, 0, 255, &black.templ.red);
wt_bar_def green_bar = panel_bar("  g", 2053, 0, 255, &black.templ.green);
wt_bar_def blue_bar = panel_bar("  b", 2053, 0, 255, &black.templ.blue);
const gui_placement black_rows[] = {
    {wt_bar, 1, 0, &red_bar},
    {wt_bar, 7, 0, &green_bar},
    {wt_bar, 13, 0, &blue_bar},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// Key rows: the left-hand rows of the keyboard set one level each.
struct black_key {
  char key;
  // An offset rather than a pointer, so one constant table serves whichever deck's state is passed
  // in.
  size_t field;  // offset of the level in the state
  int32_t value;
};
const black_key black_keys[] = {
    {'Q', offsetof(black_state, red), 0},     {'W', offsetof(black_state, red), 64},
    {'E', offsetof(black_state, red), 128},   {'R', offsetof(black_state, red), 192},
    {'T', offsetof(black_state, red), 255},   {'A', offsetof(black_state, green), 0},
    {'S', offsetof(black_state, green), 64},  {'D', offsetof(black_state, green), 128},
    {'F', offsetof(black_state, green), 192}, {'G', offsetof(black_state, green), 255},
    {'Z', offsetof(black_state, blue), 0},    {'X', offsetof(black_state, blue), 64},
    {'C', offsetof(black_state, blue), 128},  {'V', offsetof(black_state, blue), 192},
    {'B', offsetof(black_state, blue), 255},  {0, 0, 0},
};

// State-line names, long and short.
struct black_name {
  const char* name;
  size_t field;
};
// The long names must match those written under MSG_WRITE_STATE, or saved levels would not be
// found again here.
const black_name black_names[] = {
    {"red_level", offsetof(black_state, red)},    {"green_level", offsetof(black_state, green)},
    {"blue_level", offsetof(black_state, blue)},  {"red", offsetof(black_state, red)},
    {"green", offsetof(black_state, green)},      {"blue", offsetof(black_state, blue)},
    {nullptr, 0},
};

// The offset must be that of an int32_t member, since nothing here checks it.
int32_t* level_at(black_state* st, size_t field) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(st) + field);
}

int32_t clamp_level(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

void black_input(source_call* rec, black_state* st) {
  // A key ends the call even when the table lacks it, so encoders are read only when there is no
  // key.
  if (const char key = source_key(rec)) {
    for (const black_key* k = black_keys; k->key; ++k)
      if (k->key == key) *level_at(st, k->field) = k->value;
    return;
  }
  int32_t* levels[3] = {&st->red, &st->green, &st->blue};
  const int32_t step = rec->input && rec->input->lctrl ? 16 : 8;
  for (int e = 0; e < 3; ++e) {
    int32_t delta = 0;
    if (!source_encoder(rec, e, &delta)) continue;
    // Worked in 64 bits so that a large delta cannot overflow, then saturated to int32_t. Level
    // 250 with delta 2 and step 8 is stored as 266.
    const int64_t v = int64_t(*levels[e]) + int64_t(delta) * step;  // render clamps it
    *levels[e] = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
  }
}

void black_render(source_call* rec, black_state* st) {
  // Clamping must come before the narrowing to bytes, where 266 would wrap to 10. The result is
  // stored back, so the next encoder turn starts from 255 and not from the overshoot.
  st->red = clamp_level(st->red);
  st->green = clamp_level(st->green);
  st->blue = clamp_level(st->blue);
  const uint8_t rgb[3] = {uint8_t(st->red), uint8_t(st->green), uint8_t(st->blue)};
  if ((st->red | st->green | st->blue) == 0)
    gfx_clear_frame(*rec->frame);
  else
    gfx_fill_frame(*rec->frame, rgb);
}

void black_apply(const source_call* rec, black_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  // Names must match exactly, case included; an unknown name leaves the state as it was.
  for (const black_name* n = black_names; n->name; ++n)
    if (!std::strcmp(n->name, f.name)) {
      *level_at(st, n->field) = atoi_clamp(f.value, 0, 255);
      return;
    }
}

}  // namespace

void src_black(uint8_t msg, source_call* rec) {
  black_state* st = static_cast<black_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      // Attaching resets the template, not the state in the call.
      black.templ = black_state{};
      break;
    case MSG_INPUT:
      black_input(rec, st);
      break;
    case MSG_RENDER:
      black_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      state_write(rec, "red_level,%d", st->red);
      state_write(rec, "green_level,%d", st->green);
      state_write(rec, "blue_level,%d", st->blue);
      break;
    case MSG_APPLY_LINE:
      black_apply(rec, st);
      break;
    case MSG_BUILD_GUI:
      panel_pair_build(rec, &black.panel, "BLACK", black_rows);
      break;
    default:
      break;
  }
  // Reached after every message, handled or not, so a case must leave by break and not by return.
  source_report(rec, &black.templ, sizeof(black_state));
}

void black_reset() {
  // Released first, because the assignment below overwrites the panel record.
  panel_release(&black.panel);
  black = black_module{};
}
