// Triangle and polygon fillers and wire triangles.
//
// A triangle is filled by walking its three clipped edges into per-row
// least/greatest x tables and painting every row between them. The tables of
// a render slot hold their start values between calls: a call records which
// rows it touched and puts those rows back afterwards, so the cost follows
// the triangle's height rather than the frame's, and the frames come out as
// if every row had been reset first.
#include "gfx/raster/fill.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cassert>
#include <cstdlib>
#include <iterator>

#include "gfx/picture.h"
#include "gfx/raster/div127.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/raster_ops.h"
#include "gfx/tables.h"

int32_t gfx_edge_left[GFX_RENDER_SLOTS][GFX_EDGE_ROWS];
int32_t gfx_edge_right[GFX_RENDER_SLOTS][GFX_EDGE_ROWS];

namespace {

constexpr int32_t EDGE_NONE_LEFT = 777777;
constexpr int32_t EDGE_NONE_RIGHT = -777777;

void edge_rows_reset(int32_t* left, int32_t* right, int32_t from, int32_t to) {
  for (int32_t y = from; y <= to; ++y) {
    left[y] = EDGE_NONE_LEFT;
    right[y] = EDGE_NONE_RIGHT;
  }
}

// The rows an edge scan wrote, lo > hi when none.
struct row_range {
  int32_t lo = GFX_EDGE_ROWS;
  int32_t hi = -1;
};

inline void edge_point(int32_t* left, int32_t* right, int32_t x, int32_t row, int32_t H,
                       row_range* rows) {
  if (row < 0 || row >= H) return;
  if (x < left[row]) left[row] = x;
  if (x > right[row]) right[row] = x;
  if (row < rows->lo) rows->lo = row;
  if (row > rows->hi) rows->hi = row;
}

// Walks one edge whose rows all lie in the tables: each row takes the least
// and greatest x the edge reaches on it.
inline void walk_edge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* left, int32_t* right) {
  auto point = [left, right](int32_t x, int32_t row) {
    if (x < left[row]) left[row] = x;
    if (x > right[row]) right[row] = x;
  };
  const int32_t dx = x2 - x1, dy = y2 - y1;
  const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx > ady) {
    const int32_t n = adx;
    int32_t yf = (y1 << 16) | 0x8000;
    int32_t step = (ady << 16) / n;
    if (y1 > y2) step = -step;
    const int32_t xs = dx > 0 ? 1 : -1;
    for (int32_t k = 0, x = x1; k <= n; ++k, x += xs, yf += step) point(x, yf >> 16);
  } else {
    const int32_t n = ady;
    int32_t xf = (x1 << 16) | 0x8000;
    int32_t step = n ? (adx << 16) / n : 0;
    if (x1 > x2) step = -step;
    const int32_t ys = dy >= 0 ? 1 : -1;
    for (int32_t k = 0, y = y1; k <= n; ++k, y += ys, xf += step) point(xf >> 16, y);
  }
}

// ---- tiny triangles ----------------------------------------------------------
//
// Subdivided faces come as many thousands of slivers a few pixels across a
// frame. Inside the frame an edge's walk from a corner depends on its
// (dx, dy) alone, so every edge of at most TINY - 1 pixels each way is walked
// once, relative to its start and its upper row, into a table of the least
// and greatest x on each of its rows. The AVX2 form takes a triangle's rows
// from three such table rows, one per edge, and paints each with one masked
// store: the same pixels as the walk, without its loops. The triangles'
// bounds and table offsets are worked out eight at a time, with no branch on
// the order of their corners; a triangle's rows are bytes counted from its
// least x.
constexpr int32_t TINY = 8;
// Relative x of a row an edge does not reach: far past any real one, so the
// least and greatest over the three edges keep the real rows. Moved by up to
// 7 either way it stays a signed byte above 112, which fill_tiny_wide
// counts on.
constexpr int8_t TINY_NONE = 120;

// One edge shape: its rows at [TINY + j], j counted down from its upper row,
// with TINY rows of padding either side; each row the least x and the
// greatest x negated, so that the least of both over a triangle's edges is
// its row.
struct tiny_shape {
  int8_t rows[3 * TINY][2];
};
tiny_shape g_tiny_shapes[2 * TINY - 1][2 * TINY - 1];  // [dx + TINY - 1][dy + TINY - 1]

void tiny_shapes_init() {
  // Any start inside the frame gives the same steps; 2 * TINY keeps x positive.
  constexpr int32_t X0 = 2 * TINY;
  for (int32_t dx = 1 - TINY; dx < TINY; ++dx)
    for (int32_t dy = 1 - TINY; dy < TINY; ++dy) {
      int32_t left[TINY], right[TINY];
      edge_rows_reset(left, right, 0, TINY - 1);
      const int32_t y1 = dy < 0 ? -dy : 0;
      walk_edge(X0, y1, X0 + dx, y1 + dy, left, right);
      // The walk reaches every row between its ends, so a triangle's rows
      // are all reached by its edge from its top corner to its bottom one.
      for (int32_t j = 0; j <= std::abs(dy); ++j) assert(left[j] <= right[j]);
      tiny_shape& shape = g_tiny_shapes[dx + TINY - 1][dy + TINY - 1];
      for (auto& row : shape.rows) row[0] = row[1] = TINY_NONE;
      for (int32_t j = 0; j < TINY; ++j)
        if (left[j] <= right[j]) {
          shape.rows[TINY + j][0] = int8_t(left[j] - X0);
          shape.rows[TINY + j][1] = int8_t(X0 - right[j]);
        }
    }
}

