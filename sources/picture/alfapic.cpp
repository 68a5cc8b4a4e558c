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
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "gfx/3d/render.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/early.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"
#include "sources/picture/walk.h"

namespace {

// Draws two timed picture layers into a frame and serves everything around them: list loading, hot
// keys, saved state lines and a settings panel. src_alfapic takes each message and hands it to one
// helper. Loading fills the single picture list in alfapic, and a layer refers to its picture by
// index there. Keys, state lines and rendering work on the state passed in the call, while the
// panel edits alfapic.templ, which is reported after every message. Rendering copies each layer's
// fields into a layer and works out its position from rec_clock, so no motion is stored between
// frames except the path's start time.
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

// The one shared instance behind every call. list owns the picture indices that pic1 and pic2
// hold, and templ is the state the panel widgets point into, so it must stay at a fixed address.
struct alfapic_module {
  picture_list list;
  alfapic_state templ;
  source_panel panel;
  early_pictures early;  // the list's pictures decoded beside the start-up
};
alfapic_module alfapic;

// The fields of one layer.
struct layer {
  // layer_of fills these by position, so the order here and in both of its initialisers must
  // change together. Most neighbours are int32_t, so a swapped pair would still compile.
  uint8_t on, lin, roto;
  int32_t pic, x, y;
  int32_t xx, yy, xxs, yys, xxe, yye;
  int32_t start, dur, still, fade;
  int32_t xadd, xaddt, yadd, yaddt;
  int32_t alfa;
  int32_t roto_time, roto_angle, roto_angle_add, roto_time_angle, roto_scale;
};

// Copies one layer's fields out of the paired state members, so the drawing code needs no branch
// per layer. 1 picks the first layer and any other n the second.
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

constexpr const char* ALFAPIC_FOLDER = "alfapic";
constexpr const char* ALFAPIC_LIST = "alfapic\\list.txt";

// Every line of the list names a picture of the folder, for the load and the
// start-up's helper alike.
list_rules alfapic_rules() {
  return {PICTURE_LIST_MAX, [](const char*, const list_node&, list_node*) { return list_line_kind::entry; }};
}
// Joins folder and line with a backslash: the line "a.png" becomes "alfapic\a.png".
std::string alfapic_entry_name(const char* line, const list_node&) { return std::string(ALFAPIC_FOLDER) + "\\" + line; }

// Walks the list with two steps: one feeds the lines of a list, the other loads the picture a line
// names. Pictures already decoded by the early helper are offered through alfapic.early, so this
// must run before early_pictures_end.
void alfapic_load(const char* owner) {
  const list_steps steps{[](const list_node& list, const std::function<bool(const char*)>& each) {
                           return list_file_lines(list.name.c_str(), each);
                         },
                         [owner](const char* line, const list_node&) {
                           // A load counts as successful only if the list grew, so the count is
                           // taken before the call and compared after it.
                           const int32_t before = alfapic.list.count;
                           picture_list_load(&alfapic.list, ALFAPIC_FOLDER, line, owner,
                                             "error loading alfapic picture %s", &alfapic.early);
                           return alfapic.list.count > before;
                         },
                         nullptr};
  list_walk_state w;
  // Starts from the pictures already held, so a second load goes on counting from there and not
  // from 0.
  w.entries = alfapic.list.count;
  list_walk(&w, {ALFAPIC_LIST, ALFAPIC_FOLDER, 0, 0}, alfapic_rules(), steps);
}

// ---- the path ------------------------------------------------------------------

// a at or before t0, b at or after t1, else a + (b - a)(t - t0) / (t1 - t0 + 1),
// truncated toward zero; the product is exact for any i32 fields.
int64_t path_lerp(int64_t t, int64_t t0, int64_t t1, int64_t a, int64_t b) {
  // The two guards leave only t0 < t < t1 for the division, so the divisor is at least 3 and a
  // span of zero length never divides. With t0 equal to t1 the result is a up to that time and b
  // after it.
  if (t <= t0) return a;
  if (t >= t1) return b;
  // Going from 0 to 100 over times 0 to 1000, time 500 gives 100 * 500 / 1001 = 49 after
  // truncation. Time 999 gives 99, and the guard above supplies the full 100 at time 1000.
  return a + int64_t(__int128(b - a) * (t - t0) / (t1 - t0 + 1));
}

constexpr double HALF_PI = 1.5707963265;
constexpr double TWO_PI = 6.283185306;

// One coordinate of the path: rest r, start offset s, end offset e.
int64_t path_coord(const layer& l, int64_t now, int64_t r, int64_t s, int64_t e) {
  // Widened to 64 bits before adding, so a late start plus long durations cannot overflow. t1 is
  // the end of the hold, where the way out begins.
  const int64_t t0 = l.start, t1 = t0 + l.dur + l.still;
  // At exactly t1 the layer still rests. Both phases give r there, so the change of phase causes
  // no jump.
  const bool out = now > t1;
  // The way in ends at t0 + dur and path_lerp then keeps returning r, which is what makes the
  // hold. With rest 100, start offset -400, start 0 and duration 1000, time 500 gives -300 + 400 *
  // 500 / 1001 = -101.
  if (l.lin) return out ? path_lerp(now, t1, t1 + l.fade, r, r + e) : path_lerp(now, t0, t0 + l.dur, r + s, r);
  if (out) {
    // q is the progress of the fade from 0 to 65536. Adding a quarter turn makes the sine fall
    // from 1 to about 0, so the layer leaves r slowly and speeds up: halfway through it has
    // covered about 29% of e.
    const int64_t q = path_lerp(now, t1, t1 + l.fade, 0, 65536);
    return int64_t(double(r + e) - std::sin(double(q) * HALF_PI / 65536 + HALF_PI) * double(e));
  }
  // Here the sine rises from 0 to 1, so the layer starts fast and slows into its rest position.
  // Halfway through the duration about 71% of the start offset is gone. Once p reaches 65536 the
  // offset cancels and r remains for the hold.
  const int64_t p = path_lerp(now, t0, t0 + l.dur, 0, 65536);
  return int64_t(double(r + s) - std::sin(double(p) * HALF_PI / 65536) * double(s));
}

// v plus the wobble of amplitude a and period t at time now.
int32_t wobble(int64_t v, int64_t now, int32_t a, int32_t t) {
  // A period of 0 turns the wobble off whatever the amplitude, and keeps the modulo and the
  // division below from dividing by zero.
  if (t == 0) return trunc_i32(double(v));
  // The phase comes from the clock alone and not from the layer's start, so restarting a path does
  // not restart its wobble. With period 4000 and amplitude 100, clock 1000 is a quarter period and
  // adds 100.
  const float r = float(now % t);
  return trunc_i32(double(v) + a * std::sin(r * TWO_PI / t));
}

// Pan offset of a picture larger than the frame, 0..the excess.
int32_t pan(int32_t size, int32_t frame, int32_t v) {
  // A picture smaller than the frame in this direction has nothing to pan.
  if (size < frame) return 0;
  // v counts in 1024ths of the excess: size 2944 in a frame of 1920 with v 512 gives 1024 * 512 /
  // 1024 = 512. State lines may set v outside the panel's 0..1024, and a negative result becomes
  // 0.
  const int64_t s = (int64_t(size - frame) * v) >> 10;
  return s < 0 ? 0 : s > size ? size : int32_t(s);
}

// Draws one layer at its current place. The path gives the position and the wobble is added to it;
// then the layer goes either through an opacity blit or through the rotated and scaled draw, never
// both.
void draw_layer(uint32_t* frame, uint8_t slot, const layer& l) {
  picture* pic = picture_list_at(&alfapic.list, l.pic);
  // An index with no picture behind it, or a picture without pixels, draws nothing and leaves the
  // frame as it was.
  if (!pic || !pic->pixels) return;
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  // Read once, so both coordinates belong to the same moment.
  const int64_t now = rec_clock;
  const int32_t px = wobble(path_coord(l, now, l.xx, l.xxs, l.xxe), now, l.xadd, l.xaddt);
  const int32_t py = wobble(path_coord(l, now, l.yy, l.yys, l.yye), now, l.yadd, l.yaddt);
  if (!l.roto) {
    // Opacity 0 is invisible, so the blit is skipped. This applies to unrotated layers only, since
    // the rotated draw takes no opacity.
    if (l.alfa == 0) return;
    // 8-bit pictures have their own blit, which gets the opacity cut to its low byte and no pan.
    // For other types x and y select the visible part of a larger picture.
    if (pic->type == PIC_8BIT)
      gfx_blit8_alpha(frame, px, py, -1, -1, pic, 0, 0, l.alfa & 255);
    else
      gfx_blit_alpha(frame, px, py, -1, -1, pic, pan(pic->width, fw, l.x), pan(pic->height, fh, l.y), 1, 0,
                     l.alfa);
    return;
  }
  // Rotation takes 32-bit pictures only; a layer with any other type is not drawn while roto is
  // set.
  if (pic->type != PIC_32BIT) return;
  // A full turn is 1024 steps, so roto_angle 256 is a quarter turn. The two terms below add to
  // this fixed angle.
  float a = float(2.0 * l.roto_angle * (3.141592653 / 1024));
  // Steady spin: one full turn every roto_angle_add units of the clock. With 5000, clock 1250 adds
  // a quarter turn. 0 means no spin and must not reach the modulo.
  if (l.roto_angle_add != 0)
    a += float(double(now % l.roto_angle_add) * 2 * 3.141592653) / float(l.roto_angle_add);
  // Swing: the angle moves on a sine of period roto_time, up to roto_time_angle steps each way. An
  // amplitude of 128 swings 45 degrees to either side. A period of 0 means no swing.
  if (l.roto_time != 0) {
    const float r = float(now % l.roto_time);
    a = float(a + l.roto_time_angle * (TWO_PI / 1024) * std::sin(r * TWO_PI / l.roto_time));
  }
  // The factor is 10 / 1024, so the value 1024 scales ten times and the default 102 gives about
  // 0.996, close to original size.
  const float scale = float(l.roto_scale * 0.009765625);
  // With rotation on, x and y move the centre instead of panning, and 512 is neutral: in a frame
  // 1920 wide, x 512 with px 0 puts the centre at 960, while x 0 puts it at 448. The sum is taken
  // in 64 bits because state lines can set x to any int32.
  const int32_t cx = trunc_i32(double((fw >> 1) + int64_t(l.x) - 512 + px));
  const int32_t cy = trunc_i32(double((fh >> 1) + int64_t(l.y) - 512 + py));
  gfx_picture_rotated(frame, slot, cx, cy, scale, a, pic);
}

// Draws layer 2 first. Without blending, layer 1 goes over it in the same buffer; with blending,
// layer 1 gets a buffer of its own and layer_blend joins the two.
void alfapic_render(source_call* rec, alfapic_state* st) {
  // An empty list always gives a cleared frame, even when clear_bg is off.
  if (alfapic.list.count == 0) {
    gfx_clear_frame(*rec->frame);
    return;
  }
  // With clear_bg off, whatever the frame already holds stays visible around and under the layers.
  if (st->clear_bg) gfx_clear_frame(*rec->frame);
  const layer l1 = layer_of(st, 1), l2 = layer_of(st, 2);
  if (l2.on) draw_layer(*rec->frame, rec->slot, l2);
  // The work buffer is asked for only in blend mode. If there is none, blending is false and the
  // layers are simply drawn over each other.
  uint32_t** work = st->blend_mode ? slot_frame(FRAME_ROLE_WORK, rec->slot) : nullptr;
  const bool blending = work && *work;
  // Swaps the buffer pointers without copying pixels. From here *rec->frame is the work buffer
  // meant for layer 1, and *work holds the background with layer 2.
  if (blending) swap_ptr(rec->frame, work);
  if (l1.on) {
    // The swapped-in buffer missed the clear above. An unrotated layer may cover only part of it,
    // and old pixels around the layer would otherwise enter the blend.
    if (blending && !l1.roto) gfx_clear_frame(*rec->frame);
    draw_layer(*rec->frame, rec->slot, l1);
  }
  // Outside 1..254 no blend runs, so in blend mode the frame stays layer 1's buffer as drawn.
  if (!blending || st->level < 1 || st->level > 254) return;
  layer_blend(st->blend, *rec->frame, *work, st->level, rec->slot);
}

// ---- input ---------------------------------------------------------------------

struct alfapic_key {
  // One hot key and the state member it steps. The member must be an int32_t, because
  // alfapic_input writes it through that type.
  char key;
  size_t field;
  int32_t delta;
  int32_t modulus;  // 0: the list count
};
// Q and W step layer 1's picture, A and S layer 2's, Z and X the blend. The entry with key 0 ends
// the loop in alfapic_input.
const alfapic_key alfapic_keys[] = {
    {'Q', offsetof(alfapic_state, pic1), -1, 0}, {'W', offsetof(alfapic_state, pic1), 1, 0},
    {'A', offsetof(alfapic_state, pic2), -1, 0}, {'S', offsetof(alfapic_state, pic2), 1, 0},
    {'Z', offsetof(alfapic_state, blend), -1, 10}, {'X', offsetof(alfapic_state, blend), 1, 10},
    {0, 0, 0, 0},
};

template <class T>
T* field_at(alfapic_state* st, size_t off) {
  // Nothing checks T against the member at off. Reading or writing a uint8_t member as int32_t
  // would also touch the bytes next to it.
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(st) + off);
}

