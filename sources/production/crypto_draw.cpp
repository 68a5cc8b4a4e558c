// The crypto source's further puzzle pictures: a chain of lettered wheels,
// trees of words as coloured turtle paths, a Morse layout of a sentence
// with compass signs, bit boxes and a bit-grid reveal, and the walk graph's
// edges taken from node distances. Nothing in the source calls them yet.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gfx/text/font.h"
#include "gfx/text/ft.h"
#include "sources/3d/quorlin/quorlin.h"
#include "sources/production/crypto.h"

namespace {

constexpr double k_two_pi = 6.283185306;
constexpr unsigned k_layout_seed = 116029u;
// The typeface of the Morse labels, packed under this name.
constexpr const char* k_label_font = "fonts\\dejavusans.ttf";

const uint8_t k_white[3] = {255, 255, 255};

// Each row: the character, a blank and its code ("0" dot, "1" dash, "-" a
// word gap).
const char* const k_morse[] = {
    "A 01",     "B 1000",   "C 1010",   "D 100",    "E 0",      "F 0010",   "G 110",   "H 0000",  "I 00",
    "J 0111",   "K 101",    "L 0100",   "M 11",     "N 10",     "O 111",    "P 0110",  "Q 1101",  "R 010",
    "S 000",    "T 1",      "U 001",    "V 0001",   "W 011",    "X 1001",   "Y 1011",  "Z 1100",  "0 11111",
    "1 01111",  "2 00111",  "3 00011",  "4 00001",  "5 00000",  "6 10000",  "7 11000", "8 11100", "9 11110",
    ". 010101", ", 110011", "/ 10010",  "? 001100", "- 10001",  "~ 01010",  "@ 00101", "  -",     nullptr,
};

// 116 characters, 29 groups of four.
constexpr char k_sentence[] =
    "THE LIGHT TURNS SLOWLY OVER THE HILLS WHILE SEVEN STARS KEEP THEIR WATCH ON THE VALLEY AND THE RIVER SANG AT "
    "NIGHT .";
// The 29 groups must also stay within the 30 signs and the 32 places of each array in
// crypto_morse, which are indexed by group without a check.
static_assert(sizeof k_sentence - 1 == CRYPTO_SENTENCE_LEN, "the sentence is 29 groups of four");

// A path over the 5 x 5 signs: the cell of each group and the way on.
struct sign_row {
  int32_t column, row;
  const char* label;
};
constexpr sign_row k_signs[CRYPTO_SIGNS] = {
    {0, 0, "SE"}, {1, 1, "SE"}, {2, 2, "NW"}, {1, 1, "E"},  {2, 1, "SW"}, {1, 2, "N"},  {1, 1, "E"},  {2, 1, "S"},
    {2, 2, "W"},  {1, 2, "NW"}, {0, 1, "SE"}, {1, 2, "N"},  {1, 1, "NE"}, {2, 0, "SW"}, {1, 1, "W"},  {0, 1, "NE"},
    {1, 0, "W"},  {0, 0, "E"},  {1, 0, "W"},  {0, 0, "S"},  {0, 1, "N"},  {0, 0, "E"},  {1, 0, "SE"}, {2, 1, "S"},
    {2, 2, "W"},  {1, 2, "S"},  {1, 3, "SW"}, {0, 4, "E"},  {1, 4, "W"},  {0, 4, "E"},
};

// The code of a character, or null (logged) when the table lacks it.
const char* morse_code(char c) {
  // The search is linear and case matters: the table holds capitals only. The + 2 steps over the
  // character and its blank.
  for (const char* const* row = k_morse; *row; ++row)
    if ((*row)[0] == c) return *row + 2;
  log_printf("ERROR");
  return nullptr;
}

// Width of a character's code and the gap after it.
int32_t morse_width(char c) {
  const char* code = morse_code(c);
  if (!code) return 0;
  int32_t w = 0;
  // These widths must match the steps crypto_morse_group takes while drawing: a dot or a dash its
  // own picture, a word gap seven dots, and one dash width after each character.
  for (; *code; ++code) w += *code == '0' ? crypto.dot.width : *code == '1' ? crypto.minus.width : 7 * crypto.dot.width;
  return w + crypto.minus.width;
}

void release(picture* pic) {
  if (pic->pixels) free_loaded(pic);
}

char wheel_letter(const crypto_state* st, int32_t at) {
  // A row holds 27 letters, so the 84 places make three full rows and three letters of a fourth.
  // Each '+' marker moves a row on, which can lead past the end.
  return at >= 0 && at < CRYPTO_LETTER_ROWS ? st->letter_rows[at] : 0;  // past the rows: none
}

void text_at(crypto_state* st, int32_t svg, double x, double y, const char* fill, const char* text) {
  if (svg) svg_text(st->svg_text_a, x, y, fill, text);
}

}  // namespace

