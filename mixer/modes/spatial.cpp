// Spatial and random mix modes.
#include "mixer/modes/spatial.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "mixer/modes/mode_frames.h"

// Mixes two video inputs by copying boxes, bands or whole frames of B over A, at places set by the
// level, the pointer or chance. The mix_ functions at the end hand each message to a shared
// wrapper, which clears the parameter text on activate and calls the mode's body on render. A body
// asks for its inputs first, then either paints into A's pixels or builds the picture in a scratch
// frame and exchanges that with the result frame. The flash phases kept here are the state that
// lasts from one render to the next.
spatial_modes_state spatial_modes;

namespace {

using namespace mode_frames;

// Gives 0..255, so a test "rand_byte() <= level" passes with chance (level + 1) / 256.
int rand_byte() { return crt_rand() % 256; }
// A random value below n; a range below 1 (frames of a row or two) gives 0.
int rand_below(int n) { return n > 0 ? crt_rand() % n : 0; }

// The render part of a member: message 1 writes the empty text, only render
// reaches the body.
template <void (*Render)(mix_args*)>
void member(uint8_t msg, mix_args* args) {
  if (msg == MIX_ACTIVATE) args->param[0] = '\0';
  if (msg == MIX_RENDER) Render(args);
}

// Callers may pass a row just outside the frame, such as -1 for a band that starts at row 0; no
// range test is made here.
void hline(uint32_t* a, int64_t y) {
  gfx_line(a, 0, int32_t(y), gfx_frame_width - 1, int32_t(y), mixer.fader_outline_rgb);
}
void vline(uint32_t* a, int64_t x) {
  gfx_line(a, int32_t(x), 0, int32_t(x), gfx_frame_height - 1, mixer.fader_outline_rgb);
}

// B shown whole: copied over the frame that holds A.
void show_b() { copy_frame(*fader_result_frame(), fader_input_b()); }

// Leaves the scratch frame's result where A lives, by exchange.
void deliver_tmp(uint32_t** tmp) { swap_ptr(tmp, fader_result_frame()); }

int32_t stripe_height(const char* param) { return std::max(1, crt_atoi(param)); }

void strobo(mix_args* args) {
  if (args->level == 0 || args->level == 255) {
    mix_inputs(args->level, nullptr, nullptr);
    return;
  }
  // At level 64 the values 65..255 show A, 191 cases of 256, and the other 65 show B. For A the
  // provider call is enough, as its picture already lies in the result frame.
  if (args->level < rand_byte())
    fader_input_a();
  else
    show_b();
}

void stripe(mix_args* args) {
  uint32_t *a, *b;
  if (!mix_inputs(args->level, &a, &b) || !a || !b) return;
  const int64_t h = gfx_frame_height, n = stripe_height(args->param);
  // With one-row bands the lines would cover the neighbouring rows of A completely, so they get no
  // outline.
  const bool outline = mixer.fader_outline && n > 1;
  bool above = false;
  for (int64_t y = 0; y < h; y += n) {
    const bool copy = rand_byte() <= args->level;
    if (copy) {
      copy_box(a, b, 0, gfx_frame_width, y, std::min(y + n, h));
      // Adjacent B bands merge into one outlined block. The line above is left out when the band
      // above is B too, and the line drawn below a band is overwritten if the next band is copied.
      // With n = 16 and bands 0 and 16 copied, the line on row 16 disappears and the one on row 32
      // stays.
      if (outline && (!above || y == 0)) hline(a, y - 1);
      if (outline) hline(a, y + n);
    }
    above = copy;
  }
}

void stripe_input(mix_args* args) {
  static constexpr char keys[] = "ZXCVBNM";
  static constexpr const char* heights[] = {"1", "2", "4", "8", "16", "32", "48"};
  const char key = mix_key(args);
  // This test must come before strchr, which would find the terminator for key 0 and give index 7,
  // past the end of heights.
  if (!key) return;
  if (const char* k = std::strchr(keys, key)) {
    std::snprintf(args->param, MIXER_TEXT, "%s", heights[k - keys]);
  } else if (key == 'L') {
    // The sum is made in 64 bits so that a huge parameter cannot overflow; one above the limit
    // drops to the frame height - 1.
    const int64_t next = std::min<int64_t>(int64_t(crt_atoi(args->param)) + 1, gfx_frame_height - 1);
    std::snprintf(args->param, MIXER_TEXT, "%lld", static_cast<long long>(next));
  }
}

void fatstripe(mix_args* args) {
  uint32_t *a, *b;
  if (!mix_inputs(args->level, &a, &b) || !a || !b) return;
  // Rows left over after the last whole band of 8 stay A: with 100 rows there are 12 bands, and
  // rows 96..99 never change.
  for (int64_t band = 0; band < gfx_frame_height / 8; ++band)
    if (rand_byte() <= args->level) copy_box(a, b, 0, gfx_frame_width, band * 8, band * 8 + 8);
}

// shift1: A moves up and B comes in from below over the first half of the
// travel; over the second B comes down from the top and pushes A out.
void shift1(mix_args* args) {
  uint32_t* a = fader_input_a();
  uint32_t* b = fader_input_b();
  uint32_t** tmp = tmp_frame_var();
  if (!a || !b || !tmp) return;
  const int64_t h = gfx_frame_height, level = args->level;
  const bool first = level < 128;
  // With 480 rows, level 64 gives n = 241: A's rows from 241 on move to the top and B's first 241
  // rows follow from row 239. Level 127 shows B whole; level 128 has n = 480 again but with the
  // roles exchanged, so the second push starts from A whole.
  const int64_t n = (first ? level : 255 - level) * h / 127;
  const uint32_t* top = first ? a : b;
  const uint32_t* bottom = first ? b : a;
  copy_rows(*tmp, 0, top, n, h);
  copy_rows(*tmp, h - n, bottom, 0, n);
  deliver_tmp(tmp);
}

// shift2: B slides down from the top, pushing A out at the bottom.
void shift2(mix_args* args) {
  uint32_t* a = fader_input_a();
  uint32_t* b = fader_input_b();
  uint32_t** tmp = tmp_frame_var();
  if (!a || !b || !tmp) return;
  // With 480 rows, level 51 gives n = 96: B's last 96 rows land on top and A starts at row 96.
  const int64_t h = gfx_frame_height, n = int64_t(args->level) * h / 255;
  copy_rows(*tmp, 0, b, h - n, h);
  copy_rows(*tmp, n, a, 0, h - n);
  deliver_tmp(tmp);
}

// One band of B across the frame (rows) or down it (columns), its size
// from the level, at a random place.
template <bool Rows>
void one_stripe(mix_args* args) {
  uint32_t *a, *b;
  if (!mix_inputs(args->level, &a, &b) || !a || !b) return;
  const int64_t size = Rows ? gfx_frame_height : gfx_frame_width;
  const int64_t n = (size - 1) * args->level / 255;
  // The band ends at least one row or column before the frame's edge. With 480 rows and level 128,
  // n is 240 and the start is 0..238.
  const int64_t at = rand_below(int(size - n - 1));
  if (Rows)
    copy_box(a, b, 0, gfx_frame_width, at, at + n);
  else
    copy_box(a, b, at, at + n, 0, gfx_frame_height);
  if (!mixer.fader_outline) return;
  (Rows ? hline : vline)(a, at - 1);
  (Rows ? hline : vline)(a, at + n);
}

// Random bands of B whose sizes add up to the level's share of the frame.
template <bool Rows>
void many_stripes(mix_args* args) {
  uint32_t *a, *b;
  if (!mix_inputs(args->level, &a, &b) || !a || !b) return;
  const int64_t size = Rows ? gfx_frame_height : gfx_frame_width;
  int64_t budget = (size - 1) * args->level / 255;
  while (budget > 0) {
    // A band takes k + 1 rows or columns, at least 1 and at most what is left, so the loop ends
    // with the budget at exactly 0. Bands may overlap, so B can cover less than its share.
    const int64_t k = rand_below(int(budget));
    budget -= k + 1;
    const int64_t at = rand_below(int(size - k - 2));
    if (Rows)
      copy_box(a, b, 0, gfx_frame_width, at, at + k + 1);
    else
      copy_box(a, b, at, at + k + 1, 0, gfx_frame_height);
    if (mixer.fader_outline) {
      (Rows ? hline : vline)(a, at - 1);
      (Rows ? hline : vline)(a, at + k + 1);
    }
  }
}

void movebox(mix_args* args) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  const int64_t hw = int64_t(args->level) * (w - 1) / 255, hh = int64_t(args->level) * (h - 1) / 255;
  // The pointer is read before the inputs render, so a render that moves it does not affect this
  // box.
  const int64_t px = input.x, py = input.y;
  const int64_t x0 = std::max<int64_t>(0, px - hw), x1 = std::min(w - 1, px + hw);
  const int64_t y0 = std::max<int64_t>(0, py - hh), y1 = std::min(h - 1, py + hh);
  uint32_t *a, *b;
  if (!mix_inputs(args->level, &a, &b) || !a || !b) return;
  // A pointer far enough outside the frame leaves an empty box, and A stays as it is.
  if (x0 > x1 || y0 > y1) return;
  copy_box(a, b, x0, x1 + 1, y0, y1 + 1);
  if (mixer.fader_outline)
    gfx_rect(a, int32_t(x0 - 1), int32_t(y0 - 1), int32_t(x1 + 1), int32_t(y1 + 1), mixer.fader_outline_rgb);
}

