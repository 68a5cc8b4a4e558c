// The slider: bank lists and thumbnails, playback and its blends, random
// order, scrolling, input, state lines and the pictures' ownership through
// deck moves.
#include <fstream>

#include "core/base/alloc.h"
#include "core/base/runstate.h"
#include "gfx/files/tga.h"
#include "gfx/raster/kernels.h"
#include "gui/windows/sources_windows.h"
#include "mixer/modes/luma.h"
#include "plat/cpus.h"
#include "posteffects/kernels/tables.h"
#include "tests/sources/picture/slider_fixture.h"

namespace {

using namespace src_test;

// ---- lists -------------------------------------------------------------------------

struct slider_bank_case {
  int32_t bank;
  uint8_t valid;
  const char* name;
  int32_t count, still, cross;
  uint8_t rand;
};

TEST_F(SliderTest, ListsFillTheBanks) {
  bank("photos", 2);
  bank("neg", 1);
  list_file("gap", "#p9.tga\n;p9.tga\np0.tga\n\np1.tga\n");
  slide("slider\\gap\\p0.tga", W, H, 7);
  slide("slider\\gap\\p1.tga", W, H, 8);
  list_file("nofile", "nope.tga\n");
  ready("# 5 photos 1 1\n; 6 photos 1 1\nb photos 4000 1000 rand\n1 gap 100 100 random\n! gap 10 10\n"
        "2 nofile 10 10\n1 photos 5 5\n3 neg -5 -7\n");
  const slider_bank_case cases[] = {
      {11, 1, "photos", 2, 4000, 1000, 1},  // key B
      {1, 1, "gap", 1, 100, 100, 0},        // the empty line ends the list; the twice-listed key keeps its first line
      {2, 0, "nofile", 0, 10, 10, 0},
      {3, 1, "neg", 1, 0, 0, 0},            // values below 0 count as 0
      {5, 0, "", 0, 0, 0, 0},               // comment lines
      {6, 0, "", 0, 0, 0, 0},
  };
  for (const slider_bank_case& c : cases) {
    SCOPED_TRACE(c.bank);
    const slider_bank& b = slider.banks[c.bank];
    EXPECT_EQ(b.valid, c.valid);
    EXPECT_EQ(b.name, c.name);
    EXPECT_EQ(b.count, c.count);
    EXPECT_EQ(b.still, c.still);
    EXPECT_EQ(b.cross, c.cross);
    EXPECT_EQ(b.rand, c.rand);
  }
  EXPECT_EQ(slider.banks[11].key, 'B');
  EXPECT_EQ(slider.pic_count, 4);
  EXPECT_EQ(slider.pics[2].path, "slider\\gap\\p0.tga");
  EXPECT_EQ(slider.pics[2].bank, 1);
  for (int32_t n : slider.pics[2].next) EXPECT_EQ(n, 2);
  EXPECT_TRUE(logged("!slider! file slider\\nofile\\nope.tga doesn't exist!"));
  EXPECT_TRUE(logged("!slider! bank 1 listed twice"));
  int valid = 0;
  for (const slider_bank& b : slider.banks) valid += b.valid;
  EXPECT_EQ(valid, 3);
}

TEST_F(SliderTest, MissingMainListLeavesNoBanksAndAClearedFrame) {
  bank("photos", 1);
  open_pack();
  load({"slider"});
  EXPECT_TRUE(logged("!slider! can't open slider\\list.txt file"));
  attach(0, "slider");
  key(0, '1');
  step(0, 20);
  out[0].assign(out[0].size(), 0x123456);
  render(0);
  EXPECT_EQ(st(0)->bank, -1);
  for (int32_t i = 0; i < W * H; ++i) ASSERT_EQ(out[0][size_t(i)], 0u) << i;
}

TEST_F(SliderTest, ReadingStopsAtTheTableSizeAndLongLinesPass) {
  slide("slider\\many\\p0.tga", 8, 8, 1);
  std::string list = std::string(1000, 'x') + "\n";
  for (int i = 0; i < 2100; ++i) list += "p0.tga\n";
  list_file("many", list);
  ready(std::string(1000, '7') + " many 1 1\n1 " + std::string(1000, 'm') + " 1 1\n2 many 10 10\n");
  EXPECT_EQ(slider.pic_count, SLIDER_PICS_MAX);
  EXPECT_EQ(slider.banks[2].count, SLIDER_PICS_MAX);
  EXPECT_FALSE(slider.banks[1].valid);
}

// ---- thumbnails --------------------------------------------------------------------

class SliderThumbs : public SliderTest {
 protected:
  void SetUp() override {
    SliderTest::SetUp();
    bilinear_weights_init();
  }
  void TearDown() override {
    gui_active = 0;
    SliderTest::TearDown();
  }
  // A picture under dat/slider/<folder>/ with its bank list.
  static void dat_bank(const std::string& folder, int tag) {
    dat_file("slider/" + folder + "/p0.tga",
             tga(W, H, true, [tag](int32_t x, int32_t y) { return place(x, y, tag) | OPAQUE; }));
    list_file(folder, "p0.tga\n");
  }
  static std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  // The 36 x 27 picture every thumbnail of tag is compared with.
  static uint32_t mark(int32_t x, int32_t y) { return place(x * 3, y * 5, 0x44); }
};

TEST_F(SliderThumbs, FilesOfTheRightSizeAreUsedOthersAreReplaced) {
  gui_active = 1;
  dat_bank("a", 1);
  dat_file("slider/a/p0.tga_t.tga", tga(36, 27, true, mark));
  dat_bank("b", 2);
  std::vector<uint32_t> px(36 * 27);
  for (int32_t y = 0; y < 27; ++y)
    for (int32_t x = 0; x < 36; ++x) px[size_t(y) * 36 + x] = mark(x, y);
  ASSERT_EQ(tga_write("slider\\b\\p0.tga_t.tga", px.data(), 36, 27, PIC_32BIT, 1), 0);  // 24-bit
  dat_bank("c", 3);
  dat_file("slider/c/p0.tga_t.tga", tga(10, 10, true, mark));
  dat_bank("d", 4);
  dat_file("slider/e/p0.tga", {1, 2, 3, 4});
  list_file("e", "p0.tga\n");
  ready("1 a 10 10\n2 b 10 10\n3 c 10 10\n4 d 10 10\n5 e 10 10\n");
  for (int b : {1, 2}) {
    const picture& t = slider.banks[b].thumb;
    ASSERT_NE(t.pixels, nullptr) << b;
    ASSERT_EQ(t.width, 36);
    ASSERT_EQ(t.height, 27);
    const auto* p = reinterpret_cast<const uint32_t*>(t.pixels);
    for (int32_t y = 0; y < 27; ++y)
      for (int32_t x = 0; x < 36; ++x) ASSERT_EQ(p[y * 36 + x] & RGB, mark(x, y)) << b << " " << x << "," << y;
  }
  EXPECT_EQ(slider.banks[1].thumb_path, "slider\\a\\p0.tga_t.tga");
  for (const char* f : {"c", "d"}) {
    const std::vector<uint8_t> file = bytes_of(std::string("dat/slider/") + f + "/p0.tga_t.tga");
    ASSERT_EQ(file.size(), 18u + 36 * 27 * 3) << f;
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[12] | file[13] << 8, 36);
    EXPECT_EQ(file[14] | file[15] << 8, 27);
    EXPECT_EQ(file[16], 24);
    EXPECT_EQ(file[17] & 0x20, 0);  // bottom-up
  }
  // Made from the picture the right way up: rows (the green byte) grow
  // downward.
  const auto* c = reinterpret_cast<const uint32_t*>(slider.banks[3].thumb.pixels);
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(int(c[0] >> 16 & 0xFF), 3, 1);
  EXPECT_LT(c[0] >> 8 & 0xFF, 4u);
  EXPECT_GT(c[26 * 36] >> 8 & 0xFF, 40u);
  EXPECT_TRUE(logged("SLIDER PIC slider\\e\\p0.tga CORRUPTED ? can't create thumbnail.."));
  EXPECT_TRUE(slider.banks[5].valid);
  EXPECT_EQ(slider.banks[5].thumb.pixels, nullptr);
}

