// The picblur source: its picture table (lists, banks, folders, GIFs, "load"
// lines), the decks' holds on deferred pixels, keys, state lines and the
// render's sizes, trail and colour cut.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gfx/files/gif_anim.h"
#include "gfx/raster/kernels.h"
#include "sources/picture/picblur.h"
#include "tests/gfx/support/pictures.h"
#include "tests/sources/clock_jump.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

constexpr int32_t FW = SourceTest::W, FH = SourceTest::H;

class Picblur : public SourceTest {
 protected:
  static picblur_state& st(int d = 1) { return *state<picblur_state>(d); }
  static picblur_entry& entry(int i) { return picblur.entries[i]; }
  void SetUp() override {
    SourceTest::SetUp();
    gifanim_reset();
  }
  void TearDown() override {
    gifanim_reset();
    SourceTest::TearDown();
  }
  // Loads the pack with the given main list (no "picblur_dir") and attaches deck 1.
  void ready(const std::string& list, int deck = 1) {
    pack_text("pictures\\list.txt", list);
    open_pack();
    load({"picblur"});
    attach(deck, "picblur");
  }
  void picture_tga(const std::string& name, int32_t w, int32_t h, int tag = 0) {
    pack_tga(name, w, h, true, [tag](int32_t x, int32_t y) { return place(x, y, tag); });
  }
  static uint32_t* keep(int d) { return *slot_frame(FRAME_ROLE_KEEP, d); }
};

TEST_F(Picblur, ListLinesBanksAndNoload) {
  dat_file("pictures/photo.jpg", fixture::jpeg(8, 8, JCS_RGB, 3, {1, 2, 3}));
  picture_tga("pictures\\trees\\oak.tga", 80, 60, 3);
  picture_tga("pictures\\deep\\d.tga", 8, 8, 4);
  pack_text("pictures\\trees\\list.txt", "o oak.tga\nbank,260,deep\n");
  pack_text("pictures\\deep\\list.txt", "d d.tga\n");
  ready("# comment\n; other\na photo.jpg\nx\nbank,3,trees,noload\n");
  ASSERT_EQ(picblur.count, 3);
  EXPECT_EQ(entry(0).hotkey, 'A');
  EXPECT_STREQ(entry(0).name, "photo.jpg");
  EXPECT_STREQ(entry(0).path, "pictures\\photo.jpg");
  EXPECT_EQ(entry(0).deferred, 0);
  EXPECT_NE(imgcache_find("pictures\\photo.jpg"), nullptr);
  // The noload bank: deferred, no pixels, not in the cache.
  EXPECT_EQ(entry(1).bank, 3);
  EXPECT_EQ(entry(1).deferred, 1);
  EXPECT_EQ(entry(1).pic.pixels, nullptr);
  EXPECT_EQ(entry(1).pic.width, 80);
  EXPECT_EQ(imgcache_find("pictures\\trees\\oak.tga"), nullptr);
  // A bank named inside a bank list lies under "pictures\" itself; 260 is 4.
  EXPECT_STREQ(entry(2).path, "pictures\\deep\\d.tga");
  EXPECT_EQ(entry(2).bank, 4);
}

// A bank list that names itself, or a bank whose list names it back, is
// read once: the second reading would never end.
TEST_F(Picblur, BankListsThatNameThemselvesAreReadOnce) {
  picture_tga("pictures\\a\\p.tga", 4, 4);
  picture_tga("pictures\\b\\q.tga", 4, 4);
  pack_text("pictures\\a\\list.txt", "p p.tga\nbank,2,a\nbank,3,b\n");
  pack_text("pictures\\b\\list.txt", "q q.tga\nbank,4,a\n");
  ready("bank,1,a\n");
  ASSERT_EQ(picblur.count, 2);
  EXPECT_STREQ(entry(0).path, "pictures\\a\\p.tga");
  EXPECT_EQ(entry(0).bank, 1);
  EXPECT_STREQ(entry(1).path, "pictures\\b\\q.tga");
  EXPECT_EQ(entry(1).bank, 3);
  EXPECT_TRUE(logged("picblur: bank list pictures\\a\\list.txt is read already"));
  EXPECT_TRUE(picblur.walk.reading.empty());
  // Names that differ only in case are one pack entry: list "A" is being
  // read when its line names "a".
  picblur_load_list("A\\", 5, 0);
  ASSERT_EQ(picblur.count, 4);
  EXPECT_STREQ(entry(2).path, "pictures\\A\\p.tga");
  EXPECT_EQ(entry(2).bank, 5);
  EXPECT_STREQ(entry(3).path, "pictures\\b\\q.tga");
  EXPECT_EQ(entry(3).bank, 3);
}

