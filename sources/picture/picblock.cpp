// The picblock source: a mosaic of one photo. Once per period a random
// rectangle of the photo is cut, scaled down into a block, given an alpha
// shape (opaque, a tent ramp, or the round mask) and pasted onto a kept
// canvas at the place of the frame that matches where it was cut. With
// fade_pic the block of a period is blended again every frame, fading in
// and out.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/resample.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

constexpr int32_t BLOCK_MAX = 800;   // block buffers are 800 x 800
constexpr int32_t ROUND_SIZE = 320;  // round blocks and the mask they read
constexpr int32_t BLOCK_SLOTS = 4;   // decks down, up, right, master
constexpr const char* PICBLOCK_OWNER = "picblock";

struct picblock_state {
  int32_t photo;
  int32_t last_block;  // period index of the last block; -1 none yet
  int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12;
  int32_t src_x, src_y;
  uint8_t keep_bg, fade_pic, clear_bg, round, overlay, shad, shad_dir;
  picture block;  // size of the last block; its pixels are the deck's block buffer
  int32_t src_w, src_h;
  int32_t rect_amp;
  uint8_t col_r, col_g, col_b;
};

struct picblock_module {
  picture_list list;
  picture round;      // 8-bit mask of the round blocks
  uint8_t round_ok;   // the mask loaded and holds 320 x 320 bytes
  picture blocks[BLOCK_SLOTS];
  picblock_state templ;
  source_panel panel;
};
picblock_module picblock;

constexpr double TWO_PI = 6.283185306;

// sin over a period p at time t; a period of 0 (or less) means no swing.
double wave(int64_t t, int32_t p) {
  if (p <= 0) return 0.0;
  const float r = float(t % p);
  return std::sin(r * TWO_PI / p);
}

// rand() mod n, with a range of 0 counting as 1.
int32_t rnd(int32_t n) { return crt_rand() % std::max(n, 1); }

int32_t clamp255(int32_t v) { return std::clamp(v, 0, 255); }

void picblock_defaults(picblock_state* st, uint8_t slot) {
  *st = picblock_state{};
  st->v1 = 20, st->v2 = 60, st->v3 = 20, st->v4 = 60, st->v5 = 160, st->v6 = 120;
  st->v9 = 1, st->v10 = 255, st->v11 = 200, st->v12 = 32;
  st->keep_bg = 1;
  st->col_r = st->col_g = st->col_b = 255;
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, slot);
  if (work && *work) std::memset(*work, 0, size_t(gfx_frame_width) * gfx_frame_height * 4);
  st->last_block = -1;
}

void picblock_load() {
  if (picblock.round.pixels) free_loaded(&picblock.round);
  picblock.round = picture{};
  // Round blocks read 320 x 320 bytes of the mask: anything smaller, or no
  // mask at all, leaves them opaque.
  picblock.round_ok = load_picture("picblock\\round.tga", &picblock.round, -1, -1) == 0 &&
                      picblock.round.pixels && picblock.round.type == PIC_8BIT &&
                      int64_t(picblock.round.width) * picblock.round.height >= int64_t(ROUND_SIZE) * ROUND_SIZE;
  // The block buffers are work pictures: the lists loaded before this one
  // may have filled the picture ceiling.
  for (picture& b : picblock.blocks) gfx_work_picture_alloc32(&b, BLOCK_MAX, BLOCK_MAX);
}

// Alpha bytes of a soft block: a tent over its width (dir 0) or height.
void shape_ramp(picture* blk, uint8_t dir) {
  uint8_t ramp[BLOCK_MAX];
  const int32_t n = dir ? blk->height : blk->width;
  const int32_t half = n >> 1;
  for (int32_t i = 0; i < half; ++i) ramp[i] = ramp[2 * half - 1 - i] = uint8_t((255 * i) / half);
  if (n & 1) ramp[n - 1] = 0;
  uint8_t* p = blk->pixels;
  for (int32_t y = 0; y < blk->height; ++y)
    for (int32_t x = 0; x < blk->width; ++x, p += 4) p[3] = ramp[dir ? y : x];
}

