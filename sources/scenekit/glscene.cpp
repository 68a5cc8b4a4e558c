// The GL scene source: messages, scene time, sliders, the picture copy and
// its publication to the other slots, and the inverted alpha for fader map 1.
#include "sources/scenekit/glscene.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

#include "core/base/log.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/gl/glgpu.h"
#include "gfx/raster/thumb.h"
#include "mixer/modes/fader.h"
#include "scenekit/glinit.h"
#include "scenekit/register/register_scene.h"
#include "sources/clock_since.h"
#include "sources/picture/fields.h"

// Deck messages arrive at glscene_handler, which passes them to a helper and ends with a report of
// the template. On a render, slot 0 works out scene time and sliders from one clock reading, ticks
// the scene, swaps its read-back buffer into the published pair and copies the picture to the
// frame while deriving the inverted alpha map. Other slots only copy the published front buffer,
// with the lock held. The map waits in the module until glscene_map_step hands it to the fader
// map. State lines are written and applied in an order that matters, because the fx line resets
// time fields.
glscene_module glscene;
glscene_state& glscene_template = glscene.templ;
int32_t& glscene_last_base = glscene.last_base;
gui_window& glscene_panel = glscene.panel.win[0];
gui_window& glscene_panel2 = glscene.panel.win[1];