// Lists each naming the next one ten times are read once for each line that
// names them, up to the bound of one load: six levels would be 1,111,111
// reads. The bound ends the load's reading (logged once), where the
// start-up's helper ends its own; a list named by two banks still gives its
// pictures under both.
TEST_F(Picblur, ListReadsOfOneLoadAreBounded) {
  auto fan = [](const std::string& line) {
    std::string s;
    for (int k = 0; k < 10; ++k) s += line;
    return s;
  };
  picture_tga("pictures\\l6\\p.tga", 4, 4);
  picture_tga("pictures\\p.tga", 4, 4);
  for (int d = 1; d < 6; ++d)
    pack_text("pictures\\l" + std::to_string(d) + "\\list.txt", fan("bank,7,l" + std::to_string(d + 1) + "\n"));
  pack_text("pictures\\l6\\list.txt", "p p.tga\n");
  // The last level's lists read within the bound, one picture each (the
  // table's 1,024 entries would stop the walk far later): main, l1, l2 and l3,
  // then two l4 of 111 reads, one of 34 (l4, two l5 of 11, l5 and six l6).
  ready(fan("bank,7,l1\n") + "z p.tga\n");
  EXPECT_EQ(picblur.walk.lists_read, PICBLUR_LIST_READS);
  EXPECT_EQ(picblur.count, 100 + 100 + 10 + 10 + 6);
  for (int32_t i = 0; i < picblur.count; ++i) EXPECT_STREQ(entry(i).path, "pictures\\l6\\p.tga");
  int n = 0;
  for (const auto& m : log_messages()) n += m.rfind("picblur: max list reads reached (256) at ", 0) == 0;
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(logged("picblur: max list reads reached (256) at pictures\\l6\\list.txt"));

  finish();
  start(W, H);
  items.clear();
  picture_tga("pictures\\a\\p.tga", 4, 4);
  pack_text("pictures\\a\\list.txt", "p p.tga\n");
  ready("bank,1,a\nbank,2,a,noload\n");
  EXPECT_EQ(picblur.walk.lists_read, 3);
  ASSERT_EQ(picblur.count, 2);
  EXPECT_EQ(entry(0).bank, 1);
  EXPECT_EQ(entry(0).deferred, 0);
  EXPECT_EQ(entry(1).bank, 2);
  EXPECT_EQ(entry(1).shares, 0);  // the "noload" bank's line shows the picture the other loaded whole
  for (const auto& m : log_messages()) EXPECT_EQ(m.find("max list reads"), std::string::npos);
}

TEST_F(Picblur, UnreadableListsAndAFullTable) {
  std::string list = "bank,1,missing\n";
  for (int i = 0; i < 1030; ++i) list += "a p.tga\n";
  picture_tga("pictures\\p.tga", 4, 4);
  ready(list);
  EXPECT_TRUE(logged("picblur access error: pictures\\missing\\list.txt"));
  EXPECT_EQ(picblur.count, PICBLUR_MAX);
  for (const auto& m : log_messages()) EXPECT_EQ(m.find("max files"), std::string::npos);
  // "load" on a full table: the line is logged once in the run.
  apply(1, "load,k p.tga");
  apply(1, "load,k p.tga");
  int n = 0;
  for (const auto& m : log_messages()) n += m == "Picblur: max files reached (1024)";
  EXPECT_EQ(n, 1);
}

TEST_F(Picblur, NoneReadsNoListAndRendersCleared) {
  ini_add_line("picblur_dir=<none>");
  pack_text("pictures\\<none>\\list.txt", "a p.tga\n");
  ready("a p.tga\n");
  EXPECT_EQ(picblur.count, 0);
  EXPECT_EQ(picblur.work[0].width, 32);
  EXPECT_EQ(picblur.work[3].height, 32);
  out[1].assign(out[1].size(), 0x123456);
  render(1);
  EXPECT_EQ(at(1, 5, 5), 0u);
}

TEST_F(Picblur, WorkPictureSizes) {
  struct row {
    int32_t w, h, ww, wh;
  } rows[] = {{32, 10, FW, FH}, {100, 80, 100, 80}, {16, 40, FW, 160}};
  for (const row& r : rows) {
    finish();
    start(W, H);
    items.clear();
    picture_tga("pictures\\p.tga", r.w, r.h);
    dat_gif("pictures/big.gif", 300, 300, 2);
    ready("a p.tga\ng big.gif\n");
    ASSERT_EQ(picblur.count, 2);
    EXPECT_EQ(entry(1).is_gif, 1);
    EXPECT_EQ(picblur.work[2].width, r.ww) << r.w;
    EXPECT_EQ(picblur.work[2].height, r.wh) << r.w;
  }
}

