// The poemviz source: the banner list, the words of its texts, the keys and
// pointer, the layouts and the drift.
#include <cmath>
#include <string>
#include <vector>

#include "tests/sources/production/poemviz_fixture.h"

namespace {

using namespace poemviz_test;

// There is no pack by default here: each test packs its own list and texts before ready, which is
// when the source reads them.
class PoemvizList : public PoemvizTest {};

// Options may come in any order, and the last of a repeated one wins: size=10 then size=20 gives
// 20, and name=x gives way to "later". Keys are stored in upper case. No texts are packed, as the
// fields are filled from the list line alone.
TEST_F(PoemvizList, BannerLineFieldsAndOptions) {
  pack_banners(
      "a poem1.txt name=first font=default.ttf size=40 unicode\n"
      "b poem2.txt size=10 shift=3 size=20 spacing=2 name=x name=later\n"
      "C a_file_name_long_enough_to_be_cut.txt\n"
      "d poem4.txt spacing=-1e30 shift=nan\n",  // held to the bound, or the default
      {});
  ready();
  ASSERT_EQ(poemviz.poemviz_banner_count, 4);
  const poemviz_banner& a = banner(0);
  EXPECT_EQ(a.key, 'A');
  EXPECT_EQ(a.path, "poemviz\\poem1.txt");
  EXPECT_STREQ(a.name, "first");
  EXPECT_EQ(a.font, "fonts\\default.ttf");
  EXPECT_EQ(a.size, 40);
  EXPECT_EQ(a.unicode, 1);
  // Neither option is on the first line, so these are the defaults. The last banner gets the same
  // 1.6 for a shift that is not a number, while its huge negative spacing is held to -8.
  EXPECT_FLOAT_EQ(a.spacing, 1.1f);
  EXPECT_FLOAT_EQ(a.shift, 1.6f);
  const poemviz_banner& b = banner(1);
  EXPECT_EQ(b.size, 20);
  EXPECT_FLOAT_EQ(b.spacing, 2.0f);
  EXPECT_FLOAT_EQ(b.shift, 3.0f);
  EXPECT_STREQ(b.name, "later");
  EXPECT_EQ(b.font, "");
  EXPECT_EQ(b.unicode, 0);
  // The default name is the path cut to 31 characters; the path is whole.
  EXPECT_EQ(banner(2).key, 'C');
  EXPECT_EQ(banner(2).path, "poemviz\\a_file_name_long_enough_to_be_cut.txt");
  // The folder and its backslash count towards the 31: 8 characters, then 23 of the file name.
  EXPECT_STREQ(banner(2).name, "poemviz\\a_file_name_long_enough");
  EXPECT_FLOAT_EQ(banner(3).spacing, -8.0f);
  EXPECT_FLOAT_EQ(banner(3).shift, 1.6f);
}

// Comment lines, indented or not, take no place in the list, but an empty line does. So the empty
// line is banner 0, q is 1 and b0 is 2, which puts b125 at 127; the four after it find no room.
TEST_F(PoemvizList, CommentsEmptyLinesAndTheLimit) {
  std::string list = "; a comment\n  # another\n\nq x.txt\n";
  for (int i = 0; i < 130; ++i) list += "k b" + std::to_string(i) + ".txt\n";
  pack_banners(list, {});
  ready();
  ASSERT_EQ(poemviz.poemviz_banner_count, POEMVIZ_BANNERS);
  EXPECT_STREQ(banner(0).name, "");  // the empty line
  EXPECT_EQ(banner(0).key, 0);
  EXPECT_EQ(banner(0).words, nullptr);
  EXPECT_EQ(banner(1).key, 'Q');
  EXPECT_EQ(banner(127).path, "poemviz\\b125.txt");
}

// The pack holds a font but no list. The source then gives up before it makes its scratch
// pictures, so their pixels stay null.
TEST_F(PoemvizList, MissingListSkipsTheSource) {
  pack_font(FONT);
  open_pack();
  ready({});
  EXPECT_TRUE(logged("Poemviz: error load dat\\poemviz\\list.txt"));
  EXPECT_TRUE(logged("source > poemviz < skipping due to error"));
  EXPECT_EQ(poemviz.poemviz_scratch[0].pixels, nullptr);
}

// Twice the width and half the height of the frame: 320 x 40 for 160 x 80, the same number of
// pixels.
TEST_F(PoemvizList, ScratchPicturesPerDeck) {
  pack_default();
  ready();
  for (const picture& p : poemviz.poemviz_scratch) {
    EXPECT_EQ(p.type, PIC_8BIT);
    EXPECT_EQ(p.width, 2 * FW);
    EXPECT_EQ(p.height, FH / 2);
    EXPECT_NE(p.pixels, nullptr);
  }
}

// The scratch pictures are work pictures: lists loaded before that filled
// the picture ceiling leave them to the source.
TEST_F(PoemvizList, ScratchPicturesStayWhenListsBeforeFilledTheCeiling) {
  pack_default();
  // The ceiling is set to what is already held, which leaves no room for a further counted
  // picture. It has to come before ready, where the scratch pictures are made.
  picture_pixels_set_ceiling(picture_pixels_held());
  ready();
  EXPECT_FALSE(logged("source > poemviz < skipping due to error"));
  for (const picture& p : poemviz.poemviz_scratch) EXPECT_NE(p.pixels, nullptr);
}

// ---- words ----------------------------------------------------------------------

struct split_case {
  const char* text;
  // Added straight after "size=10" in the list line, so anything but an empty string must begin
  // with a space.
  const char* options;
  std::vector<std::string> words;
  std::vector<int> ends;  // indexes of the words with a sentence end
};

TEST_F(PoemvizList, WordsOfTheTexts) {
  // The last unit of a text can close a word but is not put into it. "abc def" therefore gives
  // "de", while "abc def." gives "def" because the stop is the last unit. With unicode the scan
  // ends one unit sooner, so the same text loses its f and never reaches the stop that would mark
  // a sentence end. A comma parts words without ending a sentence.
  const split_case cases[] = {
      {"Hi there, you.\r\nGo on!", "", {"Hi", "there", "you", "Go", "on"}, {2, 4}},
      {"Who? Me.", "", {"Who", "Me"}, {0, 1}},
      {"abc def", "", {"abc", "de"}, {}},  // the last letter is left out
      {"abc def.", "", {"abc", "def"}, {1}},
      {"abc def.", " unicode", {"abc", "de"}, {}},  // one character earlier
      {"x", "", {}, {}},
      {"  ,,  ", "", {}, {}},
  };
  std::string list;
  std::vector<std::pair<std::string, std::string>> texts;
  int n = 0;
  // Each case gets a text file and a list line of its own, in order, so banner i belongs to case
  // i.
  for (const split_case& c : cases) {
    const std::string file = "t" + std::to_string(n++) + ".txt";
    list += "k " + file + " font=dejavu.ttf size=10" + c.options + "\n";
    texts.push_back({file, c.text});
  }
  pack_banners(list, texts);
  ready();
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(banner(i).loaded, 1);
    std::vector<std::string> got;
    std::vector<int> ends;
    for (const poemviz_word* w : words(i)) {
      // The index is taken before the word is added, when the size of got is still this word's own
      // index.
      if (w->sentence_end) ends.push_back(int(got.size()));
      got.push_back(word_text(w));
      // length counts bytes, two to a UTF-16 unit, so half of it is the index of the closing zero.
      EXPECT_EQ(w->text[w->length / 2], 0);
      EXPECT_EQ(w->picture.type, PIC_8BIT);
      // One non-zero pixel is enough to show that the glyphs were really drawn, and not just given
      // a blank picture.
      bool ink = false;
      for (int32_t k = 0; k < w->picture.width * w->picture.height; ++k) ink |= w->picture.pixels[k] != 0;
      EXPECT_TRUE(ink) << word_text(w);
      for (float c : {w->x, w->y, w->z}) {
        EXPECT_GE(c, -512.0f);
        EXPECT_LE(c, 512.0f);
      }
    }
    EXPECT_EQ(got, cases[i].words);
    EXPECT_EQ(ends, cases[i].ends);
  }
}

