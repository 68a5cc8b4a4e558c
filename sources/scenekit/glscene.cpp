// The GL scene source: messages, scene time, sliders, the picture copy and
// its publication to the other slots, and the inverted alpha for fader map 1.
#include "sources/scenekit/glscene.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/base/log.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/gl/glgpu.h"
#include "gfx/raster/thumb.h"
#include "mixer/modes/fader.h"
#include "scenekit/glinit.h"
#include "scenekit/register/register_scene.h"
#include "sources/picture/fields.h"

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
    glscene.templ.enc[k] += step * (rec->input->lctrl ? 16 : 8);
  }
}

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
    s.time_base = s.keep_time ? glscene.last_base : rec_clock_load();
    s.time_shift = 0;
    s.time_wrap = 60;
  } else {
    field_lines_apply(&f, &s, glscene_lines);
  }
}

size_t frame_pixels() { return size_t(gfx_frame_width) * size_t(gfx_frame_height); }

// The scene's picture when the scene renders at the frame size.
const uint32_t* scene_picture() {
  const uint8_t* px = scene_pixels();
  if (!px || size_t(scene_current->width) * size_t(scene_current->height) != frame_pixels() ||
      scene_current->width != gfx_frame_width)
    return nullptr;
  return reinterpret_cast<const uint32_t*>(px);
}

void publish(const uint32_t* px, size_t n) {
  glscene_publish& p = glscene.pub;
  if (p.buf[0].size() != n) {
    const std::lock_guard<std::mutex> hold(p.lock);
    for (auto& b : p.buf) b.assign(n, 0);
    p.ready = false;
  }
  // Readers only touch the front buffer, and only under the lock.
  const int back = 1 - p.front;
  std::memcpy(p.buf[back].data(), px, n * 4);
  const std::lock_guard<std::mutex> hold(p.lock);
  p.front = back;
  p.ready = true;
}

void copy_published(uint32_t* frame, size_t n) {
  glscene_publish& p = glscene.pub;
  const std::lock_guard<std::mutex> hold(p.lock);
  if (p.ready && p.buf[p.front].size() == n)
    std::memcpy(frame, p.buf[p.front].data(), n * 4);
  else
    std::memset(frame, 0, n * 4);
}

// The top byte of every pixel, inverted.
void capture_map(const uint32_t* frame, size_t n) {
  glscene.map.resize(n);
  uint8_t* m = glscene.map.data();
  for (size_t i = 0; i < n; ++i) m[i] = uint8_t(~(frame[i] >> 24));
  glscene.map_fresh = true;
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
  const int32_t t = rec_clock_load();
  const int32_t T = glscene_time(s, t);
  glscene_tick(s.fx, float(T) / 1000.0f, float(t) / 1000.0f, glscene_slider(s.sl1, s.sld1_amp, s.sld1_per, t),
               glscene_slider(s.sl2, s.sld2_amp, s.sld2_per, t), glscene_slider(s.sl3, s.sld3_amp, s.sld3_per, t));
  const uint32_t* px = scene_picture();
  if (!px) {
    std::memset(frame, 0, n * 4);
    return;
  }
  std::memcpy(frame, px, n * 4);
  publish(px, n);
  glscene.last_base = s.time_base;
  capture_map(frame, n);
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
  const uint32_t product = uint32_t(s.speed) * uint32_t(s.speed_mul) * (uint32_t(t) - uint32_t(s.time_base));
  const int64_t wrap = int64_t(std::max(1, s.time_wrap)) * 1000;
  const int64_t r = (int64_t(int32_t(product)) / 1000) % wrap;
  return trunc_i32(double(s.time_shift) + s.time_amp * w1 + s.time2_amp * w2 + double(r));
}

float glscene_slider(int32_t sl, int32_t amp, int32_t per, int32_t t) {
  constexpr float unit = 0.0009765625f;
  return float(double(float(sl) * unit) + double(unit) * amp * periodic_sin(t, per));
}

int32_t glscene_fx_get() { return glscene.templ.fx; }
void glscene_fx_set(int32_t value) { glscene.templ.fx = value; }
void glscene_restart(int32_t item) {
  if (item == 0) glscene.templ.time_base = rec_clock_load();
}

void glscene_map_step() {
  if (!glscene.map_fresh) return;
  glscene.map_fresh = false;
  if (fadermap_count < 2) return;
  fadermap_entry& e = fadermaps[1];
  const size_t n = frame_pixels();
  if (!e.map.pixels || e.map.width != gfx_frame_width || size_t(e.map.width) * size_t(e.map.height) != n ||
      glscene.map.size() != n)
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
    for (auto& b : glscene.pub.buf) std::vector<uint32_t>().swap(b);
    glscene.pub.front = 0;
    glscene.pub.ready = false;
  }
  std::vector<uint8_t>().swap(glscene.map);
  glscene.map_fresh = false;
}