// Lane k all ones for k < width: loaded from [TINY - width].
constexpr int32_t TINY_MASKS[2 * TINY] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// One edge's eight rows from the table at shape, moved by the edge's start
// column less the triangle's least x in both bytes of shift (the second
// negated).
__attribute__((target("avx2"), always_inline)) inline __m128i tiny_edge(const int8_t* shape, __m128i shift) {
  return _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shape)), shift);
}

// The byte offsets in g_tiny_shapes of eight edges' rows from their
// triangles' top rows on: the shape [dx + TINY - 1][dy + TINY - 1], from its
// row TINY - (upper - top).
__attribute__((target("avx2"), always_inline)) inline __m256i tiny_shape_at(__m256i dx, __m256i dy, __m256i upper,
                                                                            __m256i top) {
  constexpr int32_t SHAPE = int32_t(sizeof(tiny_shape)), SHAPES = 2 * TINY - 1, ROW = SHAPE / (3 * TINY);
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(dx, _mm256_set1_epi32(SHAPES * SHAPE)),
                                      _mm256_mullo_epi32(dy, _mm256_set1_epi32(SHAPE)));
  const __m256i base = _mm256_set1_epi32(((TINY - 1) * SHAPES + TINY - 1) * SHAPE + TINY * ROW);
  const __m256i down = _mm256_mullo_epi32(_mm256_sub_epi32(upper, top), _mm256_set1_epi32(ROW));
  return _mm256_sub_epi32(_mm256_add_epi32(at, base), down);
}

// A column shift d in [0, 7] for tiny_edge: d in the low byte of each
// 16 bits, -d in the high one, so that it is spread over a register by
// broadcasting its 32 bits.
__attribute__((target("avx2"), always_inline)) inline __m256i tiny_shift(__m256i d) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i minus = _mm256_and_si256(_mm256_sub_epi32(_mm256_setzero_si256(), d), byte);
  const __m256i half = _mm256_or_si256(_mm256_and_si256(d, byte), _mm256_slli_epi32(minus, 8));
  return _mm256_or_si256(half, _mm256_slli_epi32(half, 16));
}

// Triangles set out together, one a lane.
constexpr int32_t BATCH = 8;

// What painting a batch of tiny triangles takes, worked out side by side:
// per triangle the table offsets of its edges a -> b, a -> c and b -> c, the
// shifts of a and b, the offset of its top row's least x and its rows less
// one.
struct tiny_batch {
  alignas(32) int32_t at[3][BATCH];
  alignas(32) int32_t shift[2][BATCH];
  alignas(32) int32_t row[BATCH];
  alignas(32) int32_t last[BATCH];
};

// True when tiny triangles may be painted by fill_tiny: the processor has
// AVX2 and no scope narrows the frame. The same for every triangle of a call.
bool tiny_frame() {
  if (pix_kernels.path != PIX_PATH_AVX2) return false;
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  // Beyond 32,767 columns the walk's 16.16 start no longer moves with x.
  return gfx_width() == W && gfx_height() == H && W <= 32767;
}

__attribute__((target("avx2"), always_inline)) inline void put(int32_t* to, __m256i value) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(to), value);
}

// Sets out n (BATCH or 1) triangles of corners side by side, as
// gfx_fill_triangles_at takes them, into batch, one a lane, and returns a
// bit for each that fill_tiny may paint: it lies inside the frame within
// TINY rows and columns. The frame is one tiny_frame accepted.
__attribute__((target("avx2"), always_inline)) inline uint32_t tiny_batch_set(const int32_t* corners, int32_t stride,
                                                                               int32_t n, tiny_batch* batch) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  __m256i v[6];
  for (int32_t k = 0; k < 6; ++k)
    v[k] = n == BATCH ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(corners + k * stride))
                      : _mm256_set1_epi32(corners[k * stride]);
  const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i &x0 = v[0], &y0 = v[1], &x1 = v[2], &y1 = v[3], &x2 = v[4], &y2 = v[5];
  const __m256i left = _mm256_min_epi32(x0, _mm256_min_epi32(x1, x2));
  const __m256i right = _mm256_max_epi32(x0, _mm256_max_epi32(x1, x2));
  const __m256i top = _mm256_min_epi32(y0, _mm256_min_epi32(y1, y2));
  const __m256i bottom = _mm256_max_epi32(y0, _mm256_max_epi32(y1, y2));
  const __m256i last = _mm256_sub_epi32(bottom, top);
  // Every corner lies inside when the least and greatest of each axis do.
  __m256i outside = _mm256_or_si256(_mm256_or_si256(left, top), _mm256_cmpgt_epi32(right, _mm256_set1_epi32(W - 1)));
  outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(bottom, _mm256_set1_epi32(H - 1)));
  const __m256i reach = _mm256_max_epi32(_mm256_sub_epi32(right, left), last);
  outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(reach, _mm256_set1_epi32(TINY - 1)));
  const uint32_t tiny = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(outside, lanes))));
  if (!tiny) return 0;
  put(batch->at[0],
      tiny_shape_at(_mm256_sub_epi32(x1, x0), _mm256_sub_epi32(y1, y0), _mm256_min_epi32(y0, y1), top));
  put(batch->at[1],
      tiny_shape_at(_mm256_sub_epi32(x2, x0), _mm256_sub_epi32(y2, y0), _mm256_min_epi32(y0, y2), top));
  put(batch->at[2],
      tiny_shape_at(_mm256_sub_epi32(x2, x1), _mm256_sub_epi32(y2, y1), _mm256_min_epi32(y1, y2), top));
  put(batch->shift[0], tiny_shift(_mm256_sub_epi32(x0, left)));
  put(batch->shift[1], tiny_shift(_mm256_sub_epi32(x1, left)));
  put(batch->row, _mm256_add_epi32(_mm256_mullo_epi32(top, _mm256_set1_epi32(W)), left));
  put(batch->last, last);
  return tiny;
}

