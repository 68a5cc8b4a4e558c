/*
 * Checks the text, number, path, angle and clock helpers against tables of inputs and expected
 * results, with most rows chosen for an edge case. The string copiers tested for overflow share
 * one contract: the copy is cut to the room there is, while the returned length is that of the
 * uncut result. Several buffers start out filled with a marker, so a missing terminator, a write
 * past the end or a result left alone shows up. The spectrum test works on a global array and
 * resets it before and after.
 */
#include "core/base/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Only spaces are stripped at the ends: a tab stays and also shields what stands beside it, so
// "\tX " loses its last space but keeps the tab. Inner spaces survive.
TEST(TextTrim, Table) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  Ab C  ", "ab c"}, {"   ", ""},       {"", ""},
      {"x\t", "x\t"},       {"\tX ", "\tx"}, {"MiXeD-Case_09", "mixed-case_09"},
  };
  for (auto& c : cases) {
    char buf[32];
    // trim edits its argument in place, so it needs a writable copy of the literal.
    std::strcpy(buf, c.in);
    trim(buf);
    EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
  }
}

// Fields count from 0, and a negative index reads field 0. An index past the last field gives an
// empty text, just like an empty field between two separators. With trim 0 the field is copied as
// it stands, so " Y " keeps both its spaces and its capital.
TEST(TextFields, Table) {
  struct {
    const char* text;
    int n;
    char sep;
    uint8_t trim;
    const char* out;
  } cases[] = {
      {"Insert, Foo ,bar", 0, ',', 1, "insert"},
      {"Insert, Foo ,bar", 1, ',', 1, "foo"},
      {"Insert, Foo ,bar", 2, ',', 1, "bar"},
      {",a", 0, ',', 1, ""},
      {",a", 1, ',', 1, "a"},
      {"a,b", 5, ',', 1, ""},
      {"a,,b", 1, ',', 1, ""},
      {"a,,b", 2, ',', 1, "b"},
      {"x, Y ", 1, ',', 0, " Y "},
      {"x, Y ", -3, ',', 0, "x"},
      {"640x480", 1, 'x', 1, "480"},
  };
  for (auto& c : cases) {
    char out[32];
    // With no zero byte in the buffer beforehand, the comparison below also proves that a
    // terminator was written, even for an empty field.
    std::memset(out, '#', sizeof out);
    // The length is counted after trimming: " Foo " gives 3, not 5.
    EXPECT_EQ(field_n(c.text, out, c.n, c.sep, c.trim), std::strlen(c.out));
    EXPECT_STREQ(out, c.out) << '"' << c.text << "\" field " << c.n;
  }

  // The fixed-position copiers read fields 0 to 4 of a comma list.
  const char* five = "A, B ,c,D,e ,f";
  char out[8];
  // These copiers trim and lower-case without being asked: "D" comes out as "d" and "e " as "e".
  field_first(five, out);
  EXPECT_STREQ(out, "a");
  field_second(five, out);
  EXPECT_STREQ(out, "b");
  field_third(five, out);
  EXPECT_STREQ(out, "c");
  field_fourth(five, out);
  EXPECT_STREQ(out, "d");
  field_fifth(five, out);
  EXPECT_STREQ(out, "e");
}

TEST(TextFields, LongFieldIsCutAndReportsItsLength) {
  // Sixteen bytes of room, a 40-character field: the copy stops at 15
  // characters, the guard bytes after the array stay untouched, and the
  // returned length tells the caller the field was longer.
  struct {
    char out[16];
    char guard[8];
  } buf;
  std::memset(&buf, '#', sizeof buf);
  const std::string field(40, 'Q');
  const std::string text = "a, " + field + " ,c";
  // The field is " QQ...Q " with a space at each end; 40 rather than 42 shows that the reported
  // length leaves the trimmed spaces out.
  EXPECT_EQ(field_second(text.c_str(), buf.out), 40u);
  EXPECT_EQ(std::string(buf.out), std::string(15, 'q'));
  EXPECT_EQ(std::string(buf.guard, sizeof buf.guard), std::string(8, '#'));

  char tiny[4];
  // The quotes are not counted: a long quoted has 13 characters, of which three and the terminator
  // fit into four bytes.
  EXPECT_EQ(token_n("\"a long quoted\" x", tiny, 0, ' ', '"'), 13u);
  EXPECT_STREQ(tiny, "a l");
  // The full text would be "mix_point,output", 9 + 1 + 6 = 16 characters, so key, comma and name
  // share one limit.
  EXPECT_EQ(option_name(tiny, "mix_point", 0, "output|mix1"), 16u);
  EXPECT_STREQ(tiny, "mix");

  // A zero capacity writes nothing at all.
  char untouched = '#';
  EXPECT_EQ(field_n("abc", &untouched, 0, 0, ',', 1), 3u);
  EXPECT_EQ(untouched, '#');
}

