// The mixer frame, from the captures of the previous output to the output
// stage, in the order of its steps.
#include "mixer/frame.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/gl/glgpu.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/resample.h"
#include "mixer/finish/colour.h"
#include "mixer/finish/mblur.h"
#include "mixer/finish/overlays.h"
#include "mixer/control/presets.h"
#include "mixer/finish/transitions.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/modes.h"
#include "mixer/start_jobs.h"
#include "mixer/timedistort.h"
#include "posteffects/kernels/shift.h"

// Builds one output picture a frame. mixer_frame first lets the transition and overlays copy the
// previous output, then lets the test card, the logo screen or a changed deck take the whole
// frame; otherwise it mixes the decks through the faders in the main frame and finishes the result
// in the output frame. Modes pull their decks through input callbacks, so a deck is rendered when
// a mode asks for it, and mixer.deck_rendered stops a second rendering. The steps share buffers
// through global pointers that they exchange, so a pointer kept across a step may name another
// buffer. mixer_frame_init has to run after the frame size is set.
uint32_t* view_frame = nullptr;
uint32_t* history_frames[HISTORY_FRAMES] = {};
uint8_t history_index = 0;
uint8_t history_filled = 0;
uint8_t history_users = 0;
uint8_t history_after_colour = 0;
uint8_t monoscope_on = 0;
uint8_t corner_picture_on = 0;
uint32_t* xf_old_frame = nullptr;
uint8_t glgpu_on = 0;
// The output stage's shading picture and shift, set by the engine's start-up
// from the configuration.
picture output_shader;
int32_t output_shift_x = 0;
int32_t output_shift_y = 0;
mixer_frame_state mixer_fs;

const char test_card_name[] = "lumenvortex\\mixer\\testcard.tga";
const char test_card_digits_name[] = "lumenvortex\\mixer\\testcard_digits.tga";
const char corner_picture_name[] = "lumenvortex\\mixer\\corner.tga";

