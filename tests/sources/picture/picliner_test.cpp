// The picliner source: where the lines and bands fall, their sample offset
// and opacity, the kept canvas, loading and the photo line.
#include <numeric>

#include "tests/sources/picture/line_sources.h"

namespace {

using namespace src_test;


uint32_t photo_px(int32_t x, int32_t y) { return place(x, y, 7) | OPAQUE; }

class Picliner : public SourceTest {
 protected:
  static picliner_state& st(int d = 1) { return *state<picliner_state>(d); }
  // The list's text with the named pictures; loading and deck 1.
  void ready(const std::string& list) {
    pack_text("picliner\\list.txt", list);
    open_pack();
    load({"picliner"});
    attach(1, "picliner");
  }
  void photo(const std::string& name, int32_t w, int32_t h) { pack_tga("picliner\\" + name, w, h, true, photo_px); }
  // Deck 1 drawn at now over a frame of fill.
  void draw(int32_t now, uint32_t fill = 0) {
    rec_clock = now;
    std::fill(out_ptr[1], out_ptr[1] + W * H, fill);
    render(1);
  }
  // The columns of deck 1's output that hold anything but fill in row y.
  std::vector<int32_t> columns(int32_t y, uint32_t fill = 0) const {
    std::vector<int32_t> c;
    for (int32_t x = 0; x < W; ++x)
      if (at(1, x, y) != fill) c.push_back(x);
    return c;
  }
  std::vector<int32_t> rows(int32_t x, uint32_t fill = 0) const {
    std::vector<int32_t> r;
    for (int32_t y = 0; y < H; ++y)
      if (at(1, x, y) != fill) r.push_back(y);
    return r;
  }
};

TEST_F(Picliner, DefaultLinesScrollOnceASecondAndMirror) {
  photo("a.tga", 80, 40);
  ready("a.tga\n");
  apply(1, "keep_bg,0");
  for (int32_t now : {0, 250, 999, 1500, 123456}) {
    const int32_t x = (100 + (now % 1000) * W / 1000) % W;
    draw(now);
    EXPECT_EQ(columns(5), std::vector<int32_t>{x}) << now;
    EXPECT_EQ(at(1, x, 5) & RGB, photo_px(x, 5) & RGB) << now;  // the photo at the same place
    EXPECT_EQ(rows(x), [] { std::vector<int32_t> r(40); std::iota(r.begin(), r.end(), 0); return r; }()) << now;
    apply(1, "dirh,1");
    draw(now);
    EXPECT_EQ(columns(5), std::vector<int32_t>{W - 1 - x}) << now;
    apply(1, "dirh,0");
  }
}

TEST_F(Picliner, BandsAreElevenRowsAndMirror) {
  photo("a.tga", 80, 60);
  ready("a.tga\n");
  apply(1, "keep_bg,0");
  apply(1, "hor,0");
  apply(1, "ver,1");
  draw(0);
  const int32_t y = 100 % H;
  EXPECT_EQ(rows(10), std::vector<int32_t>({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(at(1, 10, y) & RGB, photo_px(10, y) & RGB);
  EXPECT_EQ(columns(y).size(), size_t(W));
  apply(1, "dirv,1");
  draw(0);
  EXPECT_EQ(rows(10), std::vector<int32_t>({43, 44, 45, 46, 47}));
  EXPECT_EQ(at(1, 10, 43) & RGB, photo_px(10, 43) & RGB);
}

TEST_F(Picliner, SampleOffsetFollowsThePhotosExcess) {
  photo("wide.tga", W, 60);  // as wide as the frame: offset down the height excess
  photo("big.tga", 80, 60);  // any other: along the width excess
  photo("narrow.tga", 40, 48);
  ready("wide.tga\nbig.tga\nnarrow.tga\n");
  apply(1, "keep_bg,0");
  apply(1, "v9,512");  // the whole excess; the wave of period 1 stays 0, so half of it
  const int32_t x = 36;
  const struct {
    int32_t photo, sx, sy;
  } cases[] = {{0, x, 6}, {1, x + 8, 0}, {2, (x - 12) % 40, 0}};
  for (const auto& c : cases) {
    st().photo = c.photo;
    draw(0);
    EXPECT_EQ(at(1, x, 0) & RGB, photo_px(c.sx, c.sy) & RGB) << c.photo;
  }
}

TEST_F(Picliner, OpacityWaveClampsAndZeroDrawsNothing) {
  photo("a.tga", W, H);
  ready("a.tga\n");
  apply(1, "keep_bg,0");
  for (int32_t now : {0, 250, 500, 750}) {
    draw(now, 0x0A0A0Au);
    const int32_t x = (100 + now * W / 1000) % W;
    EXPECT_EQ(at(1, x, 7) & RGB, photo_px(x, 7) & RGB) << now;  // v10 255, v12 128: always opaque
  }
  apply(1, "v10,0");
  apply(1, "v12,0");
  draw(250, 0x0A0A0Au);
  EXPECT_TRUE(columns(7, 0x0A0A0Au).empty());
}

TEST_F(Picliner, KeptCanvasCarriesEarlierLines) {
  photo("a.tga", W, H);
  ready("a.tga\n");
  draw(0, 0x333333u);
  draw(500, 0x333333u);  // the buffer's own content is replaced by the kept canvas
  EXPECT_EQ(columns(3), std::vector<int32_t>({(100 + 32) % W, 100 % W}));
}

TEST_F(Picliner, StateLinesClampAndPhotoFallsBackToANumber) {
  for (const char* n : {"a.tga", "b.tga", "c.tga"}) photo(n, 8, 8);
  ready("a.tga\nb.tga\nc.tga\n");
  apply(1, "hor,5");
  EXPECT_EQ(st().hor, 1);
  apply(1, "hor,-3");
  EXPECT_EQ(st().hor, 0);
  apply(1, "v4,2147483647");
  EXPECT_EQ(st().v4, 100000);
  apply(1, "photo,2");
  EXPECT_TRUE(logged("Picliner: image 2 not found"));
  EXPECT_EQ(st().photo, 2);
  apply(1, "photo,picliner\\b.tga");
  EXPECT_EQ(st().photo, 1);
  apply(1, "photo,3");
  EXPECT_EQ(st().photo, 1);
  key(1, 'W');
  key(1, 'W');
  EXPECT_EQ(st().photo, 0);
  key(1, 'Q');
  EXPECT_EQ(st().photo, 2);
  const std::vector<std::string> lines = write(1);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[16], "photo,picliner\\c.tga");
}

TEST_F(Picliner, LoadingSkipsCommentsLogsFailuresAndStopsAt1024) {
  photo("a.tga", 4, 4);
  std::string list = "# a comment\n;another\n\nmissing.tga\n";
  for (int i = 0; i < 1030; ++i) list += "a.tga\n";
  ready(list);
  EXPECT_TRUE(logged("picliner error load picliner\\missing.tga"));
  EXPECT_EQ(imgcache_count(), 1);  // the lines share one picture
  key(1, 'Q');
  EXPECT_EQ(st().photo, 1023);
  for (const std::string& m : log_messages()) EXPECT_EQ(m.find("comment"), std::string::npos) << m;
}

TEST_F(Picliner, TheListNamedInTheConfigurationAndAMissingOne) {
  photo("a.tga", 4, 4);
  pack_text("picliner\\mine.txt", "a.tga\n");
  open_pack();
  ini_add_line("picliner_list=mine.txt");
  load({"picliner"});
  EXPECT_EQ(imgcache_count(), 1);
  SourceTest::TearDown();
  SourceTest::SetUp();
  load({"picliner"});
  EXPECT_TRUE(logged("picliner error access picliner\\list.txt"));
  EXPECT_EQ(source_rows[row_of("picliner")].state, SOURCE_LOADED);
  attach(1, "picliner");
  std::fill(out[1].begin(), out[1].end(), 0x444444u);
  render(1);  // an empty list clears
  EXPECT_EQ(at(1, 0, 0), 0u);
  key(1, 'W');
  picliner_menu_step(1);  // no division by an empty list's count
  picliner_menu_step(0);
  EXPECT_EQ(st().photo, 0);
  EXPECT_EQ(static_cast<picliner_state*>(source_rows[row_of("picliner")].default_state)->photo, 0);
  EXPECT_EQ(write(1)[16], "photo,unknown");
}

TEST_F(Picliner, EightBitPhotosDrawAsOpaqueGrey) {
  pack_tga("picliner\\g.tga", 70, 30, false, [](int32_t x, int32_t y) { return uint32_t(x + 2 * y); });
  ready("g.tga\n");
  apply(1, "keep_bg,0");
  apply(1, "ver,1");
  draw(0);
  EXPECT_EQ(at(1, 36, 2) & RGB, (36u + 4u) * 0x010101u);  // the column
  EXPECT_EQ(at(1, 50, 6) & RGB, (50u + 12u) * 0x010101u);  // the band, rows 4..14
  EXPECT_EQ(rows(36).back(), 29);                     // nothing below the photo
  EXPECT_EQ(imgcache_find("picliner\\g.tga")->type, PIC_8BIT);
}

TEST_F(Picliner, ZeroPeriodsHaveNoWaveAndLongProductsStayExact) {
  photo("a.tga", 80, 60);
  ready("a.tga\n");
  apply(1, "keep_bg,0");
  for (const char* l : {"v2,0", "v3,0", "v8,0", "v9_s,0", "v11,0"}) apply(1, l);
  for (int32_t now : {0, 400, 777}) {
    draw(now);
    EXPECT_EQ(columns(5), std::vector<int32_t>{100 % W}) << now;  // no scroll
  }
  // Line 30,000 sits 3 x 10^9 pixels on: 100 + 3,000,000,000 mod 64.
  for (const char* l : {"v1,30001", "v7,100000", "v5,100000", "v13,100000", "v9_m,100000", "v9,512", "v8,7"})
    apply(1, l);
  draw(0);
  const std::vector<int32_t> c = columns(5);
  EXPECT_NE(std::find(c.begin(), c.end(), int32_t((100 + 3000000000LL) % W)), c.end());
}

TEST_F(Picliner, AttachClearsTheWorkFrame) {
  photo("a.tga", 4, 4);
  ready("a.tga\n");
  uint32_t* work = *slot_frame(FRAME_ROLE_WORK, 2);
  std::fill(work, work + W * H, 0x999999u);
  attach(2, "picliner");
  EXPECT_EQ(std::count(work, work + W * H, 0u), W * H);
}

}  // namespace