TEST_F(Picblur, LoadLineNamesAliasAndFindsByEither) {
  picture_tga("pictures\\p.tga", 8, 8);
  picture_tga("myimage.tga", 8, 8, 9);
  ready("a p.tga\n");
  apply(1, "load,k myimage.tga name=alias1 name=alias2");
  ASSERT_EQ(picblur.count, 2);
  EXPECT_EQ(entry(1).hotkey, 'K');
  EXPECT_STREQ(entry(1).name, "myimage.tga");
  EXPECT_STREQ(entry(1).alias, "alias2");
  apply(1, "pic,alias2");
  EXPECT_EQ(st().pic, 1);
  apply(1, "pic,p.tga");
  EXPECT_EQ(st().pic, 0);
  apply(1, "pic,nothing");
  EXPECT_TRUE(logged("Picblur: image nothing not found"));
  EXPECT_EQ(st().pic, 0);
  // Long words are cut to the fields' sizes.
  const std::string longw(300, 'q');
  apply(1, "load,k " + longw + ".tga name=" + longw);
  EXPECT_EQ(picblur.count, 2);
}

TEST_F(Picblur, DefaultsAndTimeStep) {
  picture_tga("pictures\\p.tga", 8, 8);
  dat_gif("pictures/anim.gif", 8, 8, 10);
  ready("a p.tga\ng anim.gif\n");
  *slot_frame(FRAME_ROLE_WORK, 2)[0] = 7;
  attach(2, "picblur");
  const picblur_state& d = st(2);
  EXPECT_EQ(d.pic, 0);
  EXPECT_FLOAT_EQ(d.pos_x, 0.5f);
  EXPECT_EQ(d.rot_speed, 128);
  EXPECT_EQ(d.blur, 64);
  EXPECT_EQ(d.color_cut, 7);
  EXPECT_EQ(d.red + d.green + d.blue, 3);
  EXPECT_EQ(d.scale, 255);
  EXPECT_EQ(d.scale_anim_time, 1000);
  EXPECT_EQ(d.gif_speed, 128);
  EXPECT_EQ(d.last_pic, -1);
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 2)[0], 0u);
  step(1, 20);
  EXPECT_NEAR(st().rot_pos, 0.01, 1e-5);
  // A GIF of ten frames at speed 128: frame 0 again after 640 ms.
  apply(1, "pic,anim.gif");
  render(1);
  ASSERT_EQ(entry(1).frame_count, 10);
  for (int i = 0; i < 32; ++i) step(1, 20);
  EXPECT_FLOAT_EQ(st().gif_pos, 10.0f);
  EXPECT_EQ(st().gif_frame, 0);
  // The scale animation 200 / 100 / 1000.
  apply(1, "pic,p.tga");
  apply(1, "scale,200");
  apply(1, "scale_anim_min,100");
  rec_clock = 5000;
  apply(1, "scale_anim,1");
  for (auto [t, want] : {std::pair{0, 200}, {250, 151}, {500, 101}, {999, 200}}) {
    rec_clock = 5000 + t;
    step(1, 1);
    EXPECT_EQ(st().cur_scale, want) << t;
  }
}

// The scale animation started at 40 s, the clock set 30 s back before it:
// the scale holds its start instead of growing past it.
TEST_F(Picblur, ScaleAnimationHoldsItsStartBeforeIt) {
  picture_tga("pictures\\p.tga", 8, 8);
  ready("a p.tga\n");
  apply(1, "scale,200");
  apply(1, "scale_anim_min,100");
  rec_clock = 40000;
  apply(1, "scale_anim,1");
  clock_jump::expect_held_before_start({"scale animation", 40000, 1000, 101, 200, [](int32_t now) {
                                          rec_clock = now;
                                          step(1, 1);
                                          return double(st().cur_scale);
                                        }});
}

// Sends one key-down event with the given modifiers.
void key_mods(int slot, char k, uint8_t lctrl, uint8_t lalt, uint8_t rctrl = 0, uint8_t ralt = 0) {
  input.type = 2;
  input.key = k;
  input.lctrl = lctrl, input.rctrl = rctrl, input.ctrl = lctrl | rctrl;
  input.lalt = lalt, input.ralt = ralt, input.alt = lalt | ralt;
  source_call rec;
  slot_call(slot, MSG_INPUT, &rec);
  input_state_reset();
}