TEST_F(PoemvizList, LongWordKeeps1024CharactersAndWalkStaysInTheCube) {
  // The trailing space closes the long word, and each "w" has one too, so no letter is lost at the
  // end of the text.
  std::string text = std::string(1500, 'm') + " ";
  for (int i = 0; i < 300; ++i) text += "w ";
  pack_banners("k long.txt font=dejavu.ttf size=6\n", {{"long.txt", text}});
  ready();
  const std::vector<poemviz_word*> ws = words(0);
  // One long word and 300 short ones: the 476 letters over the limit are dropped, not made into a
  // second word.
  ASSERT_EQ(ws.size(), 301u);
  EXPECT_EQ(ws[0]->length, 2 * POEMVIZ_WORD_MAX);
  EXPECT_EQ(word_text(ws[0]), std::string(POEMVIZ_WORD_MAX, 'm'));
  float lo = 0, hi = 0;
  for (const poemviz_word* w : ws)
    for (float c : {w->x, w->y, w->z}) lo = std::min(lo, c), hi = std::max(hi, c);
  EXPECT_GE(lo, -512.0f);
  EXPECT_LE(hi, 512.0f);
  EXPECT_LT(lo, -64.0f);  // the walk wanders beyond its first step
}

// An odd size leaves the last byte out instead of reading a unit past the
// text: "ab c" and one stray byte scan as "ab c", whose 'c' is the last unit.
TEST_F(PoemvizList, OddSizedTextReadsWholeUnitsOnly) {
  // The stray byte is added after the conversion and packed as raw bytes, because a text given as
  // a string would come out with an even size.
  std::vector<uint8_t> odd = utf16("ab c");
  odd.push_back('x');
  pack_text("poemviz\\list.txt", "k odd.txt font=dejavu.ttf size=10\n");
  pack_bytes("poemviz\\odd.txt", odd);
  pack_font(FONT);
  open_pack();
  ready();
  std::vector<std::string> got;
  for (const poemviz_word* w : words(0)) got.push_back(word_text(w));
  EXPECT_EQ(got, std::vector<std::string>{"ab"});
}

