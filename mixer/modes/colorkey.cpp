// The colour-key mode.
#include "mixer/modes/colorkey.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/decks/input_state.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/mode_frames.h"

colorkey_state colorkey = {0, -1, -1, nullptr, 0};
uint8_t pointer_pick;

namespace {

using namespace mode_frames;

void picking(int32_t on) {
  colorkey.colorkey_picking = on;
  pointer_pick = uint8_t(on);
}

// A frame-sized buffer of the mode's own (one spare row like the engine's
// frames), kept until the frame size changes.
uint32_t* own_frame() {
  const int64_t bytes = int64_t(gfx_frame_width) * 4 * (gfx_frame_height + 1);
  if (colorkey.own_frame && colorkey.own_bytes == bytes) return colorkey.own_frame;
  std::free(colorkey.own_frame);
  colorkey.own_frame = nullptr;
  colorkey.own_bytes = 0;
  if (ALLOC_MEM(&colorkey.own_frame, int32_t(bytes), 0)) colorkey.own_bytes = bytes;
  return colorkey.own_frame;
}

// Input B apart from A: while B's provider runs, the main frame and the
// frame that holds A point at the mode's own buffer, so a provider that
// renders or copies B into them (as they do at level 255) leaves A and the
// deck frames alone.
uint32_t* input_b_apart() {
  uint32_t* own = own_frame();
  if (!own) return fader_input_b();
  uint32_t** a_var = fader_result_frame();
  uint32_t* const main = gfx_frame;
  uint32_t* const a_frame = *a_var;
  gfx_frame = own;
  *a_var = own;
  uint32_t* b = fader_input_b();
  *a_var = a_frame;
  gfx_frame = main;
  return b;
}

}  // namespace

void mix_colorkey(uint8_t msg, mix_args* args) {
  switch (msg) {
    case MIX_ACTIVATE:
      args->param[0] = '\0';
      return;
    case MIX_DEACTIVATE:
      picking(0);
      return;
    case MIX_INPUT: {
      const char key = mix_key(args);
      if (key == 'C' && colorkey_set) std::memset(colorkey_set, 0, COLORKEY_SET_BYTES);
      if (key == 'X') picking(1);
      if (key == 'Z') {
        picking(0);
        return;
      }
      const input_state* in = args->input;
      if (colorkey.colorkey_picking && in && in->type == 3 && in->left) {
        colorkey.colorkey_pick_x = in->x;
        colorkey.colorkey_pick_y = in->y;
      }
      return;
    }
    case MIX_RENDER:
      break;
    default:
      return;
  }
  uint32_t* a = fader_input_a();
  const uint32_t* b = input_b_apart();
  if (!a || !b) return;
  const uint8_t* set = colorkey_set;
  if (colorkey.colorkey_pick_x != -1) {
    // The input record keeps the pointer in the frame; a position written
    // from elsewhere is kept there too.
    const int64_t x = std::clamp(colorkey.colorkey_pick_x, 0, gfx_frame_width - 1);
    const int64_t y = std::clamp(colorkey.colorkey_pick_y, 0, gfx_frame_height - 1);
    if (colorkey_set) colorkey_set[colorkey_cell(b[y * gfx_frame_width + x])] = 1;
    colorkey.colorkey_pick_x = colorkey.colorkey_pick_y = -1;
  }
  auto shown = [set, b](int64_t i) { return !set || !set[colorkey_cell(b[i])]; };
  if (mixer.fader_outline) outline_pass(a, shown, outline_word());
  const int64_t n = int64_t(gfx_frame_width) * gfx_frame_height;
  for (int64_t i = 0; i < n; ++i)
    if (shown(i)) a[i] = b[i];
}

void colorkey_reset() {
  std::free(colorkey.own_frame);
  colorkey = colorkey_state{0, -1, -1, nullptr, 0};
  pointer_pick = 0;
}
