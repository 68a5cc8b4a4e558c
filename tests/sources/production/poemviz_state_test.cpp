// The poemviz state lines: one table of lines applied, the 73 lines message 5
// writes, the round trip, "load", bad input, and the panel's actions on the
// template.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "sources/3d/colours.h"
#include "tests/sources/production/poemviz_fixture.h"

namespace {

using namespace poemviz_test;

// Tests in this class start from the default pack with the source ready and a slot in deck 0. The
// pack lists three banners, 0 to 2, so a banner loaded by a test gets index 3.
class PoemvizState : public PoemvizTest {
 protected:
  void SetUp() override {
    PoemvizTest::SetUp();
    pack_default();
    ready();
  }
};

// One state line and what it must leave in one field. The field is held as a byte offset into
// poemviz_state, so a single loop can check fields of different names; byte tells a one-byte field
// from a four-byte one.
struct line_case {
  const char* line;
  size_t field;
  int32_t want;
  bool byte;
};
// The two macros differ only in the width flag. It must match the field's real width, or the check
// would read neighbouring bytes or only a part of the number.
#define PV_I(line, f, v) {line, offsetof(poemviz_state, f), v, false}
#define PV_B(line, f, v) {line, offsetof(poemviz_state, f), v, true}
// time_show is held to 0..9999999, while hor_e takes 99999999 as it is. Byte fields keep the low
// eight bits: 257 - 256 = 1 and 258 - 256 = 2. Names match in either case and with blanks around
// them, and a value that is no number reads as 0.
const line_case pv_line_cases[] = {
    PV_I("time_show,12345678", time_show, 9999999),
    PV_I("time_show,-5", time_show, 0),
    PV_B("alfa_inv,257", alfa_inv, 1),
    PV_I("mid_x_fmul,7", mid_x_fmul, 7),
    PV_I(" HOR_E , 99999999 ", hor_e, 99999999),  // no clamp
    PV_I("pos_xs,0", pos_xs, 0),
    PV_I("line_n,-3", line_n, -3),
    PV_B("grad_type,258", grad_type, 2),
    PV_I("param1,-1", param1, -1),
    PV_I("x,abc", x, 0),
    PV_I("unknown,5", param1, 64),  // changes nothing
    PV_I("layout,3", layout, 0),    // not a state line
};
#undef PV_I
#undef PV_B

// The attach before each row puts the slot back to its defaults. The "unknown" row needs this: it
// expects param1 at 64, though an earlier row has set it to -1.
TEST_F(PoemvizState, LinesSetTheirFields) {
  for (const line_case& c : pv_line_cases) {
    SCOPED_TRACE(c.line);
    attach(0, "poemviz");
    apply(0, c.line);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&st()) + c.field;
    int32_t got;
    // A byte field is read alone, as a four-byte read would take in the fields after it. The wider
    // ones are copied out, which avoids reading an int32_t through a byte pointer.
    if (c.byte)
      got = *p;
    else
      std::memcpy(&got, p, sizeof got);
    EXPECT_EQ(got, c.want);
  }
  // Colour parts keep their low byte too: 300 becomes 44 and -1 becomes 255.
  apply(0, "col2,300,20,-1");
  EXPECT_EQ(st().col2[0], 44);
  EXPECT_EQ(st().col2[1], 20);
  EXPECT_EQ(st().col2[2], 255);
  // Selecting a banner by name ignores case and sets x and y back to -1. A name that matches
  // nothing leaves the selection and x alone, as the second half shows with x at 5.
  st().x = st().y = 5;
  apply(0, "BANNER,First");
  EXPECT_EQ(st().banner, 0);
  EXPECT_EQ(st().x, -1);
  EXPECT_EQ(st().y, -1);
  st().x = 5;
  apply(0, "banner,nobody");
  EXPECT_EQ(st().banner, 0);
  EXPECT_EQ(st().x, 5);
  apply(0, "mid_x_fmul,7");
  const std::vector<std::string> lines = write(0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "mid_x_fmul,7"), lines.end());
}