// Triangle i of batch's rows from its three edges: byte 2k the least x of
// row k, byte 2k + 1 its greatest negated, both counted from the
// triangle's least x.
__attribute__((target("avx2"), always_inline)) inline __m128i tiny_rows(const tiny_batch& batch, int32_t i) {
  const int8_t* shapes = &g_tiny_shapes[0][0].rows[0][0];
  const __m128i shift_a = _mm_set1_epi32(batch.shift[0][i]);
  const __m128i rows =
      _mm_min_epi8(tiny_edge(shapes + batch.at[0][i], shift_a), tiny_edge(shapes + batch.at[1][i], shift_a));
  return _mm_min_epi8(rows, tiny_edge(shapes + batch.at[2][i], _mm_set1_epi32(batch.shift[1][i])));
}

// Paints triangle i of batch, one masked store a row.
__attribute__((target("avx2"), always_inline)) inline void fill_tiny(uint32_t* buf, const tiny_batch& batch, int32_t i,
                                                                     uint32_t colour) {
  const int32_t W = gfx_frame_width;
  const __m128i rows = tiny_rows(batch, i);
  // Each row its first column and, a row of width w having greatest -
  // least = w - 1, TINY - w: where its lanes start in TINY_MASKS.
  alignas(16) uint8_t first[2 * TINY], from[2 * TINY];
  _mm_store_si128(reinterpret_cast<__m128i*>(first), rows);
  _mm_store_si128(reinterpret_cast<__m128i*>(from),
                  _mm_add_epi8(_mm_add_epi8(rows, _mm_srli_epi16(rows, 8)), _mm_set1_epi8(TINY - 1)));
  const __m256i c = _mm256_set1_epi32(int32_t(colour));
  uint32_t* row = buf + batch.row[i];
  for (int32_t k = 0; k <= batch.last[i]; ++k, row += W) {
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(TINY_MASKS + from[2 * k]));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(row + first[2 * k]), mask, c);
  }
}

// Bytes 0..7 the columns from x on (x = 0..7), bytes 8..15 those up to
// 7 - x: a row's lanes are both at its least x and at its greatest.
alignas(16) constexpr uint8_t TINY_FROM_TO[2 * TINY] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80,
                                                        0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

// fill_tiny with AVX-512 mask registers: every row is stored from the
// triangle's least x under a mask of its own columns, so the masks of all
// its rows are the bytes of one word. Rows past the last have TINY_NONE
// from every edge and come out with no lanes; the first four rows are
// stored whatever the height, which costs less than a branch on it (a
// store with no lanes writes nothing, wherever it points).
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq"), always_inline)) inline void fill_tiny_wide(
    uint32_t* buf, const tiny_batch& batch, int32_t i, uint32_t colour) {
  const int32_t W = gfx_frame_width;
  const __m128i rows = tiny_rows(batch, i);
  // The greatest negated, -7..0 on a row and no less than TINY_NONE - 7
  // past the last, becomes 8..15, which picks from the table's second
  // half, or 128 and more, which picks nothing.
  const __m128i ends = _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(TINY_FROM_TO)),
                                        _mm_add_epi16(rows, _mm_set1_epi16(0x0F00)));
  const __m128i masks = _mm_and_si128(ends, _mm_srli_epi16(ends, 8));
  const uint64_t lanes = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(masks, masks)));
  const __m256i c = _mm256_set1_epi32(int32_t(colour));
  uint32_t* row = buf + batch.row[i];
  for (int32_t k = 0; k < 4; ++k) _mm256_mask_storeu_epi32(row + k * W, __mmask8(lanes >> 8 * k), c);
  for (int32_t k = 4; k < TINY && lanes >> 8 * k; ++k)
    _mm256_mask_storeu_epi32(row + k * W, __mmask8(lanes >> 8 * k), c);
}

struct edge_tables_init {
  edge_tables_init() {
    for (int32_t t = 0; t < GFX_RENDER_SLOTS; ++t)
      edge_rows_reset(gfx_edge_left[t], gfx_edge_right[t], 0, GFX_EDGE_ROWS - 1);
    tiny_shapes_init();
  }
};
const edge_tables_init g_edge_tables_init;

// Records one edge. An edge that lies wholly left (right) of the frame would
// be dropped by the clipper and leave the rows it spans bounded by the other
// edges alone; it enters x = -1 (x = W) on those rows instead, so the span
// clamp fills them out to the border. Returns 1 when the clipper rejected the
// edge, else 0. An edge with both ends in the frame is one the clipper leaves
// as it is, so it goes straight to the walk.
inline int32_t scan_edge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* left, int32_t* right,
                         row_range* rows) {
  const uint32_t FW = uint32_t(gfx_frame_width), FH = uint32_t(gfx_frame_height);
  const bool inside = uint32_t(x1) < FW && uint32_t(x2) < FW && uint32_t(y1) < FH && uint32_t(y2) < FH;
  if (!inside) {
    const int32_t W = gfx_width(), H = gfx_height();
    const int32_t ox1 = x1, ox2 = x2, oy1 = y1, oy2 = y2;
    if (gfx_clip_line(&x1, &y1, &x2, &y2) < 0) {
      const bool both_left = ox1 < 0 && ox2 < 0;
      const bool both_right = ox1 >= W && ox2 >= W;
      if (both_left || both_right) {
        const int32_t border = both_left ? -1 : W;
        const int32_t from = std::max<int32_t>(0, std::min(oy1, oy2));
        const int32_t to = std::min<int32_t>(H - 1, std::max(oy1, oy2));
        for (int32_t y = from; y <= to; ++y) edge_point(left, right, border, y, H, rows);
      }
      return 1;
    }
  }
  // The walk stays between the clipped endpoints, all inside the frame.
  rows->lo = std::min(rows->lo, std::min(y1, y2));
  rows->hi = std::max(rows->hi, std::max(y1, y2));
  walk_edge(x1, y1, x2, y2, left, right);
  return 0;
}