TEST_F(PoemvizList, GlyphlessWordsWhenTheFontIsMissing) {
  // The line names no font. The words are still split and kept, only without pictures, so a
  // missing font does not lose the text.
  pack_banners("k a.txt size=10\n", {{"a.txt", "one two "}});
  ready();
  ASSERT_EQ(words(0).size(), 2u);
  for (const poemviz_word* w : words(0)) EXPECT_EQ(w->picture.pixels, nullptr);
}

TEST_F(PoemvizList, FailedWordAllocationEndsTheWords) {
  pack_default();
  ready();
  // A zeroed banner with the text and font of a loaded one, so the split can run again without
  // touching the real banner's words.
  poemviz_banner copy{};
  copy.text = banner(1).text;
  copy.text_size = banner(1).text_size;
  copy.font = banner(1).font;
  copy.size = 12;
  // Armed right before the split, so that the allocation refused is the first one the split asks
  // for. The count is set back to 0 afterwards, or a later allocation could fail in its place.
  alloc_fail_next(1);
  poemviz_split_words(&copy);
  EXPECT_EQ(copy.words, nullptr);
  alloc_fail_next(0);
}

// ---- missing texts and input ---------------------------------------------------------

TEST_F(PoemvizList, MissingTextKeepsItsBanner) {
  pack_banners("a gone.txt name=gone\nb here.txt name=here font=dejavu.ttf size=10\n", {{"here.txt", "x y "}});
  ready();
  ASSERT_EQ(poemviz.poemviz_banner_count, 2);
  EXPECT_EQ(banner(0).loaded, 0);
  EXPECT_EQ(banner(0).words, nullptr);
  // The three ways to select differ: Ctrl and a key passes over a banner without text, but W and
  // the "banner" line both take it. Such a banner has no words, so the frame stays black.
  key(0, 'A', 1);  // Ctrl+key takes loaded banners only
  EXPECT_EQ(st().banner, -1);
  key(0, 'W');
  EXPECT_EQ(st().banner, 0);
  apply(0, "banner,here");
  EXPECT_EQ(st().banner, 1);
  apply(0, "banner,gone");
  EXPECT_EQ(st().banner, 0);
  render_at(500);
  EXPECT_TRUE(black());
}