// ---- lettered wheels ----------------------------------------------------------------

int32_t crypto_too_close(const crypto_state* st, int32_t x, int32_t y, int32_t r) {
  // The last circle is left out because it is the wheel the next one is joined to. Its centre lies
  // 2r - 9 away, inside the 2r + 5 demanded here, so counting it would rule out every position.
  // For r = 40 these are 71 and 85.
  for (int32_t i = 0; i < st->circle_count - 1 && i < CRYPTO_CIRCLES; ++i) {
    // Formed in 64 bits so that the differences and their squares do not overflow for far-off
    // coordinates.
    const int64_t dx = int64_t(x) - st->circles[i].x, dy = int64_t(y) - st->circles[i].y;
    if (std::sqrt(float(dx * dx + dy * dy)) < float(2 * r + 5)) return 1;
  }
  return 0;
}

void crypto_circle_chain(crypto_state* st, uint32_t* frame, int32_t n, double x, double y, double r,
                         const char* chars, int32_t index, int32_t tries, double rotation, int32_t start_offset,
                         const char* markers, int32_t svg) {
  if (index >= CRYPTO_CIRCLES) return;  // the chain ends at 64 wheels
  // Half the angle of a tooth: the outline has 2n points, alternating between r and r - 10. n must
  // not be 0.
  const double step = k_two_pi / (2 * n);
  if (index == 0) st->letter_row = 0;
  // Read before the end of chars is tested, so markers must reach at least as far as the
  // terminating zero of chars.
  const bool marked = markers[index] == '+';
  if (marked) st->letter_row += 1;
  // The wheel has to be recorded before the search below, because crypto_too_close takes the last
  // recorded circle to be the current one.
  st->circles[index] = {int32_t(x), int32_t(y), tries};
  st->circle_count = index + 1;
  const char ch = chars[index];
  font_printf(frame, int32_t(x - 2), int32_t(y + 17), 0, "%c", ch);

  double letter_angle = 0.0, px = 0.0, py = 0.0;
  int32_t point = 0;
  // Runs on to the full turn, so that the last segment closes the outline. The angle is computed
  // from the point number each time, which keeps rounding errors from adding up.
  for (double a = 0.0; a < step + k_two_pi; a = ++point * step) {
    const bool even = point % 2 == 0;
    const double radius = even ? r : r - 10;
    const double qx = x + std::sin(a + rotation) * radius, qy = y + std::cos(a + rotation) * radius;
    if (point > 0) {
      gfx_line_aa(frame, int32_t(qx), int32_t(qy), int32_t(px), int32_t(py), k_white, 255, 0);
      if (svg) svg_line(st->svg_text_a, qx, qy, px, py, "black");
    }
    px = qx, py = qy;
    const int32_t k = point / 2;
    if (!even || k >= 27) continue;
    const char letter = wheel_letter(st, st->letter_row * 27 + k);
    // Letters are stored as 1 to 26, so 'C' - 64 = 3 matches a stored 3. The angle of that tooth
    // is where the search for the next wheel begins; a letter not in the row leaves it at 0.
    if (ch && letter == ch - 64) letter_angle = a;
    if (index == 0 || marked)
      font_printf(frame, int32_t(x + std::sin(a + rotation) * (r - 10)), int32_t(y + std::cos(a + rotation) * (r - 10)),
                  0, "%c", letter + 64);
  }
  // The terminating zero still gets a wheel, which closes the chain without a search for a next
  // one.
  if (!ch) return;

  crt_srand(unsigned(index * 4919));
  const double reach = 2 * r - 9;
  int32_t count = start_offset;
  bool found = false;
  double nx = x, ny = y;
  // Tries the n teeth in turn, one tooth being two steps, until a next wheel fits. count ends up
  // as start_offset plus the teeth passed over.
  for (int32_t j = 0; j < n && !found; ++j) {
    const double a = letter_angle + (start_offset + j) * 2 * step;
    nx = x + std::sin(a + rotation) * reach, ny = y + std::cos(a + rotation) * reach;
    if (crypto_too_close(st, int32_t(nx), int32_t(ny), int32_t(r)))
      ++count;
    else
      found = true;
  }
  if (count > 0) {
    // The circle grows with the count as well as showing it: 2 teeth passed over give a radius of
    // 8.
    gfx_circle_aa(frame, int32_t(x), int32_t(y), 3 * count + 2, k_white, 255);
    font_printf(frame, int32_t(x), int32_t(y), 0, "%d", count);
    if (svg) svg_circle(st->svg_text_a, x, y, 3 * count + 2, "black", "transparent");
  }
  if (markers[index] == '_') {
    gfx_line_aa(frame, int32_t(x - 10), int32_t(y - 10), int32_t(x + 10), int32_t(y + 10), k_white, 255, 0);
    gfx_line_aa(frame, int32_t(x - 10), int32_t(y + 10), int32_t(x + 10), int32_t(y - 10), k_white, 255, 0);
    if (svg) {
      svg_line(st->svg_text_a, x - 10, y - 10, x + 10, y + 10, "black");
      svg_line(st->svg_text_a, x - 10, y + 10, x + 10, y - 10, "black");
    }
  }
  // No tooth had room: the whole frame is crossed out and the chain stops, even if chars has more
  // letters.
  if (!found) {
    const int32_t w = gfx_width() - 1, h = gfx_height() - 1;
    gfx_line_aa(frame, 0, 0, w, h, k_white, 255, 0);
    gfx_line_aa(frame, 0, h, w, 0, k_white, 255, 0);
    return;
  }
  // The count becomes the next wheel's tries, while its own search starts at offset 0.
  crypto_circle_chain(st, frame, n, nx, ny, r, chars, index + 1, count, rotation, 0, markers, svg);
}