bool out_of_range(int32_t x, int32_t y, int64_t W, int64_t H) {
  return x < -2 * W || x >= 2 * W || y < -2 * H || y >= 2 * H;
}

// Fills the triangle of screen positions xy (three x, y pairs): span(row_start,
// l, r) paints pixels l..r of the row that starts at row_start.
// Rows of the tables a small triangle keeps on the stack.
constexpr int32_t SMALL_ROWS = 32;

// A triangle wholly inside the frame and under SMALL_ROWS rows high: no edge
// is clipped, so its edges are walked into tables of its own, rows counted
// from its top, which need no putting back. Only rows first..end-1 are
// painted. False for any other triangle.
template <typename Span>
bool fill_small(uint32_t* buf, const int32_t* xy, Span span, int32_t first, int32_t end) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  if (gfx_width() != W || gfx_height() != H) return false;
  for (int k = 0; k < 6; k += 2)
    if (uint32_t(xy[k]) >= uint32_t(W) || uint32_t(xy[k + 1]) >= uint32_t(H)) return false;
  const int32_t top = std::min({xy[1], xy[3], xy[5]});
  const int32_t rows = std::max({xy[1], xy[3], xy[5]}) - top + 1;
  if (rows > SMALL_ROWS) return false;
  // Rows of the triangle first - top .. end - 1 - top.
  const int32_t from = int32_t(std::max<int64_t>(int64_t(first) - top, 0));
  const int32_t to = int32_t(std::min<int64_t>(rows, int64_t(end) - top));
  if (from >= to) return true;
  if (rows == 1) {
    // One row: the span runs between the least and greatest corner.
    span(buf + int64_t(top) * W, std::min({xy[0], xy[2], xy[4]}), std::max({xy[0], xy[2], xy[4]}));
    return true;
  }
  int32_t left[SMALL_ROWS], right[SMALL_ROWS];
  for (int32_t y = 0; y < rows; ++y) left[y] = EDGE_NONE_LEFT, right[y] = EDGE_NONE_RIGHT;
  walk_edge(xy[0], xy[1] - top, xy[2], xy[3] - top, left, right);
  walk_edge(xy[0], xy[1] - top, xy[4], xy[5] - top, left, right);
  walk_edge(xy[2], xy[3] - top, xy[4], xy[5] - top, left, right);
  for (int32_t y = from; y < to; ++y)
    if (left[y] <= right[y]) span(buf + int64_t(top + y) * W, left[y], right[y]);
  return true;
}

// Paints the triangle's rows first..end-1 (all rows by default); the edges
// are walked whole, so a row has the pixels it has when all rows are painted.
template <typename Span>
void fill_triangle(uint32_t* buf, int32_t t, const int32_t* xy, Span span, int32_t first = 0,
                   int32_t end = INT32_MAX) {
  assert(t >= 0 && t < GFX_RENDER_SLOTS);
  assert(gfx_height() <= GFX_EDGE_ROWS);
  if (fill_small(buf, xy, span, first, end)) return;
  const int32_t W = gfx_width();
  {
    const int64_t H = gfx_height();
    for (int k = 0; k < 6; k += 2)
      if (out_of_range(xy[k], xy[k + 1], W, H)) return;
  }
  int32_t* left = gfx_edge_left[t];
  int32_t* right = gfx_edge_right[t];
  row_range rows;
  scan_edge(xy[0], xy[1], xy[2], xy[3], left, right, &rows);
  scan_edge(xy[0], xy[1], xy[4], xy[5], left, right, &rows);
  scan_edge(xy[2], xy[3], xy[4], xy[5], left, right, &rows);
  for (int32_t y = std::max(rows.lo, first), last = int32_t(std::min<int64_t>(rows.hi, int64_t(end) - 1)); y <= last;
       ++y) {
    int32_t l = left[y], r = right[y];
    if (l == EDGE_NONE_LEFT || r == EDGE_NONE_RIGHT || l > r || r < 0 || l >= W) continue;
    if (l < 0) l = 0;
    if (r > W - 1) r = W - 1;
    span(buf + int64_t(y) * W, l, r);
  }
  if (rows.lo <= rows.hi) edge_rows_reset(left, right, rows.lo, rows.hi);
}

template <typename Span>
void fill_triangle(uint32_t* buf, int32_t t, const mesh_face* face, Span span, int32_t first = 0,
                   int32_t end = INT32_MAX) {
  const int32_t xy[6] = {face->a->sx, face->a->sy, face->b->sx, face->b->sy, face->c->sx, face->c->sy};
  // Every row an edge reaches lies between the corners' least and greatest.
  if (first > 0 || end < INT32_MAX) {
    const int32_t top = std::min({xy[1], xy[3], xy[5]}), bottom = std::max({xy[1], xy[3], xy[5]});
    if (bottom < first || top >= end) return;
  }
  fill_triangle(buf, t, xy, span, first, end);
}

// Colour weights for the table blends of the triangle and polygon fillers.
struct table_blend {
  uint8_t pre[3];          // row a at the colour's blue, green, red
  const uint8_t* dst_row;  // row 127 - a
};

table_blend blend_of(const uint8_t* rgb, uint8_t alpha) {
  const int32_t a = alpha >> 1;
  const uint8_t* src_row = gfx_mul_row(a);
  return {{src_row[rgb[2]], src_row[rgb[1]], src_row[rgb[0]]}, gfx_mul_row(127 - a)};
}

void span_fill(uint32_t* row, int32_t l, int32_t r, uint32_t colour) {
  std::fill(row + l, row + r + 1, colour);
}

