// The alfapic source: two pictures of one list drawn as two layers. Each
// layer flies in from a start offset, holds and flies out on a timed path,
// wobbles on a sine, and is drawn with an opacity or rotated and scaled. In
// blend mode the layers go into separate buffers and one of ten blends
// combines them at a level.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/3d/render.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "mixer/modes/luma.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

struct alfapic_state {
  uint8_t clear_bg;
  uint8_t on1, on2;
  int32_t level;  // blend level; blends run for 1..254
  int32_t pic1, pic2;
  int32_t x1, x2, y1, y2;  // pan of a larger picture, 0..1024; rotation centre offset
  int32_t xx1, yy1, xx1s, yy1s, xx1e, yy1e;  // rest position, start and end offsets
  int32_t xx2, yy2, xx2s, yy2s, xx2e, yy2e;
  int32_t time1_start, time2_start;
  int32_t time1_dur, time2_dur;
  int32_t time1_still, time2_still;
  int32_t time1_fade, time2_fade;
  uint8_t int1_lin, int2_lin;
  int32_t x1add, x2add, y1add, y2add;      // wobble amplitudes
  int32_t x1addt, x2addt, y1addt, y2addt;  // wobble periods, 0 none
  int32_t blend;
  uint8_t blend_mode;
  int32_t alfa1, alfa2;
  uint8_t roto1, roto2;
  int32_t roto1_time, roto2_time;
  int32_t roto1_angle, roto2_angle;
  int32_t roto1_angle_add, roto2_angle_add;
  int32_t roto1_time_angle, roto2_time_angle;
  int32_t roto1_scale, roto2_scale;
  uint8_t overlay;
};

struct alfapic_module {
  picture_list list;
  alfapic_state templ;
};
alfapic_module alfapic;

// The fields of one layer.
struct layer {
  uint8_t on, lin, roto;
  int32_t pic, x, y;
  int32_t xx, yy, xxs, yys, xxe, yye;
  int32_t start, dur, still, fade;
  int32_t xadd, xaddt, yadd, yaddt;
  int32_t alfa;
  int32_t roto_time, roto_angle, roto_angle_add, roto_time_angle, roto_scale;
};

layer layer_of(const alfapic_state* s, int n) {
  if (n == 1)
    return {s->on1, s->int1_lin, s->roto1, s->pic1, s->x1, s->y1, s->xx1, s->yy1, s->xx1s, s->yy1s,
            s->xx1e, s->yy1e, s->time1_start, s->time1_dur, s->time1_still, s->time1_fade, s->x1add,
            s->x1addt, s->y1add, s->y1addt, s->alfa1, s->roto1_time, s->roto1_angle,
            s->roto1_angle_add, s->roto1_time_angle, s->roto1_scale};
  return {s->on2, s->int2_lin, s->roto2, s->pic2, s->x2, s->y2, s->xx2, s->yy2, s->xx2s, s->yy2s,
          s->xx2e, s->yy2e, s->time2_start, s->time2_dur, s->time2_still, s->time2_fade, s->x2add,
          s->x2addt, s->y2add, s->y2addt, s->alfa2, s->roto2_time, s->roto2_angle,
          s->roto2_angle_add, s->roto2_time_angle, s->roto2_scale};
}

// ---- loading -----------------------------------------------------------------

int alfapic_load_line(const char* line, void* user) {
  if (alfapic.list.count >= PICTURE_LIST_MAX) return 0;
  char name[LIST_LINE_MAX + 8];
  std::snprintf(name, sizeof name, "alfapic\\%s", line);
  picture loaded{};
  if (load_picture(name, &loaded, -1, -1)) {
    log_printf("error loading alfapic picture %s", name);
    return 1;
  }
  if (!picture_list_own(&alfapic.list, &loaded, name, static_cast<const char*>(user))) free_loaded(&loaded);
  return 1;
}

// ---- the path ------------------------------------------------------------------

// a at or before t0, b at or after t1, else a + (b - a)(t - t0) / (t1 - t0 + 1),
// truncated toward zero; the product is exact for any i32 fields.
int64_t path_lerp(int64_t t, int64_t t0, int64_t t1, int64_t a, int64_t b) {
  if (t <= t0) return a;
  if (t >= t1) return b;
  return a + int64_t(__int128(b - a) * (t - t0) / (t1 - t0 + 1));
}

constexpr double HALF_PI = 1.5707963265;
constexpr double TWO_PI = 6.283185306;