// ---- word trees -------------------------------------------------------------------------

void crypto_word_tree(crypto_state* st, uint32_t* frame, int32_t node, double x, double y, double length,
                      double angle, const char* const* words, int32_t branch, int32_t svg) {
  if (node >= 33) return;
  static const uint8_t colours[3][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 0}};
  static const char* const strokes[3] = {"black", "yellow", "green"};
  static const char* const marks[3] = {" ", "|", "||"};
  static const char digits[3] = {' ', '1', '2'};
  static const double turns[3] = {-0.13089969754219055, 0.0, 0.13089969754219055};
  const char* word = words[node];
  // Only the first three letters are drawn, one stroke each; a shorter word gives fewer strokes.
  for (int32_t i = 0; i < 3 && word[i]; ++i) {
    const char ch = word[i];
    const bool vowel = std::strchr("aeiou", ch) != nullptr;
    const uint8_t v = uint8_t(ch - 97);
    // The letter's number is split into three base-3 digits: d picks the mark, c the colour and t
    // the turn. 'n' is 13, so d = 1, c = 1 and t = 1: mark 1, yellow, straight on. For any byte c
    // and t stay below 3 but d may not, hence the tests on d.
    const int32_t d = v / 9, c = (v % 9) / 3, t = (v % 9) % 3;
    // A turn is 7.5 degrees to either side, and a vowel adds 22.5 degrees.
    const double direction = angle + turns[t] + (vowel ? 0.392699081625 : 0.0);
    const double ex = x + std::sin(direction) * length, ey = y + std::cos(direction) * length;
    gfx_line_aa(frame, int32_t(x), int32_t(y), int32_t(ex), int32_t(ey), colours[c], 255, 0);
    const double mx = (x + ex) / 2 - 2, my = (y + ey) / 2 - 3;
    if (d < 3) font_printf(frame, int32_t(mx), int32_t(my), 0, "%c", digits[d]);  // letters give 0..2
    if (svg) {
      svg_line(st->svg_text_a, x, y, ex, ey, strokes[c]);
      if (d < 3) text_at(st, svg, mx, my + 6, "red", marks[d]);
      text_at(st, svg, x - 2, y + 1, vowel ? "orange" : "black", ".");
      if (i == 2) {
        char number[12];
        std::snprintf(number, sizeof number, "%d", node + 1);
        text_at(st, svg, ex + (ex - x) * 0.25, ey + (ey - y) * 0.25, "black", number);
      }
      const char letter[2] = {ch, 0};
      text_at(st, svg, mx, my + 6, "grey", letter);
    }
    if (branch) {
      // Two words hang on each stroke, at a quarter and three quarters of its length and turned 30
      // degrees to either side. Node 0 with three letters takes words 1 to 6. They are passed
      // branch 0, so the recursion goes one level down and no further.
      crypto_word_tree(st, frame, node + 2 * i + 1, x + (ex - x) * 0.25, y + (ey - y) * 0.25, length / 2,
                       direction + 0.5235987755, words, 0, svg);
      crypto_word_tree(st, frame, node + 2 * i + 2, x + (ex - x) * 0.75, y + (ey - y) * 0.75, length / 2,
                       direction - 0.5235987755, words, 0, svg);
    }
    // The path moves on but angle stays: each stroke turns from the word's own angle, not from the
    // stroke before it.
    x = ex, y = ey;
  }
}

