// The crypto source's two puzzles: the seed phrase drawn as glyph strings
// around the emblem with the real candidates marked on its midline and in
// circle columns, and the key walk over a small graph written as SVG text,
// with the reverse check that gives the bits back.
#include <zlib.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/config/ini.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "plat/timer.h"
#include "sources/production/crypto.h"
#include "sources/production/vec.h"

namespace {

// Seeds of the puzzle build and the walk builder.
constexpr unsigned k_puzzle_seed = 20260712u;
// A fixed seed makes crypto_walk_build produce the same enabled edges, labels and first start node
// for the same key bits.
constexpr unsigned k_walk_seed = 7051u;

// Candidate count per phrase word: 0 draws 3 to 7.
constexpr int32_t k_group_sizes[CRYPTO_GROUPS] = {0, 0, 4, 0, 0, 5, 0, 0, 0, 3, 0, 0, 6,
                                                  0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 3, 0};
// Takes the largest draw, 7, for each open group: 18 * 7 plus the fixed 30 makes 156, which the
// table must hold.
constexpr int32_t most_candidates() {
  int32_t sum = 0;
  for (int32_t v : k_group_sizes) sum += v ? v : 7;
  return sum;
}
static_assert(most_candidates() <= CRYPTO_CANDIDATES, "the groups must fit the candidate table");

// The phrase used for every word whose setting is absent: words of our own
// list drawn once with a fixed seed.
constexpr int32_t k_placeholder_phrase[CRYPTO_GROUPS] = {454, 1512, 786,  70,   936,  107, 1053, 1546, 590,
                                                         1065, 156, 1609, 965,  1297, 751, 1041, 1117, 815,
                                                         1228, 981, 15,   35,   1408, 225, 1187};

struct design_point {
  int32_t x, y;
};
// The outer and inner lists are paired by index for midpoint, so they need the same number of
// points. The -1 entry ends polyline's loop.
constexpr design_point k_emblem_outer[8] = {{614, 662}, {731, 662},  {731, 334},  {985, 588},
                                            {1239, 334}, {1239, 662}, {1357, 662}, {-1, -1}};
constexpr design_point k_emblem_inner[8] = {{651, 740}, {814, 740},  {814, 533},  {984, 704},
                                            {1155, 531}, {1155, 740}, {1320, 740}, {-1, -1}};
constexpr int32_t k_emblem_points = 7;

struct segment_row {
  int32_t first, count, dx, dy;
};
// The rows share out the word groups without gap or overlap: 3 + 4 + 5 + 6 + 4 + 3 = 25. Row k
// belongs to the stretch from midpoint k to k + 1.
constexpr segment_row k_segments[6] = {{0, 3, -1, -8},    {3, 4, -1, -278}, {7, 5, -203, -210},
                                       {12, 6, 201, -210}, {18, 4, -1, -278}, {22, 3, -1, -8}};

// nb holds node numbers, which are row positions in the table, and count says how many of them are
// valid.
struct graph_row {
  int32_t x, y;
  int32_t nb[8];
  int32_t count;
};
// Edges are one-way: node 0 lists 3, but 3 does not list 0. Moving a row renumbers its node, so
// each nb list that names it must change too. The row with x -1 stops crypto_walk_build.
constexpr graph_row k_walk_graph[CRYPTO_NODES + 1] = {
    {1084, 252, {2, 27, 25, 1, 3}, 5},     {1053, 276, {25, 3, 2, 0, 27}, 5},   {874, 252, {0, 1, 3, 4, 5}, 5},
    {893, 276, {1, 4, 5, 2}, 4},           {829, 519, {3, 7, 6, 2}, 4},         {809, 501, {2, 3, 7, 6}, 4},
    {765, 518, {5, 4, 8, 9}, 4},           {785, 536, {4, 10, 8, 9, 5}, 5},     {763, 619, {7, 11, 9, 6}, 4},
    {727, 658, {6, 7, 8, 11, 10}, 5},      {772, 641, {9, 7, 11, 12, 13}, 5},   {807, 602, {8, 12, 13, 10, 9}, 5},
    {771, 739, {11, 15, 14, 13, 10}, 5},   {739, 764, {10, 11, 12, 15, 14}, 5}, {1187, 764, {13, 12, 15, 17, 16}, 5},
    {1168, 739, {12, 17, 16, 14, 13}, 5},  {1227, 610, {19, 14, 15, 17, 18}, 5}, {1196, 634, {18, 19, 16, 14, 15}, 5},
    {958, 634, {22, 20, 19, 16, 17}, 5},   {990, 610, {20, 16, 17, 18, 22}, 5}, {1005, 554, {19, 18, 23, 21}, 4},
    {1048, 538, {20, 22, 27, 24, 26}, 5},  {985, 536, {18, 23, 21, 19}, 4},     {1028, 520, {22, 24, 26, 20}, 4},
    {1049, 438, {23, 25, 26, 21}, 4},      {1006, 454, {24, 1, 0, 27, 26}, 5},  {1085, 398, {21, 23, 24, 25, 27}, 5},
    {1041, 415, {26, 21, 25, 1, 0}, 5},    {-1, -1, {}, 0},
};

// The version byte of the coin's private-key format.
constexpr const char* k_key_prefix = "B0";

const uint8_t k_white[3] = {255, 255, 255};

// Midpoint k of the emblem.
design_point midpoint(int32_t k) {
  // Valid for k from 0 to 6, as entry 7 is the end mark. For k 0 the result is (632, 701).
  return {(k_emblem_outer[k].x + k_emblem_inner[k].x) >> 1, (k_emblem_outer[k].y + k_emblem_inner[k].y) >> 1};
}

void polyline(uint32_t* frame, const design_point* pts, int32_t s, int32_t dx, int32_t dy) {
  for (int32_t i = 1; pts[i].x != -1; ++i) {
    int32_t x1, y1, x2, y2;
    crypto_map(pts[i - 1].x, pts[i - 1].y, s, dx, dy, &x1, &y1);
    crypto_map(pts[i].x, pts[i].y, s, dx, dy, &x2, &y2);
    gfx_line_aa(frame, x1, y1, x2, y2, k_white, 255, 0);
  }
}

// Whether a node has an edge the choice may move to.
bool has_enabled_edge(const walk_node* n) {
  // This test guards the searching loops in choice_step_back and crypto_choice_advance: without an
  // enabled edge they would not end, and a count above 8 would read past the edge arrays.
  if (n->edge_count <= 0 || n->edge_count > 8) return false;
  for (int32_t c = 0; c < n->edge_count; ++c)
    if (n->enabled[c]) return true;
  return false;
}

void choice_step_back(walk_node* n) {
  if (!has_enabled_edge(n)) return;
  // Exact inverse of crypto_choice_advance as long as the current choice is enabled. With edges 0,
  // 3 and 4 of five enabled, 0 steps back to 4 and advancing returns to 0. crypto_walk_solve
  // relies on this.
  int32_t c = n->choice;
  do {
    c = c - 1 < 0 ? n->edge_count - 1 : c - 1;
  } while (!n->enabled[c]);
  n->choice = c;
}

// A random node whose label is b; node 0 without a draw when none has it.
int32_t start_node(const crypto_state* st, uint8_t b, int32_t add) {
  bool any = false;
  for (const walk_node& n : st->nodes) any = any || n.label == b;
  if (!any) return 0;
  int32_t r;
  // Draws again until the label fits, which ends because the scan above found at least one such
  // node.
  do {
    r = (crt_rand() + add) % CRYPTO_NODES;
  } while (st->nodes[r].label != b);
  return r;
}

}  // namespace