void flash(mix_args* args) {
  int32_t& phase = spatial_modes.flash_phase[args->fader % MIXER_FADERS];
  if (args->level == 255 || args->level == 0) {
    mix_inputs(args->level, nullptr, nullptr);
    // The end levels set the phase, so a fade leaving 255 starts with B and one leaving 0 starts
    // with A.
    phase = args->level == 255;
    return;
  }
  if (phase)
    show_b();
  else
    fader_input_a();
  phase = !phase;
}

void offset(mix_args* args) {
  uint32_t *a, *b;
  if (!mix_inputs(args->level, &a, &b) || !a || !b) return;
  uint32_t** tmp = tmp_frame_var();
  if (!tmp) return;
  if (args->level < 128) {
    pix_displace(*tmp, a, b, args->level);
  } else {
    // Displacement falls again from 127 while B is added with weight 0 at level 128 up to 252 at
    // 254, so the two halves meet without a jump.
    pix_displace(*tmp, a, b, 255 - args->level);
    pix_mix_add(*tmp, b, 2 * args->level - 256, -1);
  }
  deliver_tmp(tmp);
}

}  // namespace

void mix_strobo(uint8_t msg, mix_args* args) { member<strobo>(msg, args); }
void mix_stripe(uint8_t msg, mix_args* args) {
  member<stripe>(msg, args);
  if (msg == MIX_INPUT) stripe_input(args);
}
void mix_fatstripe(uint8_t msg, mix_args* args) { member<fatstripe>(msg, args); }
void mix_shift1(uint8_t msg, mix_args* args) { member<shift1>(msg, args); }
void mix_shift2(uint8_t msg, mix_args* args) { member<shift2>(msg, args); }
void mix_1hstripe(uint8_t msg, mix_args* args) { member<one_stripe<true>>(msg, args); }
void mix_1vstripe(uint8_t msg, mix_args* args) { member<one_stripe<false>>(msg, args); }
void mix_movebox(uint8_t msg, mix_args* args) { member<movebox>(msg, args); }
void mix_hstripes(uint8_t msg, mix_args* args) { member<many_stripes<true>>(msg, args); }
void mix_vstripes(uint8_t msg, mix_args* args) { member<many_stripes<false>>(msg, args); }
void mix_flash(uint8_t msg, mix_args* args) { member<flash>(msg, args); }
void mix_offset(uint8_t msg, mix_args* args) { member<offset>(msg, args); }

void spatial_modes_reset() { spatial_modes = spatial_modes_state{}; }