// A 640 x 480 frame, so that the default centre is written as 320 and 240. SetUp replaces the
// inherited one and packs nothing, so a test must pack and call ready itself.
class PoemvizWide : public PoemvizTest {
 protected:
  void SetUp() override { begin(640, 480); }
};

// The order of the lines is part of the check. The first 15 and the last 35 (38 to 72) are
// compared whole; of those between, four are picked out by index.
TEST_F(PoemvizWide, WritesSeventyThreeLinesAfterAttach) {
  pack_default();
  ready();
  const std::vector<std::string> lines = write(0);
  ASSERT_EQ(lines.size(), 73u);
  const std::vector<std::string> head(lines.begin(), lines.begin() + 15);
  EXPECT_EQ(head, (std::vector<std::string>{"banner,", "time_show,0", "x,-1", "y,-1", "alfa_max,255",
                                            "alfa_freq,10000", "alfa_fmul,0", "alfa_amp,0", "scale,512",
                                            "scale_time,10000", "scale_fmul,0", "scale_amp,0", "hor_s,0",
                                            "hor_e,1024", "pos_x,0"}));
  const std::vector<std::string> tail(lines.begin() + 38, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "global_z,1", "line,0", "circ,0", "circ_full,0", "alfa_inv,0", "alfa_mid,0",
                      "line_alfa_glob,1", "circ_alfa_glob,1", "line_alfa,128", "circ_alfa,128", "line_n,0",
                      "line_scale,0", "circ_scale,0", "mid_x,320", "mid_y,240", "mid_x_freq,10000", "mid_x_fmul,0",
                      "mid_x_amp,0", "mid_y_freq,10000", "mid_y_fmul,0", "mid_y_amp,0", "font_scale,64",
                      "font_scale_freq,10000", "font_scale_fmul,0", "font_scale_amp,0", "col_grad,0",
                      "grad_type,0", "grad_swap,0", "param1,64", "param2,8", "col1,255,255,255",
                      "col2,255,255,255", "col3,255,255,255", "col4,255,255,255", "show"}));
  EXPECT_EQ(lines[22], "pos_za,0");
  EXPECT_EQ(lines[23], "rot_x,0");
  EXPECT_EQ(lines[34], "rot_zadd,0");
  EXPECT_EQ(lines[37], "shift_z,0");
}

// Every written line changed to a value of its own, written, and applied to
// a fresh slot: the same lines come back.
TEST_F(PoemvizState, RoundTripRestoresEveryField) {
  std::vector<std::string> changed;
  int v = 2;
  for (const std::string& l : write(0)) {
    const std::string name = l.substr(0, l.find(','));
    // The banner line needs a name that exists, a colour line needs three values, and "show" is
    // left out because it carries none. The length test keeps col_grad, which takes one number,
    // apart from col1 to col4.
    if (name == "banner")
      changed.push_back("banner,second");
    else if (name.rfind("col", 0) == 0 && name.size() == 4)
      changed.push_back(name + "," + std::to_string(v) + "," + std::to_string(v + 1) + "," + std::to_string(v + 2));
    else if (name != "show")
      changed.push_back(name + "," + std::to_string(v));
    v += 3;
  }
  for (const std::string& l : changed) apply(0, l);
  const std::vector<std::string> first = write(0);
  ASSERT_EQ(first.size(), 73u);
  // "show" is the last line written and the one dropped from changed, so the 72 changed lines
  // stand at the same indexes in both lists.
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_EQ(first[i], changed[i]);
  attach(1, "poemviz");
  // The clock is set before the lines are applied because "show" stamps show_time from it.
  rec_clock = 4321;
  // The written order matters here: "banner" comes before "x" and "y", and since it resets both to
  // -1, applying it later would lose their values.
  for (const std::string& l : first) apply(1, l);
  EXPECT_EQ(write(1), first);
  EXPECT_EQ(st(1).banner, 1);
  EXPECT_EQ(st(1).show_flag, 1);
  EXPECT_EQ(st(1).show_time, 4321);
}