TEST_F(Picblur, Keys) {
  picture_tga("pictures\\p.tga", 8, 8);
  picture_tga("pictures\\b\\q.tga", 8, 8);
  pack_text("pictures\\b\\list.txt", "a q.tga\nz q.tga\n");
  pack_text("pictures\\c\\list.txt", "a q.tga\n");
  ready("a p.tga\nz p.tga\nbank,23,b\n");
  struct row {
    char key;
    std::function<int32_t()> field;
    int32_t want;
  } rows[] = {
      {'S', [] { return st().rand_size; }, 2},   {'A', [] { return st().rand_size; }, 0},
      {'F', [] { return st().rot_size; }, 2},    {'D', [] { return st().rot_size; }, 0},
      {'H', [] { return st().shift_size; }, 1},  {'G', [] { return st().shift_size; }, 0},
      {'B', [] { return st().color_cut_type; }, 1}, {'N', [] { return st().color_cut; }, 6},
      {'M', [] { return st().color_cut; }, 7},   {'M', [] { return st().color_cut; }, 7},
      {'X', [] { return st().blur; }, 68},       {'Z', [] { return st().blur; }, 64},
      {'E', [] { return int32_t(st().fire); }, 1}, {'I', [] { return int32_t(st().flash); }, 1},
      {'C', [] { return int32_t(st().blur_flash); }, 1}, {'J', [] { return int32_t(st().red); }, 0},
      {'K', [] { return int32_t(st().green); }, 0}, {'L', [] { return int32_t(st().blue); }, 0},
      {'V', [] { return int32_t(st().color_cut_rand); }, 1}, {'W', [] { return st().pic; }, 1},
      {'W', [] { return st().pic; }, 1},         {'Q', [] { return st().pic; }, 0},
  };
  for (const row& r : rows) {
    key(1, r.key);
    EXPECT_EQ(r.field(), r.want) << r.key;
  }
  // A with rand_size 1 steps by two and only 0 stops it.
  apply(1, "rand_size,1");
  key(1, 'A');
  EXPECT_EQ(st().rand_size, -1);
  // R and T hold until the next time step takes the pointer again.
  key(1, 'R');
  EXPECT_GE(st().pos_x, 0.1f);
  key(1, 'T');
  EXPECT_FLOAT_EQ(st().pos_y, 0.5f);
  step(1, 1);
  EXPECT_FLOAT_EQ(st().pos_y, 0.0f);
  apply(1, "pos_y,0.75");
  step(1, 1);
  EXPECT_NEAR(st().pos_y, 0.75f * (FH - 1) / FH, 0.02);
  // Left Alt with 3: bank 23; left Ctrl with a letter picks within the bank.
  key_mods(1, '3', 0, 1);
  EXPECT_EQ(st().bank, 23);
  EXPECT_EQ(st().pic, 2);
  key_mods(1, 'Z', 1, 0);
  EXPECT_EQ(st().pic, 3);
  key_mods(1, '5', 0, 1);  // no bank 25
  EXPECT_EQ(st().bank, 23);
  key_mods(1, 'A', 0, 0, 1, 0);
  key_mods(1, 'A', 1, 0, 1, 0);
  key_mods(1, 'X', 0, 0, 0, 1);
  EXPECT_EQ(st().pic, 3);
  EXPECT_EQ(st().blur, 64);
}

int32_t aim_deck = -1;
TEST_F(Picblur, TouchpadAndEncoders) {
  picture_tga("pictures\\p.tga", 8, 8);
  ready("a p.tga\nb p.tga\nc p.tga\n");
  picblur.svc.touchpad_is_target = [](int32_t d) { return int32_t(d == aim_deck); };
  picblur.svc.midi_map_changed = [](const char*) { return int32_t(1); };
  picblur.svc.midi_map_value = [](const char*) { return int32_t(127); };
  aim_deck = 2;
  encoder(1, 5, 1);
  EXPECT_FLOAT_EQ(st().pos_x, 0.5f);
  aim_deck = 1;
  encoder(1, 5, 1);
  EXPECT_FLOAT_EQ(st().pos_x, 1.0f);
  EXPECT_FLOAT_EQ(st().pos_y, 0.0f);
  encoder(1, 0, 2);
  EXPECT_EQ(st().pic, 2);
  encoder(1, 0, -1);
  EXPECT_EQ(st().pic, 1);
  encoder(1, 2, -3);
  EXPECT_EQ(st().scale, 243);
  encoder(1, 2, 10, 1);
  EXPECT_EQ(st().scale, 255);
}

// The sizes a picture is drawn at in a 640 x 480 frame.
TEST_F(Picblur, RenderSizes) {
  struct row {
    int32_t w, h, scale, sw, sh;
    int32_t band;  // cleared rows above and below in the work picture (fit path)
  } rows[] = {{640, 480, 0, 640, 480, 0},      {320, 240, 255, 640, 480, 0},    {640, 240, 255, 640, 480, 120},
              {1280, 960, 0, 640, 480, 0},     {1280, 960, 128, 960, 720, 0},   {1280, 960, 255, 1280, 960, 0},
              {2000, 500, 0, 1920, 480, 0}};
  for (const row& r : rows) {
    finish();
    start(640, 480);
    items.clear();
    picture_tga("pictures\\p.tga", r.w, r.h, 1);
    ready("a p.tga\n");
    uint32_t* wp = reinterpret_cast<uint32_t*>(picblur.work[1].pixels);
    std::fill(wp, wp + 640 * 480, 0xEEEEEEu);
    apply(1, "scale," + std::to_string(r.scale));
    apply(1, "blur,0");
    picblur.simd = 0;
    render(1);
    EXPECT_EQ(picblur.scale_wid[1], r.sw) << r.w << "x" << r.h << " at " << r.scale;
    EXPECT_EQ(picblur.scale_hei[1], r.sh) << r.w << "x" << r.h << " at " << r.scale;
    if (r.band) {
      for (int32_t y : {0, r.band - 1, 480 - r.band, 479}) EXPECT_EQ(wp[y * 640 + 10], 0u) << y;
      for (int32_t y : {r.band, 479 - r.band}) EXPECT_NE(wp[y * 640 + 10], 0xEEEEEEu) << y;
    }
    if (r.w == 640 && r.h == 480) {
      // Unscaled at (0, 0): the table blend at blur 0 gives T[0][A] + T[127][S].
      const uint8_t* t127 = gfx_mul_table + 127 * 256;
      for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{300, 17}})
        EXPECT_EQ((out_ptr[1][y * 640 + x] >> 8) & 0xFF, uint32_t(uint8_t(gfx_mul_table[0] + t127[y & 0xFF])));
    }
  }
}

