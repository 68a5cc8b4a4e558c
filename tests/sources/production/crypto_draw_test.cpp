// The crypto source's further drawing routines, called directly: word
// trees, wheel chains and their spacing, bit boxes and the bit reveal, the
// Morse layout and groups, and the walk graph's distance tools.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "gfx/text/font.h"
#include "gfx/text/ft.h"
#include "tests/gfx/text/ft_fixture.h"
#include "tests/sources/production/crypto_fixture.h"

namespace {

class CryptoDraw : public crypto_test::CryptoTest {
 protected:
  // The mask drops the top byte, so comparisons see colour alone; code that cares about alpha
  // reads out[0] directly.
  uint32_t px(int32_t x, int32_t y) const { return out[0][size_t(y) * W + x] & src_test::RGB; }
  // The drawing routines are called without render(), so they write straight into deck 0's buffer,
  // the same one px() reads.
  uint32_t* frame() { return out[0].data(); }
};

// The line elements of an SVG text: {x1, y1, x2, y2} and the stroke.
struct svg_segment {
  double x1, y1, x2, y2;
  std::string stroke;
};
// Each search starts one character past the last hit, otherwise strstr would find the same element
// for ever. An element counts only if all five fields convert, so one with another attribute
// order, or a stroke that doesn't start with a lowercase letter, is left out. The width of 15
// leaves room for the terminator in stroke[16].
std::vector<svg_segment> svg_segments(const char* text) {
  std::vector<svg_segment> found;
  for (const char* at = std::strstr(text, "<line"); at; at = std::strstr(at + 1, "<line")) {
    svg_segment s{};
    char stroke[16] = {};
    if (std::sscanf(at, "<line x1=\"%lf\" y1=\"%lf\" x2=\"%lf\" y2=\"%lf\" style=\"stroke:%15[a-z]", &s.x1, &s.y1, &s.x2,
                    &s.y2, stroke) == 5)
      s.stroke = stroke, found.push_back(s);
  }
  return found;
}

TEST_F(CryptoDraw, AWordTreeTurnsAndColoursByLetter) {
  crypto_state& s = templ();
  const char* const words[1] = {"bee"};
  crypto_word_tree(&s, frame(), 0, 10, 5, 12, 0, words, 0, 1);
  const std::vector<svg_segment> segs = svg_segments(s.svg_text_a);
  ASSERT_EQ(segs.size(), 3u);
  const double turns[3] = {0.0, 0.392699081625, 0.392699081625};
  const char* const strokes[3] = {"black", "yellow", "yellow"};
  for (int i = 0; i < 3; ++i) {
    // With dx passed first and dy second, the angle is measured from straight down and grows to
    // the right: b gives 0, and each e gives pi / 8, about 0.3927.
    EXPECT_NEAR(std::atan2(segs[i].x2 - segs[i].x1, segs[i].y2 - segs[i].y1), turns[i], 1e-3) << i;
    EXPECT_EQ(segs[i].stroke, strokes[i]) << i;
    if (i) {
      EXPECT_EQ(segs[i].x1, segs[i - 1].x2) << "each letter starts where the last ended";
    }
  }
  // Blank digit marks, vowels dotted orange, the node number after the third.
  EXPECT_NE(std::strstr(s.svg_text_a, "fill=\"red\"> </text>"), nullptr);
  EXPECT_EQ(std::strstr(s.svg_text_a, "fill=\"red\">|"), nullptr);
  EXPECT_NE(std::strstr(s.svg_text_a, "fill=\"orange\">.</text>"), nullptr);
  EXPECT_NE(std::strstr(s.svg_text_a, "fill=\"black\">1</text>"), nullptr);
  // On screen: the first segment white, the others yellow (no blue).
  EXPECT_NE(px(10, 10) & 0xFF, 0u);
  // Black has no blue either, so a pixel must be lit as well as have a zero blue byte to count as
  // yellow.
  bool yellow = false;
  for (int32_t y = 20; y < 38; ++y)
    for (int32_t x = 10; x < 20; ++x) yellow = yellow || (px(x, y) && (px(x, y) & 0xFF) == 0);
  EXPECT_TRUE(yellow);

  // Node 33 and beyond draw nothing.
  s.svg_text_a[0] = 0;
  // The text was emptied just before, so anything appended for node 33 would show in its first
  // character.
  crypto_word_tree(&s, frame(), 33, 10, 5, 12, 0, words, 1, 1);
  EXPECT_EQ(s.svg_text_a[0], 0);
}

TEST_F(CryptoDraw, CirclesTooCloseCountOnlyThoseBeforeTheLast) {
  crypto_state& s = templ();
  s.circles[0] = {0, 0, 0};
  s.circles[1] = {100, 100, 0};
  // With a count of 0 or 1 no circle lies before the last, so even a point exactly on circle 0 is
  // accepted.
  for (int32_t count : {0, 1}) {
    s.circle_count = count;
    EXPECT_EQ(crypto_too_close(&s, 0, 0, 5), 0) << count;
  }
  s.circle_count = 2;  // circle 1 is the current one
  // Only circle 0 at the origin is compared: (10, 10) is about 14 away and too close, (20, 20)
  // about 28 away and free. (100, 100) lies exactly on circle 1 and still passes, because the
  // current circle is skipped.
  EXPECT_EQ(crypto_too_close(&s, 10, 10, 5), 1);
  EXPECT_EQ(crypto_too_close(&s, 20, 20, 5), 0);
  EXPECT_EQ(crypto_too_close(&s, 100, 100, 5), 0);
}

TEST_F(CryptoDraw, AWheelChainStopsAt64WheelsAndReadsNoLettersPastItsRows) {
  crypto_state& s = templ();
  for (int32_t i = 0; i < CRYPTO_LETTER_ROWS; ++i) s.letter_rows[i] = char(1 + i % 26);
  std::string chars, markers;
  // More characters than the circle table holds, so the chain has to stop at CRYPTO_CIRCLES
  // instead of writing past it.
  for (int32_t i = 0; i < 70; ++i) {
    chars += char('A' + i % 26);
    markers += i % 5 == 4 ? '_' : '+';
  }
  crypto_circle_chain(&s, frame(), 12, 32, 24, 40, chars.c_str(), 0, 0, 0.0, 0, markers.c_str(), 1);
  EXPECT_EQ(s.circle_count, CRYPTO_CIRCLES);
  EXPECT_EQ(s.circles[0].x, 32);
  EXPECT_EQ(s.circles[0].y, 24);
  EXPECT_FALSE(svg_segments(s.svg_text_a).empty());
}

TEST_F(CryptoDraw, BitBoxesHalveTheRectangleBitByBit) {
  // 0x80: bit 7 set takes the top half; bit 6 clear the right half of the
  // rest, outlined in grey 128.
  crypto_bit_boxes(frame(), 0, 0, 32, 32, 0x80, 0, 0);
  // The top half is rows 0 to 15. Of the 32 x 16 rest, the right half starts at (16, 16), so that
  // point and (31, 31) are on the grey outline while (20, 20) is inside it and stays black.
  EXPECT_EQ(px(1, 1), 0xFFFFFFu);
  EXPECT_EQ(px(16, 16), 0x808080u);
  EXPECT_EQ(px(31, 31), 0x808080u);
  EXPECT_EQ(px(20, 20), 0u);
  EXPECT_EQ(font_colour.load(), 0xFFFFFFu);
}

TEST_F(CryptoDraw, TheBitRevealShowsEveryCellThenTurnsTheFrameWhite) {
  crypto_state& s = templ();
  uint8_t bits[1] = {0xA5}, shown[8] = {};
  s.reveal = {bits, shown, 1, 0};
  crypto_bit_reveal(&s, frame());
  EXPECT_EQ(s.reveal.shown_count, 8);
  for (int32_t b = 0; b < 8; ++b) {
    EXPECT_EQ(shown[b], 1);
    EXPECT_EQ(px(6 * b, 0), 0xFFFFFFu) << b;  // every cell's corner
    // Cells are 6 pixels apart, lowest bit first. 0xA5 is 10100101 in binary, so cells 0, 2, 5 and
    // 7 are filled and the others are dark inside.
    EXPECT_EQ(px(6 * b + 2, 2), (0xA5 >> b & 1) ? 0xFFFFFFu : 0u) << b;
  }
  // With all eight cells already shown, this call clears the flags and the count, so the reveal
  // can begin again.
  crypto_bit_reveal(&s, frame());
  EXPECT_EQ(s.reveal.shown_count, 0);
  for (int32_t b = 0; b < 8; ++b) EXPECT_EQ(shown[b], 0);
  EXPECT_EQ(out[0][0], 0xFFFFFFFFu);
  EXPECT_EQ(out[0][size_t(W) * H - 1], 0xFFFFFFFFu);
  EXPECT_EQ(out[0][size_t(W) * H], 0u) << "nothing past the frame";
}

TEST_F(CryptoDraw, TheMorseLayoutSwapsBackOnItsSecondRunAndMeasuresAsItDraws) {
  const std::vector<uint8_t> font = pack_test::read_file(ft_test::sans_path);
  ASSERT_FALSE(font.empty()) << "fonts-dejavu-core is needed";
  items.push_back({"fonts\\dejavusans.ttf", font, PACK_FORM_PLAIN});
  ready();
  ft_init();
  // The layout rewrites the shared sentence in place, so the result depends on how often it has
  // run. Both runs need FreeType open, hence ft_done() only after the second.
  crypto_morse_layout();
  const std::string once = crypto.sentence;
  crypto_morse_layout();
  const std::string twice = crypto.sentence;
  ft_done();
  ASSERT_EQ(twice.size(), size_t(CRYPTO_SENTENCE_LEN));
  EXPECT_EQ(twice.substr(twice.size() - 2), " .");
  for (int32_t i = 0; i < 29; ++i) {
    // In each group of four the outer characters trade places and the middle two stay.
    EXPECT_EQ(once[size_t(4 * i)], twice[size_t(4 * i + 3)]) << i;
    EXPECT_EQ(once.substr(size_t(4 * i + 1), 2), twice.substr(size_t(4 * i + 1), 2)) << i;
  }
  const crypto_morse& m = templ().morse;
  EXPECT_EQ(m.group_count, 29);
  std::vector<int32_t> order(m.order, m.order + 29);
  std::sort(order.begin(), order.end());
  // Sorted, the order must read 0 to 28: each group appears exactly once.
  for (int32_t i = 0; i < 29; ++i) EXPECT_EQ(order[size_t(i)], i);
  for (int32_t g = 0; g < 29; ++g) {
    EXPECT_EQ(crypto_morse_group(frame(), 0, 30, twice.c_str(), g, 1), m.width[g]) << g;
    // Division truncates towards zero, so group 0 gets -50 / 29 + 10 = 9, not 8.
    EXPECT_EQ(m.y[g], (H * g - 50) / 29 + 10);
    EXPECT_GE(m.x[g], 0);
    EXPECT_LT(m.x[g], W);
  }
  EXPECT_GT(crypto.sign_labels[0].width, 0);
  EXPECT_GT(crypto.star_pic.width, 0);
  EXPECT_EQ(lines_logged("ERROR"), 0);

  // A character missing from the table is logged and adds nothing.
  const int32_t dot = crypto.dot.width, dash = crypto.minus.width;
  // Group 1 starts at character 4 and reads Axxx: A alone adds marks, and each x logs one error,
  // which makes the three below.
  EXPECT_EQ(crypto_morse_group(frame(), 0, 30, "....Axxx", 1, 1), 96 + dot + dash + dash + 64);
  EXPECT_EQ(lines_logged("ERROR"), 3);
}

TEST_F(CryptoDraw, AutoEdgesFillOnlyThePlacesThatExist) {
  ready();
  crypto_walk_build();
  crypto_state& t = templ();
  crypto_node_pair sorted[CRYPTO_NODES];
  // The list is ascending and begins with the node itself; equal distances are allowed.
  crypto_node_distances(5, sorted);
  EXPECT_EQ(sorted[0].node, 5);
  for (int32_t i = 1; i < CRYPTO_NODES; ++i) EXPECT_LE(sorted[i - 1].dist, sorted[i].dist);

  crypto_graph_auto_edges();
  crypto_node_distances(0, sorted);
  // The first two edges follow node numbers, not distance: the next node and the one after it,
  // wrapping at the count, so node 27 leads back to 0. Sorted places 3 to 7 then go to edges 2 to
  // 6.
  EXPECT_EQ(t.nodes[0].edge[0], 1);
  EXPECT_EQ(t.nodes[0].edge[1], 2);
  for (int32_t place = 3; place <= 7; ++place) {
    EXPECT_EQ(t.nodes[0].edge[place - 1], sorted[place].node);
    EXPECT_EQ(t.nodes[0].edge_dist[place - 1], int32_t(sorted[place].dist));
  }
  EXPECT_EQ(t.nodes[27].edge[0], 0);

  t.node_count = 4;
  // 99 marks untouched edges. With four nodes the sorted places end at 3, so node 2 gets 3, then
  // (2 + 2) % 4 = 0, then sorted place 3, and its edges from 3 on keep the mark.
  for (walk_node& n : t.nodes) std::fill(n.edge, n.edge + 8, 99);
  crypto_graph_auto_edges();
  crypto_node_distances(2, sorted);
  EXPECT_EQ(t.nodes[2].edge[0], 3);
  EXPECT_EQ(t.nodes[2].edge[1], 0);
  EXPECT_EQ(t.nodes[2].edge[2], sorted[3].node);
  for (int32_t k = 3; k < 8; ++k) EXPECT_EQ(t.nodes[2].edge[k], 99) << k;
  EXPECT_EQ(t.nodes[4].edge[0], 99) << "nodes past the count are left";
}

}  // namespace
