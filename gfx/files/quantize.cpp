// Colour quantizer: variance-minimising box cuts over cumulative moments.
#include "gfx/files/quantize.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/log.h"

namespace {

constexpr int32_t R_STRIDE = WU_SIDE * WU_SIDE;  // 1,089
constexpr int32_t G_STRIDE = WU_SIDE;
constexpr int32_t MAX_COLOURS = 256;

// The integer moments are summed with wrap-around, so totals of very large
// frames stay defined; every realistic frame is far from the limit.
struct wu_state {
  // The five tables hold per-cell totals after wu_histogram; wu_moments turns them in place into
  // cumulative ones, which is the form vol and vol_f need.
  int32_t weight[WU_CELLS];
  int32_t sum_r[WU_CELLS];
  int32_t sum_g[WU_CELLS];
  int32_t sum_b[WU_CELLS];
  float sum_sq[WU_CELLS];
  int32_t count;
  int32_t colours;  // K
  int32_t fail_allocation;  // test seam: 1 cell buffer, 2 label table
};
wu_state g_wu;

// Adding as unsigned makes overflow wrap, where signed overflow would be undefined.
int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

struct square_table {
  int32_t v[256];
};
constexpr square_table make_squares() {
  square_table t{};
  for (int32_t i = 0; i < 256; ++i) t.v[i] = i * i;
  return t;
}
constexpr square_table squares = make_squares();

int32_t cell_index(int32_t r, int32_t g, int32_t b) { return r * R_STRIDE + g * G_STRIDE + b; }

// Box sum of an integer table, the eight corners in the fixed order.
int32_t vol(const wu_box& x, const int32_t* t) {
  auto at = [t](int32_t r, int32_t g, int32_t b) { return static_cast<uint32_t>(t[cell_index(r, g, b)]); };
  // Inclusion and exclusion over cumulative totals: each lower bound is itself outside the box, so
  // the planes at r0, g0 and b0 are taken away and what was taken twice is put back. Unsigned
  // wrap-around in between cancels out in the result.
  uint32_t v = at(x.r1, x.g1, x.b1) - at(x.r1, x.g1, x.b0) - at(x.r1, x.g0, x.b1) + at(x.r1, x.g0, x.b0) -
               at(x.r0, x.g1, x.b1) + at(x.r0, x.g1, x.b0) + at(x.r0, x.g0, x.b1) - at(x.r0, x.g0, x.b0);
  return static_cast<int32_t>(v);
}

float vol_f(const wu_box& x, const float* t) {
  auto at = [t](int32_t r, int32_t g, int32_t b) { return t[cell_index(r, g, b)]; };
  // Float rounding depends on the order of the terms, so reordering them can change which box is
  // cut next, and with it the palette.
  float v = at(x.r1, x.g1, x.b1);
  v -= at(x.r1, x.g1, x.b0);
  v -= at(x.r1, x.g0, x.b1);
  v += at(x.r1, x.g0, x.b0);
  v -= at(x.r0, x.g1, x.b1);
  v += at(x.r0, x.g1, x.b0);
  v += at(x.r0, x.g0, x.b1);
  v -= at(x.r0, x.g0, x.b0);
  return v;
}

// Volume counts histogram cells, not pixels: the full box is 32 * 32 * 32 = 32,768.
void set_volume(wu_box* b) { b->volume = (b->r1 - b->r0) * (b->g1 - b->g0) * (b->b1 - b->b0); }

// (r^2 + g^2 + b^2) / w in single precision, squares added red, green, blue.
float score_part(int32_t r, int32_t g, int32_t b, int32_t w) {
  // Converted before squaring, since a channel sum of 65,536 already has a square too large for 32
  // bits. The callers keep w from being zero.
  float fr = static_cast<float>(r);
  float fg = static_cast<float>(g);
  float fb = static_cast<float>(b);
  float sq = fr * fr + fg * fg + fb * fb;
  return sq / static_cast<float>(w);
}

// Cuts box a into a and b; false when no position leaves pixels on both sides.
bool cut(wu_box* a, wu_box* b) {
  int32_t whole_r = vol(*a, g_wu.sum_r);
  int32_t whole_g = vol(*a, g_wu.sum_g);
  int32_t whole_b = vol(*a, g_wu.sum_b);
  int32_t whole_w = vol(*a, g_wu.weight);
  int32_t cut_r = -1, cut_g = -1, cut_b = -1;
  // Positions run from r0 + 1 up to but not including r1, so both halves are at least one cell
  // thick; a side one cell thick has no position and leaves its cut at -1.
  float max_r = wu_maximize(a, WU_RED, a->r0 + 1, a->r1, &cut_r, whole_r, whole_g, whole_b, whole_w);
  float max_g = wu_maximize(a, WU_GREEN, a->g0 + 1, a->g1, &cut_g, whole_r, whole_g, whole_b, whole_w);
  float max_b = wu_maximize(a, WU_BLUE, a->b0 + 1, a->b1, &cut_b, whole_r, whole_g, whole_b, whole_w);
  b->r1 = a->r1;
  b->g1 = a->g1;
  b->b1 = a->b1;
  b->r0 = a->r0;
  b->g0 = a->g0;
  b->b0 = a->b0;
  // Equal scores go to red, then green, then blue. If no axis has a cut, all three scores are 0
  // and the red branch returns false with a unchanged.
  if (max_r >= max_g && max_r >= max_b) {
    if (cut_r < 0) return false;
    // The halves share the bound without sharing a cell: red 0 .. 32 cut at 10 gives a the cells 1
    // .. 10 and b the cells 11 .. 32.
    b->r0 = a->r1 = cut_r;
  } else if (max_g >= max_r && max_g >= max_b) {
    if (cut_g < 0) return false;
    b->g0 = a->g1 = cut_g;
  } else {
    if (cut_b < 0) return false;
    b->b0 = a->b1 = cut_b;
  }
  set_volume(a);
  set_volume(b);
  return true;
}

// heap_calloc, unless a test asked this allocation of the call to fail.
void* wu_alloc(size_t bytes, int32_t which) {
  if (g_wu.fail_allocation == which) {
    g_wu.fail_allocation = 0;
    return nullptr;
  }
  return heap_calloc(bytes);
}

}  // namespace