TEST_F(Picblur, FitBandsAndShiftStopsAtTheCorner) {
  picture_tga("pictures\\band.tga", 64, 24, 1);
  picture_tga("pictures\\big.tga", 128, 96, 2);
  ready("a band.tga\nb big.tga\n");
  uint32_t* wp = reinterpret_cast<uint32_t*>(picblur.work[1].pixels);
  for (int32_t i = 0; i < FW * FH; ++i) wp[i] = 0xEEEEEEu;
  render(1);
  // 12 cleared rows above and below, the picture written between.
  for (int32_t y : {0, 11, 36, 47}) EXPECT_EQ(wp[y * FW + 10], 0u) << y;
  for (int32_t y : {12, 35}) EXPECT_NE(wp[y * FW + 10], 0xEEEEEEu) << y;
  // Shift 10 at the top-left position: the window stays at (0, 0).
  apply(1, "pic,big.tga");
  apply(1, "blur,0");
  apply(1, "shift_size,10");
  picblur.simd = 0;
  st().pos_x = st().pos_y = 0.0f;
  render(1);
  const uint32_t* fr = out_ptr[1];
  // Table blend at blur 0: T[0][A] + T[127][S]; colour cut 7 copies it.
  const uint8_t* t127 = gfx_mul_table + 127 * 256;
  EXPECT_EQ(fr[0] & 0xFF, uint32_t(uint8_t(gfx_mul_table[0] + t127[0])));
  EXPECT_EQ((fr[3 * FW + 5] >> 8) & 0xFF, uint32_t(uint8_t(gfx_mul_table[0] + t127[3])));
}

// Shift and jitter from state lines at the ends of the 32-bit range: the
// window stops at the picture's corners.
TEST_F(Picblur, ExtremeShiftAndJitterHoldTheWindowInThePicture) {
  picture_tga("pictures\\big.tga", 128, 96, 2);
  ready("b big.tga\n");
  apply(1, "blur,0");
  picblur.simd = 0;
  auto frame_at = [this](float pos, const char* shift, const char* rand) {
    std::fill(keep(1), keep(1) + FW * FH, 0u);
    st().pos_x = st().pos_y = pos;
    apply(1, (std::string("shift_size,") + shift).c_str());
    apply(1, (std::string("rand_size,") + rand).c_str());
    render(1);
    return std::vector<uint32_t>(out_ptr[1], out_ptr[1] + FW * FH);
  };
  const auto top_left = frame_at(0.0f, "0", "0"), bottom_right = frame_at(1.0f, "0", "0");
  ASSERT_NE(top_left, bottom_right);
  EXPECT_EQ(frame_at(0.5f, "2147483647", "0"), top_left);
  EXPECT_EQ(frame_at(0.5f, "-2147483648", "0"), bottom_right);
  EXPECT_EQ(frame_at(1.0f, "-2147483648", "-2147483648"), bottom_right);
  EXPECT_EQ(frame_at(0.0f, "2147483647", "2147483647"), top_left);
}

