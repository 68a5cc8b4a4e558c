// The crypto source: the seed-phrase build and its phrase settings, the
// render's glyphs, bars and circles, the SVG elements and their bound, the
// walk keys, the check, the levels and the log kept free of the key.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/sources/production/crypto_fixture.h"

namespace {

using crypto_test::CryptoTest;

// Tests load the source into deck 0 with ready_deck, then drive it through render, key, apply and
// encoder and look at the slot's state, the pixels and the log. The slot's state and the template
// are separate objects, so a test has to know which of the two a call changes.
class CryptoSource : public CryptoTest {
 protected:
  // The restart resets the module, so the caller must run ready_deck again and take new references
  // to the state.
  void resize(int32_t w, int32_t h) {
    stop();
    start_at(w, h);
  }
  // The mask drops the top byte, so a black pixel counts as dark whatever its alpha.
  bool lit(int32_t x, int32_t y) const { return (at(0, x, y) & src_test::RGB) != 0; }
};

// The build must be repeatable: a second attach has to give the same groups and candidates, not a
// new shuffle. The first state is copied by value, so it stays as it was while deck 1 is attached.
TEST_F(CryptoSource, TwoAttachesBuildTheSamePuzzle) {
  ready_deck();
  const crypto_state first = st();
  attach(1, "crypto");
  const crypto_state& second = *state<crypto_state>(1);
  EXPECT_EQ(std::memcmp(first.groups, second.groups, sizeof first.groups), 0);
  EXPECT_EQ(std::memcmp(first.candidates, second.candidates, sizeof first.candidates), 0);
  EXPECT_EQ(lines_logged("dist size: 1626"), 2);
  const std::string seed_line = "seed size: " + std::to_string(first.candidate_total);
  EXPECT_EQ(lines_logged(seed_line), 2);

  EXPECT_EQ(first.dict_size, CRYPTO_WORDS);
  EXPECT_EQ(first.panel_ang, 107);
  EXPECT_EQ(first.panel_pos, 23);
  int32_t total = 0;
  // Groups lie back to back in candidates, and total is the offset of the current one. With counts
  // 3 and 5, group 1 starts at candidate 3, and a real_pos of 2 there puts its true word at
  // candidate 5.
  for (const word_group& g : first.groups) {
    EXPECT_GE(g.count, 3);
    EXPECT_LE(g.count, 7);
    EXPECT_GE(g.real_pos, 0);
    EXPECT_LT(g.real_pos, g.count);
    EXPECT_EQ(first.candidates[total + g.real_pos], g.word_index);
    total += g.count;
  }
  EXPECT_EQ(first.candidate_total, total);
  // The last two groups' decoys repeat earlier candidates.
  const int32_t last_two = first.groups[23].count + first.groups[24].count;
  // k runs over the tail of candidates and j counts from its start. With counts 4 and 5, j 0 to 3
  // fall in group 23 and j 4 is position 0 of group 24. The real word is skipped, as it comes from
  // the phrase. The search ends before k - 1, so a match with the direct neighbour does not count.
  for (int32_t k = total - last_two, j = 0; k < total; ++k, ++j) {
    const int32_t group = j < first.groups[23].count ? 23 : 24;
    const int32_t pos = group == 23 ? j : j - first.groups[23].count;
    if (pos == first.groups[group].real_pos) continue;
    bool earlier = false;
    for (int32_t e = 0; e < k - 1; ++e) earlier = earlier || first.candidates[e] == first.candidates[k];
    EXPECT_TRUE(earlier) << k;
  }
  char head[512];
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                "<svg width=\"%d\" height=\"%d\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n<!--\n",
                W, H);
  EXPECT_EQ(std::string(first.svg_text_b).rfind(head, 0), 0u) << first.svg_text_b;
  const std::string b = first.svg_text_b;
  int32_t feeds = 0;
  for (char c : b) feeds += c == '\n';
  // Three feeds belong to the head, one ends the starred line and one follows the comment's close.
  EXPECT_EQ(feeds, 5);
  const size_t banner = b.find("-->\n");
  ASSERT_NE(banner, std::string::npos);
  const std::string line4 = b.substr(b.rfind('\n', banner - 2) + 1, banner - 1 - (b.rfind('\n', banner - 2) + 1));
  EXPECT_EQ(line4.rfind("***** ", 0), 0u);
  EXPECT_EQ(line4.substr(line4.size() - 6), " *****");
}