// ---- SVG text --------------------------------------------------------------------

void svg_append(char* buf, const char* fmt, ...) {
  // The buffer must be CRYPTO_SVG_SIZE bytes and hold a terminated string. Text goes in at its
  // end, is cut off when space runs out, and a full buffer is left as it is.
  const size_t len = strnlen(buf, CRYPTO_SVG_SIZE - 1);
  if (len >= size_t(CRYPTO_SVG_SIZE - 1)) return;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf + len, CRYPTO_SVG_SIZE - len, fmt, ap);
  va_end(ap);
}

void svg_header(char* buf, int32_t width, int32_t height) {
  svg_append(buf,
             "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
             "<svg width=\"%d\" height=\"%d\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n"
             "<!--\n"
             "***** made by the LumenVortex puzzle generator *****\n"
             "-->\n",
             width, height);
}

void svg_line(char* buf, double x1, double y1, double x2, double y2, const char* stroke) {
  svg_append(buf,
             "<line x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\" "
             "style=\"stroke:%s;stroke-width:1;stroke-linecap:round;opacity:1\"/>\n",
             x1, y1, x2, y2, stroke);
}

void svg_circle(char* buf, double cx, double cy, double r, const char* stroke, const char* fill) {
  svg_append(buf,
             "<circle cx=\"%.3f\" cy=\"%.3f\" r=\"%.3f\" "
             "style=\"stroke:%s;stroke-width:1;stroke-linecap:butt;fill:%s;opacity:1\"/>\n",
             cx, cy, r, stroke, fill);
}