namespace {

// Widened before multiplying, so the pixel count is not formed in 32-bit arithmetic where size_t
// is wider.
size_t frame_pixels() { return size_t(gfx_frame_width) * size_t(gfx_frame_height); }

// A missing buffer makes the copy a no-op, so callers need not test theirs. Equal pointers are
// skipped as well, since memcpy must not be given overlapping ranges.
void copy_frame(uint32_t* dst, const uint32_t* src) {
  if (dst && src && dst != src) std::memcpy(dst, src, frame_pixels() * 4);
}

// Returns a reference to the pointer variable, not the pointer, so that std::swap on out_frame()
// or tmp_frame() exchanges the buffers for every later step.
uint32_t*& out_frame() { return gfx_frame2; }
uint32_t*& tmp_frame() { return *slot_frame(FRAME_ROLE_WORK, 0); }

// ---- input providers ------------------------------------------------------

// What the providers of the fader being run have handed out in this pass:
// each renders or exchanges once and returns the same buffer afterwards.
struct fader_pass {
  // Null until the input is first asked for; run_fader clears both for each fader it runs. A mode
  // may therefore call its input function repeatedly and a deck is still rendered once.
  uint32_t* a;
  uint32_t* b;
  bool a_asked;
};
fader_pass pass;

// Deck d at fader level `level` where the fader expects it: rendered decks
// are taken from their deck frame (copied into the main frame at 255);
// the others are rendered, at 255 straight into the main frame, below it
// into their deck frame by exchange. `view` keeps a copy in the deck frame
// for the view; `mark_full` marks the deck rendered at 255 without it.
uint32_t* provide_deck(int d, int32_t level, bool view, bool mark_full, void (*render)(int, uint32_t**)) {
  // Rendered earlier in this frame, by a fader or by view_decks. Below 255 the deck frame itself
  // is handed out; at 255 the picture must also lie in the main frame, as if it had been rendered
  // there.
  if (mixer.deck_rendered[d]) {
    if (level != 255) return deck_frames[d];
    copy_frame(gfx_frame, deck_frames[d]);
    // Fader 3 may have either the main frame or the output frame as its result, depending on
    // master_last, so the master at full level is put into both.
    if (d == DECK_MASTER) copy_frame(out_frame(), deck_frames[d]);
    return gfx_frame;
  }
  if (level == 255) {
    render(d, nullptr);
    if (view) copy_frame(deck_frames[d], gfx_frame);
    // Without a view copy or mark_full the flag stays clear, because the deck frame does not hold
    // this frame's picture and a later reader would take an old one from it.
    if (view || mark_full) mixer.deck_rendered[d] = 1;
    if (d == DECK_MASTER) copy_frame(out_frame(), gfx_frame);
    return gfx_frame;
  }
  // The renderer is given no target and draws where gfx_frame points. Lending it the deck's buffer
  // for the call leaves the mix in the main frame untouched; the second exchange must follow
  // directly, or the two buffers stay swapped for the steps after it.
  std::swap(gfx_frame, deck_frames[d]);
  render(d, nullptr);
  std::swap(gfx_frame, deck_frames[d]);
  mixer.deck_rendered[d] = 1;
  return deck_frames[d];
}

// Deck 0 is the base of the mix and goes straight into the main frame whatever the fader level.
// Views 1 and 7 need their copy now, because the other deck is mixed over this buffer afterwards.
uint32_t* input_deck_down() {
  pass.a_asked = true;
  if (pass.a) return pass.a;
  if (!mixer.deck_rendered[0]) {
    render_deck(0, nullptr);
    if (view_mode == 1 || view_mode == 7) copy_frame(deck_frames[0], gfx_frame);
    mixer.deck_rendered[0] = 1;
  }
  return pass.a = gfx_frame;
}

uint32_t* input_deck_up() {
  if (pass.b) return pass.b;
  return pass.b = provide_deck(1, mixer.cross_fade_live, view_mode == 2 || view_mode == 7, false, render_deck);
}

// Fader 2 mixes over fader 1's result where it lies, in the main frame.
uint32_t* input_main_frame() {
  pass.a_asked = true;
  return pass.a = gfx_frame;
}

uint32_t* input_deck_right() {
  if (pass.b) return pass.b;
  return pass.b = provide_deck(2, mixer.cross_fade2_live, view_mode == 3 || view_mode == 7, true, render_deck);
}

uint32_t* input_out_frame() {
  pass.a_asked = true;
  return pass.a = out_frame();
}

uint32_t* input_deck_master() {
  if (pass.b) return pass.b;
  // With master_with_fx off the deck is rendered plain here, and mixer_frame runs the master's
  // effects over the whole mix instead.
  return pass.b = provide_deck(3, mixer.cross_fade3_live, view_mode == 4, true,
                               master_with_fx ? render_deck : render_deck_plain);
}

// ---- running a fader ----------------------------------------------------------

// A fader's own settings that its run puts into fader 1's fields, which the
// modes read.
struct fader_settings {
  int32_t map, mix, outline, outline_fade, outline_fade_dir, map_3rd, rotate, rotate_pos, key_level;
  uint8_t rgb[3];
};

// Faders 2 and 3 have no third map of their own, so they pass 0 for map_3rd.
fader_settings settings_of(int f) {
  const mixer_state& m = mixer;
  if (f == 1)
    return {m.fader2_map, m.fader2_mix, m.fader2_outline, m.fader2_outline_fade, m.fader2_outline_fade_dir, 0,
            m.fader2_rotate, m.fader2_rotate_pos, m.fader2_key_level,
            {m.fader2_outline_rgb[0], m.fader2_outline_rgb[1], m.fader2_outline_rgb[2]}};
  if (f == 2)
    return {m.fader3_map, m.fader3_mix, m.fader3_outline, m.fader3_outline_fade, m.fader3_outline_fade_dir, 0,
            m.fader3_rotate, m.fader3_rotate_pos, m.fader3_key_level,
            {m.fader3_outline_rgb[0], m.fader3_outline_rgb[1], m.fader3_outline_rgb[2]}};
  return {m.fader_map, m.fader_mix, m.fader_outline, m.fader_outline_fade, m.fader_outline_fade_dir,
          m.fader_map_3rd, m.fader_rotate, m.fader_rotate_pos, m.fader_key_level,
          {m.fader_outline_rgb[0], m.fader_outline_rgb[1], m.fader_outline_rgb[2]}};
}

// The outline colour is not written here: run_fader copies it separately for faders 2 and 3 and
// does not put fader 1's back. That holds because outline_colours computes it anew before fader 1
// runs in the next mixed frame.
void settings_put(const fader_settings& s) {
  mixer_state& m = mixer;
  m.fader_map = s.map;
  m.fader_mix = s.mix;
  m.fader_outline = s.outline;
  m.fader_outline_fade = s.outline_fade;
  m.fader_outline_fade_dir = s.outline_fade_dir;
  m.fader_map_3rd = s.map_3rd;
  m.fader_rotate = s.rotate;
  m.fader_rotate_pos = s.rotate_pos;
  m.fader_key_level = s.key_level;
}

// The pointer channels of faders 1, 2, 3 (fader 3's is the final output's).
constexpr int fader_channel[MIXER_FADERS] = {1, 2, 0};

// Runs fader f (0, 1, 2) in its mode of this frame. An unknown mode leaves
// the frames as they are.
void run_fader(int f, int32_t level, const char* mode, const char* param, mix_input_fn a, mix_input_fn b,
               uint32_t** result) {
  fader_input_a = a;
  fader_input_b = b;
  fader_frame_a = result;
  // Forgets the buffers of the fader before; otherwise this fader's inputs would return those
  // instead of providing their own.
  pass = fader_pass{};
  const int32_t row = mixmode_index(mode);
  if (row >= 0) {
    fader_settings kept{};
    if (f > 0) {
      // Modes read fader 1's fields whichever fader runs, so those are saved, replaced for the
      // call and restored. Whatever a mode writes into the exchanged fields is thus dropped for
      // faders 2 and 3, but stays for fader 1.
      kept = settings_of(0);
      const fader_settings own = settings_of(f);
      settings_put(own);
      std::memcpy(mixer.fader_outline_rgb, own.rgb, 3);
    }
    mix_args args{};
    args.level = level;
    // The text is copied into the argument's own buffer and cut to its size, and it passes through
    // "%s" so that a percent sign in it is not taken as a format.
    std::snprintf(args.param, sizeof args.param, "%s", param);
    args.fader = static_cast<uint8_t>(f);
    input_select_channel(&input, fader_channel[f]);
    mix_modes[row].fn(MIX_RENDER, &args);
    if (f > 0) settings_put(kept);
    // Reads *result after the mode has run, since the mode may have exchanged the buffer behind
    // it. Faders present as 1 to 3; 0 is the finished picture in mixer_frame.
    if (glgpu_on) gl_present(f + 1, rec_clock, *result, 0);
  }
  fader_input_a = fader_input_none;
  fader_input_b = fader_input_none;
  fader_frame_a = nullptr;
}

// ---- per-frame state ------------------------------------------------------------

struct fader_block {
  // Pointers into the mixer's own fields, so one loop can serve all three faders and its writes
  // reach the state even through a const fader_block.
  int32_t *rotate, *rotate_dir, *rotate_gen, *rotate_add, *rotate_pos;
  float* rotate_posf;
  int32_t *seq_play, *seq_delay;
  float* seq_pos;
  int32_t *outline_fade, *outline_fade_dir, *r, *g, *b;
  uint8_t* rgb;
  int32_t* live;
  int32_t *invert, *map;
};

fader_block block_of(int f) {
  mixer_state& m = mixer;
  if (f == 1)
    return {&m.fader2_rotate, &m.fader2_rotate_dir, &m.fader2_rotate_gen, &m.fader2_rotate_add,
            &m.fader2_rotate_pos, &m.fader2_rotate_posf, &m.fader2_seq_play, &m.fader2_seq_delay,
            &m.fader2_seq_pos, &m.fader2_outline_fade, &m.fader2_outline_fade_dir, &m.fader2_outline_r,
            &m.fader2_outline_g, &m.fader2_outline_b, m.fader2_outline_rgb, &m.cross_fade2_live,
            &m.fader2_invert, &m.fader2_map};
  if (f == 2)
    return {&m.fader3_rotate, &m.fader3_rotate_dir, &m.fader3_rotate_gen, &m.fader3_rotate_add,
            &m.fader3_rotate_pos, &m.fader3_rotate_posf, &m.fader3_seq_play, &m.fader3_seq_delay,
            &m.fader3_seq_pos, &m.fader3_outline_fade, &m.fader3_outline_fade_dir, &m.fader3_outline_r,
            &m.fader3_outline_g, &m.fader3_outline_b, m.fader3_outline_rgb, &m.cross_fade3_live,
            &m.fader3_invert, &m.fader3_map};
  return {&m.fader_rotate, &m.fader_rotate_dir, &m.fader_rotate_gen, &m.fader_rotate_add, &m.fader_rotate_pos,
          &m.fader_rotate_posf, &m.fader_seq_play, &m.fader_seq_delay, &m.fader_seq_pos, &m.fader_outline_fade,
          &m.fader_outline_fade_dir, &m.fader_outline_r, &m.fader_outline_g, &m.fader_outline_b,
          m.fader_outline_rgb, &m.cross_fade_live, &m.fader_invert, &m.fader_map};
}

// The float position collects fractions of a step across frames, and the integer that the modes
// read is derived from it at the end. With add 256, direction 2 and 20 ms, the move is 256 / 256 *
// 20 / 2 = 10; a negative direction turns it the other way.
void rotate_faders(int32_t elapsed) {
  for (int f = 0; f < MIXER_FADERS; ++f) {
    const fader_block fb = block_of(f);
    float& pos = *fb.rotate_posf;
    // A direction of 0 would divide by zero: it stands still.
    if (*fb.rotate && *fb.rotate_dir != 0)
      pos += (float(*fb.rotate_add) * 0.00390625f * float(elapsed)) / float(*fb.rotate_dir);
    // The generator's movement adds to the steady rotation, and works without it as well. The
    // loops below wrap by 255, so 260 becomes 5 and -3 becomes 252.
    if (*fb.rotate_gen) pos += float(mixer.global_gen.out_x) * 0.00390625f * float(elapsed);
    while (pos < 0.0f) pos += 255.0f;
    while (pos > 255.0f) pos -= 255.0f;
  }
  for (int f = 0; f < MIXER_FADERS; ++f) {
    const fader_block fb = block_of(f);
    *fb.rotate_pos = static_cast<int32_t>(*fb.rotate_posf) & 255;
  }
}

// Each request counts once: the flag is cleared before the map is checked, so a request for a map
// that fadermap_own refuses is dropped rather than kept for later. The thumbnail is inverted with
// the map so that the two agree; a byte of 10 becomes 245.
void invert_maps() {
  for (int f = 0; f < MIXER_FADERS; ++f) {
    const fader_block fb = block_of(f);
    if (!*fb.invert) continue;
    *fb.invert = 0;
    if (!fadermap_own(*fb.map)) continue;
    fadermap_entry& e = fadermaps[*fb.map];
    for (picture* p : {&e.map, &e.thumb}) {
      if (!p->pixels) continue;
      const size_t n = size_t(p->width) * size_t(p->height);
      for (size_t i = 0; i < n; ++i) p->pixels[i] = static_cast<uint8_t>(~p->pixels[i]);
    }
  }
}

struct fader_mode {
  const char* mode;
  const char* param;
};

// While a sequence plays, the mode comes from the fader's history instead of its current setting.
// The call moves the sequence on, so it must be made once per fader and frame. The result points
// at the mixer's texts and does not copy them.
fader_mode mode_of_frame(int f) {
  const fader_block fb = block_of(f);
  const fader_fields& ff = fader_fields_of(f);
  if (!*fb.seq_play) return {*ff.mode, *ff.param};
  float& pos = *fb.seq_pos;
  int i = static_cast<int>(pos);
  // Guards the history arrays against a position outside them, which reads as entry 0.
  if (i < 0 || i >= MIXER_HISTORY) i = 0;
  const fader_mode m{(*ff.mode_history)[i], (*ff.param_history)[i]};
  // Delay 0 moves one entry a frame, 127 stands still, and 63 moves about half an entry, so each
  // mode lasts about two frames. A position of 7.5 wraps to 0.5.
  pos += 1.0f - float(*fb.seq_delay) / 127.0f;
  if (pos > 7.0f) pos -= 7.0f;
  return m;
}

// Must run before the faders, which pick these bytes up as their outline colour. With the fade on,
// the colour follows the live level: at level 64 a red of 200 gives 64 * 200 / 255 = 50, and with
// a negative direction (255 - 64) * 200 / 255 = 149.
void outline_colours() {
  for (int f = 0; f < MIXER_FADERS; ++f) {
    const fader_block fb = block_of(f);
    const int32_t rgb[3] = {*fb.r, *fb.g, *fb.b};
    const int32_t l = *fb.outline_fade_dir < 0 ? 255 - *fb.live : *fb.live;
    for (int c = 0; c < 3; ++c)
      fb.rgb[c] = static_cast<uint8_t>(*fb.outline_fade ? l * rgb[c] / 255 : rgb[c]);
  }
}

// ---- steps of the frame --------------------------------------------------------

void captures() {
  xf_request_capture(xf_old_frame, out_frame());
  fx_overlays_capture(out_frame());
}

void history_capture(const uint32_t* frame) {
  // With no users the slot index stands still and nothing is copied, so an unused history costs no
  // time.
  if (!history_users) return;
  history_frames_alloc();
  // The mask wraps slot 7 to 0 and relies on HISTORY_FRAMES being 8.
  history_index = static_cast<uint8_t>((history_index + 1) & 7);
  copy_frame(history_frames[history_index], frame);
  // When the users change the whole history starts over from this frame:
  // the slots not written since read as it (history_filled), which spares
  // seven copies in that frame.
  if (history_users != mixer_fs.history_users_prev)
    history_filled = 1;
  else if (history_filled < HISTORY_FRAMES)
    ++history_filled;
}

// The main frame moved by (pos, start) with wrap-around, each source row
// starting effect_row_size pixels after the end of the one before.
void effect_rows(int32_t elapsed) {
  mixer_state& m = mixer;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (w <= 0 || h <= 0) return;
  // Both offsets grow with the elapsed time and are reduced to the frame in 64 bits before they
  // are stored. C++ remainders keep the sign, so a negative one is raised by h or w: row -3 of 480
  // becomes 477.
  int64_t start = m.effect_row_start + int64_t(elapsed) * m.effect_row_start_add;
  if (m.effect_row_start_add_rand > 0) start += int64_t(crt_rand() % m.effect_row_start_add_rand) * elapsed;
  start %= h;
  if (start < 0) start += h;
  m.effect_row_start = static_cast<int32_t>(start);
  int64_t pos = m.effect_row_pos + int64_t(elapsed) * m.effect_row_pos_add;
  if (m.effect_row_pos_add_rand > 0) pos += int64_t(elapsed) * (crt_rand() % m.effect_row_pos_add_rand);
  pos %= w;
  if (pos < 0) pos += w;
  m.effect_row_pos = static_cast<int32_t>(pos);
  if (m.effect_row_size_rand > 0) m.effect_row_size = crt_rand() % m.effect_row_size_rand;
  // Once neither offset has any movement set, both return to zero, so the picture goes back to its
  // place instead of staying where it had drifted.
  if (m.effect_row_start_add + m.effect_row_start_add_rand == 0 && m.effect_row_pos_add + m.effect_row_pos_add_rand == 0) {
    start = pos = 0;
    m.effect_row_start = m.effect_row_pos = 0;
  }
  if (start == 0 && pos == 0 && m.effect_row_size == 0) return;
  uint32_t* tmp = tmp_frame();
  const uint32_t* src = gfx_frame;
  if (!tmp || !src) return;
  const int64_t n = w * h;
  const int64_t skip = m.effect_row_size < 0 ? 0 : m.effect_row_size % n;
  // Source pixel 0 lands at (pos, start): with w 640, start 2 and pos 10, d begins at 1290. Source
  // and destination run on separately and wrap at the end of the frame.
  int64_t d = (start * w + pos) % n, s = 0;
  for (int64_t row = 0; row < h; ++row) {
    for (int64_t x = 0; x < w; ++x) {
      tmp[d] = src[s];
      if (++d == n) d = 0;
      if (++s == n) s = 0;
    }
    // Skipping pixels between rows slants the picture. With w 640 and skip 5, the second row
    // written begins at source pixel 645, the third at 1290.
    s = (s + skip) % n;
  }
  copy_frame(gfx_frame, tmp);
}

void corner_picture() {
  const picture& p = mixer_fs.corner_picture;
  if (!corner_picture_on || !p.pixels || p.type != PIC_32BIT) return;
  gfx_blit_add(out_frame(), 560, 20, -1, -1, &p, 0, 0);
}

// Both targets are passed as pointer variables because a running transition exchanges them; the
// overlays fetch out_frame() again afterwards.
void transition() { xf_request_run(xf_old_frame, &gfx_frame_xf, &out_frame(), rec_clock); }

void overlays() { fx_overlays_frame(out_frame(), rec_clock); }

void output_stage() {
  // The shift needs separate source and destination, so it goes through the work frame and the two
  // are exchanged. The local out is fetched after this, or the later steps would change the
  // unshifted buffer.
  if ((output_shift_x || output_shift_y) && tmp_frame()) {
    frame_shift(tmp_frame(), out_frame(), output_shift_x, output_shift_y);
    std::swap(tmp_frame(), out_frame());
  }
  uint32_t* out = out_frame();
  if (output_shader.pixels) pix_multiply(out, reinterpret_cast<const uint32_t*>(output_shader.pixels));
  const mixer_state& m = mixer;
  if (m.master_level != 255) {
    // Repeats the level in the three low bytes, one factor per channel: 128 gives 0x808080. Level
    // 255 skips the pass, as it would leave the picture as it is.
    const uint32_t l = static_cast<uint32_t>(m.master_level) & 255;
    pix_scale_channels(out, l + l * 256 + l * 65536);
  }
  if (m.scanline_blank) {
    const int64_t w = gfx_frame_width, h = gfx_frame_height;
    // Both counts are clamped to 0..h, so the clears stay inside the frame even when the two bands
    // overlap. In 480 rows a bottom of 20 blanks rows 460 to 479.
    const int64_t top = std::min<int64_t>(std::max(m.scanline_blank_top, 0), h);
    const int64_t bottom = std::min<int64_t>(std::max(m.scanline_blank_bottom, 0), h);
    std::memset(out, 0, size_t(top * w) * 4);
    std::memset(out + (h - bottom) * w, 0, size_t(bottom * w) * 4);
  }
}

// The card is drawn with 640-pixel rows into its own buffer, then copied or
// resampled to the frame.
void test_card() {
  uint32_t* card = mixer_fs.card;
  uint32_t* out = out_frame();
  if (!card || !out) return;
  const picture& pic = mixer_fs.test_card_picture;
  if (pic.pixels && pic.type == PIC_32BIT && pic.width == TEST_CARD_W && pic.height == TEST_CARD_H)
    std::memcpy(card, pic.pixels, size_t(TEST_CARD_W) * TEST_CARD_H * 4);
  else
    std::memset(card, 0, size_t(TEST_CARD_W) * TEST_CARD_H * 4);
  // Fills the 160 x 120 corner at the upper right with grey noise, the same random byte in all
  // three channels, and keeps the top byte of each pixel.
  for (int y = 0; y < 120; ++y)
    for (int x = 480; x < TEST_CARD_W; ++x) {
      const uint32_t v = static_cast<uint32_t>(crt_rand()) & 255;
      uint32_t& p = card[y * TEST_CARD_W + x];
      p = (p & 0xFF000000u) | v | v << 8 | v << 16;
    }
  const picture& digits = mixer_fs.test_card_digits;
  if (digits.pixels && digits.type == PIC_8BIT) {
    char now[32] = {};
    date_time_string(now);
    // The blits take no destination size, so the frame size is set to the card's for them. It must
    // be restored before the size test below, which chooses between copying and resampling.
    const int32_t saved_w = gfx_frame_width, saved_h = gfx_frame_height;
    gfx_frame_width = TEST_CARD_W;
    gfx_frame_height = TEST_CARD_H;
    // Glyph g starts at row 50 * g of the strip, so 3 is at row 150. Characters that are not
    // digits fall outside 0..10 and are not drawn.
    auto glyph = [&](int x, int g) {
      if (g >= 0 && g <= 10) gfx_blit8_key(card, x, 40, 24, 40, &digits, 0, 50 * g, 127);
    };
    glyph(510, now[7] - '0');
    glyph(530, now[8] - '0');
    // Glyph 10 is drawn while now[12] holds an odd digit, so it appears and disappears as that
    // digit changes.
    if ((now[12] - '0') & 1) glyph(550, 10);
    glyph(570, now[9] - '0');
    glyph(590, now[10] - '0');
    gfx_frame_width = saved_w;
    gfx_frame_height = saved_h;
  }
  if (gfx_frame_width == TEST_CARD_W && gfx_frame_height == TEST_CARD_H)
    std::memcpy(out, card, size_t(TEST_CARD_W) * TEST_CARD_H * 4);
  else
    gfx_resample_bilinear_rgb(out, gfx_frame_width, gfx_frame_height, card, TEST_CARD_W, TEST_CARD_H, TEST_CARD_W,
                              gfx_frame_width);
}

// Runs one render source outside the decks: a time step first, then a render into the output
// frame. If the table has no row of that name, the output stays as it is.
void logo_screen(int32_t elapsed) {
  for (const source_row* r = source_rows; r->entry; ++r) {
    if (std::strcmp(r->name, "tavrel") != 0) continue;
    source_call rec;
    rec.time_step = static_cast<uint8_t>(elapsed);
    rec.slot = 0;
    rec.frame = &out_frame();
    r->entry(MSG_TIME_STEP, &rec);
    r->entry(MSG_RENDER, &rec);
    return;
  }
}

// Renders the decks the view shows but no fader asked for, into their own frames, so the mix is
// not disturbed. It runs ahead of fader 3: a master rendered here for view 4 is then taken from
// its deck frame.
void view_decks() {
  const bool v7 = view_mode == 7;
  if ((view_mode == 1 || v7) && !mixer.deck_rendered[0]) {
    std::swap(gfx_frame, deck_frames[0]);
    render_deck(0, nullptr);
    std::swap(gfx_frame, deck_frames[0]);
    mixer.deck_rendered[0] = 1;
  }
  for (int d = 1; d <= 3; ++d) {
    const bool shown = view_mode == d + 1 || (v7 && d < 3);
    if (!shown || mixer.deck_rendered[d]) continue;
    std::swap(gfx_frame, deck_frames[d]);
    render_deck(d, nullptr);
    std::swap(gfx_frame, deck_frames[d]);
    mixer.deck_rendered[d] = 1;
  }
}

}  // namespace

