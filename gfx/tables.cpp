#include "gfx/tables.h"

#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "gfx/files/readers.h"
#include "gfx/raster/thumb.h"

uint8_t* gfx_mul_table = nullptr;
int32_t* gfx_thumb_index = nullptr;
double gfx_factorial[33];
uint8_t gfx_bilinear_weights[256][4];
picture gfx_dot_sprites[GFX_DOT_SPRITES];
picture gfx_dot_colours;

namespace {

std::atomic<uint32_t> mul_table_generation{0};

// Rows 0..127 of the multiplication table as the engine's data file holds
// them: row r scales a byte by r / 127.
struct linear_rows {
  uint8_t b[128 * 256];
  constexpr linear_rows() : b() {
    for (int r = 0; r < 128; ++r)
      for (int c = 0; c < 256; ++c) b[r * 256 + c] = uint8_t(c * r / 127);
  }
};
constexpr linear_rows k_linear_rows{};

// The last answer of gfx_mul_table_linear, with the table and generation it
// was found for: the generation in the low 32 bits of key, the answer in bit
// 32. Blits and blends run on the render workers at once; racing first
// checks all find the same answer, and the table does not change while they
// draw.
struct linear_check_state {
  std::atomic<const uint8_t*> table{nullptr};
  std::atomic<uint64_t> key{0};
};
linear_check_state linear_check;

// The start-up's filling of the dot sprites' pixels (gfxlib_begin); joined
// at the latest when the process ends.
struct sprite_filler {
  std::thread worker;
  std::array<uint32_t, GFX_DOT_COLOURS> colours;  // the colours being built
  ~sprite_filler() {
    if (worker.joinable()) worker.join();
  }
};
sprite_filler dot_fill;

}  // namespace

// Hues round the colour wheel in steps of 15 degrees, then eight greys from
// white down.
uint32_t gfx_mul_table_generation() { return mul_table_generation.load(std::memory_order_acquire); }
void gfx_mul_table_changed() { mul_table_generation.fetch_add(1, std::memory_order_acq_rel); }

bool gfx_mul_table_linear() {
  if (!gfx_mul_table) return false;
  const uint32_t gen = gfx_mul_table_generation();
  if (linear_check.table.load(std::memory_order_acquire) == gfx_mul_table) {
    const uint64_t key = linear_check.key.load(std::memory_order_relaxed);
    if (uint32_t(key) == gen) return (key >> 32) != 0;
  }
  const bool linear = std::memcmp(gfx_mul_table, k_linear_rows.b, sizeof k_linear_rows.b) == 0;
  linear_check.table.store(nullptr, std::memory_order_release);
  linear_check.key.store(uint64_t(linear) << 32 | gen, std::memory_order_relaxed);
  linear_check.table.store(gfx_mul_table, std::memory_order_release);
  return linear;
}

const uint32_t gfx_dot_colours_builtin[GFX_DOT_COLOURS] = {
    0xFF0000u, 0xFF4000u, 0xFF8000u, 0xFFBF00u, 0xFFFF00u, 0xBFFF00u, 0x80FF00u, 0x40FF00u,
    0x00FF00u, 0x00FF40u, 0x00FF80u, 0x00FFBFu, 0x00FFFFu, 0x00BFFFu, 0x0080FFu, 0x0040FFu,
    0x0000FFu, 0x4000FFu, 0x8000FFu, 0xBF00FFu, 0xFF00FFu, 0xFF00BFu, 0xFF0080u, 0xFF0040u,
    0xFFFFFFu, 0xDFDFDFu, 0xBFBFBFu, 0x9F9F9Fu, 0x7F7F7Fu, 0x5F5F5Fu, 0x3F3F3Fu, 0x1F1F1Fu,
};