// ---- bits ---------------------------------------------------------------------------------

void crypto_bit_boxes(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value, int32_t parity,
                      int32_t order) {
  static const uint8_t outline[3] = {128, 128, 128};
  // Each bit cuts the remaining rectangle in two and goes on inside one half. Eight bits make four
  // cuts each way, so 64 by 64 pixels end as 4 by 4.
  for (int32_t i = 0; i < 8; ++i) {
    // order 0 takes the highest bit first, any other order the lowest.
    const bool set = (value >> (order ? i : 7 - i)) & 1;
    // First half (left or top) and second half of the remaining rectangle.
    int32_t fx = x, fy = y, fw = w, fh = h, sx = x, sy = y, sw = w, sh = h;
    // An odd sum cuts left and right, an even one top and bottom, so the cuts alternate and parity
    // chooses the first. The second half gets what is left over when the size is odd.
    if ((parity + i) % 2 != 0)
      fw = w / 2, sx = x + fw, sw = w - fw;
    else
      fh = h / 2, sy = y + fh, sh = h - fh;
    // A set bit fills the first half and carries on in the second; a clear bit outlines the second
    // and carries on in the first. The nesting itself thus shows the value.
    if (set) {
      // The grey drops by 8 with each bit, from 255 to 199, so that filled boxes inside one
      // another can be told apart.
      const uint8_t level = uint8_t(255 - 8 * i), grey[3] = {level, level, level};
      gfx_fill_rect(frame, fx, fy, fx + fw - 1, fy + fh - 1, grey);
      font_colour = 0;
      font_printf(frame, fx + fw / 2 - 2, fy + fh / 2 - 2, 1, "1");
      // The colour is a global. It is put back to white, not to what it was, so a caller using
      // another colour has to set it again.
      font_colour = 0xFFFFFF;
      x = sx, y = sy, w = sw, h = sh;
    } else {
      gfx_rect(frame, sx, sy, sx + sw - 1, sy + sh - 1, outline);
      font_printf(frame, sx + sw / 2 - 2, sy + sh / 2 - 2, 1, "0");
      x = fx, y = fy, w = fw, h = fh;
    }
  }
}