// Settings count from 1 and groups from 0, so crypto_phrase_25 lands in groups[24]. The lines are
// added before the source is loaded and attached, as the build reads them. An unknown word gives
// CRYPTO_WORDS, one past the last valid index, so code that indexes the list must check for it.
TEST_F(CryptoSource, PhraseSettingsChooseTheWords) {
  ini_add_line((std::string("crypto_phrase_1=") + crypto_word_list[1625]).c_str());
  ini_add_line("crypto_phrase_2=notaword");
  ini_add_line((std::string("crypto_phrase_25=") + crypto_word_list[0]).c_str());
  ready_deck();
  EXPECT_EQ(st().groups[0].word_index, 1625);
  EXPECT_EQ(st().groups[1].word_index, CRYPTO_WORDS);
  EXPECT_EQ(st().groups[24].word_index, 0);
  EXPECT_EQ(crypto_word_index("notaword"), CRYPTO_WORDS);
  EXPECT_EQ(crypto_word_index(crypto_word_list[700]), 700);

  // Without the settings every word is the placeholder's, from the list.
  resize(W, H);
  ready_deck();
  for (const word_group& g : st().groups) {
    EXPECT_GE(g.word_index, 0);
    EXPECT_LT(g.word_index, CRYPTO_WORDS);
  }
}

// Neighbours are enough to compare: strict order rules out duplicates, and in a sorted list words
// with the same first three letters would stand side by side, so those letters identify a word.
TEST(CryptoWords, TheListKeepsItsForm) {
  int32_t n = 0;
  for (; crypto_word_list[n]; ++n) {
    const std::string w = crypto_word_list[n];
    EXPECT_GE(w.size(), 4u) << w;
    EXPECT_LE(w.size(), 12u) << w;
    for (char c : w) EXPECT_TRUE(c >= 'a' && c <= 'z') << w;
    if (n) {
      EXPECT_LT(std::strcmp(crypto_word_list[n - 1], crypto_word_list[n]), 0) << w;
      EXPECT_NE(std::strncmp(crypto_word_list[n - 1], crypto_word_list[n], 3), 0) << w;
    }
  }
  EXPECT_EQ(n, CRYPTO_WORDS);
}

TEST_F(CryptoSource, ACandidateShowsItsElevenBitsLeastFirst) {
  resize(1920, 1080);
  ready_deck();
  crypto_state& s = st();
  // Empty groups and a single candidate leave the top row to the one word under test.
  std::memset(s.groups, 0, sizeof s.groups);
  s.candidate_total = 1;
  s.candidates[0] = 1625;
  render(0);
  // 1625 = 0b11001011001: line, ring, ring, line, line, ring, line, ring,
  // ring, line, line, on the top row 16 pixels apart.
  const bool bits[11] = {true, false, false, true, true, false, true, false, false, true, true};
  // Each bit is probed twice, because the shapes light opposite points: a bar its centre and not 4
  // pixels beside it, a ring the reverse. Bit 0 is centred at x 8 and bit 10 at x 168.
  for (int32_t i = 0; i < 11; ++i) {
    const int32_t x = 8 + 16 * i;
    EXPECT_EQ(lit(x, 16), bits[i]) << i;       // the bar's middle
    EXPECT_EQ(lit(x + 4, 16), !bits[i]) << i;  // the ring's side
  }
  // No twelfth glyph follows, neither bar nor ring.
  EXPECT_FALSE(lit(8 + 16 * 11, 16));
  EXPECT_FALSE(lit(8 + 16 * 11 + 4, 16));
}

