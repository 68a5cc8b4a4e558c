// The noise source: loading, keys, the position clock, the render and its
// state lines.
#include <algorithm>
#include <cmath>

#include "gfx/raster/kernels.h"
#include "gfx/raster/raster_ops.h"
#include "gfx/raster/resample.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// The slot state's layout, as the source keeps it.
struct noise_state {
  int32_t pic;
  uint8_t pic_rand, pic_seq;
  int32_t seq[8];
  uint8_t rec_index, play_index;
  double pos;
  int32_t reserved, add, addw, hadd, hadd_freq, hadd_amp, hadd_rand, hadd_rand_line, hadd_line, blur,
      blur_rand;
  uint8_t blur_type, is_static, solid;
};

class Noise : public SourceTest {
 protected:
  static noise_state& st(int d = 1) { return *state<noise_state>(d); }
  // Loads noise (with whatever the pack and cache hold) and attaches it to deck 1.
  void ready() {
    load({"noise"});
    attach(1, "noise");
  }
  // A picture of another owner, collected by message 13 when wide enough.
  struct borrowed {
    std::vector<uint32_t> px;
    picture pic{};
    borrowed(const char* name, int32_t w, int32_t h, int tag = 0) : px(size_t(w) * h) {
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = place(x, y, tag) | 0x40000000u;
      pic = {PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
      EXPECT_EQ(imgcache_add(&pic, name, "other"), 1);
    }
  };
};

TEST_F(Noise, LoadingKeepsScalesOrSkipsEachListedPicture) {
  pack_text("noise\\list.txt",
            "# comment\n; another\n\nbig.tga\ngrey.tga\nnarrow.tga\nnarrowgrey.tga\nshort.tga\nmissing.tga\n");
  auto px = [](int32_t x, int32_t y) { return place(x, y); };
  pack_tga("noise\\big.tga", W + 6, H + 2, true, px);
  pack_tga("noise\\grey.tga", W, H, false, px);
  pack_tga("noise\\narrow.tga", W / 2, H / 2 + 8, true, px);  // h = 64 * 32 / 32 = 64: rescaled
  pack_tga("noise\\narrowgrey.tga", W / 2, H, false, px);
  pack_tga("noise\\short.tga", W, H - 1, true, px);
  open_pack();
  ready();
  const picture* big = imgcache_find("noise\\big.tga");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->width, W + 6);
  ASSERT_NE(imgcache_find("noise\\grey.tga"), nullptr);
  const picture* narrow = imgcache_find("noise\\narrow.tga");
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->width, W);
  EXPECT_EQ(narrow->height, 64);
  EXPECT_EQ(narrow->type, PIC_32BIT);
  {
    // Scaled in two bands on two threads: the rows one resample gives.
    picture src{};
    ASSERT_EQ(load_picture("noise\\narrow.tga", &src, -1, -1), 0);
    std::vector<uint32_t> want(size_t(W) * 64, 0);
    gfx_resample_bilinear_rgb(want.data(), W, 64, reinterpret_cast<const uint32_t*>(src.pixels), src.width,
                              src.height, 0, 0);
    free_loaded(&src);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), reinterpret_cast<const uint32_t*>(narrow->pixels)));
  }
  EXPECT_EQ(imgcache_find("noise\\narrowgrey.tga"), nullptr);
  EXPECT_EQ(imgcache_find("noise\\short.tga"), nullptr);
  EXPECT_TRUE(logged("can't load noise\\narrowgrey.tga to noise source"));
  EXPECT_TRUE(logged("can't load noise\\short.tga to noise source"));
  EXPECT_TRUE(logged("noise error load noise\\missing.tga"));
  EXPECT_EQ(imgcache_count(), 3);
}

// A narrower picture is fitted to the frame's width, but to no more rows
// than a picture reader hands over: a thin one whose fit passes them is
// refused with the list's line and costs no pixels.
TEST_F(Noise, APictureFittedPastTheReadersSideLimitIsRefused) {
  finish();
  start(128, 96);  // 1 x 145 fits to 128 x 18,560 here, past 16,384 rows
  struct {
    const char* name;
    int32_t w, h;
    int32_t rows;  // 0: refused
  } cases[] = {{"frame", 128, 96, 96}, {"narrow", 64, 60, 120}, {"thin", 1, 145, 0}, {"edge", 1, 128, 16384}};
  std::string list;
  for (auto& c : cases) {
    pack_tga(std::string("noise\\") + c.name + ".tga", c.w, c.h, true,
             [](int32_t x, int32_t y) { return place(x, y); });
    list += std::string(c.name) + ".tga\n";
  }
  pack_text("noise\\list.txt", list);
  open_pack();
  ready();
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("noise\\") + c.name + ".tga";
    const picture* p = imgcache_find(name.c_str());
    EXPECT_EQ(logged("can't load " + name + " to noise source"), !c.rows);
    if (!c.rows) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 128);
    EXPECT_EQ(p->height, c.rows);
  }
}

