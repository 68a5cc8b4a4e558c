/*
 * Turns the raw mouse record into GUI input and into pointer events for the deck preview under it.
 * Each call places the pointer, feeds the GUI if something changed, then picks the strip, the main
 * preview or neither by position. Preview positions are scaled to frame pixels and stored in the
 * channel's input state before the event is sent. The previous raw values, saved at the end, are
 * what the next call compares against, and the capture decides which preview may take a drag.
 */
#include "core/input/pointer.h"

#include <algorithm>

#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/decks/input_state.h"
#include "core/input/gui_shared.h"
#include "core/input/keys.h"
#include "core/input/services.h"
#include "core/input/winmsg.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"

pointer_block pointer = {0, 0, 0, 0, 0, -1, -1, -1, -1, -1};
int32_t pointer_region = 0;
int32_t pointer_capture = 0;

namespace {

constexpr int32_t STRIP_WIDTH = 160;
constexpr int32_t STRIP_ROW = 120;
constexpr int32_t PREVIEW_W = 640;
constexpr int32_t PREVIEW_H = 480;

// Measures the preview once, so the frame size must be set before the first call. A 1920 x 1080
// frame gives a thumb height of 360 and a margin of 60.
void first_use() {
  pointer_block& p = pointer;
  p.px = gfx_frame_width / 2;
  p.py = gfx_frame_height / 2;
  const float aspect = static_cast<float>(gfx_frame_width) / static_cast<float>(gfx_frame_height);
  p.thumb_height = static_cast<int32_t>(640.0f / aspect);
  p.margin = (480 - p.thumb_height) >> 1;
  p.started = 1;
}

// A row of a preview as a frame row; the last preview row would map one
// past the frame, so it is held on the frame's last row.
int32_t frame_row(int32_t offset, int32_t rows) {
  if (rows <= 0) return 0;
  // With 360 rows and a frame height of 1080, offset 359 maps to 1077, while offset 360 would give
  // 1080 and is held at 1079.
  return std::min(offset * gfx_frame_height / rows, gfx_frame_height - 1);
}

// The channel's buttons and wheel, the middle-button record, and the
// delivery of a main-preview event.
void preview_finish(int channel, bool deliver, int32_t wheel, int32_t left, int32_t right, int32_t middle) {
  input_state& in = input;
  if (wheel != 0) in.chan_wheel[channel] = wheel;
  in.chan_left[channel] = left;
  in.chan_right[channel] = static_cast<uint8_t>(right);
  in.chan_middle[channel] = static_cast<uint8_t>(middle);
  if (middle != pointer.prev_middle) input_svc.record_add(rec_clock, "mouse_wheel_button", middle ? "1" : "0", 1);
  if (deliver) {
    in.type = 3;
    input_select_channel(&in, -1);
    input_send_channel(channel);
    input_svc.fader_mode_input_select(channel);
  }
  in.chan_wheel[channel] = 0;
}

// The split view's quarter under the pointer.
int split_channel(int32_t px, int32_t py) {
  if (py < 240) return px < 320 ? 4 : 5;
  if (px < 320) return 3;
  // The lower right quarter is shared by three channels, chosen by the right-hand modifier keys;
  // right Ctrl wins over right Alt.
  return input.rctrl ? 2 : input.ralt ? 1 : 0;
}

}  // namespace