// The text is inserted as it stands, so characters with a meaning in XML, such as & and <, must be
// escaped by the caller.
void svg_text(char* buf, double x, double y, const char* fill, const char* text) {
  svg_append(buf, "<text x=\"%.3f\" y=\"%.3f\" fill=\"%s\">%s</text>", x, y, fill, text);
}

// XML does not allow a double hyphen inside a comment, so the text must not contain one.
void svg_comment(char* buf, const char* text) { svg_append(buf, "<!-- %s -->\n", text); }

// ---- seed-phrase puzzle ------------------------------------------------------------

int32_t crypto_word_index(const char* word) {
  // A word that is not in the list returns the index of the closing null entry, which equals the
  // number of words.
  int32_t i = 0;
  for (; crypto_word_list[i]; ++i)
    if (!std::strcmp(crypto_word_list[i], word)) return i;
  return i;
}

void crypto_map(int32_t x, int32_t y, int32_t s, int32_t dx, int32_t dy, int32_t* out_x, int32_t* out_y) {
  *out_x = (gfx_width() >> 1) + dx + ((x * s - 960 * s) >> 8);
  *out_y = (gfx_height() >> 1) + dy + ((y * s - 540 * s) >> 8);
}

// Clears the whole template, the shooter's state included, so it has to run before
// crypto_walk_build and exodus_init, which fill other parts of the same structure.
void crypto_seed_puzzle_build() {
  crypto_state& t = crypto.crypto_template;
  std::memset(&t, 0, sizeof t);
  t.panel_ang = 107;
  t.panel_pos = 23;
  int32_t size = 0;
  while (crypto_word_list[size]) ++size;
  t.dict_size = size;
  log_printf("dist size: %d", t.dict_size);
  crt_srand(k_puzzle_seed);
  int32_t total = 0;
  for (int32_t i = 0; i < CRYPTO_GROUPS; ++i) {
    // One word a setting: the store keeps 63 characters a value.
    char key[32];
    std::snprintf(key, sizeof key, "crypto_phrase_%d", i + 1);
    const char* word = ini_get_str(key);
    word_group& g = t.groups[i];
    g.word_index = *word ? crypto_word_index(word) : k_placeholder_phrase[i];
    // A group with a fixed size takes one draw here and an open one takes two, so editing the size
    // table changes the later groups and the decoys as well.
    g.count = k_group_sizes[i] ? k_group_sizes[i] : crt_rand() % 5 + 3;
    g.real_pos = crt_rand() % g.count;
    total += g.count;
  }
  log_printf("seed size: %d", total);
  t.candidate_total = total;
  int32_t k = 0;
  // The groups lie one after another in candidates, so a group's first entry is at the sum of the
  // counts before it.
  for (int32_t i = 0; i < CRYPTO_GROUPS; ++i)
    for (int32_t j = 0; j < t.groups[i].count; ++j, ++k) {
      // The real word goes to its drawn place. Decoys of the first 23 groups are random list
      // words, while those of the last two repeat an earlier candidate. By then k is at least 69,
      // so the remainder by k - 1 is valid. A decoy may equal the real word; real_pos alone tells
      // them apart.
      if (j == t.groups[i].real_pos)
        t.candidates[k] = t.groups[i].word_index;
      else if (i < 23)
        t.candidates[k] = crt_rand() % t.dict_size;
      else
        t.candidates[k] = t.candidates[crt_rand() % (k - 1)];
    }
  // The header has to be in place before crypto_walk_step appends its lines to the same buffer.
  svg_header(t.svg_text_b, gfx_frame_width, gfx_frame_height);
}