TEST_F(CryptoSource, ARealPositionOfZeroLeavesItsBarOutAndFillsTheTopCircle) {
  resize(1920, 1080);
  ready_deck();
  crypto_state& s = st();
  s.candidate_total = 0;
  // The first slot of the first midline segment (words 0..2) is 35 pixels
  // wide from (713, 652); its bar is 10 pixels thick.
  for (int32_t real : {0, 1, 2}) {
    // A group of three candidates, with the real one moved through every position.
    s.groups[0] = {7, 3, real};
    s.export_flag = 0;
    render(0);
    // Three pixels above and below the midline lie inside a bar 10 thick but off the line itself,
    // so they tell the bar from the midline.
    EXPECT_EQ(lit(730, 649), real != 0) << real;
    EXPECT_EQ(lit(730, 655), real != 0) << real;
    EXPECT_TRUE(lit(730, 652)) << real;  // the midline itself
    // Column 0 at x 178: circles at 540, 580 and 620; the disc on the real one.
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(lit(178, 540 + 40 * j), j == real) << real << " " << j;
    // The top circle's outline is drawn whether or not the disc fills it.
    EXPECT_TRUE(lit(178, 530));
    // With the export flag down, a render writes no SVG text.
    EXPECT_EQ(s.svg_text_a[0], 0);
  }
  s.export_flag = 1;
  render(0);
  EXPECT_EQ(std::string(s.svg_text_a).rfind("<?xml version=\"1.0\" standalone=\"yes\"?>\n<svg width=\"1920\" height=\"1080\"", 0),
            0u);
}

// Both sizes must still draw something and must not write past the last row. The guard pixel is
// the first one after w * h, which needs an output buffer larger than the frame.
TEST_F(CryptoSource, SmallFramesClipTheColumnsAndTheField) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{W, H}}) {
    resize(w, h);
    ready_deck();
    render(0);
    int32_t count = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) count += lit(x, y);
    EXPECT_GT(count, 0) << w;
    EXPECT_EQ(out[0][size_t(w) * h], 0u) << "the row past the frame stays untouched";
  }
}

// Writers append to the text already in the buffer, so each case starts from an empty string.
// Coordinates are cut to three decimals, as 3.0004 becomes 3.000, and svg_text alone adds no line
// feed.
TEST(CryptoSvg, ElementsHaveTheirExactText) {
  static char buf[CRYPTO_SVG_SIZE];
  struct svg_case {
    void (*write)(char*);
    const char* text;
  };
  const svg_case cases[] = {
      {[](char* b) { svg_line(b, 1.5, -2, 3.0004, 4.25, "black"); },
       "<line x1=\"1.500\" y1=\"-2.000\" x2=\"3.000\" y2=\"4.250\" "
       "style=\"stroke:black;stroke-width:1;stroke-linecap:round;opacity:1\"/>\n"},
      {[](char* b) { svg_circle(b, 10, 20.125, 3, "black", "transparent"); },
       "<circle cx=\"10.000\" cy=\"20.125\" r=\"3.000\" "
       "style=\"stroke:black;stroke-width:1;stroke-linecap:butt;fill:transparent;opacity:1\"/>\n"},
      {[](char* b) { svg_text(b, 1, 2, "red", "||"); }, "<text x=\"1.000\" y=\"2.000\" fill=\"red\">||</text>"},
      {[](char* b) { svg_comment(b, "?"); }, "<!-- ? -->\n"},
  };
  for (const svg_case& c : cases) {
    buf[0] = 0;
    c.write(buf);
    EXPECT_STREQ(buf, c.text);
  }

  // Filled to capacity, then appended to: cut at 262,143 characters.
  std::memset(buf, 'x', CRYPTO_SVG_SIZE - 10);
  // Ten bytes remain, nine characters and the terminator, so the comment is cut after its opening
  // five characters and four digits. The line written next finds no room and must leave the length
  // unchanged.
  buf[CRYPTO_SVG_SIZE - 10] = 0;
  svg_comment(buf, "0123456789");
  EXPECT_EQ(std::strlen(buf), size_t(CRYPTO_SVG_SIZE - 1));
  EXPECT_EQ(std::string(buf + CRYPTO_SVG_SIZE - 10), "<!-- 0123");
  svg_line(buf, 0, 0, 1, 1, "black");
  EXPECT_EQ(std::strlen(buf), size_t(CRYPTO_SVG_SIZE - 1));
}