void mouse_input() {
  pointer_block& p = pointer;
  if (!p.started) first_use();
  input_state& in = input;

  const int32_t x = mouse_raw.x, y = mouse_raw.y, wheel = mouse_raw.wheel;
  const int32_t left = mouse_raw.left, right = mouse_raw.right, middle = mouse_raw.middle;
  // A negative coordinate counts back from the far edge: -10 in a GUI 1280 wide becomes 1270. The
  // clamp then keeps the pointer inside.
  p.px = x < 0 ? x + gui_width : x;
  p.py = y < 0 ? y + gui_height : y;
  p.px = std::max(0, std::min(p.px, gui_width - 4));
  p.py = std::max(0, std::min(p.py, gui_height - 5));

  const bool buttons_same = left == p.prev_left && right == p.prev_right && middle == p.prev_middle;
  // A release is a change, so it is not idle; the strip relies on this to pass the release on.
  const bool buttons_idle = buttons_same && !left && !right && !middle;
  const bool changed = x != p.prev_x || y != p.prev_y || wheel != 0 || !buttons_same;

  if (changed) {
    if (gui_active) {
      input_svc.gui_pointer_set(p.px, p.py);
      gui_in.event = 0;
      gui_in.x = p.px;
      gui_in.y = p.py;
      gui_in.left = left;
      gui_in.right = right;
      gui_in.wheel = wheel;
      gui_in.middle = middle;
      // A click is the step from up to down; the start value -1 counts as up.
      gui_in.left_click = left && p.prev_left != 1;
      gui_in.right_click = right && p.prev_right != 1;
      input_svc.gui_input();
      // Clicks and wheel are single pulses, so they are cleared once the GUI has had them.
      gui_in.left_click = gui_in.right_click = 0;
      gui_in.wheel = gui_in.middle = 0;
    }
    const int32_t page_x = gui_shift * STRIP_WIDTH;
    if (all_decks && p.px < STRIP_WIDTH && p.py < PREVIEW_H) {
      pointer_region = 2;
      const int32_t row = p.py / STRIP_ROW;
      // With a margin of 60 and a thumb height of 360, row 1 shows its picture from 135 to 224 and
      // belongs to channel 5, captured as 15.
      const int32_t top = row * STRIP_ROW + p.margin / 4;
      const int32_t rows = p.thumb_height / 4;
      const int channel = 6 - row;
      if (!buttons_idle && p.py >= top && p.py < top + rows &&
          (pointer_capture == -1 || pointer_capture == 16 - row)) {
        pointer_capture = 16 - row;
        in.chan_x[channel] = p.px * gfx_frame_width / STRIP_WIDTH;
        in.chan_y[channel] = frame_row(p.py - top, rows);
        if (wheel != 0) in.chan_wheel[channel] = wheel;
        in.chan_left[channel] = left;
        in.chan_right[channel] = static_cast<uint8_t>(right);
        in.chan_middle[channel] = static_cast<uint8_t>(middle);
        in.type = 3;
        input_select_channel(&in, -1);
        input_send_channel(channel);
        in.chan_wheel[channel] = 0;
      }
    } else if (p.px >= page_x && p.px < page_x + PREVIEW_W && p.py < PREVIEW_H &&
               !(menu_open || structure_open || about_open)) {
      // From here on px is relative to the preview, so the GUI has to get its position first. The
      // next call derives it afresh from the raw value.
      p.px -= page_x;
      pointer_region = 1;
      int channel = view_channel();
      if (pointer_capture == -1 || pointer_capture == channel) {
        pointer_capture = channel;
        const bool split = channel < 0 || channel >= INPUT_CHANNELS;
        if (split) channel = split_channel(p.px, p.py);
        // Hovering while the GUI is active leaves the channel's last position alone and delivers
        // the event even over the letterbox.
        if (gui_active && buttons_idle) {
          preview_finish(channel, true, wheel, left, right, middle);
        } else if (split) {
          // The quarter has to be chosen before this reduction. At px 500 the offset is 180, which
          // is column 1080 of a 1920-wide frame.
          p.px %= 320;
          p.py %= 240;
          const int32_t top = p.margin / 2, rows = p.thumb_height / 2;
          const bool inside = p.py >= top && p.py <= top + rows;
          if (inside) {
            in.chan_x[channel] = p.px * gfx_frame_width / 320;
            in.chan_y[channel] = frame_row(p.py - top, rows);
          }
          preview_finish(channel, inside, wheel, left, right, middle);
        } else {
          const bool inside = p.py >= p.margin && p.py <= p.margin + p.thumb_height;
          if (inside) {
            in.chan_x[channel] = p.px * gfx_frame_width / PREVIEW_W;
            in.chan_y[channel] = frame_row(p.py - p.margin, p.thumb_height);
          }
          preview_finish(channel, inside, wheel, left, right, middle);
        }
      }
    } else {
      pointer_region = 0;
    }
  }

  // Hovering sets the capture too, and this drops it again in the same call; only a held button
  // carries it to the next one.
  if (pointer_capture != -1 && !left && !right && !middle) pointer_capture = -1;
  p.prev_left = left;
  p.prev_right = right;
  p.prev_middle = middle;
  p.prev_x = x;
  p.prev_y = y;
  mouse_raw.wheel = 0;
}

void pointer_reset() {
  // The previous values of -1 match no button state, so the next call counts as a change, and the
  // cleared started flag makes it measure the frame again.
  pointer = pointer_block{0, 0, 0, 0, 0, -1, -1, -1, -1, -1};
  pointer_region = 0;
  pointer_capture = 0;
}