void mixer_frame(int32_t elapsed) {
  mixer_state& m = mixer;
  // Must come first, while the output frame still holds the previous picture; each path below
  // draws over it.
  captures();
  // run_fader selects a pointer channel for each fader, so the position is kept here and put back
  // after the corner picture.
  const int32_t keep_x = input.x, keep_y = input.y;

  if (monoscope_on) {
    test_card();
    return;
  }
  if (logo_screen_on) {
    logo_screen(elapsed);
    return;
  }
  // The lowest changed deck takes the whole output. It is drawn into the output frame by exchange
  // and passes through the output stage, but not through the faders, transition or overlays.
  for (int d = 0; d < 4; ++d) {
    if (!deck_slots[d].changed) continue;
    std::swap(gfx_frame, out_frame());
    render_deck(d, nullptr);
    std::swap(gfx_frame, out_frame());
    output_stage();
    return;
  }

  rotate_faders(elapsed);
  invert_maps();
  fader_mode modes[MIXER_FADERS];
  // Taken for all three faders, so a playing sequence moves on even when its fader is skipped
  // below.
  for (int f = 0; f < MIXER_FADERS; ++f) modes[f] = mode_of_frame(f);
  const char* blur_name = mblur_mode_name();
  outline_colours();

  // Fader 2 at 255 covers the result of fader 1, which is then left out unless view 5 needs its
  // picture.
  if (!(m.cross_fade2_live == 255 && view_mode != 5)) {
    run_fader(0, m.cross_fade_live, modes[0].mode, modes[0].param, input_deck_down, input_deck_up, &gfx_frame);
    if (view_mode == 5) copy_frame(view_frame, gfx_frame);
  }
  // At level 0 fader 2 would add nothing, and fader 3 at 255 would cover its result.
  if (m.cross_fade2_live != 0 && m.cross_fade3_live != 255)
    run_fader(1, m.cross_fade2_live, modes[1].mode, modes[1].param, input_main_frame, input_deck_right,
              &gfx_frame);
  if (view_mode == 6) copy_frame(view_frame, gfx_frame);
  view_decks();
  if (m.cross_fade3_live != 0 && !master_last)
    run_fader(2, m.cross_fade3_live, modes[2].mode, modes[2].param, input_main_frame, input_deck_master,
              &gfx_frame);

  // The history is taken either here, before effects and colour, or from the output after them, as
  // history_after_colour chooses.
  if (!history_after_colour) history_capture(gfx_frame);
  if (!master_with_fx) {
    source_call rec;
    rec.slot = DECK_MASTER;
    rec.frame = &gfx_frame;
    rec.next_deck = -1;
    pfx_deck_call(DECK_MASTER, MSG_RENDER, &rec);
  }
  effect_rows(elapsed);

  // The steps above work on the main frame, those below on the output frame.
  mixer_blur_step(blur_name);
  mixer_colour_step();
  mixer_blur_exchange();
  if (m.time_distort_type != 0)
    time_distort_apply(out_frame(), &td.time_distort_filled);
  else
    td.time_distort_filled = 0;
  corner_picture();
  input.x = keep_x;
  input.y = keep_y;
  if (history_after_colour) history_capture(out_frame());

  // With master_last the master is mixed over the finished picture, so effect rows, blur, colour
  // and time distortion do not touch it.
  if (m.cross_fade3_live != 0 && master_last)
    run_fader(2, m.cross_fade3_live, modes[2].mode, modes[2].param, input_out_frame, input_deck_master,
              &out_frame());
  if (glgpu_on) gl_present(0, rec_clock, out_frame(), 0);
  // Stored after both capture places, which compare against it to notice a change of users; set
  // earlier, it would hide the change from the later one.
  mixer_fs.history_users_prev = history_users;

  transition();
  overlays();
  output_stage();
}