void crypto_midline_segment(uint32_t* frame, const crypto_state* st, int32_t k, int32_t first, int32_t n, int32_t dx,
                            int32_t dy, int32_t s) {
  // Splits the stretch between two midpoints into n equal slots, one for each word group from
  // first on, and shows the group's real_pos as the length of a bar. k may be 0 to 5.
  const design_point a = midpoint(k), b = midpoint(k + 1);
  int32_t px, py, qx, qy;
  crypto_map(a.x, a.y, s, dx, dy, &px, &py);
  crypto_map(b.x, b.y, s, dx, dy, &qx, &qy);
  gfx_line_aa(frame, px, py, qx, qy, k_white, 255, 0);
  const float ex = float(qx - px), ey = float(qy - py);
  const float len = std::sqrt(ex * ex + ey * ey);
  const float ux = ex / len, uy = ey / len;
  // Cosine and sine of a quarter turn: (vx, vy) is the unit direction turned by 90 degrees, so (1,
  // 0) becomes about (0, -1). It gives the bars their width.
  const float c = -4.371139e-08f, d = 0.999999999999999f;
  const float vx = c * ux + d * uy, vy = c * uy - d * ux;
  if (n == 0) return;
  const float slot = len / float(n);
  float cx = float(px), cy = float(py);
  for (int32_t w = first; w < first + n; ++w) {
    const int32_t r = st->groups[w].real_pos;
    if (r != 0) {
      // Position 6, the highest possible, fills the slot and 3 fills half of it. Position 0 leaves
      // the slot without a bar, so it can be read as well.
      const float bar = float(r / 6.0 * len / n);
      const float o = (slot - bar) * 0.5f;
      // The four corners are passed on as one run of floats from pts[0].x, so they must follow the
      // outline in order. The bar is 10 pixels wide, 5 on each side of the midline.
      vec2 pts[4];
      for (vec2& p : pts) vec2_ctor(&p);
      pts[0] = {cx + ux * o - 5 * vx, cy + uy * o - 5 * vy};
      pts[1] = {cx + ux * o + 5 * vx, cy + uy * o + 5 * vy};
      pts[2] = {pts[1].x + ux * bar, pts[1].y + uy * bar};
      pts[3] = {pts[0].x + ux * bar, pts[0].y + uy * bar};
      gfx_fill_polygon(frame, k_white, &pts[0].x, 4, 255);
    }
    cx += ux * slot;
    cy += uy * slot;
  }
}