// One coordinate of the path: rest r, start offset s, end offset e.
int64_t path_coord(const layer& l, int64_t now, int64_t r, int64_t s, int64_t e) {
  const int64_t t0 = l.start, t1 = t0 + l.dur + l.still;
  const bool out = now > t1;
  if (l.lin) return out ? path_lerp(now, t1, t1 + l.fade, r, r + e) : path_lerp(now, t0, t0 + l.dur, r + s, r);
  if (out) {
    const int64_t q = path_lerp(now, t1, t1 + l.fade, 0, 65536);
    return int64_t(double(r + e) - std::sin(double(q) * HALF_PI / 65536 + HALF_PI) * double(e));
  }
  const int64_t p = path_lerp(now, t0, t0 + l.dur, 0, 65536);
  return int64_t(double(r + s) - std::sin(double(p) * HALF_PI / 65536) * double(s));
}

// v plus the wobble of amplitude a and period t at time now.
int32_t wobble(int64_t v, int64_t now, int32_t a, int32_t t) {
  if (t == 0) return trunc_i32(double(v));
  const float r = float(now % t);
  return trunc_i32(double(v) + a * std::sin(r * TWO_PI / t));
}

// Pan offset of a picture larger than the frame, 0..the excess.
int32_t pan(int32_t size, int32_t frame, int32_t v) {
  if (size < frame) return 0;
  const int64_t s = (int64_t(size - frame) * v) >> 10;
  return s < 0 ? 0 : s > size ? size : int32_t(s);
}

void draw_layer(uint32_t* frame, uint8_t slot, const layer& l) {
  picture* pic = picture_list_at(&alfapic.list, l.pic);
  if (!pic || !pic->pixels) return;
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  const int64_t now = rec_clock;
  const int32_t px = wobble(path_coord(l, now, l.xx, l.xxs, l.xxe), now, l.xadd, l.xaddt);
  const int32_t py = wobble(path_coord(l, now, l.yy, l.yys, l.yye), now, l.yadd, l.yaddt);
  if (!l.roto) {
    if (l.alfa == 0) return;
    if (pic->type == PIC_8BIT)
      gfx_blit8_alpha(frame, px, py, -1, -1, pic, 0, 0, l.alfa & 255);
    else
      gfx_blit_alpha(frame, px, py, -1, -1, pic, pan(pic->width, fw, l.x), pan(pic->height, fh, l.y), 1, 0,
                     l.alfa);
    return;
  }
  if (pic->type != PIC_32BIT) return;
  float a = float(2.0 * l.roto_angle * (3.141592653 / 1024));
  if (l.roto_angle_add != 0)
    a += float(double(now % l.roto_angle_add) * 2 * 3.141592653) / float(l.roto_angle_add);
  if (l.roto_time != 0) {
    const float r = float(now % l.roto_time);
    a = float(a + l.roto_time_angle * (TWO_PI / 1024) * std::sin(r * TWO_PI / l.roto_time));
  }
  const float scale = float(l.roto_scale * 0.009765625);
  const int32_t cx = trunc_i32(double((fw >> 1) + int64_t(l.x) - 512 + px));
  const int32_t cy = trunc_i32(double((fh >> 1) + int64_t(l.y) - 512 + py));
  gfx_picture_rotated(frame, slot, cx, cy, scale, a, pic);
}

// ---- blends --------------------------------------------------------------------

// Layer 1 (f) displaced by layer 2 (w) as the map into the deck's aux
// frame; from level 128 on the displacement weakens again while the result
// fades toward layer 2. The result is shown in f.
void blend_displace(uint32_t* f, const uint32_t* w, int32_t level, uint8_t slot) {
  uint32_t** aux = slot_frame(FRAME_ROLE_AUX, slot);
  if (!aux || !*aux) return;
  if (level < 128) {
    pix_displace(*aux, f, w, level);
  } else {
    pix_displace(*aux, f, w, 255 - level);
    pix_xfade(*aux, w, 2 * level - 256, -1);
  }
  std::memcpy(f, *aux, size_t(gfx_frame_width) * gfx_frame_height * 4);
}

struct alfapic_blend {
  int32_t number;
  void (*run)(uint32_t* f, const uint32_t* w, int32_t level, uint8_t slot);
};
const alfapic_blend alfapic_blends[] = {
    {0, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_xfade(f, w, l, -1); }},
    {1, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t s) {
       luma_table_build(s, 0);
       pix_xfade_lumakey(s, f, w, l, -1);
     }},
    {2, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t s) { lumashade_apply(s, f, w, l); }},
    {3, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_mix_multiply(f, w, l); }},
    {4, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_mix_add_fold(f, w, l, -1); }},
    {5, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_mix_add(f, w, l, -1); }},
    {6, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { pix_mix_sub_fold(f, w, l); }},
    {7, blend_displace},
    {8, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { lumacut_copy(f, w, l); }},
    {9, [](uint32_t* f, const uint32_t* w, int32_t l, uint8_t) { lumacutinv_copy(f, w, 255 - l); }},
    {-1, nullptr},
};