TEST_F(Noise, TheConfiguredListIsReadAndAMissingOneIsReported) {
  pack_text("noise\\other.txt", "a.tga\n");
  pack_tga("noise\\a.tga", W, H, true, [](int32_t x, int32_t y) { return place(x, y); });
  open_pack();
  ini_add_line("noise_list=other.txt");
  ready();
  EXPECT_NE(imgcache_find("noise\\a.tga"), nullptr);
  finish();
  start(W, H);
  ready();
  EXPECT_TRUE(logged("noise error access noise\\list.txt"));
  EXPECT_EQ(source_rows[row_of("noise")].state, SOURCE_LOADED);
}

TEST_F(Noise, AttachWritesTheDefaults) {
  ready();
  const noise_state& s = st();
  EXPECT_EQ(s.pic, 0);
  EXPECT_EQ(s.add, H - 10);
  EXPECT_EQ(s.addw, W);
  EXPECT_EQ(s.blur, 63);
  EXPECT_EQ(s.solid, 1);
  EXPECT_EQ(s.hadd_freq, 1);
  EXPECT_EQ(s.pos, 0.0);
  EXPECT_EQ(s.blur_type + s.is_static + s.pic_rand + s.pic_seq + s.hadd + s.hadd_amp, 0);
}

TEST_F(Noise, DigitsSelectAndRecordListedPictures) {
  std::vector<std::unique_ptr<borrowed>> pics;
  for (int i = 0; i < 10; ++i) pics.push_back(std::make_unique<borrowed>(("p" + std::to_string(i)).c_str(), W, H));
  ready();
  for (const char* k = "12345678"; *k; ++k) key(1, *k);  // eight presses fill the sequence
  EXPECT_EQ(st().pic, 7);
  EXPECT_EQ(st().seq[7], 7);
  key(1, '0');  // a ninth overwrites entry 0
  EXPECT_EQ(st().pic, 9);
  EXPECT_EQ(st().seq[0], 9);
  EXPECT_EQ(st().seq[1], 1);
  EXPECT_EQ(st().rec_index, 1);
  key(1, '5', 1);  // with Ctrl nothing
  EXPECT_EQ(st().pic, 9);
}

TEST_F(Noise, DigitsAboveTheCountChangeNothing) {
  borrowed a("a", W, H), b("b", W, H);
  ready();
  key(1, '3');
  EXPECT_EQ(st().pic, 0);
  EXPECT_EQ(st().rec_index, 0);
  key(1, '2');
  EXPECT_EQ(st().pic, 1);
  EXPECT_EQ(st().seq[0], 1);
  EXPECT_EQ(st().rec_index, 1);
}