void crypto_render(uint32_t* frame, crypto_state* st) {
  // Emptied on every frame, otherwise the header would be appended again and again while
  // export_flag is set.
  st->svg_text_a[0] = 0;
  const int32_t w = gfx_width();
  if (st->export_flag) svg_header(st->svg_text_a, w, gfx_height());
  gfx_clear_frame(frame);

  // Glyph field: the cursor skips every place within 50 pixels of a
  // midline (each taken as infinite).
  float lx1[6], ly1[6], lx2[6], ly2[6], rlen[6];
  // Scale and offset must match the -16 and 192 used for the emblem below, so that the gap in the
  // glyphs lies around it. The inverse length is computed once here, as the distance test runs for
  // each cursor place.
  for (int32_t k = 0; k < 6; ++k) {
    const design_point a = midpoint(k), b = midpoint(k + 1);
    int32_t x1, y1, x2, y2;
    crypto_map(a.x, a.y, 192, 0, -16, &x1, &y1);
    crypto_map(b.x, b.y, 192, 0, -16, &x2, &y2);
    lx1[k] = float(x1), ly1[k] = float(y1), lx2[k] = float(x2), ly2[k] = float(y2);
    const float dx = lx2[k] - lx1[k], dy = ly2[k] - ly1[k];
    rlen[k] = 1.0f / std::sqrt(dx * dx + dy * dy);
  }
  int32_t x = 8, y = 16;
  for (int32_t u = 0; u < st->candidate_total; ++u) {
    // Each candidate is written as eleven glyphs, lowest bit first, with a stroke for 1 and a
    // circle for 0. Index 5 gives stroke, circle, stroke and eight circles.
    int32_t mask = 1;
    for (int32_t drawn = 0; drawn < 11;) {
      float nearest = 1111111.0f;
      const float cx = float(x), cy = float(y);
      for (int32_t k = 0; k < 6; ++k) {
        // Cross product of the line's direction with the cursor place; multiplied by the inverse
        // length it is the distance in pixels.
        const float dist = std::fabs(cx * (ly2[k] - ly1[k]) - cy * (lx2[k] - lx1[k]) - ly2[k] * lx1[k] +
                                     lx2[k] * ly1[k]) *
                           rlen[k];
        if (dist < nearest) nearest = dist;
      }
      // A skipped place uses up no bit, so a word's string breaks off at a midline and goes on
      // behind it.
      if (nearest > 50.0f) {
        if (st->candidates[u] & mask)
          gfx_line_aa(frame, x, y - 4, x, y + 4, k_white, 255, 0);
        else
          gfx_circle(frame, x, y, 4, k_white, 255);
        mask <<= 1;
        ++drawn;
      }
      x += 16;
      if (x > w - 16) x = 8, y += 16;
    }
  }

  // Circle columns.
  for (int32_t i = 0; i < CRYPTO_GROUPS; ++i) {
    const word_group& g = st->groups[i];
    // Centres each column on row 580: three circles run from 540 to 620 and seven from 460 to 700.
    const int32_t cx = 178 + 40 * i, top = (200 - 40 * g.count) / 2;
    for (int32_t j = 0; j < g.count; ++j) {
      gfx_circle(frame, cx, top + 500 + 40 * j, 10, k_white, 255);
      if (j == g.real_pos) gfx_fill_circle(frame, cx, top + 500 + 40 * j, 5, k_white, 255);
    }
  }

  crypto_emblem_outline(frame, -2, -16, 192);
  for (int32_t k = 0; k < 6; ++k)
    crypto_midline_segment(frame, st, k, k_segments[k].first, k_segments[k].count, k_segments[k].dx, k_segments[k].dy,
                           192);
}

void crypto_emblem_outline(uint32_t* frame, int32_t dx, int32_t dy, int32_t scale) {
  // The offset applies to the outer line; the inner one keeps its place around the screen centre.
  polyline(frame, k_emblem_outer, scale, dx, dy);
  polyline(frame, k_emblem_inner, scale, 0, 0);
}

// ---- key walk --------------------------------------------------------------------

void crypto_choice_advance(walk_node* n) {
  if (!has_enabled_edge(n)) return;  // keeps its choice
  // The search starts behind the current choice and wraps round, so a single enabled edge is
  // chosen again.
  int32_t c = n->choice;
  do {
    c = (c + 1) % n->edge_count;
  } while (!n->enabled[c]);
  n->choice = c;
}

