/*
 * Holds the shared input record and copies one pointer channel's stored values into its current
 * fields, choosing the channel directly or from the view mode.
 */
#include "core/decks/input_state.h"

#include <cstring>

#include "gfx/picture.h"

input_state input;
uint8_t view_mode = 0;
int32_t pointer_offset_x = 0;
int32_t pointer_offset_y = 0;

namespace {

// Pointer channel of each view mode; mode 7 is the four-deck split view,
// which has no channel. Modes above 8 show fader 1.
const int view_channels[] = {0, 3, 4, 5, 6, 1, 2, -1, 7};
constexpr int VIEW_MODES = int(sizeof view_channels / sizeof view_channels[0]);

// The lower bound is applied last, so a size of 0 gives 0; with a size of 640, 700 becomes 639.
int32_t clamp_to(int32_t v, int32_t size) {
  if (v > size - 1) v = size - 1;
  if (v < 0) v = 0;
  return v;
}

}  // namespace

int view_channel() { return view_mode < VIEW_MODES ? view_channels[view_mode] : 1; }

void input_select_channel(input_state* st, int channel) {
  if (channel == -1) channel = view_channel();
  // Also catches the -1 that view_channel returns for the split view.
  if (channel < 0 || channel >= INPUT_CHANNELS) return;
  st->x = st->chan_x[channel];
  st->y = st->chan_y[channel];
  if (pointer_offset_x != 0 || pointer_offset_y != 0) {
    st->x = clamp_to(st->chan_x[channel] + pointer_offset_x, gfx_frame_width);
    st->y = clamp_to(st->chan_y[channel] + pointer_offset_y, gfx_frame_height);
  }
  st->wheel = st->chan_wheel[channel];
  st->left = uint8_t(st->chan_left[channel]);
  st->right = st->chan_right[channel];
  st->middle = st->chan_middle[channel];
}

// The shared record keeps channel 7's position, buttons and wheel as its current fields after this
// call.
void input_tool_pointer(int32_t* x, int32_t* y) {
  input_select_channel(&input, 7);
  *x = input.x;
  *y = input.y;
}

void input_state_reset() {
  std::memset(&input, 0, sizeof input);
  view_mode = 0;
  pointer_offset_x = 0;
  pointer_offset_y = 0;
}