void wu_fail_allocation(int32_t which) { g_wu.fail_allocation = which; }

void wu_reset() {
  std::memset(&g_wu, 0, sizeof(g_wu));
}

void wu_histogram(const uint32_t* pixels, int32_t count, uint16_t* cells) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t px = pixels[i];
    int32_t r = (px >> 16) & 0xFF;
    int32_t g = (px >> 8) & 0xFF;
    int32_t b = px & 0xFF;
    // Dropping three bits leaves 32 levels, and adding 1 keeps index 0 free as the zero border: 0
    // goes to cell 1, 200 to 26, 255 to 32. The highest index, 35,936, fits the 16 bits of cells.
    int32_t cell = cell_index((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
    cells[i] = static_cast<uint16_t>(cell);
    g_wu.weight[cell] = wrap_add(g_wu.weight[cell], 1);
    // The sums take the full 8-bit values, so a box's mean is finer than the 8-wide cells.
    g_wu.sum_r[cell] = wrap_add(g_wu.sum_r[cell], r);
    g_wu.sum_g[cell] = wrap_add(g_wu.sum_g[cell], g);
    g_wu.sum_b[cell] = wrap_add(g_wu.sum_b[cell], b);
    g_wu.sum_sq[cell] += static_cast<float>(squares.v[r] + squares.v[g] + squares.v[b]);
  }
  log_line("Histogram done");
}

