// The lumatron source: brightness bands, the kept output, sliding layers,
// selectors and the panel's picture steps.
#include "tests/sources/picture/line_sources.h"

namespace {

using namespace src_test;

constexpr uint32_t RGB = 0xFFFFFFu;

// A frame-sized 32-bit picture of another owner drawn by fn.
struct frame_picture {
  std::vector<uint32_t> px;
  picture pic{};
  frame_picture(const char* name, const pixel_fn& fn) : px(size_t(gfx_frame_width) * gfx_frame_height) {
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x) px[size_t(y) * gfx_frame_width + x] = fn(x, y);
    pic = {PIC_32BIT, gfx_frame_width, gfx_frame_height, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
    EXPECT_EQ(imgcache_add(&pic, name, "other"), 1);
  }
};

class Lumatron : public SourceTest {
 protected:
  static lumatron_state& st(int d = 1) { return *state<lumatron_state>(d); }
  static lumatron_state& templ() {
    return *static_cast<lumatron_state*>(source_rows[row_of("lumatron")].default_state);
  }
  static void ready() {
    load({"lumatron"});
    for (int d = 0; d < 4; ++d) attach(d, "lumatron");
  }
  std::vector<uint32_t> shown(int d) const { return std::vector<uint32_t>(out_ptr[d], out_ptr[d] + W * H); }
};

// Black (brightness 0, yet not 0) on every third diagonal and grey
// elsewhere, its alpha byte 0; bright on the left half and dark on the right.
uint32_t diagonals(int32_t x, int32_t y) { return (x + y) % 3 == 0 ? 0x030100u : 0x808080u; }
uint32_t halves(int32_t x, int32_t y) { return x < 32 ? 0xF0E0D0u - uint32_t(y) : 0x100C08u + uint32_t(x); }

TEST_F(Lumatron, DefaultBandsDrawPictureOnesBlackOpaqueOverAClearedFrame) {
  frame_picture a("a", diagonals);
  ready();
  std::fill(out[1].begin(), out[1].end(), 0x777777u);
  render(1);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) ASSERT_EQ(at(1, x, y) & RGB, diagonals(x, y) == 0x030100u ? 0x030100u : 0u) << x << "," << y;
}

TEST_F(Lumatron, BandsShowPictureOneWhereBrightAndPictureTwoWhereDark) {
  frame_picture a("a", halves), b("b", [](int32_t x, int32_t y) { return place(x, y, 9); });
  ready();
  apply(1, "pic2,b");
  st().lo1 = 128, st().hi1 = 255;
  st().lo2 = 0x100, st().hi2 = 0x17F;  // the low bytes: 0..127
  render(1);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      ASSERT_EQ(at(1, x, y) & RGB, x < 32 ? halves(x, y) : place(x, y, 9)) << x << "," << y;
}

TEST_F(Lumatron, UnavailablePicturesKeepTheLastOutputOnlyWithKeepBg) {
  frame_picture a("a", halves);
  ready();
  st(0).hi1 = 255;  // picture 1 whole
  render(0);
  const std::vector<uint32_t> first = shown(0);
  EXPECT_EQ(at(0, 3, 4) & RGB, halves(3, 4));
  apply(0, "pic1,-1");  // deck 0's own output: never available
  EXPECT_EQ(st(0).pic1, -1);
  std::fill(out[0].begin(), out[0].end(), 0x555555u);
  render(0);
  EXPECT_EQ(shown(0), first);
  apply(0, "keep_bg,0");
  std::fill(out[0].begin(), out[0].end(), 0x555555u);
  render(0);
  EXPECT_EQ(shown(0), std::vector<uint32_t>(size_t(W) * H, 0x555555u));
  apply(0, "pic1,-2");  // deck up: deck 1's frame before
  EXPECT_EQ(st(0).pic1, -2);
  render(0);
  EXPECT_EQ(at(0, 0, 0) & RGB, 0xD0001u);
}

TEST_F(Lumatron, LayersSlideByTheStepAndReEnterOneWidthBack) {
  frame_picture a("a", [](int32_t x, int32_t y) { return place(x, y, 1); });
  ready();
  st().hi1 = 255;
  st().lo2 = 1;  // layer 2's band empty
  st().dx1 = 1;
  step(1, 20);
  EXPECT_EQ(st().x1, 20);
  render(1);
  EXPECT_EQ(at(1, 20, 5) & RGB, place(0, 5, 1));
  EXPECT_EQ(at(1, 63, 5) & RGB, place(43, 5, 1));
  EXPECT_EQ(at(1, 19, 5), 0u);  // left of the layer: clipped, nothing wraps round
  step(1, 20);
  step(1, 20);
  EXPECT_EQ(st().x1, 60);
  step(1, 20);
  EXPECT_EQ(st().x1, 16);
  st().dy1 = -32;
  step(1, 20);  // 640 up: past a whole height, one correction leaves it outside
  EXPECT_EQ(st().y1, -640 + H);
  render(1);
  EXPECT_EQ(shown(1), std::vector<uint32_t>(size_t(W) * H, 0u));
}

TEST_F(Lumatron, SelectorsTakeDecksNumbersAndFrameSizedPicturesOnly) {
  frame_picture a("a", diagonals), b("b", diagonals), c("c", diagonals);
  cached_picture small("small", 32, 32);
  ready();
  apply(1, "pic1,9");
  EXPECT_EQ(st().pic1, 2);  // three pictures: the small one is not listed
  apply(1, "pic1,-2");
  EXPECT_EQ(st().pic1, -2);
  apply(1, "pic2,small");
  EXPECT_TRUE(logged("lumatron: image small not found"));
  apply(1, "pic2,b");
  EXPECT_EQ(st().pic2, 1);
  key(1, 'Q');
  EXPECT_EQ(st().pic1, -3);
  key(1, 'X');  // pic1 up, pic2 follows
  EXPECT_EQ(st().pic1, -2);
  EXPECT_EQ(st().pic2, -2);
}

TEST_F(Lumatron, PanelNextDoesNothingWithAnEmptyList) {
  ready();
  templ().pic1 = 2;
  lumatron_pic1_step(1);
  EXPECT_EQ(templ().pic1, 2);
}

TEST_F(Lumatron, PanelStepsWalkSelectorsTowardTheList) {
  std::vector<std::unique_ptr<frame_picture>> pics;
  for (const char* n : {"a", "b", "c", "d", "e"}) pics.push_back(std::make_unique<frame_picture>(n, diagonals));
  ready();
  const struct {
    void (*step)(int32_t);
    int32_t entry, from, to;
  } rows[] = {
      {lumatron_pic1_step, 1, -4, -3}, {lumatron_pic1_step, 1, -1, 0}, {lumatron_pic1_step, 1, 4, 0},
      {lumatron_pic1_step, 1, 2, 3},   {lumatron_pic1_step, 0, 0, 4},  {lumatron_pic1_step, 0, -2, 4},
      {lumatron_pic1_step, 0, 3, 2},   {lumatron_pic2_step, 1, -1, 0}, {lumatron_pic2_step, 0, 0, 4},
  };
  for (const auto& r : rows) {
    int32_t& v = r.step == lumatron_pic1_step ? templ().pic1 : templ().pic2;
    v = r.from;
    r.step(r.entry);
    EXPECT_EQ(v, r.to) << r.entry << " from " << r.from;
  }
}

}  // namespace