void crypto_choice_advance_all(crypto_state* st) {
  for (int32_t i = 0; i < CRYPTO_NODES; ++i) {
    // The loop runs on the walk's own current node and leaves it at the last one, so a walk in
    // progress would continue from there.
    st->walk_node_now = i;
    crypto_choice_advance(&st->nodes[i]);
  }
}

void crypto_walk_step(crypto_state* st) {
  // A call either opens the next position or takes one edge, not both. A new position starts at a
  // random node whose label equals its key bit, which is how the bit gets into the walk. After the
  // last position the call just logs.
  if (st->steps_left == 0) {
    if (st->walk_pos != CRYPTO_KEY_BITS) ++st->walk_pos;
    log_printf("pos: %d", st->walk_pos);
    if (st->walk_pos < CRYPTO_KEY_BITS) {
      st->steps_left = crypto.crypto_template.walk_steps[st->walk_pos];
      st->walk_node_now = start_node(st, st->key_bits[st->walk_pos], st->walk_pos);
    }
    return;
  }
  walk_node* from = &st->nodes[st->walk_node_now];
  // The choice moves before the edge is read, so afterwards it still names the edge taken.
  // crypto_walk_solve finds the previous node by that.
  crypto_choice_advance(from);
  const int32_t to = from->edge[from->choice];
  st->walk_node_now = to;
  // Spreads the positions over rings so that lines on the same edge do not coincide: 128 places to
  // a turn, on radius 32 for the first 128 and 16 after that. Position 0 is shifted by (0, -32)
  // and position 32 by (32, 0).
  const double t = 3.141592653 - (st->walk_pos % 128) * 0.049087385203125;
  const double radius = st->walk_pos < 128 ? 32.0 : 16.0;
  const double ox = std::sin(t) * radius, oy = std::cos(t) * radius;
  const walk_node& m = st->nodes[to];
  // Of the four steps the first two leave just a question mark in the text, and the last two are
  // drawn.
  if (st->steps_left < 3)
    svg_line(st->svg_text_b, from->x + ox, from->y + oy, m.x + ox, m.y + oy, "black");
  else
    svg_comment(st->svg_text_b, "?");
  // The node reached last is where the reverse search begins for this position.
  if (--st->steps_left == 0) st->walk_end[st->walk_pos] = st->walk_node_now;
}

void crypto_bit_dump_check(crypto_state* st) {
  // The bits stay out of the log: one '*' a bit.
  char row[17];
  std::memset(row, '*', 16);
  row[16] = 0;
  for (int32_t n = 0; n < 16; ++n) log_printf("PRIV: %s", row);
  const uint32_t start = timer_ms();
  // Searches from the current position down to 0. That position must be finished: until then its
  // walk end is -1, which matches no edge, and the search finds nothing.
  crypto_walk_solve(st, st->walk_pos, 0, 0);
  log_printf("time: %d", int32_t(timer_ms() - start));
}

int32_t crypto_walk_solve(crypto_state* st, int32_t pos, int32_t depth, int32_t target) {
  // Backtracking search that undoes the walk from its newest edge to its oldest. Passing position
  // 0 means that a whole chain was found; if its bits differ from the key, returning 0 sends the
  // search back to try other nodes.
  if (pos == -1) {
    for (int32_t i = 0; i < 85; ++i)
      if (st->solved_bits[i] != st->key_bits[i]) return 0;
    log_printf("DONE: %s", " <---------- WIN");
    return 1;
  }
  if (pos < 0 || pos >= CRYPTO_KEY_BITS) return 0;  // every position walked: no walk end
  // Depth 0 begins a position from its recorded end, so the target passed in is not used there.
  if (depth == 0) target = st->walk_end[pos];
  for (int32_t i = CRYPTO_NODES - 1; i >= 0; --i) {
    walk_node* n = &st->nodes[i];
    // A node can have made the step if its current choice leads to the target.
    if (i == target || !has_enabled_edge(n) || n->edge[n->choice] != target) continue;
    // Undone before going deeper, because earlier steps may have used the same node and must see
    // its choice as it was then. A failed branch restores it below, while a success leaves the
    // nodes rewound.
    choice_step_back(n);
    const int32_t result =
        depth >= 3 ? (st->solved_bits[pos] = n->label, crypto_walk_solve(st, pos - 1, 0, 0))
                   : crypto_walk_solve(st, pos, depth + 1, i);
    if (result == 1) return 1;
    crypto_choice_advance(n);
  }
  return 0;
}