// The same eight pixels a store: a span of eight or more ends with a store
// that overlaps the one before, a shorter one is a masked store.
__attribute__((target("avx2"))) void span_fill_avx2(uint32_t* row, int32_t l, int32_t r, uint32_t colour) {
  const __m256i c = _mm256_set1_epi32(int32_t(colour));
  uint32_t* p = row + l;
  int32_t n = r - l + 1;
  if (n < TINY) {
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(TINY_MASKS + TINY - n));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, c);
    return;
  }
  for (; n > TINY; n -= TINY, p += TINY) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), c);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - TINY), c);
}

// Each pixel is read and written once as a whole: the bytes come out as the
// byte-wise table blend gives them, the fourth set to 255.
void span_blend(uint32_t* row, int32_t l, int32_t r, const table_blend& tb) {
  const uint8_t* d = tb.dst_row;
  const uint32_t b = tb.pre[0], g = tb.pre[1], rr = tb.pre[2];
#pragma GCC unroll 4
  for (int32_t x = l; x <= r; ++x) {
    const uint32_t v = row[x];
    row[x] = 0xFF000000u | ((rr + d[(v >> 16) & 0xFF]) & 0xFF) << 16 | ((g + d[(v >> 8) & 0xFF]) & 0xFF) << 8 |
             ((b + d[v & 0xFF]) & 0xFF);
  }
}

// Polygons of at most this many points are filled band by band: each edge
// works out its crossings of a band's rows in one go, then each row takes
// the crossings of the edges that reach it.
constexpr int32_t SMALL_POLY_POINTS = 4;
constexpr int32_t POLY_BAND = 64;

// One polygon edge from point i back to point j: the rows from..to it
// crosses and the terms of its crossing x = xi + (y - yi) / dy * dx, with
// dy = yj - yi and dx = xj - xi taken once rather than on every row.
struct poly_edge {
  int32_t from, to;
  float xi, yi, dy, dx;
};

// The edges that cross a row of first..last: an edge crosses row y where
// its lower end lies above y and its upper end on or below it. Level edges
// and edges with a NaN end cross none. Returns the number of edges kept.
int32_t poly_edges(const float* points, int32_t count, int32_t first, int32_t last, poly_edge* edges) {
  int32_t n = 0;
  if (first > last) return 0;
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    const float xi = points[2 * i], yi = points[2 * i + 1];
    const float xj = points[2 * j], yj = points[2 * j + 1];
    float a, b;
    if (yi < yj) {
      a = yi, b = yj;
    } else if (yj < yi) {
      a = yj, b = yi;
    } else {
      continue;
    }
    // Rows are whole numbers: a < y <= b holds for floor(a) + 1 .. floor(b).
    if (!(a < float(last)) || !(b >= float(first))) continue;
    const int32_t from = a < float(first) ? first : int32_t(std::floor(a)) + 1;
    const int32_t to = b >= float(last) ? last : int32_t(std::floor(b));
    if (from > to) continue;
    edges[n++] = {from, to, xi, yi, yj - yi, xj - xi};
  }
  return n;
}

// A row's crossings in order. Kept apart from the row loops, where the
// compiler would take the lists of a few crossings for longer ones.
__attribute__((noinline)) void sort_crossings(int32_t* xs, int32_t n) { std::sort(xs, xs + n); }

// The column where edge e crosses row fy, truncated into the i32 range.
inline int32_t poly_cross(const poly_edge& e, float fy) {
  return gfx_trunc_clamp(e.xi + (fy - e.yi) / e.dy * e.dx, INT32_MIN, INT32_MAX);
}

// The crossings of edge e on rows y0 .. y0 + n - 1 into out.
void poly_crossings(const poly_edge& e, int32_t y0, int32_t n, int32_t* out) {
  for (int32_t k = 0; k < n; ++k) out[k] = poly_cross(e, float(y0 + k));
}

// The same eight rows a step, writing up to seven values past n. Each
// operation rounds as the scalar one does (the target has no fused
// multiply-add to contract them into), and a crossing at or beyond 2^31 is
// set to the greatest i32 as gfx_trunc_clamp sets it; the conversion gives
// the least for NaN and for crossings below the range, as the clamp does.
__attribute__((target("avx2"))) void poly_crossings_avx2(const poly_edge& e, int32_t y0, int32_t n, int32_t* out) {
  const __m256 xi = _mm256_set1_ps(e.xi), yi = _mm256_set1_ps(e.yi);
  const __m256 dy = _mm256_set1_ps(e.dy), dx = _mm256_set1_ps(e.dx);
  const __m256 beyond = _mm256_set1_ps(2147483648.0f);
  const __m256i greatest = _mm256_set1_epi32(INT32_MAX);
  __m256i y = _mm256_add_epi32(_mm256_set1_epi32(y0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  for (int32_t k = 0; k < n; k += 8, y = _mm256_add_epi32(y, _mm256_set1_epi32(8))) {
    const __m256 x =
        _mm256_add_ps(xi, _mm256_mul_ps(_mm256_div_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(y), yi), dy), dx));
    const __m256i high = _mm256_castps_si256(_mm256_cmp_ps(x, beyond, _CMP_GE_OQ));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_blendv_epi8(_mm256_cvttps_epi32(x), greatest, high));
  }
}

}  // namespace

int32_t gfx_scan_edge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* left,
                      int32_t* right) {
  row_range rows;
  return scan_edge(x1, y1, x2, y2, left, right, &rows);
}

void gfx_fill_triangle(uint32_t* buf, int32_t t, const mesh_face* face, const uint8_t* rgb) {
  const int32_t xy[6] = {face->a->sx, face->a->sy, face->b->sx, face->b->sy, face->c->sx, face->c->sy};
  gfx_fill_triangle_at(buf, t, xy, rgb);
}

