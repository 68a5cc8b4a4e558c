// The "spectrum" source: loading, the defaults, the time step, keys,
// pointer and encoders, and the render's spectrum window.
#include "sources/media/spectrum/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "gfx/3d/matrix.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

// Answers the messages of the spectrum source: it loads meshes and buffers, fills in default
// settings, advances the animation, turns keys, pointer and encoders into settings, and renders.
// The entry point hands the slot's own state to the handler for each message. A render first
// passes the engine's values through the state's window into a private row, then gives that row to
// the drawing of the current mode. Meshes, history and wave buffer are shared by the slots, and
// one lock covers the history and the wave position. Loading has to come before meshes can be
// drawn or wave samples collected.
spectrum_module spectrum;
spectrum_state spectrum_template;

namespace {

// Read in pairs: load puts all ten into meshes and loads entries 1, 3 and 5 again for each slot,
// so drawn[slot][k] is deformed from meshes[2 * k]. Both names of such a pair have to stay the
// same shape.
const char* const mesh_files[SPECTRUM_MESHES] = {
    "spectrum\\sphere.3d",   "spectrum\\sphere.3d",   "spectrum\\geosph.3d", "spectrum\\geosph.3d",
    "spectrum\\pyramid.3d",  "spectrum\\pyramid.3d",  "spectrum\\line_128.3d", "spectrum\\line_128.3d",
    "spectrum\\plane.3d",    "spectrum\\plane.3d"};

void release_list(mesh_list* list) {
  for (int32_t k = 0; k < list->object_count && list->objects; ++k) r3d_object_release(&list->objects[k]);
  std::free(list->objects);
  *list = mesh_list{};
}

void load() {
  // Buffers that already exist are kept, so a repeated load does not allocate them again;
  // spectrum_source_reset nulls the pointers so that the next load does.
  if (!spectrum.wave_ring) ALLOC_MEM(&spectrum.wave_ring, SPECTRUM_WAVE_BYTES, 1);
  if (!spectrum.snapshot) {
    spectrum.snapshot_bytes = int32_t(int64_t(gfx_width()) * gfx_height() * 4);
    if (!ALLOC_MEM(&spectrum.snapshot, spectrum.snapshot_bytes, 1)) spectrum.snapshot_bytes = 0;
  }
  for (int32_t k = 0; k < SPECTRUM_MESHES; ++k) load_mesh3d(mesh_files[k], &spectrum.meshes[k]);
  for (auto& slot : spectrum.drawn)
    for (int32_t k = 0; k < 3; ++k) load_mesh3d(mesh_files[2 * k + 1], &slot[k]);
  mat4_identity(spectrum.camera);
  mat4_translate(spectrum.camera, 0.0f, 0.0f, -300.0f);
  spectrum.loaded = 1;
}

void defaults(spectrum_state* s) {
  *s = spectrum_state{};
  s->x = 320, s->y = 240;
  s->wire_alpha = 16;
  s->style = 1;
  s->gain = 500;
  s->bars = 1;
  s->blue = s->green = s->red = 1;
  s->m3_level = 4, s->m3_size = 32, s->m3_pick = 1;
  s->scale = 3.0f;
  s->m5_gain = 10.0f;
  s->m5_angle = 0.5235988f;
  s->m5_count = 2;
  s->m5_level = 16.0f;
}

void toggle(uint8_t* b) { *b = !*b; }

// The keys of the state's mode.
void mode_key(spectrum_state* s, char k) {
  // A key's position in the string is its style bit: Q is 1, W is 2, A is 4, up to T at 64. The
  // test of k is needed because strchr also finds the terminating zero, which would turn k = 0
  // into bit 128.
  static constexpr char style_keys[] = "QWASERT";
  switch (s->mode) {
    case 0:
      if (const char* p = k ? std::strchr(style_keys, k) : nullptr) {
        const uint8_t bit = uint8_t(1 << (p - style_keys));
        // With clear on, a key selects its style alone; with it off, the key adds its style to the
        // mix or takes it out.
        s->style = s->clear ? bit : uint8_t(s->style ^ bit);
      } else if (k == 'C') {
        s->style = 1, s->random_style = 0;
      } else if (k == 'P') {
        s->random_style = 1;
      } else if (k == ' ') {
        toggle(&s->spin_reverse);
      }
      break;
    case 1:
      if (k == 'Q') s->bars ^= 1;
      if (k == 'W') s->bars ^= 2;
      if (k == 'J') toggle(&s->blue);
      if (k == 'K') toggle(&s->green);
      if (k == 'L') toggle(&s->red);
      break;
    case 2:
      if (k == 'S') {
        toggle(&s->snapshot);
        // The copy is made only when the switch goes on. The buffer keeps its size from load, so
        // the smaller of the two sizes is copied.
        if (s->snapshot && spectrum.snapshot && gfx_frame)
          std::memcpy(spectrum.snapshot, gfx_frame,
                      std::min(size_t(spectrum.snapshot_bytes), size_t(gfx_width()) * gfx_height() * 4));
      }
      break;
    case 3: {
      static constexpr char switch_keys[] = "LKHJ", pick_keys[] = "MNBVXZ";
      if (const char* p = k ? std::strchr(switch_keys, k) : nullptr) toggle(&s->m3_switch[p - switch_keys]);
      // Unlike the styles, exactly one bit is set at a time: M gives 1, N gives 2, up to Z with
      // 32.
      if (const char* p = k ? std::strchr(pick_keys, k) : nullptr) s->m3_pick = uint8_t(1 << (p - pick_keys));
      break;
    }
    case 4: {
      static constexpr char keys[] = "HMOSRXPT";
      uint8_t* fields[8] = {&s->m4_near,   &s->m4_mirror,  &s->m4_geosph,  &s->m4_flip,
                            &s->m4_turn_z, &s->m4_turn_x, &s->m4_pyramid, &s->m4_twist};
      if (const char* p = k ? std::strchr(keys, k) : nullptr) toggle(fields[p - keys]);
      break;
    }
    case 5: {
      static constexpr char switch_keys[] = "FMS";
      if (const char* p = k ? std::strchr(switch_keys, k) : nullptr) toggle(&s->m5_switch[p - switch_keys]);
      if (k == 'P') toggle(&s->history);
      if (k == 'V') toggle(&s->m5_v);
      if (k == 'Q' && s->m5_count > 2) --s->m5_count;
      if (k == 'W' && s->m5_count < 32) ++s->m5_count;
      break;
    }
    default: break;
  }
}

void key(spectrum_state* s, char k) {
  // Runs before the mode can change, so a key acts on the mode it was pressed in. C in mode 0
  // therefore both resets the style and toggles clear.
  mode_key(s, k);
  if (k >= '1' && k <= '7') s->mode = uint8_t(k - '1');
  if (k == 'C') toggle(&s->clear);
  // Applies in every mode, so V in mode 3 or 5 changes that mode's setting and also stops and
  // rewinds the window.
  if (k == 'V') s->speed = 0, s->offset = 0;
}

template <class T>
void clamped_add(T* v, T d, T lo, T hi) {
  *v = std::clamp(T(*v + d), lo, hi);
}

void encoder(spectrum_state* s, int k, int32_t d, const input_state* in) {
  const bool coarse = in->lctrl;
  // Right Ctrl gives the encoders settings common to all modes; the return keeps the same turn
  // from also changing a mode's own setting.
  if (in->rctrl) {
    if (k == 0) s->floor += float(d) * 0.000001f;
    if (k == 1) clamped_add(&s->wire_alpha, d, 1, 127);
    if (k == 2) s->speed += d;
    return;
  }
  switch (s->mode) {
    case 0:
      if (k == 0) clamped_add(&s->gain, (coarse ? 200 : 50) * d, 0, 4000);
      break;
    case 3:
      if (k == 1) clamped_add(&s->m3_level, d, 1, 64);
      // The limit can shift the steps: from 4, one step down gives 1 rather than 0, and the next
      // step up gives 5.
      if (k == 2) clamped_add(&s->m3_size, (coarse ? 16 : 4) * d, 1, 128);
      break;
    case 4:
      if (k == 0) clamped_add(&s->scale, (coarse ? 1.0f : 0.5f) * float(d), 0.1f, 1000.0f);
      break;
    case 5:
      if (k == 0) clamped_add(&s->m5_gain, (coarse ? 2.5f : 0.5f) * float(d), 0.1f, 1000.0f);
      if (k == 1) s->m5_level = std::max(0.0f, s->m5_level + (coarse ? 5.0f : 1.0f) * float(d));
      if (k == 2) s->m5_shift += (coarse ? 10.0f : 2.0f) * float(d);
      break;
    default: break;
  }
}

void take_input(source_call* rec, spectrum_state* s) {
  const input_state* in = rec->input;
  if (!in) return;
  if (in->type == 2) {
    key(s, source_key(rec));
  } else if (in->type == 3) {
    s->x = in->x, s->y = in->y;
    if (s->mode == 5 && in->wheel)
      s->m5_angle += float(in->wheel) * 0.0245436926f * (in->lctrl ? 10.0f : 1.0f);
  } else {
    for (int k = 0; k < 3; ++k)
      if (int32_t d = 0; source_encoder(rec, k, &d)) encoder(s, k, d, in);
  }
}

// Row 0 from the shared values through the state's window; the history
// scrolls when asked. A private copy of row 0 goes to row.
void window(const spectrum_state* s, float* row) {
  const float* bins = spectrum_bins();
  std::lock_guard<std::mutex> hold(spectrum.lock);
  float* row0 = spectrum.history[0];
  for (int32_t i = 0; i < SPECTRUM_VALUES; ++i) {
    // The mask wraps the window around and works because SPECTRUM_VALUES is a power of two: with
    // an offset of 1000, i = 30 reads value 6.
    const int32_t j = (i + s->offset) & (SPECTRUM_VALUES - 1);
    // The engine's spectrum has fewer values than the window: the rest is 0.
    const float v = j < spectrum_count ? bins[j] : 0.0f;
    // A floor of 0 passes the value through untouched; otherwise what falls below the floor
    // becomes 0, not negative.
    row0[i] = s->floor == 0.0f ? v : std::max(0.0f, v - s->floor);
  }
  // Rows 0 to 30 move down by one, overlapping, hence memmove. The flag is only toggled in mode 5
  // but acts on renders in all modes.
  if (s->history) std::memmove(spectrum.history[1], spectrum.history[0], sizeof(float) * SPECTRUM_VALUES * 31);
  std::memcpy(row, row0, sizeof(float) * SPECTRUM_VALUES);
  // Each render lets spectrum_wave_write start again at the front of the buffer.
  spectrum.wave_pos = 0;
}

void render(source_call* rec, spectrum_state* s) {
  float row[SPECTRUM_VALUES];
  window(s, row);
  uint32_t* frame = *rec->frame;
  switch (s->mode) {
    case 0: spectrum_lines(s, frame, row); break;
    case 1: spectrum_stripes(s, frame, row); break;
    case 4: spectrum_mesh(s, frame, row, rec->slot); break;
    default: break;
  }
}

}  // namespace

