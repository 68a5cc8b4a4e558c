// The twister source: a 1024 x 1024 texture wrapped round a tube seen from
// inside, whose centre circles the middle of a 1280 x 720 picture and bends
// with depth. Each pixel costs five table and map loads: the angle round the
// tunnel's axis and a depth from two maps built once at load, the texture
// column and the next pixel's centre from two tables. The sound spectrum can
// turn the texture along the tunnel.
#include "sources/picture/twister.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "gfx/imgcache.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/sources.h"

twister_module twister;

namespace {

constexpr const char* TWISTER_OWNER = "twister";
constexpr int32_t M = TWISTER_MAP_SIZE;

bool is_texture(const picture* p) {
  return p->pixels && p->type == PIC_32BIT && p->width == TWISTER_TEXTURE_SIZE && p->height == TWISTER_TEXTURE_SIZE;
}

int twister_fits(const picture* p) { return twister.textures.count < TWISTER_TEXTURES && is_texture(p); }

struct load_ctx {
  const char* owner;
};

// Own textures other than 32-bit 1024 x 1024 are refused like those that
// do not load: the render reads every texture at that size.
int twister_load_line(const char* line, void* user) {
  if (twister.textures.count >= TWISTER_TEXTURES) return 0;
  char path[LIST_LINE_MAX + 16];
  std::snprintf(path, sizeof path, "twister\\%s", line);
  if (picture* had = picture_list_named(&twister.textures, path)) {
    picture_list_share(&twister.textures, had);
    return twister.textures.count < TWISTER_TEXTURES;
  }
  picture loaded{};
  if (load_line_picture(&twister.textures.refused, path, &loaded) || !is_texture(&loaded)) {
    if (loaded.pixels) free_loaded(&loaded);
    log_printf("error loading twister picture %s", path);
    return 1;
  }
  if (!picture_list_own(&twister.textures, &loaded, path, static_cast<load_ctx*>(user)->owner)) free_loaded(&loaded);
  return twister.textures.count < TWISTER_TEXTURES;
}

void build_tables() {
  for (int32_t i = 0; i < TWISTER_TABLE; ++i) {
    const float s = float(std::sin(i * 0.006135923150390625));
    const float c = float(std::sin(i * 0.006135923150390625 + 1.5707963265));
    twister.centre_x[i] = int32_t(s * 128) + 640;
    twister.centre_y[i] = int32_t(c * 128) + 360;
    const float q = float(i / 4);
    twister.depth_column[i] = 1023 - int32_t(std::sqrt(q * 1023.0));
    twister.depth_twist[i] = int32_t(float(std::sin(i * 0.0030679615751953125)) * 128) + i / 2;
  }
}

// The depth picture is read as M x M bytes row by row from its first pixel;
// a missing or short picture reads 0 where it has no byte. The depth at
// (x, y) from the map's corner is that byte plus half the distance from the
// corner; it is stored at both signs of the offsets from the middle.
void build_maps(const picture& depth) {
  const int64_t bpp = depth.type == PIC_32BIT ? 4 : 1;
  const int64_t have = depth.pixels ? int64_t(depth.width) * depth.height * bpp : 0;
  for (int32_t v = 0; v < M; ++v)
    for (int32_t u = 0; u < M; ++u) {
      const int32_t x = std::abs(u - M / 2), y = std::abs(v - M / 2);
      const int64_t i = int64_t(y) * M + x;
      const int32_t r = int32_t(std::sqrt(double(float(x * x + y * y))));
      const uint32_t z = uint32_t((i < have ? depth.pixels[i] : 0) + r / 2);
      twister.maps[int64_t(v) * M + u] = z | uint32_t(angle1024(M / 2, M / 2, u, v) % 1024) << 16;
    }
}

void release_maps() {
  std::free(twister.maps);
  twister.maps = nullptr;
}

void twister_load(const source_call* rec) {
  load_ctx ctx{rec->name ? rec->name : TWISTER_OWNER};
  list_file_read("twister\\list.txt", twister_load_line, &ctx);
  picture depth{};
  if (load_picture("twister\\d.tga", &depth, -1, -1) && depth.pixels) {
    free_loaded(&depth);
    depth = picture{};
  }
  release_maps();
  build_tables();
  if (ALLOC_MEM(&twister.maps, M * M * 4, 1)) build_maps(depth);
  if (depth.pixels) free_loaded(&depth);
}

// The spectrum's turn of the texture, 0..255.
int32_t twister_turn(int32_t level) {
  const float* spec = spectrum_bins();
  float S = 0;
  for (int i = 0; i < spectrum_count; ++i) S += spec[i];
  const int32_t v = trunc_i32(float(level) * S);
  return ((v % 256) + 256) % 256;
}

// One frame's lookups: per depth, the texture column (turned) and the map
// offset of the centre it leads to, negated, so that a pixel's map entry is
// its own entry about centre 0 plus the offset.
struct twister_frame {
  const uint32_t* maps;
  const uint32_t* tex;
  uint32_t* frame;
  int32_t W, cols;
  int64_t centre[TWISTER_DEPTHS];
  int32_t column[TWISTER_DEPTHS];
};

// Rows are chained: a row's first pixel takes its centre from the last pixel
// of the row above. Yet a chain started from any other centre soon falls in
// step with the true one (both then read the same depth, and so lead to the
// same centre), and from that pixel on the two are the same. So K rows are
// drawn side by side, each chain started from a guessed offset, which lets
// the processor follow K chains at once instead of waiting on one; then each
// row is drawn again from its true start offset only up to the pixel where
// the true chain meets the guessed one. Returns the true offset after the
// last of the K rows.
template <int K>
int64_t twister_band(const twister_frame& f, int32_t y0, int64_t off, int64_t guess) {
  constexpr int32_t M_MID = M / 2;
  int32_t guessed[K][TWISTER_W];  // each row's offset before each pixel
  const uint32_t* p[K];
  uint32_t* out[K];
  int64_t o[K];
  for (int i = 0; i < K; ++i) {
    o[i] = guess;
    p[i] = f.maps + (int64_t(y0) + i + M_MID) * M + M_MID;
    out[i] = f.frame + (int64_t(y0) + i) * f.W;
  }
  const uint32_t* T = f.tex;
  int32_t x = 0;
  for (; x < f.cols; ++x)
    for (int i = 0; i < K; ++i) {
      guessed[i][x] = int32_t(o[i]);
      const uint32_t e = p[i][x + o[i]];
      const uint32_t z = e & 0xFFFF;
      out[i][x] = T[(e >> 16) * TWISTER_TEXTURE_SIZE + f.column[z]];
      o[i] = f.centre[z];
    }
  for (; x < TWISTER_W; ++x)
    for (int i = 0; i < K; ++i) {
      guessed[i][x] = int32_t(o[i]);
      o[i] = f.centre[p[i][x + o[i]] & 0xFFFF];
    }
  for (int i = 0; i < K; ++i) {
    int32_t k = 0;
    for (; k < TWISTER_W && off != guessed[i][k]; ++k) {
      const uint32_t e = p[i][k + off];
      const uint32_t z = e & 0xFFFF;
      if (k < f.cols) out[i][k] = T[(e >> 16) * TWISTER_TEXTURE_SIZE + f.column[z]];
      off = f.centre[z];
    }
    if (k < TWISTER_W) off = o[i];  // met the guessed chain: the rest of the row is right
  }
  return off;
}

constexpr int TWISTER_ROWS_AT_ONCE = 8;

// The tunnel in its pixel order over 1280 x 720: each pixel's centre
// follows from the depth of the pixel before it. Only pixels inside the
// frame are written, at the frame's pitch, and the rest of a larger frame is
// cleared.
void twister_render(source_call* rec, const twister_state* st) {
  uint32_t* F = *rec->frame;
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  const picture* tex = picture_list_at(&twister.textures, st->pic);
  if (!tex || !twister.maps) {
    gfx_clear_frame(F);
    return;
  }
  twister_frame f;
  f.maps = twister.maps;
  f.tex = reinterpret_cast<const uint32_t*>(tex->pixels);
  f.frame = F;
  f.W = W;
  f.cols = W < TWISTER_W ? W : TWISTER_W;
  const int32_t turn = st->fft ? twister_turn(st->level) : 0;
  const int32_t step = twister.step;
  for (int32_t z = 0; z < TWISTER_DEPTHS; ++z) {
    const int32_t j = twister.depth_twist[z] + step;
    f.centre[z] = -(twister.centre_y[j] * M + twister.centre_x[j]);
    f.column[z] = (turn + twister.depth_column[z]) & 1023;
  }
  const int32_t rows = H < TWISTER_H ? H : TWISTER_H;
  const int64_t start = -(twister.centre_y[step] * M + twister.centre_x[step]);  // k = 0
  int64_t off = start;
  int32_t y = 0;
  for (; y + TWISTER_ROWS_AT_ONCE <= rows; y += TWISTER_ROWS_AT_ONCE)
    off = twister_band<TWISTER_ROWS_AT_ONCE>(f, y, off, start);
  for (; y < rows; ++y) off = twister_band<1>(f, y, off, start);
  if (W > TWISTER_W)
    for (y = 0; y < rows; ++y) std::memset(F + int64_t(y) * W + TWISTER_W, 0, size_t(W - TWISTER_W) * 4);
  if (H > rows) std::memset(F + int64_t(rows) * W, 0, size_t(W) * (H - rows) * 4);
}

void twister_apply(const source_call* rec, twister_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "fft")) st->fft = 1;
  if (std::strcmp(f.name, "pic")) return;
  if (const picture* p = imgcache_find(f.value)) {
    const int32_t i = picture_list_index(&twister.textures, p);
    if (i >= 0) st->pic = i;
    return;
  }
  const int32_t v = crt_atoi(f.value);
  if (v >= 0 && v < twister.textures.count) st->pic = v;
}

}  // namespace

