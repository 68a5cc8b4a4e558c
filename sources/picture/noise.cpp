// The noise source: reads a picture from a position that races through it,
// drifts each row sideways and blends the rows into the deck's work frame,
// which keeps the frames before, so the deck shows a smeared, flickering
// noise of the picture.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "gfx/files/packed.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/raster/div127.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/raster_ops.h"
#include "gfx/raster/resample.h"
#include "gfx/tables.h"
#include "sources/picture/early.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

struct noise_state {
  int32_t pic;          // picture selector
  uint8_t pic_rand;     // a random listed picture in most frames
  uint8_t pic_seq;      // show the recorded sequence
  int32_t seq[8];       // recorded picture numbers
  uint8_t rec_index;    // next entry the digit keys write
  uint8_t play_index;   // entry shown
  double pos;           // start offset into the picture, pixels
  int32_t reserved;
  int32_t add;          // the two factors of the position speed
  int32_t addw;
  int32_t hadd;         // drift per row, 1/256 pixel
  int32_t hadd_freq;    // period of the drift wave, ms
  int32_t hadd_amp;     // amplitude of the drift wave, 1/256 pixel
  int32_t hadd_rand;    // random drift per frame, range width
  int32_t hadd_rand_line;  // random drift per row, range width
  int32_t hadd_line;    // drift added row after row, 1/256 pixel
  int32_t blur;         // weight of the frames before, 0..127
  int32_t blur_rand;    // random addition to the blur
  uint8_t blur_type;    // 0 complementary weights, 1 equal weights
  uint8_t is_static;    // read every frame from the picture start
  uint8_t solid;        // a read past the picture wraps inside it
};

struct noise_module {
  // Every line's picture (a file named on several lines shares the one
  // fitted for its first line: the frame size holds for the whole walk),
  // then other owners' pictures.
  picture_list list;
  noise_state templ;
  source_panel panel;
  // The list's pictures fitted to the frame beside the start-up, and the
  // frame size they were fitted to.
  early_pictures early;
  int32_t early_fw = 0, early_fh = 0;
  // The files whose fit the ceiling refused (the list keeps those it
  // refused whole): no message of the load's own follows the refusal.
  ceiling_refusals fits_refused;
};
noise_module noise;

constexpr const char* NOISE_OWNER = "noise";

// ---- panel ---------------------------------------------------------------------

noise_state& nt = noise.templ;
wt_bar_def add_bar = panel_bar("add ", 2052, 1, 1, &nt.add);  // maxima follow the frame height
wt_bar_def addw_bar = panel_bar("addw", 2052, -1, 1, &nt.addw);
wt_bar_def hadd_bar = panel_bar("hadd", 2052, -1024, 1024, &nt.hadd);
wt_bar_def hfrq_bar = panel_bar("hfrq", 2052, 1, 10000, &nt.hadd_freq);
wt_bar_def hamp_bar = panel_bar("hamp", 2052, 0, 1024, &nt.hadd_amp);
wt_bar_def hrnd_bar = panel_bar("hrnd", 2052, 0, 16384, &nt.hadd_rand);
wt_bar_def lrnd_bar = panel_bar("lrnd", 2052, 0, 16384, &nt.hadd_rand_line);
wt_bar_def ladd_bar = panel_bar("ladd", 2052, 0, 255, &nt.hadd_line);
wt_bar_def blur_bar = panel_bar("blur", 2052, 0, 127, &nt.blur);
wt_bar_def brnd_bar = panel_bar("brnd", 2052, 0, 127, &nt.blur_rand);
wt_toggle_def static_toggle =
    panel_toggle(&nt.is_static, "static~166~#05#~160~~161~", "static~166~#01#~162~~163~");
wt_toggle_def solid_toggle = panel_toggle(&nt.solid, "solid~166~#05#~160~~161~", "solid~166~#01#~162~~163~");
wt_toggle_def burn_toggle = panel_toggle(&nt.blur_type, "burn~166~#05#~160~~161~", "burn~166~#01#~162~~163~");
wt_int_def pic_field = panel_int("-PIC", -4, 0, &nt.pic);