void crypto_walk_build() {
  crypto_state& t = crypto.crypto_template;
  crt_srand(k_walk_seed);
  t.node_count = 0;
  for (const graph_row* row = k_walk_graph; row->x != -1; ++row) {
    walk_node& n = t.nodes[t.node_count];
    n.x = row->x, n.y = row->y;
    for (int32_t k = 0; k < row->count; ++k) {
      n.edge[k] = row->nb[k];
      // The first edge is always enabled, so each node has a way out and its initial choice of 0
      // is valid, as stepping back requires.
      n.enabled[k] = k == 0 ? 1 : crt_rand() % 2;
    }
    n.choice = 0;
    n.edge_count = row->count;
    n.label = uint8_t(crt_rand() % 2);
    ++t.node_count;
  }
  const picture& key = crypto.key;
  // Each byte of the picture gives one bit, 1 if it is not zero. A 32-bit pixel therefore supplies
  // four bits, and positions beyond the picture, or all of them without one, become 0.
  const int64_t key_bytes =
      key.pixels ? int64_t(key.width) * key.height * (key.type == PIC_32BIT ? 4 : 1) : 0;
  for (int32_t i = 0; i < CRYPTO_KEY_BITS; ++i) {
    t.walk_steps[i] = 4;
    t.key_bits[i] = i < key_bytes && key.pixels[i] ? 1 : 0;
    t.walk_end[i] = -1;
  }
  t.walk_pos = 0;
  t.steps_left = t.walk_steps[0];
  // Needs the labels and key bits set above. Later positions get their start node in
  // crypto_walk_step.
  t.walk_node_now = start_node(&t, t.key_bits[0], 0);
  char text[72];
  crypto_key_hex(&t, text);
}

void crypto_key_hex(const crypto_state* st, char* out) {
  // The output needs 67 bytes: 2 for the prefix, 64 digits and the terminator. Bits are read from
  // the last position down, so the highest position is the top bit of the first byte.
  const size_t prefix = std::strlen(k_key_prefix);
  std::memcpy(out, k_key_prefix, prefix);
  int32_t bit = CRYPTO_KEY_BITS - 1;
  for (int32_t j = 0; j < 32; ++j) {
    uint32_t byte = 0;
    for (uint32_t weight = 0x80; weight; weight >>= 1) byte |= st->key_bits[bit--] ? weight : 0;
    // Each pair's terminator is overwritten by the next pair, and the last one ends the string.
    std::snprintf(out + prefix + 2 * j, 3, "%02x", byte);
  }
  // The key stays out of the log: only the prefix shows.
  char masked[72];
  std::memcpy(masked, out, prefix);
  std::memset(masked + prefix, '*', 64);
  masked[prefix + 64] = 0;
  log_printf("priv key: %s", masked);
}

// Just the low byte of each value counts, so 300 enters as 44. Feeding the result back in as crc
// continues the sum, so split calls give the same value as one long call, and a count of 0 returns
// crc unchanged.
uint32_t crc32_update(uint32_t crc, const int32_t* values, int32_t count) {
  uLong c = crc;
  uint8_t chunk[256];
  for (int32_t i = 0; i < count;) {
    int32_t n = 0;
    for (; n < int32_t(sizeof chunk) && i < count; ++n, ++i) chunk[n] = uint8_t(values[i]);
    c = crc32(c, chunk, uInt(n));
  }
  return uint32_t(c);
}