void crypto_bit_reveal(crypto_state* st, uint32_t* frame) {
  crypto_reveal& r = st->reveal;
  // shown takes a whole byte for each bit, so it must hold 8 * byte_count bytes, while bits is
  // packed.
  const int32_t total = 8 * r.byte_count;
  if (r.shown_count >= total) {
    if (total > 0) std::memset(r.shown, 0, size_t(total));
    r.shown_count = 0;
    // Once all bits are out, one call paints the frame white and clears the marks, and the next
    // call begins the reveal again.
    std::memset(frame, 0xFF, size_t(gfx_width()) * gfx_height() * 4);
    return;
  }
  for (int32_t k = 0; k < 30 && r.shown_count < total; ++k) {
    int32_t b;
    // Draws again until it hits a bit not yet shown. This ends because shown_count is below total,
    // as long as shown_count agrees with the marks in shown; the two must change together.
    do {
      b = crt_rand() % total;
    } while (r.shown[b]);
    // Marked before the test for the frame's edge, so cells that do not fit still count and the
    // reveal can finish.
    r.shown[b] = 1;
    ++r.shown_count;
    // 42 cells of 6 pixels make a row: bit 100 lies in column 16 of row 2, at 96, 12.
    const int32_t cx = 6 * (b % 42), cy = 6 * (b / 42);
    if (cx + 5 >= gfx_width() || cy + 5 >= gfx_height()) continue;  // cells past the frame are not drawn
    if ((r.bits[b / 8] >> (b % 8)) & 1)
      gfx_fill_rect(frame, cx, cy, cx + 5, cy + 5, k_white);
    else
      gfx_rect(frame, cx, cy, cx + 5, cy + 5, k_white);
  }
}

// ---- Morse layout -------------------------------------------------------------------------

void crypto_morse_layout() {
  crypto_morse& m = crypto.crypto_template.morse;
  // Copied only into an empty buffer, since each layout changes the text in place.
  if (!crypto.sentence[0]) std::memcpy(crypto.sentence, k_sentence, sizeof k_sentence);
  const int32_t n = int32_t(std::strlen(crypto.sentence)) / 4;
  m.group_count = n;
  // A fixed seed, so that the shuffle and the x positions come out the same each time at a given
  // frame width.
  crt_srand(k_layout_seed);
  for (int32_t i = 0; i < n; ++i) {
    // Swaps the outer characters of the group: "THE " becomes " HET". A second layout swaps them
    // back.
    std::swap(crypto.sentence[4 * i], crypto.sentence[4 * i + 3]);
    const char* label = k_signs[i].label;
    release(&crypto.sign_labels[i]);  // a second layout renders them again
    ft_render_text(reinterpret_cast<const uint8_t*>(label), 0, -1, k_label_font, 20, 1.0f, 1.3f,
                   &crypto.sign_labels[i], 0, 0, 0);
    m.order[i] = i;
  }
  // Swapping keeps order a permutation, so each group still occurs exactly once.
  for (int32_t k = 0; k < 40; ++k) {
    const int32_t a = crt_rand() % n;
    const int32_t b = crt_rand() % n;
    std::swap(m.order[a], m.order[b]);
  }
  const int32_t w = gfx_width(), h = gfx_height();
  for (int32_t i = 0; i < n; ++i) {
    // Mirrors the advances of crypto_morse_group: 32 for the star before the first group, 96 for
    // the sign, then the codes and 64 for the label. Change both together. The dot and dash
    // pictures must be loaded by now, as the codes take their widths from them.
    m.width[i] = i == 0 ? 128 : 96;
    for (int32_t c = 0; c < 4; ++c) m.width[i] += morse_width(crypto.sentence[4 * i + c]);
    m.width[i] += 64;
    m.x[i] = crt_rand() % w;
    // Spreads the groups evenly down the frame: at height 1080 with 29 groups, group 0 gets y = 9
    // and group 1 gets 45.
    m.y[i] = (h * i - 50) / n + 10;
  }
  release(&crypto.star_pic);
  ft_render_text(reinterpret_cast<const uint8_t*>("*"), 0, -1, k_label_font, 50, 1.0f, 1.3f, &crypto.star_pic, 0, 0,
                 0);
}