// Without crypto_walk_build the graph has no nodes, so each press of space moves straight to the
// next position. The count stops at 256, one past the last key bit, though later presses still
// log: presses 256, 257 and 258 give the three equal lines.
TEST_F(CryptoSource, SpaceOnTheEmptyGraphCountsPositionsUpTo256) {
  ready_deck();
  for (int32_t n = 1; n <= 258; ++n) {
    key(0, ' ');
    EXPECT_EQ(st().walk_pos, n < 256 ? n : 256);
  }
  EXPECT_EQ(lines_logged("pos: "), 258);
  EXPECT_EQ(lines_logged("pos: 256"), 3);
  EXPECT_TRUE(logged("pos: 1"));
  EXPECT_TRUE(logged("pos: 255"));

  // A bit no node's label gives starts the walk at node 0.
  resize(W, H);
  ready_deck();
  // The press moves on to position 1, whose bit is now 1. Node 9 is set beforehand so that the
  // fall back to node 0 can be seen.
  st().key_bits[1] = 1;
  st().walk_node_now = 9;
  key(0, ' ');
  EXPECT_EQ(st().walk_pos, 1);
  EXPECT_EQ(st().walk_node_now, 0);

  // S and D on the empty graph return: no edge to move along, nothing to
  // check.
  key(0, 'S');
  EXPECT_EQ(st().walk_node_now, 27);
  key(0, 'D');
  // D prints the key as 16 rows of 16 bits, one log line each.
  EXPECT_EQ(lines_logged("PRIV: "), 16);
  EXPECT_TRUE(logged("time: 0"));
  EXPECT_EQ(crypto_walk_solve(&st(), 0, 0, 0), 0);
  EXPECT_EQ(crypto_walk_solve(&st(), 256, 0, 0), 0);
}

// Four presses finish position 0: the first two append a placeholder comment each, the last two a
// line each. The fifth press only moves to position 1.
TEST_F(CryptoSource, AWalkWritesTwoPlaceholdersThenTwoLines) {
  ready_deck();
  crypto_walk_build();
  crypto_state& s = st();
  // The build fills the template, while the keys act on the slot, so the slot needs a copy before
  // the walk.
  std::memcpy(static_cast<void*>(&s), &templ(), sizeof s);
  EXPECT_EQ(s.node_count, CRYPTO_NODES);
  EXPECT_EQ(s.steps_left, 4);
  // A walk starts on a node whose label equals the key bit of its position.
  EXPECT_EQ(s.nodes[s.walk_node_now].label, s.key_bits[0]);
  const std::vector<uint8_t> key_px = crypto_test::key_bytes();
  for (int32_t i = 0; i < CRYPTO_KEY_BITS; ++i) ASSERT_EQ(s.key_bits[i], key_px[i] != 0) << i;

  // The build has already put a head in the buffer; remembering its length separates what the walk
  // appends.
  const size_t head = std::strlen(s.svg_text_b);
  std::vector<int32_t> path = {s.walk_node_now};
  for (int i = 0; i < 4; ++i) {
    key(0, ' ');
    path.push_back(s.walk_node_now);
  }
  EXPECT_EQ(s.walk_end[0], path.back());
  const std::string text = s.svg_text_b + head;
  EXPECT_EQ(text.rfind("<!-- ? -->\n<!-- ? -->\n<line x1=", 0), 0u) << text;
  // Position 0 shifts its lines by (0, -32).
  float x1, y1, x2, y2;
  // Each placeholder takes 11 characters, so the first line starts at offset 22, and a search from
  // 23 finds the second.
  const char* second_line = std::strstr(text.c_str() + 23, "<line");
  ASSERT_NE(second_line, nullptr);
  ASSERT_EQ(std::sscanf(text.c_str() + 22, "<line x1=\"%f\" y1=\"%f\" x2=\"%f\" y2=\"%f\"", &x1, &y1, &x2, &y2), 4);
  // The third press draws this line, from path[2] to path[3]. The tolerance covers the rounding to
  // three decimals.
  EXPECT_NEAR(x1, s.nodes[path[2]].x, 1e-3);
  EXPECT_NEAR(y1, s.nodes[path[2]].y - 32, 1e-3);
  EXPECT_NEAR(x2, s.nodes[path[3]].x, 1e-3);
  EXPECT_NEAR(y2, s.nodes[path[3]].y - 32, 1e-3);
  EXPECT_NE(std::strstr(second_line, "style=\"stroke:black;"), nullptr);
  EXPECT_EQ(std::strstr(second_line + 1, "<line"), nullptr);

  // The next press starts position 1 and writes nothing.
  const size_t before = std::strlen(s.svg_text_b);
  key(0, ' ');
  EXPECT_EQ(s.walk_pos, 1);
  EXPECT_EQ(std::strlen(s.svg_text_b), before);
  EXPECT_TRUE(logged("pos: 1"));
  key(0, 'S');
  EXPECT_EQ(s.walk_node_now, 27);
}