TEST_F(PoemvizList, KeysStepAndPickBanners) {
  // Two banners share the key A and the first of them has no text, which lets the Ctrl check below
  // tell "first with the key" from "first loaded with the key".
  pack_banners("a one.txt\nb two.txt\na three.txt\n", {{"two.txt", "x "}, {"three.txt", "x "}});
  ready();
  std::vector<int32_t> seen;
  for (int i = 0; i < 5; ++i) {
    key(0, 'W');
    seen.push_back(st().banner);
  }
  // No banner, -1, is a stop on the round: W goes from the last banner to -1 and only then to 0. Q
  // runs the other way, from -1 to the last.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, -1, 0}));
  st().banner = -1;
  key(0, 'Q');
  EXPECT_EQ(st().banner, 2);
  key(0, 'Q');
  EXPECT_EQ(st().banner, 1);
  // Ctrl+A: the first loaded banner with key A (the first has no text).
  st().banner = -1;
  key(0, 'A', 1);
  EXPECT_EQ(st().banner, 2);
  // Picking with Ctrl also shows the banner. A key that no banner has changes nothing, so the last
  // check still finds 2.
  EXPECT_EQ(st().show_flag, 1);
  key(0, 'Z', 1);
  EXPECT_EQ(st().banner, 2);
}

TEST_F(PoemvizList, PointerWithTheLeftButtonMovesTheCentre) {
  pack_default();
  ready();
  // The pass without the button must come first: it expects the centre of the frame, 80 and 40,
  // which the second pass moves to 17 and 23.
  for (uint8_t left : {0, 1}) {
    input.type = 3;
    input.chan_x[3] = 17, input.chan_y[3] = 23;
    input.chan_left[3] = left;
    source_call rec;
    slot_call(0, MSG_INPUT, &rec);
    // The input state is shared, so it is cleared once the slot has handled the message and before
    // the next pass fills it.
    input_state_reset();
    EXPECT_EQ(st().mid_x, left ? 17 : FW / 2);
    EXPECT_EQ(st().mid_y, left ? 23 : FH / 2);
  }
}

// ---- layouts and drift ---------------------------------------------------------------

TEST_F(PoemvizList, GridLayoutStepsDepthAndHeight) {
  pack_default();
  ready();
  apply(0, "banner,third");
  key(0, '3');
  EXPECT_EQ(st().layout, 2);
  const std::vector<poemviz_word*> ws = words(2);
  ASSERT_EQ(ws.size(), 20u);
  // Each word goes 64 deeper and 8 along y. Word 16 reaches z = -512 + 1024 = 512, the edge of the
  // cube; one more step would leave it, so word 17 starts again at -512 in y and z, with x moved
  // on by 64.
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(ws[i]->x, -512.0f);
    EXPECT_EQ(ws[i]->y, -512.0f + 8 * i);
    EXPECT_EQ(ws[i]->z, -512.0f + 64 * i);
  }
  EXPECT_EQ(ws[17]->x, -448.0f);
  EXPECT_EQ(ws[17]->y, -512.0f);
  EXPECT_EQ(ws[17]->z, -512.0f);
}

TEST_F(PoemvizList, FarLayoutComesBackWithOneStep) {
  pack_default();
  ready();
  apply(0, "banner,first");
  key(0, '4');
  // At least one word must really lie outside the cube first, or the check after the step would
  // hold without any wrapping.
  bool far = false;
  for (const poemviz_word* w : words(0)) far |= w->x < -512.0f;
  EXPECT_TRUE(far);
  step(0, 20);
  for (const poemviz_word* w : words(0))
    for (float c : {w->x, w->y, w->z}) {
      EXPECT_GE(c, -512.0f);
      EXPECT_LE(c, 512.0f);
    }
}

TEST_F(PoemvizList, WalkAndScatterLayoutsStayInTheCube) {
  pack_default();
  ready();
  apply(0, "banner,first");
  // The default, then -1, which gives a zero modulus, then both ends of the int32_t range. Each is
  // used by the walk (key 1) and the scatter (key 2).
  for (const char* p1 : {"64", "-1", "-2147483648", "2147483647"}) {
    apply(0, std::string("param1,") + p1);
    for (char k : {'1', '2'}) {
      key(0, k);
      for (const poemviz_word* w : words(0))
        for (float c : {w->x, w->y, w->z}) {
          EXPECT_GE(c, -512.0f) << p1;
          EXPECT_LE(c, 512.0f) << p1;
        }
    }
  }
  // A zero modulus (param1 -1) still draws its number: the walk's steps are
  // then all -s - 1 = 0, so each sentence's words share one point.
  apply(0, "param1,-1");
  key(0, '1');
  const std::vector<poemviz_word*> ws = words(0);
  // Words 0 and 1 belong to one sentence, words 2 to 5 to another, so points are compared within a
  // sentence and not across the two.
  EXPECT_EQ(ws[0]->x, ws[1]->x);
  EXPECT_EQ(ws[2]->z, ws[5]->z);
}