TEST_F(SliderThumbs, ASecondStartReadsWhatTheFirstWrote) {
  gui_active = 1;
  dat_bank("a", 1);
  ready("1 a 10 10\n");
  const std::string written_thumb = "dat/slider/a/p0.tga_t.tga";
  ASSERT_TRUE(std::filesystem::exists(written_thumb));
  dat_file("slider/a/p0.tga_t.tga", tga(36, 27, true, mark));
  const std::vector<uint8_t> before = bytes_of(written_thumb);
  slider_load();
  EXPECT_EQ(bytes_of(written_thumb), before);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(slider.banks[1].thumb.pixels)[40] & RGB, mark(4, 1));
}

// Keys naming one folder (as the pack names it, in any case) show one
// thumbnail, held once and released once; other folders keep their own.
TEST_F(SliderThumbs, KeysNamingOneFolderShareItsThumbnail) {
  gui_active = 1;
  dat_bank("a", 1);
  dat_bank("b", 2);
  ready("1 a 10 10\n2 b 10 10\n3 A 10 10\nq a 10 10\n");
  const int64_t thumb = int64_t(SLIDER_THUMB_W) * SLIDER_THUMB_H * 4;
  // Made from the pictures, then read from the files the first load wrote.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const picture& a = slider.banks[1].thumb;
    ASSERT_NE(a.pixels, nullptr);
    for (int b : {3, slider_bank_of('Q')}) {
      EXPECT_EQ(slider.banks[b].thumb.pixels, a.pixels) << b;
      EXPECT_EQ(slider.banks[b].thumb_path, "slider\\a\\p0.tga_t.tga") << b;
      EXPECT_EQ(slider.banks[b].count, 1) << b;
    }
    ASSERT_NE(slider.banks[2].thumb.pixels, nullptr);
    EXPECT_NE(slider.banks[2].thumb.pixels, a.pixels);
    // A load without the GUI releases every thumbnail's bytes once (ASan:
    // no double free): two folders, two thumbnails.
    const int64_t held = gfx_image_bytes.load();
    gui_active = 0;
    slider_load();
    EXPECT_EQ(held - gfx_image_bytes.load(), 2 * thumb);
    for (const slider_bank& b : slider.banks) EXPECT_EQ(b.thumb.pixels, nullptr);
    gui_active = 1;
    slider_load();
    EXPECT_EQ(gfx_image_bytes.load(), held);
  }
}