void spectrum_step(spectrum_state* s, int32_t t) {
  const double turn = s->spin_reverse ? -0.0005 : 0.0005;
  // Adding one tick at a time with rounding to float makes one step of 10 ticks end on the same
  // spin as ten steps of 1. The offset below moves once per call, whatever t is.
  for (int32_t k = 0; k < t; ++k) s->spin = float(double(s->spin) + turn);
  s->phase_a += float(t * 0.0005);
  s->phase_b -= float(t * 0.0005);
  // The window stays within the values whatever speed an encoder reached.
  s->offset = int32_t(((int64_t(s->offset) + s->speed) % SPECTRUM_VALUES + SPECTRUM_VALUES) % SPECTRUM_VALUES);
}

void spectrum_wave_write(const uint8_t* samples, int32_t n) {
  std::lock_guard<std::mutex> hold(spectrum.lock);
  if (!spectrum.loaded || !spectrum.wave_ring || n <= 0) return;
  if (n > 32768) n = 32767;
  int32_t count = n >> 1;
  const int32_t at = spectrum.wave_pos;
  // The buffer does not wrap: samples past index 65535 are dropped, and a position of 65536 gives
  // a count of 0 until a render sets it back.
  if (at + count > 65535) {
    count = 65536 - at;
    spectrum.wave_pos = 65536;
  } else {
    spectrum.wave_pos = at + count;
  }
  // Takes the high byte of each little-endian sample and turns it upside down into unsigned form:
  // 0 becomes 127, 0x7F becomes 0 and 0x80 becomes 255.
  for (int32_t i = 0; i < count; ++i) spectrum.wave_ring[at + i] = uint8_t(127 - samples[2 * i + 1]);
}