// The buffers take the frame size current at this moment and are not resized afterwards.
void mixer_frame_init() {
  mixer_frame_state& s = mixer_fs;
  mixer_load_picture(test_card_name, &s.test_card_picture, -1, -1);
  mixer_load_picture(test_card_digits_name, &s.test_card_digits, -1, -1);
  mixer_load_picture(corner_picture_name, &s.corner_picture, -1, -1);
  ALLOC_MEM(&s.card, TEST_CARD_W * TEST_CARD_H * 4, 1);
  ALLOC_MEM(&view_frame, static_cast<int32_t>(frame_pixels() * 4), 1);
  ALLOC_MEM(&xf_old_frame, static_cast<int32_t>(frame_pixels() * 4), 1);
  // Ahead of the first render source: its arrival fills the whole history
  // in one frame.
  history_frames_alloc();
}

// Allocates just the missing slots, so calling it before every capture is cheap. Existing slots
// keep their size until mixer_frame_free.
void history_frames_alloc() {
  for (uint32_t*& h : history_frames)
    if (!h) ALLOC_MEM(&h, static_cast<int32_t>(frame_pixels() * 4), 1);
}

void mixer_frame_free() {
  mixer_frame_state& s = mixer_fs;
  for (picture* p : {&s.test_card_picture, &s.test_card_digits, &s.corner_picture})
    if (p->pixels) free_loaded(p);
  std::free(s.card);
  std::free(view_frame);
  std::free(xf_old_frame);
  // The pointers are nulled because history_frames_alloc takes a non-null slot as allocated.
  for (uint32_t*& h : history_frames) {
    std::free(h);
    h = nullptr;
  }
  // Clearing the state forgets the card's pointer and the pictures, so it has to follow their
  // release.
  s = mixer_frame_state{};
  view_frame = xf_old_frame = nullptr;
  history_index = history_filled = history_users = history_after_colour = 0;
  monoscope_on = corner_picture_on = 0;
}

namespace {
// Defaults until the host binds the GUI's services: a marked preset is only
// counted and found, a redraw takes the GUI's start-up count of frames and
// a snapshot shows no notice.
void preset_activate_unbound(int32_t, int32_t) {}
int32_t gui_redraw_frames_unbound() { return 2; }
void snap_notice_unbound(uint8_t) {}
}  // namespace

// The host binds it from a static initializer, which may run before this
// file's own: constinit keeps it set before any code runs.
constinit mixer_frame_services mixer_svc = {preset_count_marked, preset_find_marked, preset_activate_unbound,
                                            gui_redraw_frames_unbound, snap_notice_unbound};