TEST_F(SliderThumbs, WithoutTheGuiNothingIsReadOrWritten) {
  dat_bank("a", 1);
  dat_file("slider/a/p0.tga_t.tga", tga(36, 27, true, mark));
  dat_bank("b", 2);
  ready("1 a 10 10\n2 b 10 10\n");
  EXPECT_EQ(slider.banks[1].thumb.pixels, nullptr);
  EXPECT_FALSE(std::filesystem::exists("dat/slider/b/p0.tga_t.tga"));
}

// A key with the left Ctrl key held.
void slider_lctrl_key(int slot, char k) {
  input.type = 2, input.key = k, input.ctrl = 1, input.lctrl = 1;
  source_call rec;
  slot_call(slot, MSG_INPUT, &rec);
  input_state_reset();
}

// ---- playback ------------------------------------------------------------------------

// The cross-fade of each blend type as the kernels give it.
void slider_expected_mix(int blend, uint32_t* f, const uint32_t* n, int32_t level, int slot) {
  if (blend == 0) pix_xfade(f, n, level, -1);
  if (blend == 1) pix_mix_add(f, n, level, -1);
  if (blend == 2) {
    luma_table_build(slot, 0);
    pix_xfade_lumakey(slot, f, n, level, -1);
  }
}

TEST_F(SliderTest, PlaysStillThenCrossFadesThroughTheBankForEachBlend) {
  bank("three", 3);
  ready("1 three 4000 1000\n");
  attach(0, "slider");
  key(0, '1');
  for (int blend : {0, 1, 2}) {
    SCOPED_TRACE(blend);
    slider.banks[1].blend = uint8_t(blend);
    apply(0, "time,0");
    for (int32_t t = 20; t <= 15100; t += 20) {
      step(0, 20);
      render(0);
      const int32_t T = t % 15000, cur = T / 5000, phase = T % 5000;
      std::vector<uint32_t> want = tagged(1 + cur);
      if (phase >= 4000) {
        const std::vector<uint32_t> next = tagged(1 + (cur + 1) % 3);
        slider_expected_mix(blend, want.data(), next.data(), (phase - 4000) * 255 / 1000, 0);
      }
      for (int32_t i = 0; i < W * H; ++i)
        ASSERT_EQ(out[0][size_t(i)] & RGB, want[size_t(i)] & RGB) << "t " << t << " pixel " << i;
    }
  }
}