TEST_F(Picblur, TrailAndCut) {
  picture_tga("pictures\\p.tga", 64, 48, 0x40);
  ready("a p.tga\n");
  uint32_t* acc = keep(1);
  for (int32_t i = 0; i < FW * FH; ++i) acc[i] = 0xAA102030u;
  apply(1, "blur,127");
  for (uint8_t simd : {1, 0}) {
    picblur.simd = simd;
    render(1);
    if (simd) {
      EXPECT_EQ(acc[100], 0xAA102030u);  // factor 0 keeps the accumulation
      EXPECT_EQ(at(1, 4, 2), 0xAA102030u);  // cut 7, type 0 copies it, fourth byte included
    } else {
      const uint8_t* t127 = gfx_mul_table + 127 * 256;
      const uint8_t* t0 = gfx_mul_table;
      const uint32_t s = place(4, 2, 0x40);
      EXPECT_EQ(at(1, 4, 2) & 0xFF, uint32_t(uint8_t(t127[0x30] + t0[s & 0xFF])));
    }
  }
  picblur.simd = 1;
  apply(1, "blur,127");
  for (int32_t i = 0; i < FW * FH; ++i) acc[i] = 0x00102030u;
  key(1, 'J');  // red off
  render(1);
  EXPECT_EQ(at(1, 1, 1), 0x00002030u);
  key(1, 'J');
  for (int32_t i = 0; i < FW * FH; ++i) acc[i] = i % 2 ? 0x00000001u : 0x00000101u;
  apply(1, "color_cut_type,2");
  apply(1, "color_cut,0");
  render(1);
  EXPECT_EQ(at(1, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(at(1, 1, 0), 0u);
  // Out-of-range lines are clamped on apply.
  apply(1, "color_cut,99");
  apply(1, "color_cut_type,-4");
  apply(1, "blur,500");
  EXPECT_EQ(st().color_cut, 7);
  EXPECT_EQ(st().color_cut_type, 0);
  EXPECT_EQ(st().blur, 127);
}

// The trail is blended, inverted and cut a row at a time: the same bytes as
// the blend over the whole window (a picture wider and taller than the odd
// frame, pitch and offset in it) followed by the inversion and the cut.
TEST_F(Picblur, RowWalkMatchesTheWholeFramePasses) {
  finish();
  start(41, 9);
  items.clear();
  picture_tga("pictures\\p.tga", 64, 20, 3);
  ready("a p.tga\n");
  apply(1, "blur,40");
  apply(1, "flash");
  const picture& pic = entry(0).pic;
  ASSERT_EQ(pic.type, PIC_32BIT);
  const int32_t ox = 11, oy = 5;  // the middle of the picture: (64 - 41) / 2, (20 - 9) / 2
  const uint32_t* win = reinterpret_cast<const uint32_t*>(pic.pixels) + oy * 64 + ox;
  uint32_t* acc = keep(1);
  for (uint8_t simd : {1, 0}) {
    picblur.simd = simd;
    std::vector<uint32_t> want(41 * 9);
    for (int32_t i = 0; i < 41 * 9; ++i) acc[i] = want[i] = uint32_t(i) * 0x01030507u;
    if (simd) {
      pix_xfade_pitch(want.data(), win, 254 - 2 * 40, (64 - 41) * 4);
    } else {
      const uint8_t* keep_t = gfx_mul_table + 40 * 256;
      const uint8_t* take_t = gfx_mul_table + (127 - 40) * 256;
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 41; ++x) {
          uint8_t* d = reinterpret_cast<uint8_t*>(&want[y * 41 + x]);
          const uint8_t* s = reinterpret_cast<const uint8_t*>(&win[y * 64 + x]);
          for (int c = 0; c < 3; ++c) d[c] = uint8_t(keep_t[d[c]] + take_t[s[c]]);
          d[3] = s[3];
        }
    }
    for (uint32_t& p : want) p ^= 0xFFFFFFu;
    render(1);
    for (int32_t i = 0; i < 41 * 9; ++i) {
      ASSERT_EQ(acc[i], want[i]) << int(simd) << " at " << i;
      ASSERT_EQ(out_ptr[1][i], want[i]) << int(simd) << " at " << i;  // cut 7, type 0: a copy
    }
  }
  picblur.simd = 1;
}

// Widths 8, 21 and 64: rows too short for the eight-pixel steps (the
// scalar rows), and the steps with their tails.
TEST_F(Picblur, FireFollowsTheRowsBelow) {
  for (int32_t w : {8, 21, 64}) {
      finish();
      start(w, 8);
      items.clear();
      picture_tga("pictures\\p.tga", w, 8);
      ready("a p.tga\n");
      uint32_t* acc = keep(1);
      const int32_t n = w * 8;
      std::vector<uint32_t> before(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) acc[i] = before[i] = uint32_t(i * 37 % 256) * 0x010101u | 0x55000000u;
      std::vector<uint32_t> want = before;
      uint8_t* b = reinterpret_cast<uint8_t*>(want.data());
      for (int y = 0; y <= 4; ++y)
        for (int x = 1; x <= w - 2; ++x)
          for (int c = 0; c < 3; ++c) {
            auto px = [&](int xx, int yy) { return b[(yy * w + xx) * 4 + c] >> 2; };
            b[(y * w + x) * 4 + c] = uint8_t(px(x, y + 1) + px(x - 1, y + 2) + px(x + 1, y + 2) + px(x, y + 3));
          }
      apply(1, "fire");
      apply(1, "blur,127");
      render(1);
      for (int i = 0; i < n; ++i) ASSERT_EQ(acc[i], want[i]) << w << " at " << i;
    }
}

TEST_F(Picblur, DeferredHoldsAreSharedAndReleased) {
  picture_tga("pictures\\n\\big.tga", 64, 48, 5);
  picture_tga("pictures\\n\\other.tga", 64, 48, 6);
  pack_text("pictures\\n\\list.txt", "a big.tga\nb other.tga\n");
  ready("bank,0,n,noload\n");
  attach(2, "picblur");
  render(1);
  const uint8_t* first = entry(0).pic.pixels;
  ASSERT_NE(first, nullptr);
  render(2);
  EXPECT_EQ(entry(0).pic.pixels, first);  // loaded once, shared
  EXPECT_EQ(entry(0).users.load(), 2);
  apply(1, "pic,other.tga");
  EXPECT_EQ(entry(0).users.load(), 1);
  EXPECT_NE(entry(0).pic.pixels, nullptr);
  slot_clear(2);
  EXPECT_EQ(entry(0).users.load(), 0);
  EXPECT_EQ(entry(0).pic.pixels, nullptr);
  // Rendering without a hold never counts twice; a copy counts its hold.
  render(1);
  slot_copy(1, 3, 0);
  EXPECT_EQ(entry(1).users.load(), 2);
  render(3);
  EXPECT_EQ(entry(1).users.load(), 2);
  apply(3, "pic,big.tga");
  EXPECT_EQ(entry(1).users.load(), 1);
  EXPECT_NE(entry(1).pic.pixels, nullptr);
}

TEST_F(Picblur, AFailedDeferredLoadDrawsTheCrossUntilANewSelection) {
  picture_tga("pictures\\n\\gone.tga", 64, 48, 5);
  pack_text("pictures\\n\\list.txt", "a gone.tga\nb gone.tga\n");
  ready("bank,0,n,noload\n");
  std::snprintf(entry(0).path, sizeof entry(0).path, "%s", "pictures\\n\\missing.tga");
  render(1);
  EXPECT_TRUE(logged("picblur: load error pictures\\n\\missing.tga"));
  EXPECT_EQ(st().load_failed, 1);
  EXPECT_NE(at(1, 10, 7), 0u);  // on the line from (0, 0) towards (639, 479)
  EXPECT_EQ(at(1, 30, 7), 0u);
  render(1);
  EXPECT_NE(at(1, 10, 7), 0u);
  apply(1, "pic,gone.tga");
  EXPECT_EQ(st().load_failed, 0);
}

TEST_F(Picblur, BrowsingVoidsHoldsAndWrapsOverTheFolder) {
  ini_add_line("picblur_dir=pelja");
  dat_file("pictures/pelja/f/a.jpg", fixture::jpeg(64, 48, JCS_RGB, 3, {0x11, 0x11, 0x11}));
  dat_gif("pictures/pelja/f/b.gif.jpg", 16, 16, 3);
  dat_file("pictures/pelja/f/c.jpg", fixture::jpeg(64, 48, JCS_RGB, 3, {0x80, 0x80, 0x80}));
  picture_tga("pictures\\pelja\\p.tga", 8, 8);
  pack_text("pictures\\pelja\\list.txt", "f <browse> f\ne <browse> empty\n");
  open_pack();
  load({"picblur"});
  attach(1, "picblur");
  attach(2, "picblur");
  ASSERT_EQ(picblur.count, 2);
  EXPECT_EQ(entry(0).is_folder, 1);
  EXPECT_STREQ(entry(0).folder, "pictures\\pelja\\f");
  EXPECT_EQ(entry(1).pic.pixels, nullptr);
  input.lalt = 1;
  key_mods(1, 'W', 0, 1);  // the GIF
  EXPECT_EQ(entry(0).folder_index, 1);
  EXPECT_EQ(entry(0).is_gif, 1);
  render(1);
  render(2);
  EXPECT_EQ(entry(0).users.load(), 2);
  ASSERT_EQ(entry(0).frame_count, 3);
  key_mods(1, 'W', 0, 1);  // c.jpg: both holds void
  EXPECT_EQ(entry(0).users.load(), 0);
  EXPECT_EQ(entry(0).frames, nullptr);
  render(2);
  render(1);
  EXPECT_EQ(entry(0).users.load(), 2);
  EXPECT_NEAR(int(at(1, 3, 3) & 0xFF), 0x80 * 126 / 256, 3);
  key_mods(1, 'W', 0, 1);  // wraps to a.jpg
  EXPECT_EQ(entry(0).folder_index, 0);
  key_mods(1, 'Q', 0, 1);
  EXPECT_EQ(entry(0).folder_index, 2);
  // An empty folder entry renders cleared.
  apply(2, "blur,0");
  key(2, 'W');
  EXPECT_EQ(st(2).pic, 1);
  render(2);
  EXPECT_EQ(at(2, 3, 3), 0u);
}

TEST_F(Picblur, ALoadLineGrowsTheWorkPictures) {
  picture_tga("pictures\\p.tga", 64, 48);
  picture_tga("huge.tga", 300, 20, 7);
  ready("a p.tga\n");
  render(1);
  EXPECT_EQ(picblur.work_w, 64);
  apply(1, "load,h huge.tga");
  apply(1, "pic,huge.tga");
  render(1);
  EXPECT_GE(int64_t(picblur.work_w) * picblur.work_h, int64_t(FW) * 20 * FW / 300);
  EXPECT_EQ(picblur.scale_wid[1], FW);
}

TEST_F(Picblur, RotationAndSwapRefresh) {
  picture_tga("pictures\\p.tga", 32, 24, 1);
  ready("a p.tga\n");
  attach(2, "picblur");
  render(1);
  render(2);
  source_call rec;
  rec.state = &st(1);
  src_picblur(MSG_ROTATE, &rec);
  EXPECT_EQ(st(1).refresh, 1);
  uint32_t* w1 = *slot_frame(FRAME_ROLE_WORK, 1);
  picblur.scale_wid[2] = 77;
  slot_swap(1, 2, 0);
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 2), w1);
  EXPECT_EQ(picblur.scale_wid[1], 77);
}