// Must run exactly once after each histogram, as a second pass would accumulate totals that are
// already cumulative.
void wu_moments() {
  int32_t* tables[4] = {g_wu.weight, g_wu.sum_r, g_wu.sum_g, g_wu.sum_b};
  for (int32_t r = 1; r < WU_SIDE; ++r) {
    int32_t area[4][WU_SIDE] = {};
    float area_sq[WU_SIDE] = {};
    for (int32_t g = 1; g < WU_SIDE; ++g) {
      int32_t line[4] = {};
      float line_sq = 0.0f;
      for (int32_t b = 1; b < WU_SIDE; ++b) {
        int32_t ind = cell_index(r, g, b);
        for (int t = 0; t < 4; ++t) {
          int32_t* tab = tables[t];
          // line is the run along blue in this row, and area[t][b] adds up those runs over the
          // green rows so far. The plane below, already cumulative because r ascends, supplies the
          // rest. The cell's own count has to be read here, before it is overwritten.
          line[t] = wrap_add(line[t], tab[ind]);
          area[t][b] = wrap_add(area[t][b], line[t]);
          tab[ind] = wrap_add(tab[ind - R_STRIDE], area[t][b]);
        }
        line_sq += g_wu.sum_sq[ind];
        area_sq[b] += line_sq;
        g_wu.sum_sq[ind] = g_wu.sum_sq[ind - R_STRIDE] + area_sq[b];
      }
    }
  }
  log_line("Moments done");
}

void wu_label_boxes(const wu_box* box, uint8_t label, uint8_t* labels) {
  for (int32_t r = box->r0 + 1; r <= box->r1; ++r)
    for (int32_t g = box->g0 + 1; g <= box->g1; ++g)
      for (int32_t b = box->b0 + 1; b <= box->b1; ++b) labels[cell_index(r, g, b)] = label;
}

// Scores each cut by the squared sums over weight of its two halves. The sum of squares of the
// whole box is the same for each cut, so the highest score is the lowest remaining variance. The
// upper half comes from subtracting the lower from the whole.
float wu_maximize(const wu_box* box, wu_axis axis, int32_t first, int32_t last, int32_t* cut_at,
                  int32_t whole_r, int32_t whole_g, int32_t whole_b, int32_t whole_w) {
  float best = 0.0f;
  *cut_at = -1;
  for (int32_t p = first; p < last; ++p) {
    wu_box lower = *box;
    if (axis == WU_RED)
      lower.r1 = p;
    else if (axis == WU_GREEN)
      lower.g1 = p;
    else
      lower.b1 = p;
    int32_t h_w = vol(lower, g_wu.weight);
    // A cut with an empty side separates nothing and would divide by zero.
    if (h_w == 0) continue;
    int32_t h_r = vol(lower, g_wu.sum_r);
    int32_t h_g = vol(lower, g_wu.sum_g);
    int32_t h_b = vol(lower, g_wu.sum_b);
    float score = score_part(h_r, h_g, h_b, h_w);
    int32_t u_w = wrap_sub(whole_w, h_w);
    if (u_w == 0) continue;
    score += score_part(wrap_sub(whole_r, h_r), wrap_sub(whole_g, h_g), wrap_sub(whole_b, h_b), u_w);
    // Only a strictly better score replaces the best, so the first of equal cuts wins. With red
    // values 10, 10, 200, 200 (cells 2 and 26), positions 2 to 25 all score 20 * 20 / 2 + 400 *
    // 400 / 2 = 80,200, and 2 is kept.
    if (score > best) {
      best = score;
      *cut_at = p;
    }
  }
  return best;
}

// The total squared distance from the mean, not divided by the pixel count, so crowded boxes weigh
// more. Red values 10, 10, 200, 200 give 80,200 - 420 * 420 / 4 = 36,100. The box must hold
// pixels.
float wu_variance(const wu_box* box) {
  float dr = static_cast<float>(vol(*box, g_wu.sum_r));
  float dg = static_cast<float>(vol(*box, g_wu.sum_g));
  float db = static_cast<float>(vol(*box, g_wu.sum_b));
  float xx = vol_f(*box, g_wu.sum_sq);
  float sq = dr * dr + dg * dg + db * db;
  return xx - sq / static_cast<float>(vol(*box, g_wu.weight));
}