TEST_F(Noise, LetterKeys) {
  borrowed a("a", W, H), b("b", W, H), c("c", W, H);
  ready();
  noise_state base;
  std::memcpy(&base, &st(), sizeof base);
  struct row {
    char key;
    std::function<void(noise_state&)> before, expect;
  } rows[] = {
      {'A', {}, [](noise_state& s) { s.add += 2; }},
      {'S', {}, [](noise_state& s) { s.add -= 2; }},
      {'S', [](noise_state& s) { s.add = 2; }, [](noise_state& s) { s.add = 2; }},
      {'D', {}, [](noise_state& s) { s.add = 2; }},
      {'B', {}, [](noise_state& s) { s.addw -= 1; }},
      {'N', {}, [](noise_state& s) { s.addw += 1; }},
      {'M', [](noise_state& s) { s.addw = 5; }, [](noise_state& s) { s.addw = W; }},
      {'X', {}, [](noise_state& s) { s.hadd = 1; }},
      {'Z', {}, [](noise_state& s) { s.hadd = -1; }},
      {'C', [](noise_state& s) { s.hadd = 9; }, [](noise_state& s) { s.hadd = 0; }},
      {'V', {}, [](noise_state& s) { s.hadd_rand = 64; }},
      {'V', [](noise_state& s) { s.hadd_rand = 3; }, [](noise_state& s) { s.hadd_rand = 0; }},
      {'J', [](noise_state& s) { s.blur = 5; }, [](noise_state& s) { s.blur = 63; }},
      {'K', {}, [](noise_state& s) { s.blur = 62; }},
      {'K', [](noise_state& s) { s.blur = 0; }, [](noise_state& s) { s.blur = 0; }},
      {'L', {}, [](noise_state& s) { s.blur = 64; }},
      {'L', [](noise_state& s) { s.blur = 127; }, [](noise_state& s) { s.blur = 127; }},
      {'H', {}, [](noise_state& s) { s.blur_rand = 64; }},
      {'G', {}, [](noise_state& s) { s.blur_type = 1; }},
      {'O', {}, [](noise_state& s) { s.pic_seq = 1; }},
      {'P', {}, [](noise_state& s) { s.pic_rand = 1; }},
      {'Q', {}, [](noise_state& s) { s.pic = 2; }},
      {'Q', [](noise_state& s) { s.pic = 2; }, [](noise_state& s) { s.pic = 1; }},
      {'W', {}, [](noise_state& s) { s.pic = 1; }},
      {'W', [](noise_state& s) { s.pic = 2; }, [](noise_state& s) { s.pic = 0; }},
  };
  for (const row& r : rows) {
    std::memcpy(&st(), &base, sizeof base);
    if (r.before) r.before(st());
    noise_state expect;
    std::memcpy(&expect, &st(), sizeof expect);
    r.expect(expect);
    key(1, r.key);
    EXPECT_EQ(std::memcmp(&st(), &expect, sizeof expect), 0) << r.key;
  }
  std::memcpy(&st(), &base, sizeof base);
  crt_srand(5);
  const int first = crt_rand() % H;
  crt_srand(5);
  key(1, 'F');
  EXPECT_EQ(st().add, first);
}

TEST_F(Noise, ThePositionRunsAndWrapsInsideThePicture) {
  borrowed a("a", W, H + 10);
  ready();
  const double span = double(H + 10 - 8) * W;
  st().add = 7;
  st().addw = 3;
  step(1, 10);
  EXPECT_DOUBLE_EQ(st().pos, 10 * (7.0 * 3 / 19.0));
  st().pos = span - 1;
  st().add = 19;
  st().addw = 1;
  step(1, 3);  // 3 past the end
  EXPECT_DOUBLE_EQ(st().pos, 2);
  st().pos = 0;
  st().add = -19 * 1000;
  step(1, 1);
  EXPECT_DOUBLE_EQ(st().pos, std::fmod(-1000.0, span) + span);
  // Huge speeds wrap at once, without looping through the picture.
  st().add = INT32_MAX;
  st().addw = INT32_MAX;
  step(1, 255);
  EXPECT_GE(st().pos, 0.0);
  EXPECT_LE(st().pos, span);
  // The sequence plays on with the clock.
  st().pic_seq = 1;
  st().play_index = 7;
  step(1, 1);
  EXPECT_EQ(st().play_index, 0);
}

TEST_F(Noise, PicturesOfEightRowsOrFewerKeepThePositionAtZero) {
  borrowed flat("flat", W, 8), line("line", W, 1);
  ready();
  for (int32_t pic : {0, 1}) {
    st().pic = pic;
    st().pos = 55;
    step(1, 200);
    EXPECT_EQ(st().pos, 0.0);
    render(1);  // a one-row picture has nothing to wrap in
  }
}

TEST_F(Noise, AnEmptyListNeitherStepsNorDrawsItsOwnDeck) {
  ready();
  attach(0, "noise");
  st().pos = 5;
  step(1, 100);
  EXPECT_EQ(st().pos, 5.0);
  std::fill(out[0].begin(), out[0].end(), 0x123456u);
  st(0).pic = 3;
  render(0);  // picture -1 in deck down is its own frame: nothing
  EXPECT_EQ(out[0][0], 0x123456u);
  st().blur = 0;  // work weight 0: the picture alone
  st().is_static = 1;
  render(1);  // deck up reads deck down's frame before
  EXPECT_EQ(at(1, 0, 0), prev[0][0] & 0xFFFFFF);
}

TEST_F(Noise, SequenceNumbersPastTheListDrawNothing) {
  borrowed a("a", W, H);
  ready();
  apply(1, "seq,3,5000");
  apply(1, "pic_seq,1");
  st().play_index = 3;
  std::fill(out[1].begin(), out[1].end(), 0x777777u);
  render(1);
  EXPECT_EQ(out[1][0], 0x777777u);
  EXPECT_EQ(st().seq[3], 5000);  // stored as written
}