// ---- panel ---------------------------------------------------------------------

namespace {

wt_bar_def level_bar = panel_bar("hi", 2051, 0, 255, &twister.templ.level);
const gui_placement twister_rows[] = {{wt_bar, 38, 0, &level_bar}, {GUI_PLACEMENT_END, 0, 0, nullptr}};

}  // namespace

void src_twister(uint8_t msg, source_call* rec) {
  twister_state* st = static_cast<twister_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      twister_load(rec);
      break;
    case MSG_ATTACH:
      twister.templ.level = 255;
      twister.templ.fft = 0;
      break;
    case MSG_TIME_STEP:
      twister.phase = float(double(twister.phase) + rec->time_step * 0.2);
      if (twister.phase > 1023.0f) twister.phase -= 1023.0f;
      twister.step = int32_t(twister.phase);
      break;
    case MSG_INPUT: {
      const int32_t n = twister.textures.count;
      const char key = source_key(rec);
      if (key == 'Q' && n) st->pic = st->pic - 1 < 0 ? n - 1 : st->pic - 1;
      if (key == 'W' && n) st->pic = list_step(st->pic, 1, n);
      if (key == 'F') st->fft ^= 1;
      break;
    }
    case MSG_RENDER:
      twister_render(rec, st);
      break;
    case MSG_WRITE_STATE: {
      const picture* p = picture_list_at(&twister.textures, st->pic);
      state_write(rec, "pic,%s", p ? imgcache_name_of(p) : "unknown");
      break;
    }
    case MSG_APPLY_LINE:
      twister_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&twister.textures, rec->name ? rec->name : TWISTER_OWNER, twister_fits);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &twister.panel, "BLACK", twister_rows, false);
      break;
    default:
      break;
  }
  source_report(rec, &twister.templ, sizeof(twister_state));
}

void twister_reset() {
  panel_release(&twister.panel);
  picture_list_reset(&twister.textures);
  release_maps();
  twister = twister_module{};
}
