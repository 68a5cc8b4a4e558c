// The banner source: the list and "load" lines, the reveal and its cycle,
// placement and overlap of the two banners, keys and state lines.
#include <string>
#include <vector>

#include "core/startup/clock.h"
#include "sources/picture/banner.h"
#include "tests/sources/picture/text_fixture.h"

namespace {

using namespace src_test;

constexpr const char* HELLO = "hello world";  // 11 bytes
// Five bytes, because the line break counts in the reveal just as a letter does.
constexpr const char* TWO = "ab\ncd";
// The explicit 6 is needed: built from the pointer alone, the string would stop at the zero byte
// after h and lose the i.
const std::string WIDE = std::string("\xFF\xFE" "h\0i\0", 6);  // two bytes a character after a prefix

class Banner : public TextSourceTest {
 protected:
  // A reference into the deck's own state, so tests can read fields and also set them by hand. The
  // deck has to be attached first, as ready does for deck 0.
  static banner_state& st(int d = 0) { return *state<banner_state>(d); }

  // The usual pack: a font, three texts and a list naming them.
  void pack(const std::string& list) {
    // Files go in before open_pack. A test that needs further files adds them before it calls pack
    // or ready.
    pack_font("fonts\\sans.ttf");
    pack_text("banner\\hello.txt", HELLO);
    pack_text("banner\\two.txt", TWO);
    pack_bytes("banner\\wide.txt", {WIDE.begin(), WIDE.end()});
    pack_text("banner\\list.txt", list);
    open_pack();
  }
  // The order of the list lines fixes the indexes the tests rely on: hello is 0, two is 1 and wide
  // is 2, reached by the keys A, B and W.
  void ready(const std::string& list = "a hello.txt font=sans.ttf size=12\n"
                                       "b two.txt font=sans.ttf size=12\n"
                                       "w wide.txt font=sans.ttf size=12 unicode\n") {
    pack(list);
    load({"banner"});
    attach(0, "banner");
  }
  // Pixels lit on deck 0 when the banner of hot key k has been shown for ms.
  int32_t lit_after(char k, int32_t ms) {
    // S stores the clock as the start, so starting from 0 makes the elapsed time equal to ms. The
    // hot key has to come before S, because a selection sets show back to 0 and the banner would
    // stay hidden.
    rec_clock_store(0);
    key(0, k);
    key(0, 'S');
    rec_clock_store(ms);
    render(0);
    return lit(shown(0));
  }
  // Entry i's first n bytes as the source renders them.
  static void prefix(text_picture* out, int32_t i, int32_t n) {
    const banner_entry* e = banner_at(i);
    // A failed ASSERT returns from this helper alone; the calling test runs on with out not
    // rendered.
    ASSERT_NE(e, nullptr);
    // length leaves the two prefix bytes out, so the copy starts after them: for wide.txt that is
    // 4 bytes from offset 2. The whole text is handed over, and n says how much of it to draw.
    const std::string text(e->text + (e->unicode ? 2 : 0), size_t(e->length));
    render_text(out, text, e->unicode, n, e->font.c_str(), uint8_t(e->size), e->spacing, e->shift);
  }
  // Where a banner without a position goes.
  static int32_t centre_x(const picture& p) { return (gfx_frame_width - p.width) / 2; }
  // One row stays free below the picture: 10 rows in a frame of 48 start at 37 and end at 46.
  static int32_t bottom_y(const picture& p) { return gfx_frame_height - p.height - 1; }
};

TEST_F(Banner, ReadsListLines) {
  const std::string long_file(40, 'l');
  pack_text("banner\\" + long_file, "long");
  pack("; a comment\n"
       "   # another\n"
       "\n"
       "a hello.txt\n"
       "b hello.txt name=size=3 font=Sans.ttf size=20 spacing=2.5 shift=0.5\n"
       "c hello.txt xunicodey\n"
       "d hello.txt  size=20\n"
       "e missing.txt size=30\n"
       "f " + long_file + "\n"
       "g hello.txt spacing=1e30 shift=inf\n"  // held to the bound, or the default
       "h hello.txt spacing=nan shift=-1e30\n");
  load({"banner"});
  EXPECT_TRUE(logged("> banner < error loading text file: banner\\missing.txt"));
  // Line b shows that a name ends at a second equals sign: the name is "size", while the size
  // comes from size=20 and not from the 3. Line c shows that "unicode" counts even inside another
  // word, and that two bytes are then taken off the length, 11 - 2 = 9, though the file has no
  // prefix. Finite spacing and shift values are held to -8..8; inf and nan give the defaults.
  const struct {
    char key;
    std::string name;
    const char* font;
    int32_t size;
    float spacing, shift;
    uint8_t unicode;
    int32_t length;
  } rows[] = {
      {'A', "banner\\hello.txt", "", 0, 1.1f, 1.6f, 0, 11},
      {'B', "size", "fonts\\sans.ttf", 20, 2.5f, 0.5f, 0, 11},
      {'C', "banner\\hello.txt", "", 0, 1.1f, 1.6f, 1, 9},
      {'D', "banner\\hello.txt", "", 0, 1.1f, 1.6f, 0, 11},  // a double blank ends the line
      {'F', ("banner\\" + long_file).substr(0, 31), "", 0, 1.1f, 1.6f, 0, 4},  // the missing file's entry
      {'G', "banner\\hello.txt", "", 0, 8.0f, 1.6f, 0, 11},
      {'H', "banner\\hello.txt", "", 0, 1.1f, -8.0f, 0, 11},
  };
  // Eight entry lines less the missing file make seven. The ASSERT stops the test here on another
  // count, before the loop asks for entries that do not exist.
  ASSERT_EQ(banner_count(), 7);
  for (int32_t i = 0; i < 7; ++i) {
    const banner_entry* e = banner_at(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(e->hot_key, rows[i].key);
    EXPECT_EQ(e->name, rows[i].name);
    EXPECT_EQ(e->font, rows[i].font);
    EXPECT_EQ(e->size, rows[i].size);
    EXPECT_FLOAT_EQ(e->spacing, rows[i].spacing);
    EXPECT_FLOAT_EQ(e->shift, rows[i].shift);
    EXPECT_EQ(e->unicode, rows[i].unicode);
    EXPECT_EQ(e->length, rows[i].length);
  }
  // The default name is cut to 31 bytes, but the path keeps its full 7 + 40 = 47. F is entry 4
  // because e took no index.
  EXPECT_EQ(banner_at(4)->path, "banner\\" + long_file);
}

TEST_F(Banner, HoldsAtMost128) {
  std::string list;
  // Two lines more than fit. The names b0 to b127 tell which entries were kept: the first 128,
  // with b128 and b129 dropped.
  for (int i = 0; i < 130; ++i) list += "a hello.txt name=b" + std::to_string(i) + "\n";
  ready(list);
  EXPECT_EQ(banner_count(), 128);
  apply(0, "load,z hello.txt name=late");
  EXPECT_EQ(banner_count(), 128);
  apply(0, "banner,b127");
  EXPECT_EQ(st().banner, 127);
  // The load line above was refused, so this name finds nothing and the earlier selection stays.
  apply(0, "banner,late");
  EXPECT_EQ(st().banner, 127);
}

TEST_F(Banner, LoadLinesAddBanners) {
  ready();
  apply(0, "load,q hello.txt name=later size=12 font=sans.ttf");
  apply(0, "load,r nothing.txt");  // logged, not added
  // An empty load line adds no entry, so the count is the three from the list plus "later", at
  // index 3.
  apply(0, "load,");
  ASSERT_EQ(banner_count(), 4);
  EXPECT_EQ(banner_at(3)->name, "later");
  EXPECT_TRUE(logged("> banner < error loading text file: banner\\nothing.txt"));
  // The line gave the hot key in lower case; the key press arrives as a capital and still matches.
  key(0, 'Q');
  EXPECT_EQ(st().banner, 3);
}

TEST_F(Banner, TwoByteTextsSkipTheirPrefix) {
  pack_bytes("banner\\one.txt", {0xFF});
  pack_bytes("banner\\empty.txt", {});
  ready("w wide.txt font=sans.ttf size=12 unicode\n"
        "o one.txt font=sans.ttf size=12 unicode\n"
        "e empty.txt font=sans.ttf size=12 unicode\n");
  ASSERT_EQ(banner_count(), 3);
  const banner_entry* w = banner_at(0);
  EXPECT_EQ(w->length, 4);
  EXPECT_EQ(std::string(w->text + 2, 4), std::string("h\0i\0", 4));
  // A single zero byte would be half a character here, so the text needs two of them as its end.
  EXPECT_EQ(std::string(w->text + 6, 2), std::string("\0\0", 2));  // ends in a zero character
  // Files shorter than the prefix show nothing rather than a negative length.
  EXPECT_EQ(banner_at(1)->length, 0);
  EXPECT_EQ(banner_at(2)->length, 0);
  // Half of the default 5000 ms has passed, when a text with a length would show about half its
  // bytes. With length 0 the reveal stays at 0.
  for (char k : {'O', 'E'}) EXPECT_EQ(lit_after(k, 2500), 0) << k;
}

TEST_F(Banner, MissingListSkipsTheRow) {
  open_pack();
  load({"banner"});
  EXPECT_TRUE(logged("Banner: error load dat\\banner\\list.txt"));
  // The failed load turns the row off, and the direct call below shows the error that the source
  // itself reports for it.
  EXPECT_EQ(source_rows[row_of("banner")].state, SOURCE_OFF);
  EXPECT_EQ(call(src_banner, MSG_LOAD).error, 1);
}

TEST_F(Banner, UnopenableFontDrawsNothing) {
  ready("a hello.txt font=gone.ttf size=12\nb hello.txt size=12\n");
  EXPECT_TRUE(logged("!! freetype: can't load fonts\\gone.ttf font !!"));
  ASSERT_EQ(banner_count(), 2);
  // Both entries stay in the list, one with a font that cannot be opened and one with none named.
  // 6000 ms is past the default show time of 5000, so a dark frame is due to the font and not to
  // an unfinished reveal.
  for (char k : {'A', 'B'}) EXPECT_EQ(lit_after(k, 6000), 0) << k;
}

TEST_F(Banner, RevealCountsBytes) {
  // The counts follow (length - 1) * elapsed / time_show + 1, held to 0..length. At 500 of 1000
  // ms, 10 * 500 / 1000 + 1 = 6. At -1 the division truncates to 0 and one byte is left, while
  // -250 gives -2 + 1 and is held at 0. A show time of 0 means the whole text.
  const struct {
    int32_t length;
    int64_t elapsed;
    int32_t time_show, n;
  } rows[] = {
      {11, 0, 1000, 1},    {11, 500, 1000, 6},  {11, 1000, 1000, 11}, {11, 9000, 1000, 11},
      {11, 500, 0, 11},    {0, 500, 1000, 0},   {11, -1, 1000, 1},    {11, -250, 1000, 0},
      {11, -5000, 1000, 0},
      {3000, 5000000, 9999999, 1500},  // (length - 1) x elapsed is past 32 bits
  };
  for (const auto& r : rows)
    EXPECT_EQ(banner_reveal(r.length, r.elapsed, r.time_show), r.n) << r.length << " " << r.elapsed;
}

TEST_F(Banner, RevealedPrefixGrowsFromTheMiddle) {
  ready();
  const struct {
    char key;
    int32_t entry, elapsed, n;
  } rows[] = {
      {'A', 0, 0, 1},   {'A', 0, 500, 6},    {'A', 0, 1000, 11},
      {'B', 1, 600, 3},  // "ab\n": the second line starts empty
      {'B', 1, 800, 4},  {'W', 2, 500, 2},  // one two-byte character
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(1, r.key) + " at " + std::to_string(r.elapsed));
    // The start is not 0, so a reveal that used the clock itself instead of the time since the
    // start would be caught.
    rec_clock_store(100);
    key(0, r.key);
    // This has to follow the hot key, which puts time_show back to 5000. With 1000, B at 600 ms
    // gives 4 * 600 / 1000 + 1 = 3 bytes.
    apply(0, "time_show,1000");
    key(0, 'S');
    rec_clock_store(100 + r.elapsed);
    render(0);
    text_picture p;
    prefix(&p, r.entry, r.n);
    std::vector<uint32_t> want = black();
    // The position comes from the width of the prefix and not of the full text, which is why the
    // banner grows outwards from the middle.
    place(&want, p.pic, centre_x(p.pic), bottom_y(p.pic));
    EXPECT_EQ(shown(0), want);
    // Guards the comparison above: two black frames would be equal as well.
    EXPECT_GT(lit(want), 0);
  }
}

TEST_F(Banner, PlacedBannersAndTheSecondOnTop) {
  ready();
  key(0, 'A');
  key(0, 'B', 0, 1);
  key(0, 'S');
  // A show time of 0 brings up the full text at once, so the clock plays no part here. -20 is a
  // real position partly off the left edge; -1, used further down, is the value that centres.
  for (const char* line : {"time_show,0", "time2_show,0", "pos_x,-20", "pos_y,3", "pos2_x,30", "pos2_y,10"})
    apply(0, line);
  render(0);
  text_picture a, b;
  prefix(&a, 0, 11);
  prefix(&b, 1, 5);
  std::vector<uint32_t> want = black();
  place(&want, a.pic, -20, 3);
  place(&want, b.pic, 30, 10);  // its black background covers the first
  EXPECT_EQ(shown(0), want);

  // Centred, pos_y is not used; the second banner follows its own show mode.
  apply(0, "pos_x,-1");
  apply(0, "pos_y,9999");
  // 2 is what the H key stores and 0 is what a selection leaves. Both hide a banner, and the first
  // stays in view until its own show is changed.
  st().show2 = 2;
  render(0);
  want = black();
  place(&want, a.pic, centre_x(a.pic), bottom_y(a.pic));
  EXPECT_EQ(shown(0), want);
  st().show = 0;
  st().show2 = 1;
  render(0);
  want = black();
  place(&want, b.pic, 30, 10);
  EXPECT_EQ(shown(0), want);
}

TEST_F(Banner, CycleAndClockSetBack) {
  ready();
  key(0, 'A');
  apply(0, "time_show,1000");
  // The cycle is shorter than the show time, so it ends in the middle of a reveal. At 1401 the
  // elapsed time is 401, past 400, and 10 * 401 / 1000 + 1 gives the 5 bytes still drawn in that
  // frame.
  apply(0, "time_cycle,400");
  rec_clock_store(1000);
  key(0, 'S');
  // Past the cycle: this frame still reveals by the old start, the next
  // begins again.
  rec_clock_store(1401);
  render(0);
  EXPECT_EQ(st().start, 1401);
  text_picture five, one;
  prefix(&five, 0, 5);
  prefix(&one, 0, 1);
  std::vector<uint32_t> want = black();
  place(&want, five.pic, centre_x(five.pic), bottom_y(five.pic));
  EXPECT_EQ(shown(0), want);
  render(0);
  want = black();
  place(&want, one.pic, centre_x(one.pic), bottom_y(one.pic));
  EXPECT_EQ(shown(0), want);

  // A clock set back before the start shows the first byte, as the start
  // does: 250 ms back once asked for the whole text up to a zero it does not
  // have, and further back for none of it.
  apply(0, "time_cycle,60000");
  // banner_reveal on its own gives 0 bytes for an elapsed time of -250, so the single byte
  // expected here depends on how the render treats a negative time.
  for (int32_t back : {1, 250, 1400, 30000}) {
    rec_clock_store(1401 - back);
    render(0);
    EXPECT_EQ(shown(0), want) << back;
  }
}

TEST_F(Banner, HotKeysSAndH) {
  ready();
  const struct {
    char key;
    uint8_t ctrl, lalt;
    int32_t banner, banner2, time_show, time2_show;
    uint8_t show, show2;
    int32_t start;
  } rows[] = {
      {'B', 0, 0, 1, -1, 5000, 5000, 0, 7, 0},
      {'W', 0, 1, -1, 2, 7, 5000, 7, 0, 0},
      {'A', 1, 0, -1, -1, 7, 7, 7, 7, 0},  // hot keys wait for Ctrl to go
      {'Z', 0, 0, -1, -1, 7, 7, 7, 7, 0},  // no banner has it
      {'S', 1, 0, -1, -1, 7, 7, 1, 1, 300},
      {'H', 1, 0, -1, -1, 7, 7, 2, 2, 0},
  };
  rec_clock_store(300);
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(1, r.key));
    banner_state& s = st();
    // -1 is no selection and 7 is a value none of these keys stores, so a field that a key wrongly
    // touches shows up.
    s.banner = s.banner2 = -1;
    s.time_show = s.time2_show = 7;
    s.show = s.show2 = 7;
    s.start = s.start2 = 0;
    key(0, r.key, r.ctrl, r.lalt);
    EXPECT_EQ(s.banner, r.banner);
    EXPECT_EQ(s.banner2, r.banner2);
    EXPECT_EQ(s.time_show, r.time_show);
    EXPECT_EQ(s.time2_show, r.time2_show);
    EXPECT_EQ(s.show, r.show);
    EXPECT_EQ(s.show2, r.show2);
    EXPECT_EQ(s.start, r.start);
    EXPECT_EQ(s.start2, r.start);
  }
}