// The touchpad's fake: deck 0 is the target, the axis changed last reports v.
int32_t slider_pad_x = -1, slider_pad_y = -1;
const picblur_services slider_fake_pad = {
    [](int32_t d) { return int32_t(d == 0); },
    [](const char* m) { return int32_t(std::strcmp(m, "midi_touchpad_x") ? slider_pad_y >= 0 : slider_pad_x >= 0); },
    [](const char* m) { return std::strcmp(m, "midi_touchpad_x") ? slider_pad_y : slider_pad_x; },
};

TEST_F(SliderTest, TouchpadMovesTheOffsetAndSpeed) {
  bank("three", 3);
  ready("1 three 4000 1000\n");
  slider_bind(slider_fake_pad);
  attach(0, "slider");
  attach(1, "slider");
  key(0, '1');
  key(1, '1');
  struct {
    int32_t x, y, offset, speed;
  } const cases[] = {{-1, 30, -17, 0}, {-1, 49, -17, 0}, {-1, 79, -17, 0}, {-1, 48, 1, 0},
                     {-1, 80, 1, 0},   {-1, 100, 21, 0}, {0, -1, 21, 315}, {127, -1, 21, -320}};
  for (const auto& c : cases) {
    slider_pad_x = c.x, slider_pad_y = c.y;
    encoder(0, 5, 1);
    EXPECT_EQ(st(0)->offset, c.offset) << c.y;
    EXPECT_EQ(st(0)->speed, c.speed) << c.x;
    EXPECT_EQ(st(1)->offset, 0);  // not the touchpad's deck
  }
  // Offset -17 of three pictures: picture 1 shows first.
  apply(0, "time,0");
  st(0)->offset = -17, st(0)->speed = 0;
  step(0, 20);
  render(0);
  EXPECT_TRUE(shows(0, 2));
  // A negative speed plays backwards from the end of the cycle.
  st(0)->offset = 0, st(0)->speed = -320;
  apply(0, "time,0");
  step(0, 20);
  EXPECT_EQ(st(0)->time, 15000 - 300);
  st(0)->speed = 0;
  apply(0, "time,-1");
  step(0, 0);
  EXPECT_EQ(st(0)->time, 14999);
}

TEST_F(SliderTest, RandomOrderOfTwoAlwaysPicksTheFirstAndOneCrossFadesWithItself) {
  bank("two", 2);
  bank("one", 1, 5);
  ready("1 two 100 100 rand\n2 one 100 100 rand\n3 one 100 100\n");
  attach(0, "slider");
  attach(1, "slider");
  attach(2, "slider");
  key(0, '1');
  key(1, '2');
  key(2, '3');
  for (int t = 0; t < 40; ++t) {
    for (int d = 0; d < 3; ++d) {
      step(d, 20);
      render(d);
    }
    ASSERT_EQ(st(0)->cur_index, pic_index(1, 0)) << t;
    ASSERT_TRUE(shows(0, 1)) << t;
    ASSERT_TRUE(shows(1, 5)) << t;
    ASSERT_TRUE(shows(2, 5)) << t;
  }
  EXPECT_GE(st(1)->phase, 0);
}