void alfapic_render(source_call* rec, alfapic_state* st) {
  if (alfapic.list.count == 0) {
    gfx_clear_frame(*rec->frame);
    return;
  }
  if (st->clear_bg) gfx_clear_frame(*rec->frame);
  const layer l1 = layer_of(st, 1), l2 = layer_of(st, 2);
  if (l2.on) draw_layer(*rec->frame, rec->slot, l2);
  uint32_t** work = st->blend_mode ? slot_frame(FRAME_ROLE_WORK, rec->slot) : nullptr;
  const bool blending = work && *work;
  if (blending) swap_ptr(rec->frame, work);
  if (l1.on) {
    if (blending && !l1.roto) gfx_clear_frame(*rec->frame);
    draw_layer(*rec->frame, rec->slot, l1);
  }
  if (!blending || st->level < 1 || st->level > 254) return;
  for (const alfapic_blend* b = alfapic_blends; b->run; ++b)
    if (b->number == st->blend) b->run(*rec->frame, *work, st->level, rec->slot);
}

// ---- input ---------------------------------------------------------------------

struct alfapic_key {
  char key;
  size_t field;
  int32_t delta;
  int32_t modulus;  // 0: the list count
};
const alfapic_key alfapic_keys[] = {
    {'Q', offsetof(alfapic_state, pic1), -1, 0}, {'W', offsetof(alfapic_state, pic1), 1, 0},
    {'A', offsetof(alfapic_state, pic2), -1, 0}, {'S', offsetof(alfapic_state, pic2), 1, 0},
    {'Z', offsetof(alfapic_state, blend), -1, 10}, {'X', offsetof(alfapic_state, blend), 1, 10},
    {0, 0, 0, 0},
};

template <class T>
T* field_at(alfapic_state* st, size_t off) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(st) + off);
}

void alfapic_input(const source_call* rec, alfapic_state* st) {
  const char key = source_key(rec);
  const int32_t count = alfapic.list.count;
  if (!key || count == 0) return;
  for (const alfapic_key* k = alfapic_keys; k->key; ++k) {
    if (k->key != key) continue;
    const int32_t n = k->modulus ? k->modulus : count;
    int32_t* v = field_at<int32_t>(st, k->field);
    // Down: below 0 it becomes n - 1; up: modulo n.
    *v = k->delta < 0 ? (*v - 1 < 0 ? n - 1 : *v - 1) : int32_t((int64_t(*v) + 1) % n);
  }
}

// ---- state lines ---------------------------------------------------------------

enum alfapic_kind : uint8_t { AK_INT, AK_BYTE, AK_ROTO, AK_PIC1, AK_PIC2, AK_CLEAR, AK_OVERLAY, AK_DUR1, AK_DUR2 };

struct alfapic_line {
  const char* name;
  alfapic_kind kind;
  size_t field;
};
#define AL(name, kind) {#name, kind, offsetof(alfapic_state, name)}
// In the order they are written.
const alfapic_line alfapic_lines[] = {
    AL(overlay, AK_OVERLAY), AL(clear_bg, AK_CLEAR), AL(level, AK_INT), AL(blend, AK_INT),
    AL(blend_mode, AK_BYTE), AL(on1, AK_BYTE), AL(on2, AK_BYTE), AL(roto1, AK_BYTE), AL(roto2, AK_BYTE),
    AL(pic1, AK_PIC1), AL(x1, AK_INT), AL(y1, AK_INT), AL(xx1, AK_INT), AL(yy1, AK_INT), AL(xx1s, AK_INT),
    AL(yy1s, AK_INT), AL(xx1e, AK_INT), AL(yy1e, AK_INT), AL(x1add, AK_INT), AL(x1addt, AK_INT),
    AL(y1add, AK_INT), AL(y1addt, AK_INT), AL(time1_dur, AK_DUR1), AL(time1_still, AK_INT),
    AL(time1_fade, AK_INT), AL(int1_lin, AK_BYTE), AL(pic2, AK_PIC2), AL(x2, AK_INT), AL(y2, AK_INT),
    AL(xx2, AK_INT), AL(yy2, AK_INT), AL(xx2s, AK_INT), AL(yy2s, AK_INT), AL(xx2e, AK_INT),
    AL(yy2e, AK_INT), AL(x2add, AK_INT), AL(x2addt, AK_INT), AL(y2add, AK_INT), AL(y2addt, AK_INT),
    AL(time2_dur, AK_DUR2), AL(time2_still, AK_INT), AL(time2_fade, AK_INT), AL(int2_lin, AK_BYTE),
    AL(alfa1, AK_INT), AL(alfa2, AK_INT), AL(roto1_time, AK_ROTO), AL(roto1_angle, AK_ROTO),
    AL(roto1_angle_add, AK_ROTO), AL(roto1_time_angle, AK_ROTO), AL(roto1_scale, AK_ROTO),
    AL(roto2_time, AK_ROTO), AL(roto2_angle, AK_ROTO), AL(roto2_angle_add, AK_ROTO),
    AL(roto2_time_angle, AK_ROTO), AL(roto2_scale, AK_ROTO), {"pic", AK_PIC1, offsetof(alfapic_state, pic1)},
    {nullptr, AK_INT, 0},
};
#undef AL