namespace {

constexpr uint32_t STATE_SIZE = sizeof(glscene_state);
constexpr int32_t I32_MIN = INT32_MIN, I32_MAX = INT32_MAX;

#define GS_FIELD(name, key) {key, offsetof(glscene_state, name), 0, I32_MIN, I32_MAX}
// State lines after "keep_time" and "fx", in the order they are written.
const field_line glscene_lines[] = {
    {"time_wrap", offsetof(glscene_state, time_wrap), 0, 0, 255},
    {"time_shift", offsetof(glscene_state, time_shift), 0, 0, 128000},
    GS_FIELD(sl1, "slider1"),
    GS_FIELD(sl2, "slider2"),
    GS_FIELD(sl3, "slider3"),
    GS_FIELD(sld1_per, "sld1_per"),
    GS_FIELD(sld1_amp, "sld1_amp"),
    GS_FIELD(sld2_per, "sld2_per"),
    GS_FIELD(sld2_amp, "sld2_amp"),
    GS_FIELD(sld3_per, "sld3_per"),
    GS_FIELD(sld3_amp, "sld3_amp"),
    GS_FIELD(time_per, "time_per"),
    GS_FIELD(time_amp, "time_amp"),
    GS_FIELD(time2_per, "time2_per"),
    GS_FIELD(time2_amp, "time2_amp"),
    GS_FIELD(speed, "speed"),
    GS_FIELD(scratch, "scratch"),
    GS_FIELD(speed_mul, "speed_mul"),
    {nullptr, 0, 0, 0, 0},
};
#undef GS_FIELD

// Sets only the fields listed; slider values, amplitudes, time_shift and pause keep what the
// template held before.
void attach_defaults() {
  glscene_state& s = glscene.templ;
  std::fill(std::begin(s.enc), std::end(s.enc), 0);
  s.fx = 0;
  s.time_base = rec_clock_load();
  s.time_wrap = 60;
  s.sld1_per = s.sld2_per = s.sld3_per = s.time_per = s.time2_per = 1;
  s.speed = 1000;
  s.scratch = 0;
  s.speed_mul = 1;
  s.keep_time = 0;
}

void encoders(const source_call* rec) {
  for (int k = 0; k < 3; ++k) {
    int32_t step = 0;
    if (!source_encoder(rec, k, &step)) continue;
    // A step of 2 adds 16, or 32 with left control held.
    glscene.templ.enc[k] += step * (rec->input->lctrl ? 16 : 8);
  }
}

// The order counts when the lines are applied again: keep_time must come before fx, which reads
// it, and the table's lines after fx, which resets time_shift and time_wrap.
void write_state(const source_call* rec, const glscene_state& s) {
  if (s.keep_time) state_write(rec, "keep_time");
  state_write(rec, "fx,%d", s.fx);
  field_lines_write(rec, &s, glscene_lines);
}

void apply_line(const char* line, glscene_state& s) {
  state_fields f;
  state_split(line, &f);
  if (!std::strcmp(f.name, "keep_time")) {
    s.keep_time = 1;
  } else if (!std::strcmp(f.name, "fx")) {
    s.fx = atoi_clamp(f.value, 0, 255);
    // With keep_time the state takes over the base of slot 0's last published picture, so the new
    // pass carries on at the running time; otherwise its time starts now.
    s.time_base = s.keep_time ? glscene.last_base : rec_clock_load();
    s.time_shift = 0;
    s.time_wrap = 60;
  } else {
    field_lines_apply(&f, &s, glscene_lines);
  }
}

size_t frame_pixels() { return size_t(gfx_frame_width) * size_t(gfx_frame_height); }

// The scene when it renders at the frame size and has a picture.
register_scene* frame_sized_scene() {
  register_scene* s = scene_current;
  if (!s || !s->readback[0] || s->width != gfx_frame_width || s->height != gfx_frame_height) return nullptr;
  return s;
}

// The tick's picture becomes the front buffer; the scene reads the next one
// back into the buffer no reader holds. Returns the picture.
const uint32_t* publish(register_scene* s, size_t n) {
  glscene_publish& p = glscene.pub;
  // Both buffers are replaced with the lock held, since another slot may be copying from the front
  // one. ready stays false until the first picture of the new size is in.
  if (p.pixels != n) {
    const std::lock_guard<std::mutex> hold(p.lock);
    for (auto& b : p.buf) b = std::make_unique<uint8_t[]>(n * 4);
    p.pixels = n;
    p.ready = false;
  }
  // With front 0 the new picture goes into buf[1] and the scene gets the old buf[1] to read back
  // into. Readers touch only the front buffer, so the swap needs no lock; the flip of front does.
  const int back = 1 - p.front;
  std::swap(s->readback[0], p.buf[back]);
  const std::lock_guard<std::mutex> hold(p.lock);
  p.front = back;
  p.ready = true;
  return reinterpret_cast<const uint32_t*>(p.buf[back].get());
}

// The lock is held for the whole copy, so front can't flip and the buffer can't go back to the
// scene halfway through. With no picture of this size the frame is zeroed.
void copy_published(uint32_t* frame, size_t n) {
  glscene_publish& p = glscene.pub;
  const std::lock_guard<std::mutex> hold(p.lock);
  if (p.ready && p.pixels == n)
    std::memcpy(frame, p.buf[p.front].get(), n * 4);
  else
    std::memset(frame, 0, n * 4);
}

void render(source_call* rec) {
  uint32_t* frame = rec->frame ? *rec->frame : nullptr;
  if (!frame) return;
  const size_t n = frame_pixels();
  if (rec->slot != 0) {
    copy_published(frame, n);
    return;
  }
  const glscene_state& s = *static_cast<const glscene_state*>(rec->state);
  // One clock reading serves the scene time and all three sliders, so they belong to the same
  // instant.
  const int32_t t = rec_clock_load();
  const int32_t T = glscene_time(s, t);
  glscene_tick(s.fx, float(T) / 1000.0f, float(t) / 1000.0f, glscene_slider(s.sl1, s.sld1_amp, s.sld1_per, t),
               glscene_slider(s.sl2, s.sld2_amp, s.sld2_per, t), glscene_slider(s.sl3, s.sld3_amp, s.sld3_per, t));
  register_scene* scene = frame_sized_scene();
  // Without a picture the frame is cleared, and the map, its fresh flag and last_base stay as they
  // were.
  if (!scene) {
    std::memset(frame, 0, n * 4);
    return;
  }
  const uint32_t* px = publish(scene, n);
  glscene.map.resize(n);
  glscene_copy_capture(frame, px, glscene.map.data(), n);
  glscene.map_fresh = true;
  glscene.last_base = s.time_base;
}

void load(source_call* rec) {
  if (!glgpu.open || !scenekit_gl_init()) {
    rec->error = 1;
    return;
  }
  glscene_scene_build(gfx_frame_width, gfx_frame_height);
}

}  // namespace