void alfapic_input(const source_call* rec, alfapic_state* st) {
  const char key = source_key(rec);
  const int32_t count = alfapic.list.count;
  // The count serves as modulus for the picture keys, so an empty list must leave before the
  // modulo. The blend keys do nothing either while the list is empty.
  if (!key || count == 0) return;
  for (const alfapic_key* k = alfapic_keys; k->key; ++k) {
    if (k->key != key) continue;
    // Both directions wrap: with n 10, down from 0 gives 9 and up from 9 gives 0. The step up is
    // added in 64 bits, so the largest int32 does not overflow.
    const int32_t n = k->modulus ? k->modulus : count;
    int32_t* v = field_at<int32_t>(st, k->field);
    // Down: below 0 it becomes n - 1; up: modulo n.
    *v = k->delta < 0 ? (*v - 1 < 0 ? n - 1 : *v - 1) : int32_t((int64_t(*v) + 1) % n);
  }
}

// ---- state lines ---------------------------------------------------------------

enum alfapic_kind : uint8_t { AK_INT, AK_BYTE, AK_ROTO, AK_PIC1, AK_PIC2, AK_CLEAR, AK_OVERLAY, AK_DUR1, AK_DUR2 };

// One state line: the kind decides how the value is written and read, and must fit the type of the
// member at field.
struct alfapic_line {
  const char* name;
  alfapic_kind kind;
  size_t field;
};
// Takes the line's name from the member's own name, so renaming a member of alfapic_state also
// changes the state lines that are written and recognised.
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