// Bits 0 to 84 decide the check. Differences at 85 and 200 leave it a win, and one at 84 turns it
// into a failure, which logs no second DONE line.
TEST_F(CryptoSource, TheCheckWinsOnTheFirst85Bits) {
  ready_deck();
  crypto_state& s = st();
  for (int32_t i = 0; i < CRYPTO_KEY_BITS; ++i) s.key_bits[i] = uint8_t(i % 3 == 0);
  std::memcpy(s.solved_bits, s.key_bits, sizeof s.solved_bits);
  s.solved_bits[85] ^= 1;
  s.solved_bits[200] ^= 1;
  EXPECT_EQ(crypto_walk_solve(&s, -1, 0, 0), 1);
  EXPECT_TRUE(logged("DONE:  <---------- WIN"));
  s.solved_bits[84] ^= 1;
  EXPECT_EQ(crypto_walk_solve(&s, -1, 0, 0), 0);
  EXPECT_EQ(lines_logged("DONE:"), 1);
}

// 0xCBF43926 is the well-known CRC-32 result for the digits 1 to 9. Each int gives its low byte,
// so 0x139 counts as 0x39. A result passed back in continues the sum, so a text may be split
// anywhere, and a length of 0 returns the start value.
TEST(CryptoCrc, TheStandardCheckValue) {
  const int32_t text[9] = {'1', '2', '3', '4', '5', '6', '7', '8', 0x100 + '9'};  // low bytes only
  EXPECT_EQ(crc32_update(0, text, 9), 0xCBF43926u);
  EXPECT_EQ(crc32_update(crc32_update(0, text, 4), text + 4, 5), 0xCBF43926u);
  EXPECT_EQ(crc32_update(7, text, 0), 7u);
}

TEST_F(CryptoSource, LevelLinesEncodersAndSnap) {
  ready_deck();
  struct line_case {
    const char* line;
    int32_t red, green, blue;
  };
  // The cases build on each other, as the slot keeps its levels between lines. Values are held to
  // 0..255, the short and the long names both work, and an unknown name or a longer word such as
  // greenish changes nothing. The negative blue is repeated after blue is 9, where the clamp to 0
  // shows.
  const line_case cases[] = {
      {"green,300", 0, 255, 0},       {"blue_level,-5", 0, 255, 0}, {"red_level,17", 17, 255, 0},
      {"blue,9", 17, 255, 9},         {"blue_level,-5", 17, 255, 0}, {"alpha,9", 17, 255, 0},
      {"greenish,9", 17, 255, 0},
  };
  for (const line_case& c : cases) {
    apply(0, c.line);
    EXPECT_EQ(st().red_level, c.red) << c.line;
    EXPECT_EQ(st().green_level, c.green) << c.line;
    EXPECT_EQ(st().blue_level, c.blue) << c.line;
  }
  EXPECT_EQ(write(0), (std::vector<std::string>{"red_level,17", "green_level,255", "blue_level,0"}));

  // Encoders change the template and are not held to the range of the lines: green goes to -48
  // here. Encoder 3 has no level to move.
  encoder(0, 1, -3, 1);
  EXPECT_EQ(templ().green_level, -48);
  encoder(0, 0, 2);
  EXPECT_EQ(templ().red_level, 16);
  encoder(0, 3, 5);
  EXPECT_EQ(templ().blue_level, 0);
  EXPECT_EQ(st().green_level, 255);  // the slot keeps its own

  // Item 0 of the menu alone raises the export flag; another index is ignored.
  crypto_snap_click(1);
  EXPECT_EQ(templ().export_flag, 0);
  crypto_snap_click(0);
  EXPECT_EQ(templ().export_flag, 1);
  // Even the free message reports the template and the state size.
  const source_call rec = call(src_crypto, MSG_FREE);
  EXPECT_EQ(rec.default_state, &crypto.crypto_template);
  EXPECT_EQ(rec.state_size, sizeof(crypto_state));
}