TEST_F(Picblur, WrittenLinesRestoreAFreshDeck) {
  picture_tga("pictures\\p.tga", 8, 8);
  picture_tga("pictures\\q.tga", 8, 8);
  ready("a p.tga\nb q.tga\n");
  for (const char* l : {"pic,q.tga", "scale,100", "scale_anim,1", "scale_anim_time,700", "scale_anim_min,9",
                        "shift_size,3", "rand_size,4", "rot_size,5", "rot_pos,1.5", "rot_speed,300",
                        "gif_speed,99", "blur,22", "blur_flash", "fire", "flash", "color_cut,3",
                        "color_cut_type,1", "color_cut_rand", "red_off", "green_off", "blue_off"})
    apply(1, l);
  const std::vector<std::string> lines = write(1);
  ASSERT_EQ(lines.front(), "pic,q.tga");
  attach(2, "picblur");
  for (const auto& l : lines) apply(2, l);
  const picblur_state &a = st(1), &b = st(2);
  EXPECT_EQ(b.pic, a.pic);
  EXPECT_EQ(b.scale, a.scale);
  EXPECT_EQ(b.scale_anim, a.scale_anim);
  EXPECT_EQ(b.scale_anim_time, a.scale_anim_time);
  EXPECT_EQ(b.scale_anim_min, a.scale_anim_min);
  EXPECT_EQ(b.shift_size, a.shift_size);
  EXPECT_EQ(b.rand_size, a.rand_size);
  EXPECT_EQ(b.rot_size, a.rot_size);
  EXPECT_FLOAT_EQ(b.rot_pos, a.rot_pos);
  EXPECT_EQ(b.rot_speed, a.rot_speed);
  EXPECT_EQ(b.gif_speed, a.gif_speed);
  EXPECT_EQ(b.blur, a.blur);
  EXPECT_EQ(b.blur_flash + b.fire + b.flash + b.color_cut_rand, 4);
  EXPECT_EQ(b.color_cut, a.color_cut);
  EXPECT_EQ(b.color_cut_type, a.color_cut_type);
  EXPECT_EQ(b.red + b.green + b.blue, 0);
  // Positions hold to 0..1 and the orbit angle to a million radians either
  // way; a value that is no finite number is the default.
  const struct {
    const char* value;
    float pos, rot;
  } bounded[] = {{"1e30", 1, 1e6f}, {"-2", 0, -2}, {"0.25", 0.25f, 0.25f}, {"nan", 0.5f, 0}, {"-inf", 0.5f, 0}};
  for (const auto& r : bounded) {
    SCOPED_TRACE(r.value);
    apply(2, std::string("pos_x,") + r.value);
    apply(2, std::string("rot_pos,") + r.value);
    EXPECT_FLOAT_EQ(st(2).pos_x, r.pos);
    EXPECT_FLOAT_EQ(st(2).rot_pos, r.rot);
  }
}

TEST_F(Picblur, AGifFrameLargerThanTheFrameIsClippedAroundThePointer) {
  ASSERT_NE(gifanim_begin(100, 80, 0), nullptr);
  std::vector<uint32_t> px(100 * 80);
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 100; ++x) px[size_t(y) * 100 + x] = x < 50 ? 0xFF0000u : 0x0000FFu;
  ASSERT_NE(gifanim_add_frame(px.data(), 10), nullptr);
  std::filesystem::create_directories("dat/pictures");
  ASSERT_EQ(gifanim_write("dat/pictures/wide.gif"), 1);
  gifanim_free();
  ready("g wide.gif\n");
  apply(1, "blur,0");
  render(1);
  // Centred at the pointer (0.5, 0.5): the frame's column 32 is the GIF's 50.
  EXPECT_GT((at(1, 31, 10) >> 16) & 0xFF, 0xF0u);
  EXPECT_LT(at(1, 31, 10) & 0xFF, 0x10u);
  EXPECT_GT(at(1, 32, 10) & 0xFF, 0xF0u);
  EXPECT_LT((at(1, 32, 10) >> 16) & 0xFF, 0x10u);
  EXPECT_EQ(picblur.scale_wid[1], FW);
}

}  // namespace