TEST_F(SliderTest, TallPicturesScrollOverTheCycleOrShowTheirMiddle) {
  // 32 x 48 fits to 64 x 96: twice the frame's height.
  slide("slider\\tall\\t.tga", W / 2, H, 1);
  list_file("tall", "t.tga\n");
  ready("1 tall 400 0\n");
  attach(0, "slider");
  key(0, '1');
  const auto row_of_fit = [&](int32_t row) {
    const auto* p = reinterpret_cast<const uint32_t*>(st(0)->cur_pic.pixels);
    return std::vector<uint32_t>(p + size_t(row) * W, p + size_t(row + 1) * W);
  };
  const auto first_row = [&] { return std::vector<uint32_t>(out[0].begin(), out[0].begin() + W); };
  for (int32_t t : {100, 200, 380}) {
    apply(0, "time," + std::to_string(t - 20));
    step(0, 20);
    render(0);
    ASSERT_EQ(st(0)->cur_pic.height, 2 * H);
    EXPECT_EQ(first_row(), row_of_fit(H * t / 400)) << t;
  }
  key(0, 'V', 1);  // the right Ctrl key
  EXPECT_EQ(st(0)->scroll, 1);
  slider_lctrl_key(0, 'V');
  EXPECT_EQ(st(0)->scroll, 0);
  for (int32_t t : {100, 380}) {
    apply(0, "time," + std::to_string(t - 20));
    step(0, 20);
    render(0);
    EXPECT_EQ(first_row(), row_of_fit(H / 2)) << t;
  }
}

// A picture is fitted to the frame's width, but to no more rows than a
// picture reader hands over: a thin one whose fit passes them is refused
// with a line, holding no pixels, while the frame-sized and narrower ones of
// the same frame play.
TEST_F(SliderTest, APictureFittedPastTheReadersSideLimitIsRefused) {
  finish();
  start(128, 96);  // 1 x 145 fits to 128 x 18,560 here, past 16,384 rows
  struct {
    const char* name;
    int32_t w, h;
    int32_t rows;  // 0: refused
  } cases[] = {{"frame", 128, 96, 96}, {"narrow", 64, 60, 120}, {"thin", 1, 145, 0}};
  std::string main_list;
  int k = 1;
  for (auto& c : cases) {
    slide(std::string("slider\\") + c.name + "\\p.tga", c.w, c.h, k);
    list_file(c.name, "p.tga\n");
    main_list += std::to_string(k++) + " " + c.name + " 400 0\n";
  }
  ready(main_list);
  attach(0, "slider");
  const int64_t none = gfx_image_bytes.load();
  k = 1;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    key(0, char('0' + k++));
    step(0, 20);
    render(0);
    const std::string line =
        std::string("!slider! picture slider\\") + c.name + "\\p.tga too tall to fit the frame";
    if (c.rows) {
      ASSERT_NE(st(0)->cur_index, -1);
      EXPECT_EQ(st(0)->cur_pic.width, 128);
      EXPECT_EQ(st(0)->cur_pic.height, c.rows);
      EXPECT_FALSE(logged(line));
    } else {
      EXPECT_EQ(st(0)->cur_index, -1);
      EXPECT_EQ(gfx_image_bytes.load(), none);
      EXPECT_TRUE(logged(line));
    }
  }
}

// ---- input and state lines -----------------------------------------------------------