// ">r<" under "addw" zeroes the position speed width, the one under "hadd"
// the row drift.
void noise_gui_zero(int32_t item) {
  if (item == 0) nt.addw = 0;
  if (item == 1) nt.hadd = 0;
}
wt_text_menu_of<2> zero_menu{{2, noise_gui_zero}, {{0, 0, ">r<", "^HELP^"}, {5, 0, ">r<", "^HELP^"}}};

const gui_placement noise_rows[] = {
    {wt_bar, 1, 0, &add_bar},          {wt_bar, 6, 0, &addw_bar},         {wt_bar, 11, 0, &hadd_bar},
    {wt_bar, 16, 0, &hfrq_bar},        {wt_bar, 21, 0, &hamp_bar},        {wt_bar, 26, 0, &hrnd_bar},
    {wt_bar, 31, 0, &lrnd_bar},        {wt_bar, 36, 0, &ladd_bar},        {wt_bar, 31, 10, &blur_bar},
    {wt_bar, 36, 10, &brnd_bar},       {wt_toggle, 1, 10, &static_toggle}, {wt_toggle, 2, 11, &solid_toggle},
    {wt_toggle, 20, 17, &burn_toggle}, {wt_int, 20, 10, &pic_field},      {wt_text_menu, 6, 9, &zero_menu},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void noise_panel(source_call* rec) {
  const int32_t h4 = 4 * gfx_frame_height;
  add_bar.max = h4;
  addw_bar.min = -h4;
  addw_bar.max = h4;
  pic_field.max = noise.list.count - 1;
  panel_pair_build(rec, &noise.panel, "NOISE", noise_rows);
}

// ---- loading -----------------------------------------------------------------

// The picture name of a list line; false for a line that names none.
bool noise_line_name(const char* line, char* name, size_t size) {
  if (!line[0] || line[0] == '#' || line[0] == ';') return false;
  std::snprintf(name, size, "noise\\%s", line);
  return true;
}

// The list file's name: "noise_list" under noise\, else noise\list.txt.
template <size_t N>
void noise_list_name(char (&list)[N]) {
  if (ini_has("noise_list"))
    std::snprintf(list, N, "noise\\%s", ini_get_str("noise_list"));
  else
    std::snprintf(list, N, "noise\\list.txt");
}

// The height a picture that does not cover the frame is scaled to (the
// frame's width, its aspect kept, as any fit to the frame), or -1 when it
// cannot serve: shorter than the frame, or taller than a fit may make it.
int64_t noise_scaled_height(const picture& p, int32_t fw, int32_t fh) {
  const int32_t h = gfx_picture_fit_rows(p.width, p.height, fw);
  return h < fh || p.type != PIC_32BIT ? -1 : h;
}

// Scales a picture into a zeroed fw x h block, a helper taking the lower
// half of the rows (they are independent).
void noise_scale(uint32_t* dst, int32_t fw, int32_t h, const picture& src, const uint8_t (*weights)[4]) {
  const auto* from = reinterpret_cast<const uint32_t*>(src.pixels);
  const int32_t sw = src.width, sh = src.height, half = h / 2;
  std::thread lower([=] { gfx_resample_bilinear_rgb_rows_with(dst, fw, h, from, sw, sh, half, h, weights); });
  gfx_resample_bilinear_rgb_rows_with(dst, fw, h, from, sw, sh, 0, half, weights);
  lower.join();
}

// The helper's make of a list line's picture: decoded, and fitted to the
// frame as noise_load_line fits it; false where the load would not keep
// what the decode gives, or fails.
struct noise_fit {
  int32_t fw, fh;
  uint8_t weights[256][4];
  bool operator()(const std::string& name, picture* out, int64_t* beside) const {
    picture loaded{};
    if (!pack_tga_decode(name.c_str(), &loaded)) return false;
    if (loaded.width >= fw && loaded.height >= fh) {
      *out = loaded;
      return true;
    }
    *beside = picture_pixel_bytes(&loaded);
    const int64_t h = noise_scaled_height(loaded, fw, fh);
    const int64_t bytes = int64_t(fw) * h * 4;
    void* block = h < 0 || bytes > INT32_MAX ? nullptr : std::calloc(size_t(bytes), 1);
    if (block && !picture_pixels_hold(block, bytes, false)) {
      std::free(block);
      block = nullptr;
    }
    if (block) {
      heap_advise_huge(block, size_t(bytes));
      noise_scale(static_cast<uint32_t*>(block), fw, int32_t(h), loaded, weights);
      *out = picture{};
      out->pixels = static_cast<uint8_t*>(block);
      out->type = PIC_32BIT;
      out->width = fw;
      out->height = int32_t(h);
    }
    picture_pixels_free(loaded.pixels);
    return block != nullptr;
  }
};

// Keeps a line's picture as one of the source's own; releases it when it
// cannot be kept.
void noise_keep(picture* loaded, const char* name) {
  if (!picture_list_own(&noise.list, loaded, name, NOISE_OWNER)) free_loaded(loaded);
}

int noise_load_line(const char* line, void*) {
  if (noise.list.count >= PICTURE_LIST_MAX) return 0;
  char name[LIST_LINE_MAX + 8];
  if (!noise_line_name(line, name, sizeof name)) return 1;
  if (picture* had = picture_list_named(&noise.list, name)) {
    picture_list_share(&noise.list, had);
    return 1;
  }
  picture loaded{};
  if (early_pictures_take(&noise.early, name, &loaded)) {
    noise_keep(&loaded, name);
    return 1;
  }
  if (ceiling_refused_before(&noise.fits_refused, name)) return 1;
  // A fit the ceiling refuses needs the room of the picture read for it too.
  const picture_refusals read_from = picture_ceiling_refusals();
  if (load_line_picture(&noise.list.refused, name, &loaded)) {
    log_printf("noise error load %s", name);
    return 1;
  }
  const int32_t fw = gfx_frame_width, fh = gfx_frame_height;
  if (loaded.width >= fw && loaded.height >= fh) {
    noise_keep(&loaded, name);
    return 1;
  }
  const int64_t h = noise_scaled_height(loaded, fw, fh);
  if (h < 0) {
    log_printf("can't load %s to noise source", name);
    free_loaded(&loaded);
    return 1;
  }
  picture scaled{};
  if (gfx_picture_alloc32(&scaled, fw, int32_t(h)))
    noise_scale(reinterpret_cast<uint32_t*>(scaled.pixels), fw, int32_t(h), loaded, gfx_bilinear_weights);
  ceiling_note(&noise.fits_refused, name, read_from);
  free_loaded(&loaded);
  if (scaled.pixels) noise_keep(&scaled, name);
  return 1;
}

void noise_load() {
  // Pictures fitted to another frame size are of no use.
  if (noise.early_fw != gfx_frame_width || noise.early_fh != gfx_frame_height) early_pictures_end(&noise.early);
  char list[96];
  noise_list_name(list);
  if (list_file_read(list, noise_load_line, nullptr) < 0) log_printf("noise error access %s", list);
  early_pictures_end(&noise.early);
}

int noise_fits(const picture* pic) { return pic->width >= gfx_frame_width; }

// ---- time and input ----------------------------------------------------------

void noise_defaults(noise_state* st) {
  *st = noise_state{};
  st->add = gfx_frame_height - 10;
  st->addw = gfx_frame_width;
  st->hadd_freq = 1;
  st->blur = 63;
  st->solid = 1;
}

void noise_time_step(const source_call* rec, noise_state* st) {
  const int32_t count = noise.list.count;
  if (count == 0) return;
  const picture* pic = picture_list_at(&noise.list, st->pic);
  const int64_t h = pic ? pic->height : gfx_frame_height;
  const double span = double((h - 8) * gfx_frame_width);
  if (span <= 0) {
    st->pos = 0;  // no room to move in
  } else {
    // Both factors are unranged: their product is formed in double.
    double pos = st->pos + rec->time_step * (double(st->add) * st->addw / 19.0);
    // Into 0 .. span, as adding or subtracting span until it fits would.
    if (pos > span) {
      pos = std::fmod(pos, span);
      if (pos == 0) pos = span;
    } else if (pos < 0) {
      pos = std::fmod(pos, span);
      if (pos < 0) pos += span;
    }
    st->pos = std::isfinite(pos) ? pos : 0;
  }
  if (st->pic_seq) st->play_index = uint8_t((st->play_index + 1) % 8);
}

int32_t wrap_add(int32_t v, int32_t d) { return int32_t(int64_t(v) + d); }

struct noise_key {
  char key;
  void (*act)(noise_state* st, int32_t count);
};
const noise_key noise_keys[] = {
    {'A', [](noise_state* s, int32_t) { s->add = wrap_add(s->add, 2); }},
    {'S', [](noise_state* s, int32_t) { if (s->add > 2) s->add -= 2; }},
    {'D', [](noise_state* s, int32_t) { s->add = 2; }},
    {'F', [](noise_state* s, int32_t) { s->add = gfx_frame_height > 0 ? crt_rand() % gfx_frame_height : 0; }},
    {'B', [](noise_state* s, int32_t) { s->addw = wrap_add(s->addw, -1); }},
    {'N', [](noise_state* s, int32_t) { s->addw = wrap_add(s->addw, 1); }},
    {'M', [](noise_state* s, int32_t) { s->addw = gfx_frame_width; }},
    {'X', [](noise_state* s, int32_t) { s->hadd = wrap_add(s->hadd, 1); }},
    {'Z', [](noise_state* s, int32_t) { s->hadd = wrap_add(s->hadd, -1); }},
    {'C', [](noise_state* s, int32_t) { s->hadd = 0; }},
    {'V', [](noise_state* s, int32_t) { s->hadd_rand = s->hadd_rand ? 0 : 64; }},
    {'J', [](noise_state* s, int32_t) { s->blur = 63; }},
    {'K', [](noise_state* s, int32_t) { if (s->blur > 0) s->blur--; }},
    {'L', [](noise_state* s, int32_t) { if (s->blur < 127) s->blur++; }},
    {'H', [](noise_state* s, int32_t) { s->blur_rand = s->blur_rand ? 0 : 64; }},
    {'G', [](noise_state* s, int32_t) { s->blur_type = !s->blur_type; }},
    {'O', [](noise_state* s, int32_t) { s->pic_seq = !s->pic_seq; }},
    {'P', [](noise_state* s, int32_t) { s->pic_rand = !s->pic_rand; }},
    {'Q', [](noise_state* s, int32_t n) { s->pic = s->pic - 1 < 0 ? n - 1 : s->pic - 1; }},
    {'W', [](noise_state* s, int32_t n) { s->pic = s->pic + 1 >= n ? 0 : s->pic + 1; }},
    {0, nullptr},
};

void noise_input(const source_call* rec, noise_state* st) {
  const char key = source_key(rec);
  if (!key) return;
  const int32_t count = noise.list.count;
  if (key >= '0' && key <= '9') {
    const int32_t n = key == '0' ? 9 : key - '1';
    if (n >= count) return;
    st->pic = n;
    st->seq[st->rec_index % 8] = n;
    st->rec_index = uint8_t((st->rec_index + 1) % 8);
    return;
  }
  for (const noise_key* k = noise_keys; k->key; ++k)
    if (k->key == key) k->act(st, count);
}

// ---- rendering ---------------------------------------------------------------

// rand() mod r - r / 2 (by shift), or 0 for a range of 0.
int64_t random_spread(int64_t r) { return r ? crt_rand() % r - (r >> 1) : 0; }

// The start offset in pixels: the position truncated, 0 when it is no number.
int64_t position_pixels(double pos) {
  if (!(pos >= 0)) return pos < 0 ? int64_t(std::fmax(pos, -1e18)) : 0;
  return pos < 1e18 ? int64_t(pos) : int64_t(1e18);
}

// The picture number of this frame (-1 with an empty list).
int32_t noise_pick(const noise_state* st) {
  const int32_t count = noise.list.count;
  if (count == 0) return -1;
  if (st->pic_seq) return st->seq[st->play_index % 8];
  if (st->pic_rand && crt_rand() % 4 != 3) return crt_rand() % count;
  return st->pic;
}

// One row of W pixels: work bytes weighted by mw plus picture bytes weighted
// by mp; the fourth byte stays.
void blend_row32(uint8_t* work, const uint8_t* src, int32_t w, const uint8_t* mw, const uint8_t* mp) {
  for (int32_t x = 0; x < w; ++x, work += 4, src += 4) gfx_table_blend3(work, src, mp, mw);
}

// Whether row r of the loaded product table is the generator's (a data file
// may hold other rows).
bool row_is_formula(int64_t r) {
  const uint8_t* row = gfx_mul_row(int32_t(r));
  for (int c = 0; c < 256; ++c)
    if (row[c] != gfx_coltab_byte(int(r), c)) return false;
  return true;
}

// blend_row32 on the generator's rows rw and rp, four pixels a step: a byte
// c becomes min(255, c x r / 127), formed above row 127 as c + c x (r - 127)
// / 127 so that the 16-bit quotient stays exact; the two weighted bytes add
// with wrap as the table bytes do. Returns the pixels done.
int32_t blend_row32_sse2(uint8_t* work, const uint8_t* src, int32_t w, int64_t rw, int64_t rp) {
  const __m128i z = _mm_setzero_si128(), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  struct weight {
    __m128i k;
    bool plus_c;
  };
  auto weight_of = [](int64_t r) { return weight{_mm_set1_epi16(int16_t(r > 127 ? r - 127 : r)), r > 127}; };
  const weight ww = weight_of(rw), wp = weight_of(rp);
  // floor(x / 127): the products reach 255 x 128, within the quotient's exact
  // range.
  auto scaled = [](__m128i c16, const weight& k) {
    const __m128i q = gfx_div127_sse2(_mm_mullo_epi16(c16, k.k));
    return k.plus_c ? _mm_add_epi16(q, c16) : q;
  };
  auto bytes = [&](__m128i v, const weight& k) {
    return _mm_packus_epi16(scaled(_mm_unpacklo_epi8(v, z), k), scaled(_mm_unpackhi_epi8(v, z), k));
  };
  int32_t x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128i* out = reinterpret_cast<__m128i*>(work + 4 * x);
    const __m128i d = _mm_loadu_si128(out);
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
    const __m128i v = _mm_add_epi8(bytes(d, ww), bytes(p, wp));
    _mm_storeu_si128(out, _mm_or_si128(_mm_andnot_si128(alpha, v), _mm_and_si128(alpha, d)));
  }
  return x;
}