// Cuts, scales and shapes a new block into blk (the deck's buffer). 0 when
// the photo or the sizes leave nothing to cut.
int make_block(picblock_state* st, const picture& P, picture* blk, int64_t now) {
  int32_t bw = ROUND_SIZE, bh = ROUND_SIZE;
  if (!st->round) {
    bw = rnd(st->v3) + st->v1;
    bh = rnd(st->v4) + st->v2;
  }
  bw = std::min(bw, BLOCK_MAX), bh = std::min(bh, BLOCK_MAX);
  const double s = wave(now, 7000);
  int32_t sw = trunc_i32(st->v7 / 2 + s * (st->v7 / 2) + (int64_t(st->v5) + bw));
  int32_t sh = trunc_i32(st->v8 / 2 + s * (st->v8 / 2) + (int64_t(st->v6) + bh));
  sw = std::min(sw, P.width - 1), sh = std::min(sh, P.height - 1);
  // An empty block or cut has nothing to scale (and the scaler would divide
  // by the block size).
  if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0) return 0;
  const int32_t sx = rnd(P.width - sw), sy = rnd(P.height - sh);
  const uint32_t* src = reinterpret_cast<const uint32_t*>(P.pixels) + int64_t(sy) * P.width + sx;
  blk->type = PIC_32BIT, blk->width = bw, blk->height = bh;
  gfx_resample_bilinear_opaque(reinterpret_cast<uint32_t*>(blk->pixels), bw, bh, src, sw, sh, P.width);
  if (st->round) {
    if (picblock.round_ok) gfx_picture_alpha_copy8(blk, &picblock.round, 1);
    log_line("alfa");
  } else if (st->shad) {
    shape_ramp(blk, st->shad_dir);
  }  // else opaque: the scaler leaves alpha 255
  st->block = picture{};
  st->block.type = PIC_32BIT, st->block.width = bw, st->block.height = bh, st->block.pixels = blk->pixels;
  st->src_x = sx, st->src_y = sy, st->src_w = sw, st->src_h = sh;
  return 1;
}

// Where a block cut at (src_x, src_y) goes in the frame, less the offsets.
// 0 when the photo is no larger than the cut (a photo changed within a
// period), which leaves no place.
int block_place(const picblock_state* st, const picture& P, int32_t ox, int32_t oy, int32_t* x, int32_t* y) {
  const int64_t dx = int64_t(P.width) - st->src_w, dy = int64_t(P.height) - st->src_h;
  if (dx <= 0 || dy <= 0) return 0;
  *x = int32_t(int64_t(st->src_x) * gfx_frame_width / dx - ox);
  *y = int32_t(int64_t(st->src_y) * gfx_frame_height / dy - oy);
  return 1;
}

void picblock_draw(source_call* rec, picblock_state* st, uint32_t* F) {
  picture P{};
  if (!picture_resolve(rec->slot, st->photo, &picblock.list, &P) || !P.pixels || P.type != PIC_32BIT) return;
  // The block buffers exist for the four decks only.
  if (rec->slot >= BLOCK_SLOTS || !picblock.blocks[rec->slot].pixels) return;
  picture* buf = &picblock.blocks[rec->slot];
  const int64_t now = rec_clock;
  const int32_t period = std::max(st->v9, 1);
  const int32_t k = int32_t(now / period), ph = int32_t(now % period);
  if (!st->fade_pic && k == st->last_block) return;
  int32_t a = clamp255(trunc_i32(st->v12 / 2 + wave(now, st->v11) * (st->v12 / 2) + st->v10));
  if (st->fade_pic) {
    const int32_t half = std::max(period >> 1, 1);
    a = ph < half ? (a * ph) / half : a - ((ph - half) * a) / half;
    a = clamp255(a);
  }
  if (k != st->last_block) {
    picture blk = *buf;
    if (!make_block(st, P, &blk, now)) return;
    st->last_block = k;
  }
  // The block drawn is this deck's buffer, whatever a copied state says.
  picture blk{};
  blk.type = PIC_32BIT;
  blk.width = std::clamp(st->block.width, 0, BLOCK_MAX);
  blk.height = std::clamp(st->block.height, 0, BLOCK_MAX);
  blk.pixels = buf->pixels;
  if (blk.width == 0 || blk.height == 0) return;
  const int sh = st->round ? 1 : 2;
  int32_t x, y;
  if (!block_place(st, P, blk.width >> sh, blk.height >> sh, &x, &y)) return;
  gfx_blit_alpha(F, x, y, -1, -1, &blk, 0, 0, 1, 0, a);
}

void picblock_render(source_call* rec, picblock_state* st) {
  uint32_t* F = *rec->frame;
  const size_t bytes = size_t(gfx_frame_width) * gfx_frame_height * 4;
  uint32_t** keep = slot_frame(FRAME_ROLE_KEEP, rec->slot);
  const bool kept = st->keep_bg && keep && *keep;
  if (kept) std::memcpy(F, *keep, bytes);
  if (st->clear_bg) gfx_clear_frame(F);
  picblock_draw(rec, st, F);
  if (kept) std::memcpy(*keep, F, bytes);
}