TEST_F(Banner, StateLinesRestoreADeck) {
  ready();
  attach(1, "banner");
  key(0, 'B');
  key(0, 'W', 0, 1);
  // The times are set after the hot keys, since a selection would put them back to their defaults.
  for (const char* line : {"time_show,1200", "time2_show,3400", "time_cycle,9000", "time2_cycle,8000", "pos_x,5",
                           "pos_y,6", "pos2_x,-7", "pos2_y,8"})
    apply(0, line);
  const std::vector<std::string> lines = write(0);
  // The selections come first: applying banner2 resets the second position, which would undo
  // pos2_x and pos2_y if they came earlier. The last two lines carry no value; applying them sets
  // show to 1 and the start to the clock, 777.
  EXPECT_EQ(lines, (std::vector<std::string>{"banner,banner\\two.txt", "banner2,banner\\wide.txt", "time_show,1200",
                                             "time2_show,3400", "time_cycle,9000", "time2_cycle,8000", "pos_x,5",
                                             "pos_y,6", "pos2_x,-7", "pos2_y,8", "show", "show2"}));
  rec_clock_store(777);
  for (const std::string& l : lines) apply(1, l);
  const banner_state& b = st(1);
  EXPECT_EQ(b.banner, 1);
  EXPECT_EQ(b.banner2, 2);
  EXPECT_EQ(b.time_show, 1200);
  EXPECT_EQ(b.time2_show, 3400);
  EXPECT_EQ(b.time_cycle, 9000);
  EXPECT_EQ(b.time2_cycle, 8000);
  EXPECT_EQ(b.pos_x, 5);
  EXPECT_EQ(b.pos_y, 6);
  EXPECT_EQ(b.pos2_x, -7);
  EXPECT_EQ(b.pos2_y, 8);
  EXPECT_EQ(b.show, 1);
  EXPECT_EQ(b.show2, 1);
  EXPECT_EQ(b.start, 777);
  EXPECT_EQ(b.start2, 777);
}