// A quote groups words only at the start of a token. Separators are not merged, so "a  b" has an
// empty token 1 and b is token 2. After a closing quote one byte is skipped as the separator,
// whatever it is: in "ab"xy z the x is lost and token 1 starts at y.
TEST(TextTokens, Table) {
  const char* cmd = "\"C:\\My Files\\Set.lvs\" 1 FS";
  struct {
    const char* text;
    int n;
    const char* out;
  } cases[] = {
      {cmd, 0, "c:\\my files\\set.lvs"},
      {cmd, 1, "1"},
      {cmd, 2, "fs"},
      {cmd, 3, ""},
      {"a  b", 1, ""},
      {"a  b", 2, "b"},
      {"x a\"b c", 1, "a\"b"},        // a quote inside a token is ordinary
      {"x a\"b c", 2, "c"},
      {"\"open", 0, "open"},          // no closing quote: runs to the end
      {"\"open", 1, ""},
      {"\"ab\"", 1, ""},              // closing quote at the very end
      {"\"ab\"xy z", 1, "y"},         // the byte after the quote is eaten
  };
  for (auto& c : cases) {
    char out[64];
    token_n(c.text, out, c.n, ' ', '"');
    EXPECT_STREQ(out, c.out) << '"' << c.text << "\" token " << c.n;
  }
}

// An empty or absent field converts to 0, so the result alone can't tell it from a real zero. In
// "12912" with '9' as separator, field 0 is "12" although the digits run on.
TEST(TextFieldInt, Table) {
  struct {
    const char* text;
    int n;
    char sep;
    int v;
  } cases[] = {
      {"640x480", 0, 'x', 640},
      {"640x480", 1, 'x', 480},
      {"640x480", 2, 'x', 0},
      {"a,,7", 1, ',', 0},
      {"a, -7 ,b", 1, ',', -7},
      // The field ends at its separator even where the conversion would go on.
      {"-5", 0, '-', 0},
      {"7 8", 0, ' ', 7},
      {"a  12", 1, ' ', 0},
      {"12912", 0, '9', 12},
      // No fixed buffer: a field of any length converts, saturating.
      {"x,00000000000000000000000000000000000042", 1, ',', 42},
      {"x,99999999999", 1, ',', 2147483647},
  };
  for (auto& c : cases)
    EXPECT_EQ(field_int(c.text, c.n, c.sep), c.v) << '"' << c.text << "\" field " << c.n;
}