void gfx_fill_triangle_at(uint32_t* buf, int32_t t, const int32_t* xy, const uint8_t* rgb) {
  // One triangle's corners side by side are its six positions in turn.
  gfx_fill_triangles_at(buf, t, xy, 1, std::array{gfx_rgb_value(rgb)}.data(), 1);
}

namespace {

// The screen positions xy (three x, y pairs) of the first triangle of
// corners side by side.
void corners_at(const int32_t* corners, int32_t stride, int32_t* xy) {
  for (int32_t k = 0; k < 6; ++k) xy[k] = corners[k * stride];
}

void fill_run_avx512(uint32_t* buf, int32_t t, const int32_t* corners, int32_t stride, const uint32_t* colours,
                     int32_t count);

// The AVX2 path's run: a batch of triangles at a time is set out side by
// side, the last few one by one, then each is painted in its turn, a tiny
// one by fill_tiny. A run of a batch or more goes to the AVX-512 form where
// it is on. Not inlined, nor copied for some of its callers, so that the
// edge walk has this one caller and is inlined here.
__attribute__((target("avx2"), noinline, noclone)) void fill_run_avx2(uint32_t* buf, int32_t t, const int32_t* corners,
                                                                     int32_t stride, const uint32_t* colours,
                                                                     int32_t count) {
  const bool tiny = tiny_frame();
  if (tiny && pix_kernels.wide && count >= BATCH) {
    fill_run_avx512(buf, t, corners, stride, colours, count);
    return;
  }
  tiny_batch batch;
  for (int32_t i = 0, n; i < count; i += n) {
    n = count - i >= BATCH ? BATCH : 1;
    const uint32_t painted = tiny ? tiny_batch_set(corners + i, stride, n, &batch) : 0;
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t colour = colours[i + k];
      if (painted >> k & 1) {
        fill_tiny(buf, batch, k, colour);
      } else {
        int32_t xy[6];
        corners_at(corners + i + k, stride, xy);
        fill_triangle(buf, t, xy,
                      [colour](uint32_t* row, int32_t l, int32_t r) { span_fill_avx2(row, l, r, colour); });
      }
    }
  }
}

// The same run with AVX-512 on a frame tiny_frame accepts: the tiny
// triangles of each batch painted by fill_tiny_wide, the rest, and the last
// few, as on the AVX2 path.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq"))) void fill_run_avx512(
    uint32_t* buf, int32_t t, const int32_t* corners, int32_t stride, const uint32_t* colours, int32_t count) {
  tiny_batch batch;
  for (; count >= BATCH; count -= BATCH, corners += BATCH, colours += BATCH) {
    const uint32_t painted = tiny_batch_set(corners, stride, BATCH, &batch);
    for (int32_t k = 0; k < BATCH; ++k) {
      if (painted >> k & 1)
        fill_tiny_wide(buf, batch, k, colours[k]);
      else
        fill_run_avx2(buf, t, corners + k, stride, colours + k, 1);
    }
  }
  fill_run_avx2(buf, t, corners, stride, colours, count);
}

}  // namespace

void gfx_fill_triangles_at(uint32_t* buf, int32_t t, const int32_t* corners, int32_t stride, const uint32_t* colours,
                           int32_t count) {
  if (pix_kernels.path == PIX_PATH_AVX2) {
    fill_run_avx2(buf, t, corners, stride, colours, count);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t colour = colours[i];
    int32_t xy[6];
    corners_at(corners + i, stride, xy);
    fill_triangle(buf, t, xy, [colour](uint32_t* row, int32_t l, int32_t r) { span_fill(row, l, r, colour); });
  }
}

void gfx_fill_triangle_blend(uint32_t* buf, int32_t t, const mesh_face* face, const uint8_t* rgb,
                             uint8_t alpha) {
  const table_blend tb = blend_of(rgb, alpha);
  fill_triangle(buf, t, face,
                [&tb](uint32_t* row, int32_t l, int32_t r) { span_blend(row, l, r, tb); });
}

void gfx_fill_triangle_mix(uint32_t* buf, int32_t t, const mesh_face* face, const uint32_t* src,
                           uint8_t alpha) {
  const int32_t a = alpha >> 1;
  const uint8_t* src_row = gfx_mul_row(a);
  const uint8_t* dst_row = gfx_mul_row(127 - a);
  fill_triangle(buf, t, face, [=](uint32_t* row, int32_t l, int32_t r) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src + (row - buf) + l);
    uint8_t* p = reinterpret_cast<uint8_t*>(row + l);
    for (int32_t x = l; x <= r; ++x, p += 4, s += 4) {
      gfx_table_blend3(p, s, src_row, dst_row);
      p[3] = 255;
    }
  });
}