TEST_F(PoemvizList, LayoutWithoutBannerIsOnlyStored) {
  pack_default();
  ready();
  std::vector<float> before;
  for (const poemviz_word* w : words(0)) before.push_back(w->x);
  // The deck has no banner selected, so the key has no words to lay out. Banner 0 is watched to
  // show that -1 does not fall back to the first one.
  key(0, '2');
  EXPECT_EQ(st().layout, 1);
  std::vector<float> after;
  for (const poemviz_word* w : words(0)) after.push_back(w->x);
  EXPECT_EQ(before, after);
}

TEST_F(PoemvizList, DriftMovesEveryWordAndWraps) {
  pack_default();
  ready();
  apply(0, "banner,second");
  const std::vector<poemviz_word*> ws = words(1);
  // The step moves the words in place, so their old positions have to be copied out first.
  std::vector<float> x0;
  for (const poemviz_word* w : ws) x0.push_back(w->x);
  apply(0, "shift_x,512");
  step(0, 100);  // 50 units a step
  for (size_t i = 0; i < ws.size(); ++i) {
    // A word that passes 512 comes back on the far side, one cube width of 1024 lower: 490 + 50 =
    // 540 becomes -484.
    float want = x0[i] + 50.0f;
    if (want > 512.0f) want -= 1024.0f;
    EXPECT_FLOAT_EQ(ws[i]->x, want);
  }
}

// ---- end to end -----------------------------------------------------------------------

// Two decks play 20 s of show time as a records file drives them: lines
// between frames load and pick banners, show them and change the look.
TEST_F(PoemvizList, TwoDecksPlayTwentySeconds) {
  pack_default();
  ready({0, 1});
  struct timed_line {
    int32_t ms;
    int deck;
    const char* line;
  };
  // The rows must stay in order of time, because the loop below only moves forward and stops at
  // the first row not yet due. Words belong to the banner and not to the deck, so the two decks
  // are kept on different banners and do not move each other's words.
  const timed_line script[] = {
      {0, 0, "load,D three.txt name=again font=dejavu.ttf size=14"},
      {0, 0, "banner,again"},
      {0, 0, "pos_z,20000"},  // the words 2,000 ahead, inside a deeper window
      {0, 0, "hor_e,5000"},
      {0, 0, "show"},
      {0, 1, "banner,first"},
      {0, 1, "pos_z,20000"},
      {0, 1, "hor_e,5000"},
      {0, 1, "line,1"},
      {0, 1, "show"},
      {3000, 0, "rot_yadd,4000"},
      {5000, 1, "circ,1"},
      {7000, 0, "shift_z,200"},
      {9000, 1, "banner,second"},
      {11000, 0, "alfa_mid,1"},
      {13000, 1, "col_grad,1"},
      {15000, 0, "scale_time,2000"},
      {15000, 0, "scale_amp,100"},
      {17000, 1, "mid_x_freq,3000"},
      {17000, 1, "mid_x_amp,20"},
  };
  size_t next = 0;
  int lit[2] = {0, 0};
  // 201 frames, 100 ms apart. Lines due by a frame are applied before the clock is set to it, and
  // both decks then step and render at the same time.
  for (int32_t ms = 0; ms <= 20000; ms += 100) {
    for (; next < std::size(script) && script[next].ms <= ms; ++next) apply(script[next].deck, script[next].line);
    rec_clock = ms;
    for (int d : {0, 1}) {
      step(d, 100);
      render(d);
      lit[d] += !black(d);
    }
  }
  EXPECT_EQ(st(0).show_flag, 1);
  // Deck 0 is on the banner its own load line added after the pack's three; deck 1 is on the one
  // picked at 9 s.
  EXPECT_EQ(st(0).banner, 3);
  EXPECT_EQ(st(1).banner, 1);
  // Not every frame has to be lit, as turning and drifting words can leave the visible depth; more
  // than 150 of the 201 must be.
  EXPECT_GT(lit[0], 150);
  EXPECT_GT(lit[1], 150);
}

}  // namespace