namespace {

constexpr double kFactorial[33] = {
    1.0, 1.0, 2.0, 6.0, 24.0, 120.0, 720.0, 5040.0, 40320.0, 362880.0, 3628800.0,
    39916800.0, 479001600.0, 6227020800.0, 87178291200.0, 1307674368000.0,
    20922789888000.0, 355687428096000.0, 6402373705728000.0, 1.21645100408832e+17,
    2.43290200817664e+18, 5.109094217170944e+19, 1.1240007277776077e+21,
    2.585201673888498e+22, 6.204484017332394e+23, 1.5511210043330986e+25,
    4.0329146112660565e+26, 1.0888869450418352e+28, 3.0488834461171387e+29,
    8.841761993739702e+30, 2.6525285981219107e+32, 8.222838654177922e+33,
    2.631308369336935e+35,
};

const char kColtabName[] = "lumenvortex\\coltab.dat";
const char kDotColName[] = "lumenvortex\\dotcol.tga";

// floor(sqrt(v)) for 0 <= v < 2^31: the double root is within one of it.
int isqrt(int v) {
  int r = int(std::sqrt(double(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Rows 0..255 from the data file; rows it lacks are built by the formula the
// asset generator writes them with. Returns 0 when the table cannot be had.
bool mul_table_load() {
  char* loaded = nullptr;
  int32_t size = load_file(kColtabName, &loaded, 0);
  void* table = nullptr;
  if (!ALLOC_MEM(&table, GFX_MUL_ROWS * 256, 0)) {
    std::free(loaded);
    return false;
  }
  gfx_mul_table = static_cast<uint8_t*>(table);
  int32_t have = size < 0 || !loaded ? 0 : (size > GFX_COLTAB_BYTES ? GFX_COLTAB_BYTES : size);
  if (have > 0) std::memcpy(gfx_mul_table, loaded, static_cast<size_t>(have));
  std::free(loaded);
  if (have < GFX_COLTAB_BYTES) {
    log_printf("WARNING (gfxlib_init) >> coltab.dat gives %d bytes, missing rows built in", have);
    for (int i = have; i < GFX_COLTAB_BYTES; ++i) gfx_mul_table[i] = gfx_coltab_byte(i >> 8, i & 255);
  }
  for (int i = 0; i < 128; ++i) std::memcpy(gfx_mul_table + (256 + i) * 256, gfx_mul_table + (127 - i) * 256, 256);
  gfx_mul_table_changed();
  return true;
}

// The 32 sprite colours: the first 32 pixels of the dot colour picture when
// it is a 32-bit picture at least 32 wide, else the built-in ones.
void dot_colours_load(uint32_t out[GFX_DOT_COLOURS]) {
  std::memcpy(out, gfx_dot_colours_builtin, sizeof gfx_dot_colours_builtin);
  if (load_picture(kDotColName, &gfx_dot_colours, -1, -1) != 0) {
    gfx_dot_colours = picture{};
    log_printf("WARNING (gfxlib_init) >> %s unreadable, built-in dot colours", kDotColName);
    return;
  }
  if (gfx_dot_colours.type != PIC_32BIT || gfx_dot_colours.width < GFX_DOT_COLOURS ||
      gfx_dot_colours.height < 1 || !gfx_dot_colours.pixels) {
    log_printf("WARNING (gfxlib_init) >> %s is not 32-bit and 32 wide, built-in dot colours",
               kDotColName);
    if (gfx_dot_colours.pixels) free_loaded(&gfx_dot_colours);
    gfx_dot_colours = picture{};
    return;
  }
  const auto* px = reinterpret_cast<const uint32_t*>(gfx_dot_colours.pixels);
  for (int k = 0; k < GFX_DOT_COLOURS; ++k) out[k] = px[k] & 0x00FFFFFFu;
}

// A sprite's alpha bytes, in place in the top byte of each pixel: the same
// for every colour of a size.
std::vector<uint32_t> dot_alpha(int size) {
  const int n = 3 * size + 8, half = n / 2, fade = n / 4 + 8, core = half - fade;
  const int peak = 128, centre = n - 1 - half;
  std::vector<uint32_t> a(size_t(n) * n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      int dx = c - centre, dy = r - centre;
      int d = isqrt(dx * dx + dy * dy) + ((r + c) & 1);  // checkerboard dither of the rings
      int alpha = 0;
      if (d <= half) alpha = d < core ? peak : peak - (peak * (d - core)) / fade;
      if (alpha < 0) alpha = 0;
      a[size_t(r) * n + c] = static_cast<uint32_t>(alpha) << 24;
    }
  }
  return a;
}

// A sprite's side: 3 x size + 8.
int dot_side(int size) { return 3 * size + 8; }

// Every sprite's pixels, colour by colour, size by size, as one whole: the
// bytes gfx_picture_alloc32 counts for all of them.
int64_t dot_sprites_bytes() {
  int64_t bytes = 0;
  for (int s = 0; s < GFX_DOT_SIZES; ++s) bytes += int64_t(dot_side(s)) * dot_side(s) * 4;
  return bytes * GFX_DOT_COLOURS;
}

// One sprite's pixels from its size's alpha bytes.
void dot_sprite_fill(picture* pic, const std::vector<uint32_t>& alpha, uint32_t colour) {
  auto* px = reinterpret_cast<uint32_t*>(pic->pixels);
  for (size_t i = 0; i < alpha.size(); ++i) px[i] = alpha[i] | colour;
}

// The helper's work: every sprite's block, taken from the heap without the
// count (gfxlib_begin counted them all ahead), held against the picture
// ceiling and filled. A block the heap or the ceiling refuses is left for
// gfxlib_wait.
void dot_sprites_build(const uint32_t* colours) {
  std::vector<uint32_t> alpha[GFX_DOT_SIZES];
  for (int s = 0; s < GFX_DOT_SIZES; ++s) alpha[s] = dot_alpha(s);
  for (int k = 0; k < GFX_DOT_COLOURS; ++k)
    for (int s = 0; s < GFX_DOT_SIZES; ++s) {
      picture* pic = &gfx_dot_sprites[k * GFX_DOT_SIZES + s];
      const int n = dot_side(s);
      if (pic->pixels) free_loaded(pic);  // a start before without a reset
      pic->pixels = static_cast<uint8_t*>(heap_calloc(size_t(n) * n * 4));
      if (pic->pixels && !picture_pixels_hold(pic->pixels, int64_t(n) * n * 4, false)) {
        std::free(pic->pixels);
        pic->pixels = nullptr;
      }
      pic->type = PIC_32BIT;
      pic->width = pic->height = n;
      if (!pic->pixels) continue;
      pic->alpha_mode = 0;
      dot_sprite_fill(pic, alpha[s], colours[k]);
    }
}

}  // namespace

void gfxlib_init() {
  gfxlib_begin();
  gfxlib_wait();
}

void gfxlib_begin() {
  gfxlib_wait();
  log_line("> gfxlib < init");
  pic_readers_connect();
  if (!mul_table_load()) return;
  if (gui_active) {
    void* p = nullptr;
    if (ALLOC_MEM(&p, GFX_THUMB_INDEX_COUNT * 4, 1)) {
      gfx_thumb_index = static_cast<int32_t*>(p);
      gfx_thumb_index_fill(gfx_thumb_index);
    }
  }
  bilinear_weights_init();
  std::memcpy(gfx_factorial, kFactorial, sizeof kFactorial);
  dot_colours_load(dot_fill.colours.data());
  // The sprites' blocks are taken and filled on the helper, counted now as
  // gfx_picture_alloc32 would count them: the memory figures stay the same.
  gfx_image_bytes.fetch_add(dot_sprites_bytes(), std::memory_order_relaxed);
  dot_fill.worker = std::thread([colours = dot_fill.colours] { dot_sprites_build(colours.data()); });
  stbi_set_unpremultiply_on_load(1);
}

void gfxlib_wait() {
  if (!dot_fill.worker.joinable()) return;
  dot_fill.worker.join();
  // A block the helper could not have is asked for here, counted and
  // logged as any allocation (nothing to do unless the heap ran out).
  for (int k = 0; k < GFX_DOT_COLOURS; ++k)
    for (int s = 0; s < GFX_DOT_SIZES; ++s) {
      picture* pic = &gfx_dot_sprites[k * GFX_DOT_SIZES + s];
      if (pic->pixels) continue;
      const int n = dot_side(s);
      gfx_image_bytes.fetch_sub(int64_t(n) * n * 4, std::memory_order_relaxed);
      if (!gfx_picture_alloc32(pic, n, n)) continue;
      pic->alpha_mode = 0;
      dot_sprite_fill(pic, dot_alpha(s), dot_fill.colours[k]);
    }
}

void gfxlib_reset() {
  gfxlib_wait();
  for (picture& p : gfx_dot_sprites) {
    if (p.pixels) free_loaded(&p);
    p = picture{};
  }
  if (gfx_dot_colours.pixels) free_loaded(&gfx_dot_colours);
  gfx_dot_colours = picture{};
  std::free(gfx_mul_table);
  gfx_mul_table = nullptr;
  std::free(gfx_thumb_index);
  gfx_thumb_index = nullptr;
  std::memset(gfx_factorial, 0, sizeof gfx_factorial);
  std::memset(gfx_bilinear_weights, 0, sizeof gfx_bilinear_weights);
  stbi_set_unpremultiply_on_load(0);
}

void bilinear_weights_init() { bilinear_weights_fill(gfx_bilinear_weights); }

void bilinear_weights_fill(uint8_t (*table)[4]) {
  // Single precision with exact intermediates: the same values as
  // floor(255 * (16 - fx) * (16 - fy) / 256) and its three siblings.
  for (int fy = 0; fy < 16; ++fy) {
    for (int fx = 0; fx < 16; ++fx) {
      float ufx = 1.0f - static_cast<float>(fx) / 16.0f;
      float ufy = 1.0f - static_cast<float>(fy) / 16.0f;
      uint8_t* w = table[fy * 16 + fx];
      w[0] = static_cast<uint8_t>(255.0f * ufy * ufx);
      w[1] = static_cast<uint8_t>(15.9375f * ufy * static_cast<float>(fx));
      w[2] = static_cast<uint8_t>(ufx * 15.9375f * static_cast<float>(fy));
      w[3] = static_cast<uint8_t>(static_cast<float>(fx) * (static_cast<float>(fy) * 0.99609375f));
    }
  }
}