TEST_F(CryptoSource, TheKeyStaysOutOfTheLog) {
  ready_deck();
  crypto_walk_build();
  char hex[72];
  crypto_key_hex(&templ(), hex);
  // Two characters of prefix and two hex digits for each of the key's 32 bytes.
  EXPECT_EQ(std::strlen(hex), 66u);
  EXPECT_EQ(std::string(hex, 2), "B0");
  crypto_state& s = st();
  std::memcpy(static_cast<void*>(&s), &templ(), sizeof s);
  // The walk, the printout and a win are all run first, so that their messages are in the log
  // before it is searched.
  for (int i = 0; i < 12; ++i) key(0, ' ');
  key(0, 'D');
  std::memcpy(s.solved_bits, s.key_bits, sizeof s.solved_bits);
  EXPECT_EQ(crypto_walk_solve(&s, -1, 0, 0), 1);

  // The key could also show as rows of 16 binary digits, so those are searched for besides the hex
  // text.
  std::vector<std::string> rows;
  for (int32_t n = 0; n < 16; ++n) {
    std::string r;
    for (int32_t b = 0; b < 16; ++b) r += s.key_bits[16 * n + b] ? '1' : '0';
    rows.push_back(r);
  }
  const std::vector<std::string> messages = log_messages();
  EXPECT_FALSE(messages.empty());
  for (const std::string& m : messages) {
    EXPECT_EQ(m.find(hex + 2), std::string::npos) << m;
    // The first 16 hex digits are searched for alone, to catch a key that is printed in part.
    EXPECT_EQ(m.find(std::string(hex + 2, 16)), std::string::npos) << m;
    for (const std::string& r : rows) EXPECT_EQ(m.find(r), std::string::npos) << m;
  }
  // The masked lines must be present, which shows that the key's messages were logged and the
  // searches above had something to find.
  EXPECT_TRUE(logged("PRIV: ****************"));
  EXPECT_TRUE(logged("priv key: B0" + std::string(64, '*')));
  // The hex text: byte 0 gathers bits 255 down to 248.
  uint32_t byte0 = 0;
  // Bit 255 becomes the top bit of the byte and bit 248 the lowest. With just those two set the
  // byte is 0x81 and the text starts with 81.
  for (int32_t b = 0; b < 8; ++b) byte0 |= uint32_t(s.key_bits[255 - b]) << (7 - b);
  char want[3];
  std::snprintf(want, sizeof want, "%02x", byte0);
  EXPECT_EQ(std::string(hex + 2, 2), want);
}

// Keys and renders alternate as in use, so a render has to cope with the state each key leaves
// behind. The single D press accounts for the one time line.
TEST_F(CryptoSource, EndToEndTheDeckShowsThePuzzleAndAnswersTheKeys) {
  ready_deck();
  EXPECT_EQ(deck_slots[0].source, row_of("crypto"));
  render(0);
  int32_t count = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) count += lit(x, y);
  EXPECT_GT(count, 0);
  key(0, ' ');
  render(0);
  key(0, 'S');
  key(0, 'D');
  render(0);
  EXPECT_TRUE(logged("pos: 1"));
  EXPECT_EQ(lines_logged("time: "), 1);
}

}  // namespace