TEST_F(Banner, StateLineValues) {
  ready("a hello.txt\nn hello.txt name=<none>\n");
  // No selection writes a name no banner can have, and applying it changes
  // nothing.
  std::vector<std::string> lines = write(0);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "banner,<none>");
  EXPECT_EQ(lines[1], "banner2,<none>");
  // With 0 selected beforehand, both a cleared selection and a jump to entry 1 would be noticed.
  st().banner = 0;
  st().banner2 = 0;
  apply(0, lines[0]);
  apply(0, lines[1]);
  EXPECT_EQ(st().banner, 0);
  EXPECT_EQ(st().banner2, 0);

  const struct {
    const char* line;
    size_t field;
    int32_t want;
  } rows[] = {
      {"time_show,-5", offsetof(banner_state, time_show), 0},
      {"time2_show,12345678", offsetof(banner_state, time2_show), 9999999},
      {"time_cycle,99999999999", offsetof(banner_state, time_cycle), 9999999},
      {"time2_cycle,250", offsetof(banner_state, time2_cycle), 250},
      {"pos_x,-300", offsetof(banner_state, pos_x), -300},
      {"pos2_y,5000", offsetof(banner_state, pos2_y), 5000},
      {"banner,unknown", offsetof(banner_state, banner), 0},
      {"banner2,BANNER\\HELLO.TXT", offsetof(banner_state, banner2), 0},  // lines are lower-cased
      {"unknown,3", offsetof(banner_state, pos_y), 77},
  };
  for (const auto& r : rows) {
    st().pos_y = 77;
    apply(0, r.line);
    // The field is reached by its byte offset and read as int32_t, so a row may name only fields
    // of that type.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&st()) + r.field), r.want) << r.line;
  }
  st().pos2_x = st().pos2_y = 4;
  apply(0, "banner2,banner\\hello.txt");
  EXPECT_EQ(st().pos2_x, -1);  // a selection puts it back in the middle
  EXPECT_EQ(st().pos2_y, -1);
}