// The render on a 4 x 2 frame over a 4 x 12 picture: each byte of the work
// frame is weighted with the picture's.
class NoiseRows : public Noise {
 protected:
  void SetUp() override { start(4, 2); }
  // Expected work pixel: work weighted by mw plus picture weighted by mp; the
  // fourth byte stays.
  static uint32_t blend(uint32_t work, uint32_t pic, int mw, int mp) {
    uint32_t r = work & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const int v = gfx_mul_row(mw)[(work >> (8 * k)) & 255] + gfx_mul_row(mp)[(pic >> (8 * k)) & 255];
      r |= uint32_t(v & 255) << (8 * k);
    }
    return r;
  }
  uint32_t* work() { return *slot_frame(FRAME_ROLE_WORK, 1); }
  void fill_work() {
    for (int i = 0; i < 8; ++i) work()[i] = 0xAB000000u | uint32_t(0x102030 * (i + 1));
  }
};

// The vector path blends four pixels a step on the generator's rows, and a
// row a data file changed keeps the table: every weight of both kinds on
// every path gives the table's bytes, over a width that leaves a tail.
TEST_F(NoiseRows, EveryWeightOnEveryPathGivesTheTablesBytes) {
  finish();
  start(13, 3);
  borrowed pic("p", 13, 12, 9);
  for (size_t i = 0; i < pic.px.size(); ++i) pic.px[i] = uint32_t(i * 2654435761u);
  ready();
  st().is_static = 1;
  gfx_mul_table[200 * 256 + 77] ^= 1;  // row 200 is not the generator's
  for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_SSE2})
    for (const uint8_t type : {0, 1})
      for (const int32_t blur : {0, 1, 63, 127, 128, 200, 254, 255}) {
        pix_path_set(path);
        st().blur_type = type;
        st().blur = blur;
        const int mw = type ? blur : std::min(blur, 127), mp = type ? blur : 127 - mw;
        for (int i = 0; i < 39; ++i) work()[i] = uint32_t(i * 40503u + 0x9E3779B9u * uint32_t(blur));
        const std::vector<uint32_t> before(work(), work() + 39);
        render(1);
        for (int i = 0; i < 39; ++i)
          ASSERT_EQ(at(1, i % 13, i / 13), blend(before[i], pic.px[i], mw, mp))
              << "path " << int(path) << " type " << int(type) << " blur " << blur << " pixel " << i;
      }
  pix_kernels_reset();
}

TEST_F(NoiseRows, WeightsAndReadPositions) {
  borrowed pic("p", 4, 12, 9);
  ready();
  st().blur = 40;
  struct row {
    const char* what;
    uint8_t blur_type, is_static, solid;
    double pos;
    int32_t hadd;
    int32_t first[2];  // picture pixel read first on rows 0 and 1
    int mw, mp;
  } rows[] = {
      {"static", 0, 1, 1, 30, 0, {0, 4}, 40, 87},
      {"position", 0, 0, 1, 9.7, 0, {9, 13}, 40, 87},
      {"burn", 1, 1, 1, 0, 0, {0, 4}, 40, 40},
      {"drift", 0, 1, 1, 0, 256, {0, 5}, 40, 87},
      {"solid wrap", 0, 0, 1, 47, 0, {3, 7}, 40, 87},    // 47 - 44 = 3 past the last row start
      {"no solid", 0, 0, 0, 47, 0, {0, 4}, 40, 87},
  };
  for (const row& r : rows) {
    st().blur_type = r.blur_type;
    st().is_static = r.is_static;
    st().solid = r.solid;
    st().pos = r.pos;
    st().hadd = r.hadd;
    fill_work();
    std::vector<uint32_t> before(work(), work() + 8);
    render(1);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t p = pic.px[size_t(r.first[y] + x)];
        EXPECT_EQ(work()[y * 4 + x], blend(before[size_t(y * 4 + x)], p, r.mw, r.mp)) << r.what << " " << x << "," << y;
        EXPECT_EQ(at(1, x, y), work()[y * 4 + x]) << r.what;  // the work frame is shown
      }
  }
}