// Rectangles around the last block, 8 pixels apart (template state).
void picblock_overlay(source_call* rec, const picblock_state* st) {
  if (!st->overlay || !rec->frame || !*rec->frame) return;
  const picture* P = picture_list_at(&picblock.list, st->photo);
  if (!P) return;
  const int32_t bw = st->block.width, bh = st->block.height;
  int32_t x, y;
  if (!block_place(st, *P, bw >> 2, bh >> 2, &x, &y)) return;
  const int64_t now = rec_clock;
  const double n = 9 + 8 * wave(now, 3000);
  const uint8_t rgb[3] = {st->col_r, st->col_g, st->col_b};
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t alpha = uint8_t(trunc_i32(st->rect_amp * wave(32 * int64_t(i) + now, 4444)));
    gfx_rect_aa(*rec->frame, x - 8 * i - 1, y - 8 * i - 1, x + bw + 8 * i + 1, y + bh + 8 * i + 1, rgb, alpha);
  }
}

// ---- state lines ---------------------------------------------------------------

enum picblock_kind : uint8_t { PK_INT, PK_PHOTO, PK_BYTE };

struct picblock_line {
  const char* name;
  picblock_kind kind;
  size_t field;
  int32_t max;
};
#define PL(name, kind, max) {#name, kind, offsetof(picblock_state, name), max}
// In the order they are compared.
const picblock_line picblock_lines[] = {
    PL(v1, PK_INT, 100000), PL(v2, PK_INT, 100000), PL(v3, PK_INT, 100000), PL(v4, PK_INT, 100000),
    PL(v5, PK_INT, 100000), PL(v6, PK_INT, 100000), PL(v7, PK_INT, 100000), PL(v8, PK_INT, 100000),
    PL(v9, PK_INT, 100000), PL(v10, PK_INT, 100000), PL(v11, PK_INT, 100000), PL(v12, PK_INT, 100000),
    PL(photo, PK_PHOTO, 0), PL(overlay, PK_BYTE, 1), PL(keep_bg, PK_BYTE, 1), PL(shad, PK_BYTE, 1),
    PL(shad_dir, PK_BYTE, 1), PL(clear_bg, PK_BYTE, 1), PL(round, PK_BYTE, 1), PL(fade_pic, PK_BYTE, 1),
    PL(col_r, PK_BYTE, 255), PL(col_g, PK_BYTE, 255), PL(col_b, PK_BYTE, 255), {nullptr, PK_INT, 0, 0},
};
#undef PL
// In the order they are written, after the photo and v1 .. v12.
const char* const picblock_written[] = {"overlay", "keep_bg", "clear_bg", "shad",  "shad_dir", "round",
                                        "fade_pic", "col_r",  "col_g",    "col_b", nullptr};

template <class T>
T* field_at(picblock_state* st, size_t off) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(st) + off);
}

const picblock_line* line_named(const char* name) {
  for (const picblock_line* l = picblock_lines; l->name; ++l)
    if (!std::strcmp(l->name, name)) return l;
  return nullptr;
}

void picblock_write(const source_call* rec, picblock_state* st) {
  picture_value_write(rec, "photo", st->photo, &picblock.list);
  for (const picblock_line* l = picblock_lines; l->kind == PK_INT; ++l)
    state_write(rec, "%s,%d", l->name, *field_at<int32_t>(st, l->field));
  for (const char* const* n = picblock_written; *n; ++n)
    state_write(rec, "%s,%d", *n, *field_at<uint8_t>(st, line_named(*n)->field));
}

void picblock_apply(const source_call* rec, picblock_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  const picblock_line* l = line_named(f.name);
  if (!l) return;
  if (l->kind == PK_PHOTO)
    picture_value_apply(&st->photo, f.value, &picblock.list, "Picblock: image %s not found");
  else if (l->kind == PK_BYTE)
    *field_at<uint8_t>(st, l->field) = uint8_t(atoi_clamp(f.value, 0, l->max));
  else
    *field_at<int32_t>(st, l->field) = atoi_clamp(f.value, 0, l->max);
}

void picblock_input(const source_call* rec, picblock_state* st) {
  const char key = source_key(rec);
  if (key == 'Q') st->photo = selector_step(st->photo, -1, picblock.list.count);
  if (key == 'W') st->photo = selector_step(st->photo, 1, picblock.list.count);
}

// ---- panel ---------------------------------------------------------------------

picblock_state& bt = picblock.templ;
void picblock_gui_photo(int32_t item) { panel_list_step(&bt.photo, item, picblock.list.count); }