TEST_F(Banner, TemplateOnAttachAndLeave) {
  ready();
  // The pointer leads to the template the source keeps, so the junk written through it is still
  // there at the next message. Selections, times and positions have to be restored; both starts
  // and both show modes keep what they had.
  banner_state* t = static_cast<banner_state*>(call(src_banner, MSG_LOAD).default_state);
  *t = banner_state{3, 44, 5, 6, 7, 2, 8, 55, 9, 10, 11, 1, 12, 13};
  for (uint8_t msg : {MSG_ATTACH, MSG_LEAVE}) {
    const source_call rec = call(src_banner, msg);
    EXPECT_EQ(rec.state_size, sizeof(banner_state));
    const banner_state& d = *static_cast<banner_state*>(rec.default_state);
    EXPECT_EQ(d.banner, -1);
    EXPECT_EQ(d.banner2, -1);
    EXPECT_EQ(d.start, 44);
    EXPECT_EQ(d.start2, 55);
    EXPECT_EQ(d.show, 2);
    EXPECT_EQ(d.show2, 1);
    EXPECT_EQ(d.time_show, 5000);
    EXPECT_EQ(d.time2_show, 5000);
    EXPECT_EQ(d.time_cycle, 60000);
    EXPECT_EQ(d.time2_cycle, 60000);
    EXPECT_EQ(d.pos_x + d.pos_y + d.pos2_x + d.pos2_y, -4);
    // The first message has cleaned the template, so the second needs something to put right
    // again.
    t->banner = 3;
  }
}

TEST_F(Banner, LongLinesAndNames) {
  const std::string name(300, 'n');
  std::string line = "a hello.txt font=sans.ttf size=12 name=" + name + " x";
  // Pads the line to 1023 bytes. The blank before the x ends the name, so the padding falls into a
  // separate word and the name stays at 300.
  line += std::string(1023 - line.size(), 'x');
  ready(line + "\n");
  ASSERT_EQ(banner_count(), 1);
  // A name given in the line is not cut to 31 bytes as a default name is.
  EXPECT_EQ(banner_at(0)->name, name);
  key(0, 'A');
  EXPECT_EQ(write(0)[0], "banner," + name);
  st().banner = -1;
  apply(0, "banner," + name);
  EXPECT_EQ(st().banner, 0);
  apply(0, "load,b hello.txt name=" + std::string(2000, 'm'));
  EXPECT_EQ(banner_count(), 2);
  key(0, 'S');
  render(0);
  EXPECT_GT(lit(shown(0)), 0);
}

}  // namespace