void blend_row8(uint8_t* work, const uint8_t* src, int32_t w, const uint8_t* mw, const uint8_t* mp) {
  for (int32_t x = 0; x < w; ++x, work += 4) {
    const uint8_t v = mp[src[x]];
    work[0] = uint8_t(mw[work[0]] + v);
    work[1] = uint8_t(mw[work[1]] + v);
    work[2] = uint8_t(mw[work[2]] + v);
  }
}

void noise_render(source_call* rec, noise_state* st) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  picture pic{};
  if (!picture_resolve(rec->slot, noise_pick(st), &noise.list, &pic)) return;
  uint32_t** work_ptr = slot_frame(FRAME_ROLE_WORK, rec->slot);
  if (!work_ptr || !*work_ptr || !pic.pixels || pic.width < W || pic.height < 1 || W < 1) return;
  uint32_t* work = *work_ptr;

  // Weights, kept inside the rows the blend table has for each type.
  int64_t w = st->blur;
  int64_t ww, wp;
  if (st->blur_type == 0) {
    if (st->blur_rand) w = std::min<int64_t>(w + crt_rand() % st->blur_rand, 127);
    w = std::clamp<int64_t>(w, 0, 127);
    ww = w;
    wp = 127 - w;
  } else {
    if (st->blur_rand) w = std::min<int64_t>(w + crt_rand() % (2 * int64_t(st->blur_rand)), 255);
    w = std::clamp<int64_t>(w, 0, 255);
    ww = wp = w;
  }
  const uint8_t* mw = gfx_mul_row(int32_t(ww));
  const uint8_t* mp = gfx_mul_row(int32_t(wp));
  const bool wide = pic.type == PIC_32BIT;
  const bool vector = wide && pix_kernels.path != PIX_PATH_SCALAR && row_is_formula(ww) && row_is_formula(wp);

  const int64_t base = st->hadd + random_spread(st->hadd_rand);
  double wave = 0;  // a period of 0 has no wave
  if (st->hadd_freq != 0) {
    const float r = float(int64_t(rec_clock) % st->hadd_freq);
    wave = st->hadd_amp * std::sin(r * 6.283185306 / st->hadd_freq);
  }
  const int64_t pw = pic.width;
  const int64_t upper = (int64_t(pic.height) - 1) * W;  // last row start allowed
  int64_t off = st->is_static ? 0 : position_pixels(st->pos);
  int64_t f = 0, g = 0;
  for (int32_t y = 0; y < H; ++y) {
    if (off < 0) {
      off = 0;
    } else if (off > upper) {
      // The overshoot is measured in pixels for both kinds of picture; a
      // one-row picture has nothing to wrap in and restarts.
      off = st->solid && upper > 0 ? (off - upper) % upper : 0;
    }
    int64_t d = trunc_i32(wave + double(base));
    d += random_spread(st->hadd_rand_line);
    uint8_t* row = reinterpret_cast<uint8_t*>(work + int64_t(y) * W);
    if (wide) {
      const uint8_t* src = pic.pixels + off * 4;
      const int32_t x = vector ? blend_row32_sse2(row, src, W, ww, wp) : 0;
      blend_row32(row + 4 * x, src + 4 * x, W - x, mw, mp);
    } else {
      blend_row8(row, pic.pixels + off, W, mw, mp);
    }
    f += d;
    g += st->hadd_line;
    off += W + (pw - W) + ((f + g) >> 8);
    f &= 255;
  }
  std::memcpy(*rec->frame, work, size_t(W) * H * 4);
}