namespace {

// Columns l..r of a row with each colour byte looked up in its multiply table
// row and the alpha byte cleared.
void span_multiply(uint32_t* row, int32_t l, int32_t r, const uint8_t* rb, const uint8_t* rg, const uint8_t* rr) {
  for (int32_t x = l; x <= r; ++x) {
    const uint32_t v = row[x];
    row[x] = uint32_t(rb[v & 0xFF]) | (uint32_t(rg[(v >> 8) & 0xFF]) << 8) | (uint32_t(rr[(v >> 16) & 0xFF]) << 16);
  }
}

// The same, eight pixels a round through three gathers. Each gather reads the
// looked-up byte and the three after it: a row of the first 128 (the rows
// that multiply by rgb >> 1) is followed by more of the table, so the reads
// stay inside it.
__attribute__((target("avx2"))) void span_multiply_avx2(uint32_t* row, int32_t l, int32_t r, const uint8_t* rb,
                                                        const uint8_t* rg, const uint8_t* rr) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  int32_t x = l;
  for (; x + 7 <= r; x += 8) {
    auto* p = reinterpret_cast<__m256i*>(row + x);
    const __m256i v = _mm256_loadu_si256(p);
    const __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(rb), _mm256_and_si256(v, low), 1);
    const __m256i g = _mm256_i32gather_epi32(reinterpret_cast<const int*>(rg),
                                             _mm256_and_si256(_mm256_srli_epi32(v, 8), low), 1);
    const __m256i c = _mm256_i32gather_epi32(reinterpret_cast<const int*>(rr),
                                             _mm256_and_si256(_mm256_srli_epi32(v, 16), low), 1);
    const __m256i out = _mm256_or_si256(_mm256_and_si256(b, low),
                                        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(g, low), 8),
                                                        _mm256_slli_epi32(_mm256_and_si256(c, low), 16)));
    _mm256_storeu_si256(p, out);
  }
  span_multiply(row, x, r, rb, rg, rr);
}

// The same where the table's rows are the arithmetic ones, eight pixels a
// round without a lookup: each byte times its row number (rows: blue, green,
// red, 0, four times) in 16 bits, then
// divided by 127. The alpha byte is multiplied by 0. The last one to seven
// pixels are one round under a mask.
__attribute__((target("avx2"), always_inline)) inline __m256i multiply_linear(__m256i v, __m256i k) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), k);
  const __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), k);
  return _mm256_packus_epi16(gfx_div127_avx2(lo), gfx_div127_avx2(hi));
}

__attribute__((target("avx2"))) void span_multiply_linear_avx2(uint32_t* row, int32_t l, int32_t r,
                                                               const int16_t* rows) {
  const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows));
  int32_t x = l;
  for (; x + 7 <= r; x += 8) {
    auto* p = reinterpret_cast<__m256i*>(row + x);
    _mm256_storeu_si256(p, multiply_linear(_mm256_loadu_si256(p), k));
  }
  if (x <= r) {
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(TINY_MASKS + TINY - (r - x + 1)));
    int* p = reinterpret_cast<int*>(row + x);
    _mm256_maskstore_epi32(p, mask, multiply_linear(_mm256_maskload_epi32(p, mask), k));
  }
}

}  // namespace

void gfx_fill_triangle_multiply(uint32_t* buf, int32_t t, const mesh_face* face,
                                const uint8_t* rgb) {
  gfx_fill_triangle_multiply_rows(buf, t, face, rgb, 0, INT32_MAX);
}

void gfx_fill_triangle_multiply_rows(uint32_t* buf, int32_t t, const mesh_face* face, const uint8_t* rgb,
                                     int32_t first, int32_t end) {
  static_assert(GFX_MUL_ROWS > 128, "the gathers of a multiply row read past its end");
  const uint8_t* rb = gfx_mul_row(rgb[2] >> 1);
  const uint8_t* rg = gfx_mul_row(rgb[1] >> 1);
  const uint8_t* rr = gfx_mul_row(rgb[0] >> 1);
  // The rows read back here were written long before (the textured pass):
  // the span two rows down is fetched while this one is worked.
  const int64_t ahead = 2 * int64_t(gfx_width());
  auto fetched = [=](auto span) {
    return [=](uint32_t* row, int32_t l, int32_t r) {
      _mm_prefetch(reinterpret_cast<const char*>(row + ahead + l), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(row + ahead + r), _MM_HINT_T0);
      span(row, l, r, rb, rg, rr);
    };
  };
  if (pix_kernels.path == PIX_PATH_AVX2 && gfx_mul_table_linear()) {
    std::array<int16_t, 16> rows;
    for (size_t i = 0; i < rows.size(); i += 4)
      rows[i] = int16_t(rgb[2] >> 1), rows[i + 1] = int16_t(rgb[1] >> 1), rows[i + 2] = int16_t(rgb[0] >> 1),
      rows[i + 3] = 0;
    fill_triangle(buf, t, face,
                  fetched([rows](uint32_t* row, int32_t l, int32_t r, const uint8_t*, const uint8_t*,
                                 const uint8_t*) { span_multiply_linear_avx2(row, l, r, rows.data()); }),
                  first, end);
  } else if (pix_kernels.path == PIX_PATH_AVX2) {
    fill_triangle(buf, t, face, fetched(span_multiply_avx2), first, end);
  } else {
    fill_triangle(buf, t, face, fetched(span_multiply), first, end);
  }
}