TEST(TextNumbers, Table) {
  EXPECT_EQ(char_lower('Q'), 'q');
  EXPECT_EQ(char_lower('q'), 'q');
  // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so these two lines catch a range that is
  // one too wide.
  EXPECT_EQ(char_lower('@'), '@');
  EXPECT_EQ(char_lower('['), '[');

  // One leading minus is allowed, a plus or a space is not. Empty text and a lone minus count as
  // integers, so a 1 here does not promise a digit.
  struct {
    const char* text;
    int v;
  } integers[] = {{"", 1}, {"-", 1}, {"-12", 1}, {"0042", 1}, {"+3", 0}, {"1.5", 0}, {" 1", 0}, {"--1", 0}};
  for (auto& c : integers) EXPECT_EQ(is_integer(c.text), c.v) << '"' << c.text << '"';

  // More than eight digits give 0 instead of a wrapped value. A bad digit does not end the number:
  // in "1g" the 1 still moves up one hex place, giving 16 rather than 1.
  struct {
    const char* text;
    uint32_t v;
  } hex[] = {{"ff", 255}, {"FF", 255}, {"123456789", 0}, {"1g", 16}, {"", 0}, {"ffffffff", 0xFFFFFFFFu}, {"0aB", 0xAB}};
  for (auto& c : hex) EXPECT_EQ(parse_hex(c.text), c.v) << '"' << c.text << '"';

  // The last three rows have min above max and fix the order of the tests: min is compared first
  // and returned at once. With 10..0, 5 is below min and gives 10, while 15 and 10 pass that test,
  // exceed max and give 0.
  struct {
    int v, min, max, out;
  } clamps[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 10, 0, 10}, {15, 10, 0, 0}, {10, 10, 0, 0}};
  for (auto& c : clamps) EXPECT_EQ(clamp_int(c.v, c.min, c.max), c.out) << c.v << " in " << c.min << ".." << c.max;

  EXPECT_EQ(atoi_clamp("50", 1, 10), 10);
  EXPECT_EQ(atoi_clamp(" -5x", -10, 10), -5);
  EXPECT_EQ(atoi_clamp("99999999999", 0, 100), 100);

  // The last argument replaces results that are not finite, including "1e400", which overflows a
  // double. A finite value out of range is clamped instead, so "1e30" gives 8. Hex is understood:
  // "0x10" is 16, clamped to 8; text without a number gives 0.
  struct {
    const char* text;
    double v;
  } floats[] = {{"1.25", 1.25},  {" -2.5x", -2.5}, {"1e30", 8},  {"-1e30", -8}, {"inf", 0.5}, {"-INF", 0.5},
                {"nan", 0.5},    {"1e400", 0.5},   {"", 0},      {"x", 0},       {"8", 8},     {"0x10", 8}};
  for (auto& c : floats) EXPECT_EQ(atof_clamp(c.text, -8, 8, 0.5), c.v) << '"' << c.text << '"';

  // A number is true when it is not 0, whatever its sign. Words must match exactly, so "ON" is
  // false.
  struct {
    const char* text;
    int v;
  } bools[] = {{"off", 0}, {"on", 1}, {"0", 0}, {"2", 1}, {"-1", 1}, {"ON", 0}, {"yes", 0}, {"", 0}};
  for (auto& c : bools) EXPECT_EQ(parse_bool(c.text), c.v) << '"' << c.text << '"';

  // Stricter than parse_bool: four exact texts are known, and -1 lets the caller tell a bad text
  // from off.
  struct {
    const char* text;
    int v;
  } on_off[] = {{"off", 0}, {"0", 0}, {"on", 1}, {"1", 1}, {"On", -1}, {" on", -1}, {"", -1}, {"2", -1}};
  for (auto& c : on_off) EXPECT_EQ(parse_on_off(c.text), c.v) << '"' << c.text << '"';

  // 12, 34 and 56 pass as they are; other numbers are clamped to 1..6, so 35 becomes 6 and -3
  // becomes 1. Text that is no number counts as 0 and ends up as 1, so 0 comes from "off" alone.
  struct {
    const char* text;
    int v;
  } modes[] = {{"off", 0}, {"34", 34}, {"12", 12}, {"56", 56}, {"35", 6},
               {"7", 6},   {"0", 1},   {"-3", 1},  {"3", 3},   {"x", 1}};
  for (auto& c : modes) EXPECT_EQ(parse_off_or_mode(c.text), c.v) << '"' << c.text << '"';
}

// With a key the result is "key,name", without one just the name. An index past the list leaves
// the name empty but keeps the key and comma, as in "size,".
TEST(TextOptions, NamesByIndex) {
  struct {
    const char* key;
    uint8_t index;
    const char* list;
    const char* out;
  } cases[] = {
      {"mix_point", 0, "output|mix1|mix2|mix3|src1|src2|src3|src4", "mix_point,output"},
      {nullptr, 1, "small| Normal |wide", "normal"},
      {nullptr, 3, "small|normal|wide", ""},
      {"size", 3, "small|normal|wide", "size,"},
      {nullptr, 1, "a||c", ""},
  };
  for (auto& c : cases) {
    char out[64];
    option_name(out, c.key, c.index, c.list);
    EXPECT_STREQ(out, c.out) << "index " << int(c.index) << " of " << c.list;
  }
}

// A result of 1 does not mean that dest was written: "9" is accepted as a number but lies past the
// three names, so dest keeps its value. Empty text is taken as index 0, in line with is_integer.
// The given text is not lower-cased, which is why "Adds" fails.
TEST(TextOptions, ParseNamesAndIndexes) {
  const char* list = "cross|adds|blow";
  struct {
    const char* text;
    int result;
    int stored;  // -1: dest unchanged
  } cases[] = {
      {"adds", 1, 1}, {"2", 1, 2},  {"9", 1, -1},    {"Adds", 0, -1},
      {"", 1, 0},     {"-1", 0, -1}, {"stripe", 0, -1}, {"99999999999", 1, -1},
  };
  for (auto& c : cases) {
    // 77 is no index of this list, so an unwanted store can't pass for an unchanged dest.
    uint8_t dest = 77;
    EXPECT_EQ(option_parse(&dest, c.text, list), c.result) << '"' << c.text << '"';
    EXPECT_EQ(dest, c.stored < 0 ? 77 : c.stored) << '"' << c.text << '"';
  }

  // Names in the list are trimmed and lower-cased before the comparison, and
  // the search stops at the first empty name.
  uint8_t dest = 0;
  EXPECT_EQ(option_parse(&dest, "wide", "small| NORMAL || wide"), 0);
  EXPECT_EQ(option_parse(&dest, "normal", "small| NORMAL || wide"), 1);
  EXPECT_EQ(dest, 1);

  // Names of any length are compared whole.
  const std::string long_name(100, 'z');
  const std::string long_list = "a|" + long_name;
  EXPECT_EQ(option_parse(&dest, long_name.c_str(), long_list.c_str()), 1);
  EXPECT_EQ(dest, 1);
  // One character short of the listed name: a matching prefix is not enough.
  EXPECT_EQ(option_parse(&dest, std::string(99, 'z').c_str(), long_list.c_str()), 0);
}