// With no banner selected the name is empty, and applying it back selects
// nothing, not even a banner of an empty name.
TEST_F(PoemvizState, NoBannerWritesAnEmptyName) {
  poemviz_parse_banner("");  // an empty list line: an empty name
  ASSERT_STREQ(banner(poemviz.poemviz_banner_count - 1).name, "");
  const std::vector<std::string> lines = write(0);
  ASSERT_EQ(lines.size(), 73u);
  EXPECT_EQ(lines[0], "banner,");
  apply(0, lines[0]);
  EXPECT_EQ(st().banner, -1);
}

TEST_F(PoemvizState, LoadAppendsWhileThereIsRoom) {
  // A load line takes the same fields as a line of the banner list, and the new banner's words are
  // split at once: the count of 20 is checked before anything selects it.
  apply(0, "load,D three.txt name=again font=dejavu.ttf size=12");
  ASSERT_EQ(poemviz.poemviz_banner_count, 4);
  EXPECT_EQ(banner(3).key, 'D');
  EXPECT_STREQ(banner(3).name, "again");
  EXPECT_EQ(words(3).size(), 20u);
  apply(0, "banner,again");
  EXPECT_EQ(st().banner, 3);
  while (poemviz.poemviz_banner_count < POEMVIZ_BANNERS) apply(0, "load,k none.txt");
  // With the list full, a further load is dropped and replaces nothing: the last banner still has
  // the name made from none.txt.
  apply(0, "load,k more.txt name=more");
  EXPECT_EQ(poemviz.poemviz_banner_count, POEMVIZ_BANNERS);
  EXPECT_STREQ(banner(POEMVIZ_BANNERS - 1).name, "poemviz\\none.txt");
}

// Overlong names and values, zero periods and extreme numbers: applied one
// at a time, each followed by a render, a step and a key, all clean under
// the sanitizers.
TEST_F(PoemvizState, BadLinesAreHarmless) {
  std::vector<std::string> lines = {
      std::string(300, 'n') + "," + std::string(300, '7'),
      "banner," + std::string(300, 'b'),
      "load,k " + std::string(1000, 'f') + ".txt name=" + std::string(200, 'q') + " font=" + std::string(300, 'g'),
      "col1," + std::string(300, '9') + ",-99999999999,x",
      "line,1",
      "circ,1",
  };
  // The names come from the written lines, so a newly added state line is tried as well. A colour
  // name gets a single value here, which also tries a line with its other parts absent.
  for (const std::string& l : write(0)) {
    const std::string name = l.substr(0, l.find(','));
    if (name == "banner" || name == "show" || name == "circ_scale") continue;
    for (const char* v : {"0", "-1", "2147483647", "-2147483648"}) lines.push_back(name + "," + v);
  }
  apply(0, "banner,first");
  apply(0, "line,1");
  int32_t ms = 0;
  for (const std::string& l : lines) {
    SCOPED_TRACE(l.substr(0, 60));
    // A fresh slot for each line keeps one bad value from hiding or causing the effect of the
    // next. The banner, lines and circles are switched on first so that the render has words to
    // project and join.
    attach(0, "poemviz");
    apply(0, "banner,first");
    apply(0, "line,1");
    apply(0, "circ,1");
    apply(0, l);
    // The clock moves on by 777 ms for each line, so the waves are met at changing phases.
    render_at(ms += 777);
    step(0, 20);
    // The digit keys lay the words out again, which puts extreme layout parameters to use.
    key(0, '1');
    key(0, '3');
  }
  // Three banners from the pack and one from the long load line. Its path and font are kept whole,
  // while the name is cut to 31 characters.
  EXPECT_EQ(poemviz.poemviz_banner_count, 4);
  EXPECT_EQ(banner(3).path, "poemviz\\" + std::string(1000, 'f') + ".txt");
  EXPECT_EQ(std::string(banner(3).name), std::string(31, 'q'));
  EXPECT_EQ(banner(3).font, "fonts\\" + std::string(300, 'g'));
}