void wu_quantize(const uint32_t* pixels, int32_t count, uint8_t* indices, gif_palette* palette) {
  if (count < 0) count = 0;
  int32_t entries = palette->count < MAX_COLOURS ? palette->count : MAX_COLOURS;
  if (entries < 1) return;
  g_wu.count = count;
  g_wu.colours = entries;
  // Tables are cleared one by one, as wu_reset would also drop a failure set by
  // wu_fail_allocation.
  std::memset(g_wu.weight, 0, sizeof(g_wu.weight));
  std::memset(g_wu.sum_r, 0, sizeof(g_wu.sum_r));
  std::memset(g_wu.sum_g, 0, sizeof(g_wu.sum_g));
  std::memset(g_wu.sum_b, 0, sizeof(g_wu.sum_b));
  std::memset(g_wu.sum_sq, 0, sizeof(g_wu.sum_sq));

  auto* cells = static_cast<uint16_t*>(wu_alloc(static_cast<size_t>(count) * sizeof(uint16_t), 1));
  if (!cells) {
    log_line("Gif quantizer: out of memory");
    return;
  }
  wu_histogram(pixels, count, cells);
  wu_moments();

  wu_box boxes[MAX_COLOURS] = {};
  float variance[MAX_COLOURS] = {};
  boxes[0] = {0, WU_SIDE - 1, 0, WU_SIDE - 1, 0, WU_SIDE - 1, 0};
  set_volume(&boxes[0]);
  int32_t k = g_wu.colours;
  int32_t next = 0;
  for (int32_t i = 1; i < k; ++i) {
    if (cut(&boxes[next], &boxes[i])) {
      // A one-cell box cannot be cut, and variance 0 keeps it from being chosen.
      variance[next] = boxes[next].volume > 1 ? wu_variance(&boxes[next]) : 0.0f;
      variance[i] = boxes[i].volume > 1 ? wu_variance(&boxes[i]) : 0.0f;
    } else {
      // Zero stops this box from being picked again, so repeated failures run out of boxes and the
      // loop ends.
      variance[next] = 0.0f;
      i--;  // try the same box number again
    }
    next = 0;
    float greatest = variance[0];
    for (int32_t j = 1; j <= i; ++j) {
      if (variance[j] > greatest) {
        greatest = variance[j];
        next = j;
      }
    }
    // Nothing is left to divide, so k drops to the number of boxes made.
    if (greatest <= 0.0f) {
      k = i + 1;
      break;
    }
  }

  // Allocated before any output is written, so a failure here leaves indices and palette
  // untouched.
  auto* labels = static_cast<uint8_t*>(wu_alloc(WU_CELLS, 2));
  if (!labels) {
    log_line("Gif quantizer: out of memory");
    std::free(cells);
    return;
  }
  uint8_t colour[MAX_COLOURS][3] = {};
  for (int32_t b = 0; b < k; ++b) {
    wu_label_boxes(&boxes[b], static_cast<uint8_t>(b), labels);
    int32_t weight = vol(boxes[b], g_wu.weight);
    if (weight == 0) continue;
    // The mean is cut to a whole number: a sum of 401 over 2 pixels gives 200.
    colour[b][0] = static_cast<uint8_t>(vol(boxes[b], g_wu.sum_r) / weight);
    colour[b][1] = static_cast<uint8_t>(vol(boxes[b], g_wu.sum_g) / weight);
    colour[b][2] = static_cast<uint8_t>(vol(boxes[b], g_wu.sum_b) / weight);
  }
  for (int32_t i = 0; i < count; ++i) indices[i] = labels[cells[i]];
  // Runs over entries, not k, so unused ones turn black. Entries are 4 bytes apart and their first
  // byte is left alone: entry 2 gets bytes 9 to 11.
  for (int32_t b = 0; b < entries; ++b) std::memcpy(palette->entries + b * 4 + 1, colour[b], 3);
  std::free(labels);
  std::free(cells);
}