void spectrum_source_reset() {
  for (mesh_list& l : spectrum.meshes) release_list(&l);
  for (auto& slot : spectrum.drawn)
    for (mesh_list& l : slot) release_list(&l);
  std::free(spectrum.wave_ring);
  std::free(spectrum.snapshot);
  spectrum.wave_ring = nullptr, spectrum.snapshot = nullptr;
  spectrum.snapshot_bytes = 0;
  spectrum.wave_pos = 0;
  spectrum.loaded = 0;
  std::memset(spectrum.history, 0, sizeof spectrum.history);
  std::fill(std::begin(spectrum.wire_alpha), std::end(spectrum.wire_alpha), 16);
  defaults(&spectrum_template);
}

void src_spectrum(uint8_t msg, source_call* rec) {
  auto* s = static_cast<spectrum_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD: load(); break;
    // Resets the shared template, not the slot's state, so this needs no state to be present.
    case MSG_ATTACH: defaults(&spectrum_template); break;
    case MSG_TIME_STEP:
      if (s) spectrum_step(s, rec->time_step);
      break;
    case MSG_INPUT:
      if (s) take_input(rec, s);
      break;
    case MSG_RENDER:
      if (s) render(rec, s);
      break;
    default: break;
  }
  source_report(rec, &spectrum_template, sizeof(spectrum_state));
}