void gfx_fill_polygon(uint32_t* buf, const uint8_t* rgb, const float* points, int32_t count,
                      uint8_t alpha) {
  if (count < 2) return;
  // A row meets at most count edges, so the edge and crossing lists are
  // sized by the point count (a fixed list of 16 overflows on concave
  // 64-point shapes).
  poly_edge small_edges[64];
  int32_t small_lists[3][64];
  poly_edge* edges = small_edges;
  int32_t* cross = small_lists[0];
  int32_t* by_first = small_lists[1];  // edges by their first row
  int32_t* active = small_lists[2];    // edges crossing the row
  void* heap = nullptr;
  if (count > 64) {
    heap = std::malloc((sizeof(poly_edge) + 3 * sizeof(int32_t)) * size_t(count));
    if (!heap) return;
    edges = static_cast<poly_edge*>(heap);
    cross = reinterpret_cast<int32_t*>(edges + count);
    by_first = cross + count;
    active = by_first + count;
  }
  const int32_t W = gfx_width(), H = gfx_height();
  // A row y has crossings only where some edge spans it (lo < y <= hi), so
  // only the rows between the lowest and highest point are visited; NaN
  // points cross no row.
  float lo = INFINITY, hi = -INFINITY;
  for (int32_t i = 0; i < count; ++i) {
    const float v = points[2 * i + 1];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  const int32_t first = lo <= 0.0f ? 0 : lo >= float(H) ? H : int32_t(lo);
  const int32_t last = hi >= float(H - 1) ? H - 1 : hi < 0.0f ? -1 : int32_t(hi) + 1;
  const int32_t n_edges = poly_edges(points, count, first, last, edges);
  const uint32_t colour = gfx_rgb_value(rgb);
  const table_blend tb = blend_of(rgb, alpha);
  const bool avx2 = pix_kernels.path == PIX_PATH_AVX2;
  // Paints columns l..r of row y, cut to the frame.
  auto span = [&](int32_t y, int32_t l, int32_t r) {
    if (l >= W || r <= 0) return;
    if (l < 0) l = 0;
    if (r > W - 1) r = W - 1;
    uint32_t* row = buf + int64_t(y) * W;
    if (alpha != 255) {
      span_blend(row, l, r, tb);
    } else if (avx2 && r - l >= TINY - 1) {
      span_fill_avx2(row, l, r, colour);
    } else {
      // Spans of fewer than eight pixels take plain stores rather than a
      // masked one.
      span_fill(row, l, r, colour);
    }
  };
  // Paints the spans between sorted crossings pairwise.
  auto spans = [&](int32_t y, int32_t* xs, int32_t n) {
    if (n == 2) {
      span(y, std::min(xs[0], xs[1]), std::max(xs[0], xs[1]));
      return;
    }
    sort_crossings(xs, n);
    for (int32_t p = 0; p + 1 < n; p += 2) span(y, xs[p], xs[p + 1]);
  };
  if (count <= SMALL_POLY_POINTS) {
    // Few edges: each works out its crossings of a band of rows at once,
    // then every row of the band takes those of the edges that reach it.
    alignas(32) int32_t band[SMALL_POLY_POINTS][POLY_BAND + 8];
    for (int32_t top = first; top <= last; top += POLY_BAND) {
      const int32_t bottom = std::min(last, top + POLY_BAND - 1);
      int32_t from[SMALL_POLY_POINTS], to[SMALL_POLY_POINTS];
      for (int32_t k = 0; k < n_edges; ++k) {
        from[k] = std::max(edges[k].from, top);
        to[k] = std::min(edges[k].to, bottom);
        if (from[k] > to[k]) continue;
        int32_t* out = band[k] + (from[k] - top);
        // A few rows are cheaper worked out in line than through a call.
        if (avx2 && to[k] - from[k] >= 7)
          poly_crossings_avx2(edges[k], from[k], to[k] - from[k] + 1, out);
        else
          poly_crossings(edges[k], from[k], to[k] - from[k] + 1, out);
      }
      for (int32_t y = top; y <= bottom; ++y) {
        // The first two crossings are also kept apart from the list, so
        // that the row of two, a convex polygon's every row, is painted
        // straight from registers.
        int32_t xs[SMALL_POLY_POINTS];
        int32_t n = 0, a = 0, b = 0;
        for (int32_t k = 0; k < n_edges; ++k)
          if (from[k] <= y && y <= to[k]) {
            const int32_t x = band[k][y - top];
            b = n == 1 ? x : b;
            a = n == 0 ? x : a;
            xs[n++] = x;
          }
        if (n == 2)
          span(y, std::min(a, b), std::max(a, b));
        else if (n > 2)
          spans(y, xs, n);
      }
    }
    return;
  }
  // Edges join the active list at their first row and leave it after their
  // last, so a row visits only the edges that cross it. The crossings come
  // in another order than the edges', which the sort of each row evens out.
  for (int32_t k = 0; k < n_edges; ++k) by_first[k] = k;
  std::sort(by_first, by_first + n_edges, [edges](int32_t a, int32_t b) { return edges[a].from < edges[b].from; });
  int32_t joined = 0, n_active = 0;
  for (int32_t y = first; y <= last; ++y) {
    while (joined < n_edges && edges[by_first[joined]].from <= y) active[n_active++] = by_first[joined++];
    const float fy = float(y);
    int32_t n = 0;
    for (int32_t a = 0; a < n_active; ++a) {
      const poly_edge& e = edges[active[a]];
      if (e.to < y) continue;
      active[n] = active[a];
      cross[n++] = poly_cross(e, fy);
    }
    n_active = n;
    if (n >= 2) spans(y, cross, n);
  }
  std::free(heap);
}

void gfx_wire_triangle(uint32_t* buf, const mesh_face* face, const uint8_t* rgb) {
  gfx_wire_triangle_alpha(buf, face, rgb, 255);
}

void gfx_wire_triangle_alpha(uint32_t* buf, const mesh_face* face, const uint8_t* rgb,
                             uint8_t alpha) {
  const mesh_vertex *a = face->a, *b = face->b, *c = face->c;
  gfx_line_aa2(buf, a->sx, a->sy, b->sx, b->sy, rgb, alpha);
  gfx_line_aa2(buf, a->sx, a->sy, c->sx, c->sy, rgb, alpha);
  gfx_line_aa2(buf, c->sx, c->sy, b->sx, b->sy, rgb, alpha);
}

void gfx_wire_triangle_dotted(uint32_t* buf, const mesh_face* face, int32_t step,
                              const uint8_t* rgb, uint8_t alpha) {
  const mesh_vertex *a = face->a, *b = face->b, *c = face->c;
  gfx_line_aa_dotted2(buf, a->sx, a->sy, b->sx, b->sy, step, rgb, alpha);
  gfx_line_aa_dotted2(buf, a->sx, a->sy, c->sx, c->sy, step, rgb, alpha);
  gfx_line_aa_dotted2(buf, c->sx, c->sy, b->sx, b->sy, step, rgb, alpha);
}