// ---- panel actions and label ---------------------------------------------------------

TEST_F(PoemvizState, PanelActionsChangeTheTemplate) {
  // These actions work on the template, not on a deck's slot, so the fields are spoiled there
  // first.
  poemviz_state& t = poemviz.templ;
  t.x = t.y = 9, t.alfa_max = 3, t.hor_e = 7, t.scale_time = 5, t.pos_xs = 0, t.rot_zs = 0, t.rot_za = 4;
  t.offset_x = 2, t.focal = 1;
  poemviz_reset_pos();
  EXPECT_EQ(t.x, -1);
  EXPECT_EQ(t.alfa_max, 255);
  // The reset is not a return to a new slot's values: a new slot starts with hor_e 1024 and
  // scale_time 10000, the reset gives 512 and 0.
  EXPECT_EQ(t.hor_e, 512);
  EXPECT_EQ(t.scale_time, 0);
  EXPECT_EQ(t.pos_xs, 1);
  EXPECT_EQ(t.rot_zs, 1);
  EXPECT_EQ(t.rot_za, 0);
  EXPECT_EQ(t.offset_x, 0.0f);
  EXPECT_EQ(t.focal, 512.0f);
  t.rot_xadd = t.rot_yadd = t.rot_zadd = 9;
  poemviz_reset_rot();
  EXPECT_EQ(t.rot_xadd + t.rot_yadd + t.rot_zadd, 0);
  t.shift_x = t.shift_y = t.shift_z = 9;
  poemviz_reset_shift();
  EXPECT_EQ(t.shift_x + t.shift_y + t.shift_z, 0);
  t.line_scale = t.circ_scale = 9;
  poemviz_reset_scales();
  EXPECT_EQ(t.line_scale + t.circ_scale, 0);
  // The 256 * c shows that only the low byte of a band is taken: band 3, part 1 holds 768 + 31 =
  // 799 and gives 31 in col4.
  for (int c = 0; c < 5; ++c)
    for (int k = 0; k < 3; ++k) colour_bands[c][k] = 256 * c + 10 * c + k;
  poemviz_take_colours();
  EXPECT_EQ(t.col1[2], 2);
  EXPECT_EQ(t.col2[0], 10);
  EXPECT_EQ(t.col4[1], 31);
  // The bands are shared by the whole program, so they are put back for whatever runs next.
  colour_bands_reset();
  // The layout menu works on the template's banner.
  t.banner = 2;
  // Layout 2 is the grid, whose second word is one depth step of 64 on from -512, at -448.
  poemviz_layout_menu(2);
  EXPECT_EQ(t.layout, 2);
  EXPECT_EQ(words(2)[1]->z, -448.0f);
}

TEST_F(PoemvizState, LabelNamesTheSelectedBanner) {
  // A name is padded or cut to 20 characters after the five of the prefix; "no text" is padded to
  // 19, which makes that label 24 long.
  poemviz.templ.banner = -1;
  EXPECT_EQ(std::string(poemviz_gui_label()), "~181~no text" + std::string(12, ' '));
  EXPECT_EQ(std::string(poemviz_gui_label()).size(), 24u);
  poemviz.templ.banner = 0;
  EXPECT_EQ(std::string(poemviz_gui_label()), "~181~first" + std::string(15, ' '));
  // The 26 letters are below the 31 a name can hold, so the cut after "t" is the label's own.
  apply(0, "load,k x.txt name=abcdefghijklmnopqrstuvwxyz");
  poemviz.templ.banner = 3;
  EXPECT_EQ(std::string(poemviz_gui_label()), "~181~abcdefghijklmnopqrst");
}

}  // namespace