wt_bar_def v1_bar = panel_bar("wid", 2052, 1, 512, &bt.v1);
wt_bar_def v2_bar = panel_bar("hei", 2052, 1, 512, &bt.v2);
wt_bar_def v3_bar = panel_bar("rndw", 2052, 1, 512, &bt.v3);
wt_bar_def v4_bar = panel_bar("rndh", 2052, 1, 512, &bt.v4);
wt_bar_def v5_bar = panel_bar("w+", 2052, 1, 512, &bt.v5);
wt_bar_def v6_bar = panel_bar("h+", 2052, 1, 512, &bt.v6);
wt_bar_def v7_bar = panel_bar("w+sn", 2052, 0, 1000, &bt.v7);
wt_bar_def v8_bar = panel_bar("h+sn", 2052, 0, 1000, &bt.v8);
wt_bar_def v9_bar = panel_bar("spd", 2052, 1, 1000, &bt.v9);
wt_bar_def v10_bar = panel_bar("alfa", 2052, 0, 255, &bt.v10);
wt_bar_def v11_bar = panel_bar("atim", 2052, 1, 2000, &bt.v11);
wt_bar_def v12_bar = panel_bar("aamp", 2052, 0, 255, &bt.v12);
wt_toggle_def keep_toggle = panel_toggle(&bt.keep_bg, "keep bg~166~#05#~160~~161~", "keep bg~166~#01#~162~~163~");
wt_toggle_def fade_toggle =
    panel_toggle(&bt.fade_pic, "fade pic~166~#05#~160~~161~", "fade pic~166~#01#~162~~163~");
wt_toggle_def shad_toggle = panel_toggle(&bt.shad, "shad~166~#05#~160~~161~", "shad~166~#01#~162~~163~");
wt_toggle_def shadir_toggle =
    panel_toggle(&bt.shad_dir, "shadir~166~#05#~160~~161~", "shadir~166~#01#~162~~163~");
wt_toggle_def clear_toggle =
    panel_toggle(&bt.clear_bg, "clear bg~166~#05#~160~~161~", "clear bg~166~#01#~162~~163~");
wt_toggle_def round_toggle = panel_toggle(&bt.round, "round~166~#05#~160~~161~", "round~166~#01#~162~~163~");
wt_text_menu_of<2> photo_menu = panel_prev_next(picblock_gui_photo);
wt_int_def photo_field = panel_int("", -4, 0, &bt.photo);

const gui_placement picblock_rows[] = {
    {wt_bar, 1, 0, &v1_bar},    {wt_bar, 6, 0, &v2_bar},     {wt_bar, 11, 0, &v3_bar},
    {wt_bar, 16, 0, &v4_bar},   {wt_bar, 21, 0, &v5_bar},    {wt_bar, 26, 0, &v6_bar},
    {wt_bar, 31, 0, &v7_bar},   {wt_bar, 36, 0, &v8_bar},    {wt_bar, 41, 0, &v9_bar},
    {wt_bar, 41, 10, &v10_bar}, {wt_bar, 36, 10, &v11_bar},  {wt_bar, 31, 10, &v12_bar},
    {wt_toggle, 1, 10, &keep_toggle}, {wt_toggle, 1, 12, &fade_toggle}, {wt_toggle, 1, 14, &shad_toggle},
    {wt_toggle, 1, 16, &shadir_toggle}, {wt_toggle, 1, 18, &clear_toggle}, {wt_toggle, 1, 20, &round_toggle},
    {wt_text_menu, 20, 10, &photo_menu}, {wt_int, 20, 11, &photo_field}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void picblock_panel(source_call* rec) {
  photo_field.max = picblock.list.count - 1;
  panel_pair_build(rec, &picblock.panel, "PICBLOCK", picblock_rows);
}

}  // namespace

void src_picblock(uint8_t msg, source_call* rec) {
  picblock_state* st = static_cast<picblock_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      picblock_load();
      break;
    case MSG_ATTACH:
      picblock_defaults(&picblock.templ, rec->slot);
      break;
    case MSG_INPUT:
      picblock_input(rec, st);
      break;
    case MSG_RENDER:
      picblock_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      picblock_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      picblock_apply(rec, st);
      break;
    case MSG_NONE_12:
      picblock_overlay(rec, &picblock.templ);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&picblock.list, rec->name ? rec->name : PICBLOCK_OWNER, nullptr);
      break;
    case MSG_NOTIFY:
      picture_list_notify(&picblock.list, rec, nullptr);
      break;
    case MSG_BUILD_GUI:
      picblock_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &picblock.templ, sizeof(picblock_state));
}

void picblock_reset() {
  panel_release(&picblock.panel);
  picture_list_reset(&picblock.list);
  if (picblock.round.pixels) free_loaded(&picblock.round);
  for (picture& b : picblock.blocks)
    if (b.pixels) free_loaded(&b);
  picblock = picblock_module{};
}