int32_t glscene_time(const glscene_state& s, int32_t t) {
  if (s.pause) return s.time_shift;
  const double w1 = periodic_sin(t, s.time_per);
  const double w2 = periodic_sin(t, s.time2_per);
  // The product wraps in 32 bits as the original's does, without the
  // undefined behaviour of a signed overflow.
  // A clock set back before the base holds the scene at its start.
  const uint32_t product = uint32_t(s.speed) * uint32_t(s.speed_mul) * uint32_t(clock_since(t, s.time_base));
  // At least one second, so the remainder below never divides by zero.
  const int64_t wrap = int64_t(std::max(1, s.time_wrap)) * 1000;
  // At speed 1000 and multiplier 1, 65,000 ms after the base with a wrap of 60 s gives 65,000 %
  // 60,000 = 5,000 ms. The remainder keeps its sign, so a negative product gives a value from
  // above -wrap up to 0.
  const int64_t r = (int64_t(int32_t(product)) / 1000) % wrap;
  return trunc_i32(double(s.time_shift) + s.time_amp * w1 + s.time2_amp * w2 + double(r));
}

float glscene_slider(int32_t sl, int32_t amp, int32_t per, int32_t t) {
  constexpr float unit = 0.0009765625f;
  return float(double(float(sl) * unit) + double(unit) * amp * periodic_sin(t, per));
}

int32_t glscene_fx_get() { return glscene.templ.fx; }
// Changes the pass alone; unlike an fx state line it leaves time_base, time_shift and time_wrap
// untouched.
void glscene_fx_set(int32_t value) { glscene.templ.fx = value; }
void glscene_restart(int32_t item) {
  if (item == 0) glscene.templ.time_base = rec_clock_load();
}

void glscene_copy_capture(uint32_t* dst, const uint32_t* src, uint8_t* map, size_t n) {
  size_t i = 0;
  // Sixteen pixels a step: the top bytes shifted down, packed to bytes and
  // inverted.
  const __m128i ones = _mm_set1_epi8(char(0xFF));
  for (; i + 16 <= n; i += 16) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i) + k);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i) + k, v[k]);
      v[k] = _mm_srli_epi32(v[k], 24);
    }
    // After the shift each lane holds 0 to 255, so neither saturating pack alters a value, and the
    // pairing keeps pixel order. The xor then gives 255 minus the byte: 0x40 becomes 0xBF.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(map + i), _mm_xor_si128(bytes, ones));
  }
  // The remainder below sixteen: with n = 35 the loop above covers 32 pixels and this one the last
  // 3.
  for (; i < n; ++i) {
    dst[i] = src[i];
    map[i] = uint8_t(~(src[i] >> 24));
  }
}

void glscene_map_step() {
  if (!glscene.map_fresh) return;
  // Cleared before the checks, so a capture that does not fit is dropped, not tried again on the
  // next step.
  glscene.map_fresh = false;
  if (fadermap_count < 2) return;
  fadermap_entry& e = fadermaps[1];
  const size_t n = frame_pixels();
  // The map size is compared too, as the frame size may have changed since the capture.
  // fadermap_own is called last, only once everything else fits.
  if (!e.map.pixels || e.map.width != gfx_frame_width || size_t(e.map.width) * size_t(e.map.height) != n ||
      glscene.map.size() != n || !fadermap_own(1))
    return;
  std::memcpy(e.map.pixels, glscene.map.data(), n);
  if (e.thumb.pixels) gfx_thumb32x24_8(e.map.pixels, e.thumb.pixels);
}

void glscene_handler(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD: load(rec); break;
    case MSG_ATTACH: attach_defaults(); break;
    case MSG_INPUT: encoders(rec); break;
    case MSG_RENDER: render(rec); break;
    case MSG_WRITE_STATE: write_state(rec, *static_cast<const glscene_state*>(rec->state)); break;
    case MSG_APPLY_LINE: apply_line(rec->line, *static_cast<glscene_state*>(rec->state)); break;
    case MSG_FREE: glscene_scene_release(); break;
    case MSG_BUILD_GUI: glscene_panels_build(rec); break;
    default: break;
  }
  // Runs after every message, unknown ones included, and reports the template even when the
  // message worked on rec->state.
  source_report(rec, &glscene.templ, STATE_SIZE);
}

void glscene_free() {
  source_call rec;
  glscene_handler(MSG_FREE, &rec);
}

void glscene_reset() {
  glscene_scene_release();
  panel_release(&glscene.panel);
  glscene.templ = glscene_state{};
  glscene.last_base = 0;
  {
    const std::lock_guard<std::mutex> hold(glscene.pub.lock);
    for (auto& b : glscene.pub.buf) b.reset();
    glscene.pub.pixels = 0;
    glscene.pub.front = 0;
    glscene.pub.ready = false;
  }
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<uint8_t>().swap(glscene.map);
  glscene.map_fresh = false;
}