// ---- state lines ---------------------------------------------------------------

// A state line's position past this many pixels either way lies beyond any
// picture's span (16,384 rows of the widest frame): it is read as this.
constexpr double NOISE_POS_MAX = 1e9;

enum noise_kind : uint8_t { NK_PIC, NK_BYTE_F, NK_BYTE, NK_SEQ, NK_DOUBLE, NK_INT };

struct noise_line {
  const char* name;
  noise_kind kind;
  size_t field;
};
// In the order they are written.
const noise_line noise_lines[] = {
    {"pic", NK_PIC, offsetof(noise_state, pic)},
    {"pic_rand", NK_BYTE_F, offsetof(noise_state, pic_rand)},
    {"pic_seq", NK_BYTE, offsetof(noise_state, pic_seq)},
    {"seq", NK_SEQ, offsetof(noise_state, seq)},
    {"attr_pos", NK_DOUBLE, offsetof(noise_state, pos)},
    {"attr_add", NK_INT, offsetof(noise_state, add)},
    {"attr_addw", NK_INT, offsetof(noise_state, addw)},
    {"attr_hadd", NK_INT, offsetof(noise_state, hadd)},
    {"attr_hadd_freq", NK_INT, offsetof(noise_state, hadd_freq)},
    {"attr_hadd_amp", NK_INT, offsetof(noise_state, hadd_amp)},
    {"attr_hadd_rand", NK_INT, offsetof(noise_state, hadd_rand)},
    {"attr_hadd_rand_line", NK_INT, offsetof(noise_state, hadd_rand_line)},
    {"attr_hadd_line", NK_INT, offsetof(noise_state, hadd_line)},
    {"attr_blur", NK_INT, offsetof(noise_state, blur)},
    {"attr_blur_rand", NK_INT, offsetof(noise_state, blur_rand)},
    {"attr_blur_type", NK_BYTE, offsetof(noise_state, blur_type)},
    {"attr_static", NK_BYTE, offsetof(noise_state, is_static)},
    {"attr_solid", NK_BYTE, offsetof(noise_state, solid)},
    {nullptr, NK_INT, 0},
};