int32_t crypto_morse_group(uint32_t* frame, int32_t x, int32_t y, const char* text, int32_t g, int32_t measure) {
  // The result is the x after the group, so calls can be chained; a group without a sign takes no
  // room. With measure set, x moves in the same way but nothing is drawn.
  if (g < 0 || g >= CRYPTO_SIGNS) return x;
  if (g == 0) {
    if (!measure) gfx_blit8(frame, x, y - 2, -1, -1, &crypto.star_pic, 0, 0);
    x += 32;
  }
  // Signs lie 64 pixels apart, and 4 are cut off on each side, leaving 56. Column 2, row 1 starts
  // at 132, 68.
  if (!measure) gfx_blit_add(frame, x, y - 20, 56, 56, &crypto.signs, 64 * k_signs[g].column + 4, 64 * k_signs[g].row + 4);
  x += 96;
  for (int32_t c = 0; c < 4; ++c) {
    const char* code = morse_code(text[4 * g + c]);
    if (!code) continue;  // nothing to draw
    for (; *code; ++code) {
      if (*code == '-') {
        x += 7 * crypto.dot.width;
        continue;
      }
      const picture* pic = *code == '0' ? &crypto.dot : &crypto.minus;
      if (!measure) gfx_blit_alpha(frame, x, y, -1, -1, pic, 0, 0, 1, 0, 192);
      x += pic->width;
    }
    x += crypto.minus.width;
  }
  if (!measure) gfx_blit8_add(frame, x, y - 2, -1, -1, &crypto.sign_labels[g], 0, 0, 255, nullptr);
  return x + 64;
}

// ---- walk graph tools -----------------------------------------------------------------------

void crypto_node_distances(int32_t n, crypto_node_pair* out) {
  const crypto_state& t = crypto.crypto_template;
  // out needs room for node_count pairs. Node n is among them with distance 0, so it sorts to the
  // front.
  for (int32_t i = 0; i < t.node_count; ++i) {
    const float dx = float(t.nodes[i].x - t.nodes[n].x), dy = float(t.nodes[i].y - t.nodes[n].y);
    out[i] = {i, std::sqrt(dx * dx + dy * dy)};
  }
  std::qsort(out, size_t(t.node_count), sizeof *out, pair_cmp_second_float);
}

void crypto_graph_auto_edges() {
  crypto_state& t = crypto.crypto_template;
  // Sized for CRYPTO_NODES, which node_count must not exceed.
  crypto_node_pair sorted[CRYPTO_NODES];
  for (int32_t n = 0; n < t.node_count; ++n) {
    crypto_node_distances(n, sorted);
    walk_node& node = t.nodes[n];
    // The first two edges follow the node numbers and wrap at the end, whatever the distances.
    // Their edge_dist is not set here.
    node.edge[0] = (n + 1) % t.node_count;
    node.edge[1] = (n + 2) % t.node_count;
    // Place 0 is the node itself unless another shares its point, and places 1 and 2 are passed
    // over. Places 3 to 7 fill edges 2 to 6; with 5 nodes only places 3 and 4 exist, so edges 2
    // and 3 are set and the later ones keep their values.
    for (int32_t place = 3; place <= 7 && place < t.node_count; ++place) {  // only the places that exist
      node.edge[place - 1] = sorted[place].node;
      node.edge_dist[place - 1] = int32_t(sorted[place].dist);
    }
  }
}