bool byte_field(alfapic_kind k) { return k == AK_BYTE || k == AK_CLEAR || k == AK_OVERLAY; }

void alfapic_write(const source_call* rec, alfapic_state* st) {
  for (const alfapic_line* l = alfapic_lines; l->name; ++l) {
    if (!std::strcmp(l->name, "pic")) continue;  // read only
    if (l->kind == AK_PIC1 || l->kind == AK_PIC2)
      picture_value_write(rec, l->name, *field_at<int32_t>(st, l->field), &alfapic.list);
    else if (byte_field(l->kind))
      state_write(rec, "%s,%d", l->name, *field_at<uint8_t>(st, l->field));
    else
      state_write(rec, l->kind == AK_ROTO ? "%s,%ds" : "%s,%d", l->name, *field_at<int32_t>(st, l->field));
  }
}

void alfapic_apply(const source_call* rec, alfapic_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  for (const alfapic_line* l = alfapic_lines; l->name; ++l) {
    if (std::strcmp(l->name, f.name)) continue;
    switch (l->kind) {
      case AK_PIC1:
      case AK_PIC2: {
        const picture* pic = imgcache_find(f.value);
        if (!pic) {
          log_printf(l->kind == AK_PIC1 ? "Alfapic: image1 %s not found" : "Alfapic: image2 %s not found", f.value);
          break;
        }
        const int32_t i = picture_list_index(&alfapic.list, pic);
        if (i >= 0) *field_at<int32_t>(st, l->field) = i;
        break;
      }
      case AK_CLEAR:
        st->clear_bg = uint8_t(atoi_clamp(f.value, 0, 1));
        break;
      case AK_OVERLAY:
        st->overlay = uint8_t(atoi_clamp(f.value, 0, 255));
        break;
      case AK_DUR1:
      case AK_DUR2:
        *field_at<int32_t>(st, l->field) = crt_atoi(f.value);
        (l->kind == AK_DUR1 ? st->time1_start : st->time2_start) = rec_clock;
        break;
      case AK_BYTE:
        *field_at<uint8_t>(st, l->field) = uint8_t(crt_atoi(f.value));
        break;
      case AK_INT:
      case AK_ROTO:
        *field_at<int32_t>(st, l->field) = crt_atoi(f.value);
        break;
    }
    return;
  }
}

void alfapic_defaults(alfapic_state* st) {
  *st = alfapic_state{};
  st->alfa1 = st->alfa2 = 255;
  st->roto1_scale = st->roto2_scale = 102;
  st->int1_lin = st->int2_lin = 1;
  st->on1 = st->on2 = 1;
}

}  // namespace

void src_alfapic(uint8_t msg, source_call* rec) {
  alfapic_state* st = static_cast<alfapic_state*>(rec->state);
  const char* owner = rec->name ? rec->name : "alfapic";
  switch (msg) {
    case MSG_LOAD:
      list_file_read("alfapic\\list.txt", alfapic_load_line, const_cast<char*>(owner));
      break;
    case MSG_ATTACH:
      alfapic_defaults(&alfapic.templ);
      break;
    case MSG_INPUT:
      alfapic_input(rec, st);
      break;
    case MSG_RENDER:
      alfapic_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      alfapic_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      alfapic_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&alfapic.list, owner, nullptr);
      break;
    case MSG_NOTIFY:
      picture_list_notify(&alfapic.list, rec, nullptr);
      break;
    default:
      break;
  }
  source_report(rec, &alfapic.templ, sizeof(alfapic_state));
}

void alfapic_reset() {
  picture_list_reset(&alfapic.list);
  alfapic.templ = alfapic_state{};
}