// The table fits an angle truncated within its quadrant and then mirrored from a base. For 45
// degrees the 512 form has 63, which gives 256 - 63 = 193, 256 + 63 = 319 and 511 - 63 = 448 in
// the other quadrants. The +x axis yields the top value, 511, while a point just beside it yields
// 0. Equal points differ between the two forms: 256 against 0.
TEST(TextAngles, AllDirectionsAndEqualPoints) {
  struct {
    int x1, y1;
    int a512, a1024;
  } cases[] = {
      {10, 10, 63, 127},    // dx > 0, dy > 0: atan(1) * scale, truncated
      {10, 0, 511, 1023},   // +x axis
      {10, -10, 448, 896},  // dx > 0, dy < 0
      {0, 10, 129, 257},    // +y axis
      {0, -10, 383, 767},   // -y axis
      {-10, 10, 193, 385},  // dx < 0, dy > 0
      {-10, 0, 256, 512},   // -x axis
      {-10, -10, 319, 639}, // dx < 0, dy < 0
      {0, 0, 256, 0},       // equal points
      {100, 1, 0, 1},       // a small angle
  };
  for (auto& c : cases) {
    EXPECT_EQ(angle512(0, 0, c.x1, c.y1), c.a512) << c.x1 << ',' << c.y1;
    EXPECT_EQ(angle1024(0, 0, c.x1, c.y1), c.a1024) << c.x1 << ',' << c.y1;
  }
  EXPECT_EQ(angle512(5, 5, 5, 5), 256);
  EXPECT_EQ(angle1024(5, 5, 5, 5), 0);
  // The same differences as from (0, 0) to (10, 10), so the same 63: the position itself does not
  // matter.
  EXPECT_EQ(angle512(5, 5, 15, 15), 63);
  // Far-apart points do not overflow the differences.
  EXPECT_EQ(angle512(-2147483647 - 1, 0, 2147483647, 0), 511);
}

TEST(TextClock, FormatsAFixedTime) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and prints as 03.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 3;
  t.tm_hour = 9;
  t.tm_min = 15;
  t.tm_sec = 7;
  // The text is day, month, year, a dash, then the time: 13 characters, which with the terminator
  // fill the array exactly.
  char out[14];
  std::memset(out, '#', sizeof out);
  date_time_string_at(out, t);
  EXPECT_STREQ(out, "030324-091507");
  // 32400000 + 900000 + 7000 = 33307000.
  EXPECT_EQ(time_of_day_ms_at(t), 9 * 3600000 + 15 * 60000 + 7 * 1000);

  t.tm_year = 2000 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  date_time_string_at(out, t);
  EXPECT_STREQ(out, "311200-235959");
  EXPECT_EQ(time_of_day_ms_at(t), 86399000);

  // The live forms give a text of the same shape and a time within the day.
  date_time_string(out);
  EXPECT_EQ(std::strlen(out), 13u);
  EXPECT_EQ(out[6], '-');
  const int ms = time_of_day_ms();
  EXPECT_GE(ms, 0);
  // The bound is inclusive: by the sum above, a leap second 23:59:60 comes to exactly 86400000.
  EXPECT_LE(ms, 86400000);
}

TEST(TextMisc, SwapPointers) {
  int a = 1, b = 2;
  int* pa = &a;
  int* pb = &b;
  // The function gets the addresses of the pointers and exchanges what they point at; the integers
  // stay where they are.
  swap_ptr(&pa, &pb);
  EXPECT_EQ(pa, &b);
  EXPECT_EQ(pb, &a);
}