TEST_F(SliderTest, KeysSelectBanksAndSetBlendsEncodersSetTimes) {
  bank("a", 2);
  bank("b", 2, 5);
  list_file("empty", "");
  ready("1 a 1000 500\n2 b 1000 500\n3 empty 1 1\n");
  attach(0, "slider");
  attach(1, "slider");
  key(0, '1');
  key(1, '1');
  EXPECT_EQ(st(0)->bank, 1);
  for (int i = 0; i < 10; ++i) step(0, 20);
  key(0, ' ');
  EXPECT_EQ(st(0)->paused, 1);
  const int32_t time = st(0)->time;
  key(0, '1');  // selected already
  key(0, '3');  // no pictures
  key(0, '9');  // not listed
  EXPECT_EQ(st(0)->bank, 1);
  EXPECT_EQ(st(0)->time, time);
  EXPECT_EQ(st(0)->paused, 1);
  EXPECT_NE(st(0)->cur_index, -1);
  key(0, '2');
  EXPECT_EQ(st(0)->bank, 2);
  EXPECT_EQ(st(0)->time, 0);
  EXPECT_EQ(st(0)->paused, 0);
  EXPECT_EQ(st(0)->cur_index, -1);
  // Left Ctrl and a letter: the blend of the bank, shared by every deck.
  key(0, '1');
  for (const auto& [k, blend] : {std::pair{'S', 1}, {'L', 2}, {'C', 0}, {'S', 1}}) {
    slider_lctrl_key(0, k);
    EXPECT_EQ(slider.banks[1].blend, blend) << k;
  }
  EXPECT_EQ(slider.banks[2].blend, 0);
  // Encoders: still in 25 ms steps not below 0, cross in 100 ms steps not below 100.
  encoder(0, 0, 4);
  EXPECT_EQ(slider.banks[1].still, 1100);
  encoder(0, 0, -100);
  EXPECT_EQ(slider.banks[1].still, 0);
  encoder(0, 1, 2);
  EXPECT_EQ(slider.banks[1].cross, 700);
  encoder(0, 1, -20);
  EXPECT_EQ(slider.banks[1].cross, 100);
  EXPECT_EQ(slider.banks[2].still, 1000);
}

TEST_F(SliderTest, StateLines) {
  bank("a", 2);
  bank("b", 2, 5);
  ready("1 a 1000 500\nb b 1000 500\n");
  attach(0, "slider");
  EXPECT_EQ(write(0), (std::vector<std::string>{"bank,<none>", "time,0", "paused,0", "scroll,1"}));
  apply(0, "bank,11");
  for (int i = 0; i < 5; ++i) step(0, 20);
  apply(0, "paused,257");
  apply(0, "scroll,0");
  EXPECT_EQ(write(0), (std::vector<std::string>{"bank,11", "time,100", "paused,1", "scroll,0"}));
  // The lines of deck 0 put into deck 1 give the same lines.
  attach(1, "slider");
  for (const std::string& l : write(0)) apply(1, l);
  EXPECT_EQ(write(1), write(0));
  const picture kept = st(0)->cur_pic;
  apply(0, "bank,<none>");
  EXPECT_EQ(st(0)->bank, -1);
  EXPECT_EQ(st(0)->cur_pic.pixels, kept.pixels);
  EXPECT_NE(st(0)->cur_index, -1);
  apply(0, "bank,11");
  step(0, 20);
  apply(0, "bank,11");  // reselected: pictures released, time 0, running
  EXPECT_EQ(st(0)->cur_index, -1);
  EXPECT_EQ(st(0)->time, 0);
  EXPECT_EQ(st(0)->paused, 0);
  for (const char* l : {"bank,2", "bank,36", "bank,-1", "bank,x"}) {
    apply(0, l);
    EXPECT_EQ(st(0)->bank, 11) << l;
  }
}

// ---- ownership ------------------------------------------------------------------------