template <class T>
T* field_at(noise_state* st, size_t off) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(st) + off);
}

void noise_write(const source_call* rec, noise_state* st) {
  for (const noise_line* l = noise_lines; l->name; ++l) switch (l->kind) {
      case NK_PIC:
        picture_value_write(rec, l->name, st->pic, &noise.list);
        break;
      case NK_SEQ:
        for (int i = 0; i < 8; ++i) state_write(rec, "seq,%d,%d", i, st->seq[i]);
        break;
      case NK_DOUBLE:
        state_write(rec, "%s,%f", l->name, *field_at<double>(st, l->field));
        break;
      case NK_BYTE_F:
      case NK_BYTE:
        state_write(rec, "%s,%d", l->name, *field_at<uint8_t>(st, l->field));
        break;
      case NK_INT:
        state_write(rec, "%s,%d", l->name, *field_at<int32_t>(st, l->field));
        break;
    }
}

void noise_apply(const source_call* rec, noise_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  for (const noise_line* l = noise_lines; l->name; ++l) {
    if (std::strcmp(l->name, f.name)) continue;
    switch (l->kind) {
      case NK_PIC:
        picture_value_apply(&st->pic, f.value, &noise.list, "Noise: image %s not found");
        break;
      case NK_SEQ:  // stored as written; the resolver refuses numbers past the list
        st->seq[atoi_clamp(f.value, 0, 7)] = crt_atoi(f.third);
        break;
      case NK_DOUBLE:  // the position, default 0
        *field_at<double>(st, l->field) = atof_clamp(f.value, -NOISE_POS_MAX, NOISE_POS_MAX, 0);
        break;
      case NK_BYTE_F:  // the whole number's low byte, default 0
        *field_at<uint8_t>(st, l->field) = uint8_t(trunc_i32(atof_clamp(f.value, INT32_MIN, INT32_MAX, 0)));
        break;
      case NK_BYTE:
        *field_at<uint8_t>(st, l->field) = uint8_t(crt_atoi(f.value));
        break;
      case NK_INT:
        *field_at<int32_t>(st, l->field) = crt_atoi(f.value);
        break;
    }
    return;
  }
}

}  // namespace