TEST(TextSpectrum, Range) {
  spectrum_reset();
  ASSERT_EQ(spectrum_bins(), sound_spectrum);
  // Starting at 1 makes sure that the zeros expected below were really written.
  float mn = 1, mx = 1, range = 1;
  spectrum_range(&mn, &mx, &range);
  EXPECT_EQ(mn, 0.0f);
  EXPECT_EQ(mx, 0.0f);
  EXPECT_EQ(range, 0.0f);

  float* bins = spectrum_bins();
  bins[0] = -2.5f;
  // The extremes sit in the first and the last bin, so a scan that misses either end fails.
  bins[spectrum_count - 1] = 4.0f;
  spectrum_range(&mn, &mx, &range);
  EXPECT_EQ(mn, -2.5f);
  EXPECT_EQ(mx, 4.0f);
  EXPECT_EQ(range, 6.5f);

  // The minimum starts at 999: a spectrum all above it still reports 999.
  for (int i = 0; i < spectrum_count; ++i) bins[i] = 1500.0f;
  spectrum_range(&mn, &mx, &range);
  EXPECT_EQ(mn, 999.0f);
  EXPECT_EQ(mx, 1500.0f);
  EXPECT_EQ(range, 501.0f);
  // The bins are global, so they are cleared again for whatever runs next in this process.
  spectrum_reset();
}

// Case is ignored on both sides, and the dot is required: "lvs" and "a_lvs" do not match.
TEST(TextPaths, Extensions) {
  struct {
    const char* path;
    const char* ext;
    int has;
  } has[] = {
      {"a.lvs", "lvs", 1}, {"A.LVS", "lvs", 1}, {"a.lvs", "LVS", 1}, {"x", "lvs", 0},
      {"lvs", "lvs", 0},   {"a_lvs", "lvs", 0}, {".lvs", "lvs", 1},  {"a.lvsx", "lvs", 0},
  };
  for (auto& c : has) EXPECT_EQ(path_has_ext(c.path, c.ext), c.has) << c.path << " / " << c.ext;

  // Everything from the last dot on is replaced, and the new ending need not begin with a dot. A
  // path without a dot, or with its sole dot in front, stays as it is, although path_has_ext does
  // see an extension in ".lvs".
  struct {
    const char* path;
    const char* ext;
    const char* out;
  } set[] = {
      {"a.b.lvs", ".tga", "a.b.tga"},
      {".lvs", ".tga", ".lvs"},
      {"name", ".tga", "name"},
      {"x.lvs", "_t.tga", "x_t.tga"},
      {"dir\\s.lv", ".tga", "dir\\s.tga"},
  };
  for (auto& c : set) {
    char buf[32];
    std::strcpy(buf, c.path);
    EXPECT_EQ(path_set_ext(buf, c.ext), std::strlen(c.out));
    EXPECT_STREQ(buf, c.out) << c.path;
    char out[32];
    // The copying form must agree with the in-place form on each row.
    EXPECT_EQ(path_copy_ext(out, c.path, c.ext), std::strlen(c.out));
    EXPECT_STREQ(out, c.out) << c.path;
  }

  // A longer extension than there is room for is cut, not written past.
  struct {
    char path[8];
    char guard[8];
  } buf;
  std::memset(&buf, '#', sizeof buf);
  std::strcpy(buf.path, "ab.lv");
  // "ab" plus the ten characters of "_thumb.tga" makes 12; eight bytes hold seven of them and the
  // terminator.
  EXPECT_EQ(path_set_ext(buf.path, "_thumb.tga"), 12u);
  EXPECT_STREQ(buf.path, "ab_thum");
  EXPECT_EQ(std::string(buf.guard, sizeof buf.guard), std::string(8, '#'));
}

// Both slashes separate, and the last one of either kind decides. Without a separator the name is
// not written at all, so a caller must fill it beforehand, whereas the folder is set to empty. A
// trailing separator does write an empty name.
TEST(TextPaths, FileNameAndFolder) {
  struct {
    const char* path;
    const char* name;  // nullptr: out left unchanged
    const char* dir;
  } cases[] = {
      {"dat\\pics\\a.tga", "a.tga", "dat\\pics"},
      {"dat/pics/a.tga", "a.tga", "dat/pics"},
      {"dat\\mixed/a.tga", "a.tga", "dat\\mixed"},
      {"a.tga", nullptr, ""},
      {"\\a.tga", "a.tga", ""},
      {"dat\\", "", "dat"},
  };
  for (auto& c : cases) {
    char name[32] = "keep";
    path_file_name(name, c.path);
    EXPECT_STREQ(name, c.name ? c.name : "keep") << c.path;
    // The old text must be gone even where the folder is empty.
    char dir[32] = "junk";
    path_dir(dir, c.path);
    EXPECT_STREQ(dir, c.dir) << c.path;
  }
}