TEST_F(SliderTest, CopiedAndPastedStatesLoadTheirOwnPictures) {
  bank("a", 3);
  ready("1 a 100 100\n");
  attach(0, "slider");
  key(0, '1');
  step(0, 20);
  const picture cur = st(0)->cur_pic, next = st(0)->next_pic;
  const int64_t one_deck = gfx_image_bytes.load();
  slot_copy(0, 1, 0);
  EXPECT_EQ(st(1)->cur_index, -1);
  EXPECT_EQ(st(1)->next_index, -1);
  step(1, 20);
  EXPECT_NE(st(1)->cur_pic.pixels, cur.pixels);
  EXPECT_EQ(st(0)->cur_pic.pixels, cur.pixels);
  EXPECT_EQ(st(0)->next_pic.pixels, next.pixels);
  // A pasted state: deck 2 takes deck 0's block, then deck 0 lets go.
  attach(2, "slider");
  std::memcpy(st(2), st(0), sizeof(slider_state));
  source_call rec;
  slot_call(2, MSG_PASTED, &rec);
  slot_clear(0);
  for (int i = 0; i < 3; ++i) {
    step(2, 20);
    render(2);
  }
  EXPECT_TRUE(shows(2, 1));
  // Leaving frees both pictures of each deck.
  slot_clear(1);
  slot_clear(2);
  EXPECT_LT(gfx_image_bytes.load(), one_deck);
}

TEST_F(SliderTest, SwapExchangesRandomOrdersRotationKeepsThePictures) {
  bank("a", 3);
  ready("1 a 100 100 rand\n");
  const int64_t none = gfx_image_bytes.load();
  for (int d = 0; d < 4; ++d) attach(d, "slider");
  key(0, '1');
  step(0, 20);
  slider.pics[1].next[0] = 2, slider.pics[1].next[3] = 0;
  slot_swap(0, 3, 0);
  EXPECT_EQ(slider.pics[1].next[0], 0);
  EXPECT_EQ(slider.pics[1].next[3], 2);
  EXPECT_NE(st(3)->cur_index, -1);
  // The block moves with its slot and still owns its pictures.
  const picture cur = st(3)->cur_pic;
  decks_rotate(1, 0);
  EXPECT_EQ(st(0)->cur_pic.pixels, cur.pixels);
  EXPECT_NE(st(0)->cur_index, -1);
  for (int d = 0; d < 4; ++d) slot_clear(d);
  EXPECT_EQ(gfx_image_bytes.load(), none);
}

TEST_F(SliderTest, PicturesThatFailToLoadOrAreReshuffledAwayAreReleasedOnce) {
  slide("slider\\c\\p0.tga", W, H, 1);
  dat_file("slider/c/bad.tga", {1, 2, 3, 4});
  list_file("c", "p0.tga\nbad.tga\n");
  bank("r", 6);
  ready("1 c 100 0\n2 r 100 100 rand\n");
  const int64_t none = gfx_image_bytes.load();
  attach(0, "slider");
  attach(1, "slider");
  key(0, '1');
  key(1, '2');
  // Deck 0 reaches its broken picture, lets go of the good one and tries
  // again at each step; back at the good one it loads it anew. Deck 1 draws
  // new successors while its next picture is loaded.
  for (int i = 0; i < 100; ++i) {
    step(0, 20);
    render(0);
    step(1, 20);
    render(1);
  }
  EXPECT_TRUE(logged("Datapack picture not found: slider\\c\\bad.tga"));
  slot_clear(0);
  slot_clear(1);
  EXPECT_EQ(gfx_image_bytes.load(), none);
}