TEST_F(NoiseRows, UnrangedValuesStayInsideTheTableAndTheClock) {
  borrowed pic("p", 4, 12, 9);
  ready();
  const struct {
    int32_t blur, blur_rand;
    uint8_t type;
    int expect_w;  // work weight when the random part is 0 or absent
  } rows[] = {{1000, 0, 0, 127}, {-50, 0, 0, 0}, {1000, 0, 1, 255}, {-50, 0, 1, 0},
              {100, INT32_MAX, 0, -1}, {100, INT32_MAX, 1, -1}, {100, INT32_MIN, 1, -1}};
  st().is_static = 1;
  for (const auto& r : rows) {
    st().blur = r.blur;
    st().blur_rand = r.blur_rand;
    st().blur_type = r.type;
    fill_work();
    std::vector<uint32_t> before(work(), work() + 8);
    render(1);
    if (r.expect_w >= 0) {
      EXPECT_EQ(work()[0], blend(before[0], pic.px[0], r.expect_w, r.type ? r.expect_w : 127 - r.expect_w));
    }
  }
  // A drift period of 0 has no wave; large amplitudes and growths stay defined.
  st().blur = 0;
  st().blur_rand = 0;
  st().blur_type = 0;
  st().hadd_freq = 0;
  st().hadd_amp = INT32_MAX;
  rec_clock = 12345;
  render(1);
  st().hadd_freq = -1;
  rec_clock = INT32_MIN;
  st().hadd_line = INT32_MAX;
  st().hadd_rand_line = INT32_MIN;
  render(1);
  apply(1, "attr_pos,nan");
  st().is_static = 0;
  render(1);
  apply(1, "attr_pos,1e300");
  render(1);
}

TEST_F(Noise, StateLinesRoundTrip) {
  pack_text("noise\\list.txt", "a.tga\nb.tga\n");
  pack_tga("noise\\a.tga", W, H, true, [](int32_t x, int32_t y) { return place(x, y); });
  pack_tga("noise\\b.tga", W, H, true, [](int32_t x, int32_t y) { return place(x, y, 1); });
  open_pack();
  ready();
  const char* lines[] = {"pic,noise\\b.tga", "pic_rand,1.9", "pic_seq,1", "seq,2,-7", "seq,9,44", "attr_pos,123.5",
                         "attr_add,-3", "attr_addw,999", "attr_hadd,4", "attr_hadd_freq,700", "attr_hadd_amp,30",
                         "attr_hadd_rand,5", "attr_hadd_rand_line,6", "attr_hadd_line,7", "attr_blur,300",
                         "attr_blur_rand,9", "attr_blur_type,1", "attr_static,1", "attr_solid,0"};
  for (const char* l : lines) apply(1, l);
  EXPECT_EQ(st().pic, 1);
  EXPECT_EQ(st().pic_rand, 1);
  EXPECT_EQ(st().seq[7], 44);
  EXPECT_EQ(st().blur, 300);  // unranged
  const std::vector<std::string> out_lines = write(1);
  ASSERT_EQ(out_lines.size(), 25u);
  EXPECT_EQ(out_lines[0], "pic,noise\\b.tga");
  EXPECT_EQ(out_lines[5], "seq,2,-7");
  EXPECT_EQ(out_lines[11], "attr_pos,123.500000");
  attach(2, "noise");
  for (const std::string& l : out_lines) apply(2, l);
  EXPECT_EQ(std::memcmp(&st(1), &st(2), sizeof(noise_state)), 0);
  // A third deck starts from the defaults; an unknown line changes nothing.
  attach(3, "noise");
  noise_state fresh;
  std::memcpy(&fresh, &st(3), sizeof fresh);
  apply(3, "attr_bogus,5");
  EXPECT_EQ(std::memcmp(&st(3), &fresh, sizeof fresh), 0);
  EXPECT_EQ(st(3).blur, 63);
  EXPECT_EQ(st(1).blur, 300);
  // Numbers held to their bounds; one that is no finite number is the default.
  const struct {
    const char* line;
    double pos;
    uint8_t pic_rand;
  } bounded[] = {{"1e30", 1e9, 255}, {"-1e30", -1e9, 0}, {"inf", 0, 0}, {"nan", 0, 0}, {"257.9", 257.9, 1}};
  for (const auto& b : bounded) {
    SCOPED_TRACE(b.line);
    apply(3, std::string("attr_pos,") + b.line);
    apply(3, std::string("pic_rand,") + b.line);
    EXPECT_EQ(st(3).pos, b.pos);
    EXPECT_EQ(st(3).pic_rand, b.pic_rand);
  }
}

}  // namespace