// Must cover every kind whose member is a uint8_t, since alfapic_write picks the width of its read
// by this answer.
bool byte_field(alfapic_kind k) { return k == AK_BYTE || k == AK_CLEAR || k == AK_OVERLAY; }

// Writes the table from top to bottom. Picture members go through picture_value_write with the
// list, and AK_ROTO values get a trailing "s". The start times have no line of their own, because
// applying a duration sets them.
void alfapic_write(const source_call* rec, alfapic_state* st) {
  for (const alfapic_line* l = alfapic_lines; l->name; ++l) {
    // This entry is a second name for pic1, kept for alfapic_apply; writing it too would store
    // pic1 twice.
    if (!std::strcmp(l->name, "pic")) continue;  // read only
    if (l->kind == AK_PIC1 || l->kind == AK_PIC2)
      picture_value_write(rec, l->name, *field_at<int32_t>(st, l->field), &alfapic.list);
    else if (byte_field(l->kind))
      state_write(rec, "%s,%d", l->name, *field_at<uint8_t>(st, l->field));
    else
      state_write(rec, l->kind == AK_ROTO ? "%s,%ds" : "%s,%d", l->name, *field_at<int32_t>(st, l->field));
  }
}

// Handles one line: the first table entry with the same name takes the value and ends the search.
// A line with an unknown name changes nothing.
void alfapic_apply(const source_call* rec, alfapic_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  for (const alfapic_line* l = alfapic_lines; l->name; ++l) {
    if (std::strcmp(l->name, f.name)) continue;
    switch (l->kind) {
      case AK_PIC1:
      case AK_PIC2: {
        const picture* pic = imgcache_find(f.value);
        // The layer keeps its earlier picture when the name is not in the image cache.
        if (!pic) {
          log_printf(l->kind == AK_PIC1 ? "Alfapic: image1 %s not found" : "Alfapic: image2 %s not found", f.value);
          break;
        }
        const int32_t i = picture_list_index(&alfapic.list, pic);
        // A picture can be in the cache without belonging to this source's list. The index is then
        // negative and the selection stays as it was, without a log line.
        if (i >= 0) *field_at<int32_t>(st, l->field) = i;
        break;
      }
      case AK_CLEAR:
        st->clear_bg = uint8_t(atoi_clamp(f.value, 0, 1));
        break;
      case AK_OVERLAY:
        st->overlay = uint8_t(atoi_clamp(f.value, 0, 255));
        break;
      // Applying a duration also restarts that layer's path. A duration of 2000 applied at clock
      // 10000 makes the layer arrive at 12000.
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

// Zeroes everything first, so both layers show list entry 0, have no offsets or wobble and rest at
// once. The values set afterwards are those where 0 would hide a layer, shrink it to nothing or
// choose the sine path.
void alfapic_defaults(alfapic_state* st) {
  *st = alfapic_state{};
  st->alfa1 = st->alfa2 = 255;
  st->roto1_scale = st->roto2_scale = 102;
  st->int1_lin = st->int2_lin = 1;
  st->on1 = st->on2 = 1;
}

// ---- panel ---------------------------------------------------------------------

alfapic_state& at = alfapic.templ;
// ">r<" puts a layer's rest, start and end offsets to 0; ">t<" starts its
// path again.
void alfapic_menu_action(int32_t item) {
  // Items 0 and 1 act on layer 1, items 2 and 3 on layer 2. The numbers are the positions in
  // layer_menu, so reordering that table means changing them here.
  if (item == 0) at.xx1 = at.yy1 = at.xx1s = at.yy1s = at.xx1e = at.yy1e = 0;
  if (item == 1) at.time1_start = int32_t(rec_clock);
  if (item == 2) at.xx2 = at.yy2 = at.xx2s = at.yy2s = at.xx2e = at.yy2e = 0;
  if (item == 3) at.time2_start = int32_t(rec_clock);
}
wt_text_menu_of<4> layer_menu{{4, alfapic_menu_action},
                              {{0, 0, "#09#>r<", "^HELP^"},
                               {5, 0, "#09#>t<", "^HELP^"},
                               {0, 11, "#09#>r<", "^HELP^"},
                               {5, 11, "#09#>t<", "^HELP^"}}};

wt_toggle_def cb_toggle = panel_toggle(&at.clear_bg, "cb~166~#05#~160~~161~", "cb~166~#01#~162~~163~");
// The same pad pans an unrotated layer and moves the centre of a rotated one; draw_layer decides
// by the roto flag.
wt_xy_def pad1 = panel_pad(65, 65, 0, 1024, 0, 1024, 512, 512, &at.x1, &at.y1, panel_pad_cross);
wt_bar_def alfa1_bar = panel_bar("a", 2050, 0, 255, &at.alfa1);
wt_xy_def pad2 = panel_pad(65, 65, 0, 1024, 0, 1024, 512, 512, &at.x2, &at.y2, panel_pad_cross);
wt_bar_def alfa2_bar = panel_bar("a", 2050, 0, 255, &at.alfa2);
wt_bar_def xx1_bar = panel_bar("x", 2049, -4096, 4096, &at.xx1);
wt_bar_def yy1_bar = panel_bar("y", 2049, -4096, 4096, &at.yy1);
wt_bar_def xx1s_bar = panel_bar("X", 2049, -4096, 4096, &at.xx1s);
wt_bar_def yy1s_bar = panel_bar("Y", 2049, -4096, 4096, &at.yy1s);
// The 0..20000 range belongs to the bar alone: a state line can set a longer time. Dragging this
// bar changes the duration without restarting the path, unlike a time1_dur line.
wt_bar_def dur1_bar = panel_bar("I", 2049, 0, 20000, &at.time1_dur);
wt_bar_def still1_bar = panel_bar("S", 2049, 0, 20000, &at.time1_still);
wt_bar_def fade1_bar = panel_bar("E", 2049, 0, 20000, &at.time1_fade);
wt_bar_def xx1e_bar = panel_bar("X", 2049, -4096, 4096, &at.xx1e);
wt_bar_def yy1e_bar = panel_bar("Y", 2049, -4096, 4096, &at.yy1e);
wt_toggle_def lin1_toggle = panel_toggle(&at.int1_lin, "lin~166~#05#~160~~161~", "lin~166~#01#~162~~163~");
wt_toggle_def lin2_toggle = panel_toggle(&at.int2_lin, "lin~166~#05#~160~~161~", "lin~166~#01#~162~~163~");
// The period bar starts at 0, which switches the wobble off. The amplitude bar next to it has an
// effect only with a period above 0.
wt_bar_def x1addt_bar = panel_bar("x+", 2049, 0, 50000, &at.x1addt);
wt_bar_def x1add_bar = panel_bar("", 2049, 0, 512, &at.x1add);
wt_bar_def y1addt_bar = panel_bar("y+", 2049, 0, 50000, &at.y1addt);
wt_bar_def y1add_bar = panel_bar("", 2049, 0, 512, &at.y1add);
wt_bar_def x2addt_bar = panel_bar("x+", 2049, 0, 50000, &at.x2addt);
wt_bar_def x2add_bar = panel_bar("", 2049, 0, 512, &at.x2add);
wt_bar_def y2addt_bar = panel_bar("y+", 2049, 0, 50000, &at.y2addt);
wt_bar_def y2add_bar = panel_bar("", 2049, 0, 512, &at.y2add);
wt_toggle_def on1_toggle = panel_toggle(&at.on1, "on1~166~#05#~160~~161~", "on1~166~#01#~162~~163~");
wt_toggle_def rot1_toggle = panel_toggle(&at.roto1, "rot~166~#05#~160~~161~", "rot~166~#01#~162~~163~");
wt_bar_def ra1_bar = panel_bar("ra", 2050, 0, 1024, &at.roto1_angle);
wt_bar_def aa1_bar = panel_bar("a+", 2050, 0, 50000, &at.roto1_angle_add);
wt_bar_def rt1_bar = panel_bar("rt", 2050, 0, 50000, &at.roto1_time);
wt_bar_def an1_bar = panel_bar("an", 2050, 0, 1024, &at.roto1_time_angle);
// The full range of 0..1024 means a scale from 0 to 10.
wt_bar_def sc1_bar = panel_bar("sc", 2050, 0, 1024, &at.roto1_scale);
wt_toggle_def on2_toggle = panel_toggle(&at.on2, "on2~166~#05#~160~~161~", "on2~166~#01#~162~~163~");
wt_toggle_def rot2_toggle = panel_toggle(&at.roto2, "rot~166~#05#~160~~161~", "rot~166~#01#~162~~163~");
wt_bar_def ra2_bar = panel_bar("ra", 2050, 0, 1024, &at.roto2_angle);
wt_bar_def aa2_bar = panel_bar("a+", 2050, 0, 50000, &at.roto2_angle_add);
wt_bar_def rt2_bar = panel_bar("rt", 2050, 0, 50000, &at.roto2_time);
wt_bar_def an2_bar = panel_bar("an", 2050, 0, 1024, &at.roto2_time_angle);
wt_bar_def sc2_bar = panel_bar("sc", 2050, 0, 1024, &at.roto2_scale);
wt_toggle_def blend_toggle =
    panel_toggle(&at.blend_mode, "blend~166~#05#~160~~161~", "blend~166~#01#~162~~163~");
// The last row has room for a level bar lying down only: 8 x 1 cells, its
// label at the left.
wt_bar_def xf_bar = wt_bar_def{BAR_HORIZONTAL, "xf", 8, 1, 0, 255, &at.level, -1, "", 0, nullptr, {}, 0};

// Each row pairs a widget function with its definition and a place. The definitions are of
// different types in one column, so function and definition must be matched by hand. The
// GUI_PLACEMENT_END row closes the table.
const gui_placement alfapic_rows[] = {
    {wt_toggle, 40, 21, &cb_toggle}, {wt_xy, 1, 0, &pad1},          {wt_bar, 10, 0, &alfa1_bar},
    {wt_xy, 1, 11, &pad2},           {wt_bar, 10, 11, &alfa2_bar},  {wt_bar, 27, 0, &xx1_bar},
    {wt_bar, 28, 0, &yy1_bar},       {wt_bar, 30, 0, &xx1s_bar},    {wt_bar, 31, 0, &yy1s_bar},
    {wt_bar, 33, 0, &dur1_bar},      {wt_bar, 35, 0, &still1_bar},  {wt_bar, 37, 0, &fade1_bar},
    {wt_bar, 38, 0, &xx1e_bar},      {wt_bar, 39, 0, &yy1e_bar},    {wt_text_menu, 27, 9, &layer_menu},
    {wt_toggle, 37, 9, &lin1_toggle}, {wt_toggle, 37, 20, &lin2_toggle}, {wt_bar, 41, 0, &x1addt_bar},
    {wt_bar, 42, 0, &x1add_bar},     {wt_bar, 44, 0, &y1addt_bar},  {wt_bar, 45, 0, &y1add_bar},
    {wt_bar, 41, 11, &x2addt_bar},   {wt_bar, 42, 11, &x2add_bar},  {wt_bar, 44, 11, &y2addt_bar},
    {wt_bar, 45, 11, &y2add_bar},    {wt_toggle, 1, 10, &on1_toggle}, {wt_toggle, 8, 10, &rot1_toggle},
    {wt_bar, 12, 0, &ra1_bar},       {wt_bar, 15, 0, &aa1_bar},     {wt_bar, 18, 0, &rt1_bar},
    {wt_bar, 21, 0, &an1_bar},       {wt_bar, 24, 0, &sc1_bar},     {wt_toggle, 1, 21, &on2_toggle},
    {wt_toggle, 8, 21, &rot2_toggle}, {wt_bar, 12, 11, &ra2_bar},   {wt_bar, 15, 11, &aa2_bar},
    {wt_bar, 18, 11, &rt2_bar},      {wt_bar, 21, 11, &an2_bar},    {wt_bar, 24, 11, &sc2_bar},
    {wt_toggle, 16, 21, &blend_toggle}, {wt_bar, 27, 21, &xf_bar},  {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

// The source's only message entry. Input, rendering and state lines use the caller's state in rec,
// while attaching and the panel work on the shared template.
void src_alfapic(uint8_t msg, source_call* rec) {
  alfapic_state* st = static_cast<alfapic_state*>(rec->state);
  const char* owner = rec->name ? rec->name : "alfapic";
  switch (msg) {
    case MSG_LOAD:
      alfapic_load(owner);
      // Comes after the load, which takes the early decoded pictures from this same object.
      early_pictures_end(&alfapic.early);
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
    case MSG_BUILD_GUI:
      panel_pair_build(rec, &alfapic.panel, "BLACK", alfapic_rows);
      break;
    default:
      break;
  }
  // Runs for every message, including ones the switch ignores, and passes the template's address
  // and size.
  source_report(rec, &alfapic.templ, sizeof(alfapic_state));
}

// Starts decoding the listed pictures ahead of MSG_LOAD, but only if the ini has source_alfapic
// and lacks sources_off. It uses the same list and rules as alfapic_load, so both see the same
// entries.
void alfapic_early_start() {
  if (ini_has("sources_off") || !ini_has("source_alfapic")) return;
  early_pictures_start(&alfapic.early, {ALFAPIC_LIST, ALFAPIC_FOLDER, 0, 0}, alfapic_rules(), alfapic_entry_name,
                       true);
}

void alfapic_early_end() { early_pictures_end(&alfapic.early); }

// Ends the early decoding before anything else is released, then drops the panel and the list. The
// template is left all zero, with both layers off and opacity 0, until MSG_ATTACH sets the
// defaults again.
void alfapic_reset() {
  early_pictures_end(&alfapic.early);
  panel_release(&alfapic.panel);
  picture_list_reset(&alfapic.list);
  alfapic.templ = alfapic_state{};
}