void src_noise(uint8_t msg, source_call* rec) {
  noise_state* st = static_cast<noise_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      noise_load();
      break;
    case MSG_ATTACH:
      noise_defaults(&noise.templ);
      break;
    case MSG_TIME_STEP:
      noise_time_step(rec, st);
      break;
    case MSG_INPUT:
      noise_input(rec, st);
      break;
    case MSG_RENDER:
      noise_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      noise_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      noise_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&noise.list, rec->name ? rec->name : NOISE_OWNER, noise_fits);
      break;
    case MSG_NOTIFY:
      picture_list_notify(&noise.list, rec, noise_fits);
      break;
    case MSG_BUILD_GUI:
      noise_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &noise.templ, sizeof(noise_state));
}

// The list as the load reads it: one flat list of picture lines, up to
// the list's room.
list_rules noise_rules() {
  list_rules r;
  r.entries_max = PICTURE_LIST_MAX;
  r.kind = [](const char* line, const list_node&, list_node*) {
    char name[LIST_LINE_MAX + 8];
    return noise_line_name(line, name, sizeof name) ? list_line_kind::entry : list_line_kind::none;
  };
  return r;
}

void noise_early_start() {
  if (noise.early.worker.joinable() || ini_has("sources_off") || !ini_has("source_noise")) return;
  char list[96];
  noise_list_name(list);
  noise_fit fit{gfx_frame_width, gfx_frame_height, {}};
  bilinear_weights_fill(fit.weights);
  noise.early_fw = fit.fw;
  noise.early_fh = fit.fh;
  early_pictures_start(
      &noise.early, {list, "", 0, 0}, noise_rules(),
      [](const char* line, const list_node&) {
        char name[LIST_LINE_MAX + 8];
        return noise_line_name(line, name, sizeof name) ? std::string(name) : std::string();
      },
      true, fit);
}

void noise_early_end() { early_pictures_end(&noise.early); }

void noise_reset() {
  early_pictures_end(&noise.early);
  panel_release(&noise.panel);
  picture_list_reset(&noise.list);
  noise.fits_refused = ceiling_refusals{};
  noise.templ = noise_state{};
}