// Every bank change loads both pictures anew, the next one on the loader
// thread, and the picture after the next one loads ahead in a bank played in
// order; with no loader threads (one processor) every picture loads on the
// engine thread. The frames are the same either way, through bank changes
// that leave a picture loaded ahead unused and a broken picture, and every
// picture is released.
TEST_F(SliderTest, BankChangesShowTheSameFramesWithAndWithoutTheLoader) {
  bank("a", 3);
  slide("slider\\b\\p0.tga", W, H + 40, 7);
  slide("slider\\b\\p1.tga", W, H, 8);
  dat_file("slider/b/bad.tga", {1, 2, 3, 4});
  list_file("b", "p0.tga\nbad.tga\np1.tga\n");
  ready("1 a 40 60\n2 b 30 50\n");
  if (cpus_usable() < 2) GTEST_SKIP() << "no loader thread on one processor";
  const int64_t none = gfx_image_bytes.load();
  std::vector<std::vector<uint32_t>> runs[2];
  for (int run = 0; run < 2; ++run) {
    for (slider_loader* l : {&slider.loader, &slider.ahead}) {
      l->stop();
      l->unavailable = run == 1;
    }
    attach(0, "slider");
    std::fill(out[0].begin(), out[0].end(), 0u);
    for (int f = 0; f < 120; ++f) {
      if (f % 9 == 0) key(0, f % 18 ? '2' : '1');
      step(0, 20);
      render(0);
      runs[run].push_back(frame_of(0));
    }
    EXPECT_EQ(slider.loader.thread.joinable(), run == 0);
    EXPECT_EQ(slider.ahead.thread.joinable(), run == 0);
    slot_clear(0);
    EXPECT_EQ(gfx_image_bytes.load(), none);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t f = 0; f < runs[0].size(); ++f) ASSERT_TRUE(runs[0][f] == runs[1][f]) << "frame " << f;
}

// ---- what the lists and slots could break ---------------------------------------------------

TEST_F(SliderTest, ZeroAndHugeCyclesStepAndRender) {
  bank("a", 3);
  slide("slider\\tall\\t.tga", W / 2, H, 1);
  list_file("tall", "t.tga\n");
  ready("1 a 0 0\n2 a 10 0\n3 tall 2147483647 2147483647\n4 a 2147483647 2147483647\n");
  attach(0, "slider");
  attach(1, "slider");
  key(0, '1');
  key(1, '2');
  encoder(1, 0, -1);  // still 10 - 25: 0 with cross 0
  EXPECT_EQ(slider.banks[2].still, 0);
  for (int d : {0, 1})
    for (int i = 0; i < 4; ++i) {
      step(d, 20);
      render(d);
    }
  EXPECT_EQ(st(0)->phase, 0);
  key(0, '3');
  apply(0, "time,2147483000");
  step(0, 255);
  render(0);
  EXPECT_GE(st(0)->time, 0);
  key(1, '4');
  apply(1, "time,2147483640");
  step(1, 100);
  EXPECT_GE(st(1)->time, 0);
  step(1, 20);
  render(1);
  EXPECT_TRUE(shows(1, 1));
}

TEST_F(SliderTest, SlotsFourAndFiveKeepTheirOwnOrderAndFadeWithoutLumaTables) {
  bank("a", 3);
  ready("1 a 100 100 rand\n2 a 100 100\n");
  gui_active = 1;  // the panel shows the deck, but no previews exist before it is built
  for (int s : {4, 5}) {
    side_deck[0] = s;
    attach(s, "slider");
    key(s, '1');  // random order: the slot's own successors
    for (int i = 0; i < 30; ++i) step(s, 20);
    key(s, '2');
    for (int i = 0; i < 8; ++i) step(s, 20);
    slider.banks[2].blend = 2;
    ASSERT_NE(st(s)->cur_index, st(s)->next_index);
    const std::vector<uint32_t> cur = tagged(1 + st(s)->cur_index % 3);
    std::vector<uint32_t> frame(size_t(W) * (H + 1)), want = cur;
    uint32_t* fp = frame.data();
    source_call rec;
    rec.frame = &fp;
    slot_call(s, MSG_RENDER, &rec);
    pix_xfade(want.data(), tagged(1 + st(s)->next_index % 3).data(), (st(s)->phase - 100) * 255 / 100, -1);
    for (int32_t i = 0; i < W * H; ++i) ASSERT_EQ(frame[size_t(i)] & RGB, want[size_t(i)] & RGB) << s << " " << i;
    EXPECT_EQ(slider.fresh[s], 0);
  }
  gui_active = 0;
  side_deck[0] = 0;
}

}  // namespace
