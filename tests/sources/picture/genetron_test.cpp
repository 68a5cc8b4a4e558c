// The genetron source: the picture list, scroll, keys, stamp rows, row
// averages, the point field, the kept canvas, state lines, and every field
// of genetron, scheme and picblock at its ends.
#include <algorithm>

#include "posteffects/kernels/tables.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// A picture of another owner with every pixel from fn.
struct made_picture {
  std::vector<uint32_t> px;
  picture pic{};
  made_picture(const char* name, int32_t w, int32_t h, const pixel_fn& fn) : px(size_t(w) * h) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = fn(x, y);
    pic = {PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
    EXPECT_EQ(imgcache_add(&pic, name, "other"), 1);
  }
};

// The value of a written line "name,value".
std::string value_of(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& l : lines)
    if (l.rfind(name + ",", 0) == 0) return l.substr(name.size() + 1);
  return "?";
}

class Genetron : public SourceTest {
 protected:
  void boot() {
    load({"genetron"});
    attach(0, "genetron");
  }
  float& pos_x(int d) { return state<float>(d)[2]; }
  uint32_t rgb(int32_t x, int32_t y) const { return at(0, x, y) & 0xFFFFFF; }
  void lines(int d, std::initializer_list<const char*> ls) {
    for (const char* l : ls) apply(d, l);
  }
};

TEST_F(Genetron, ListsOnlyFrameSizedPicturesAndStateLinesRoundTrip) {
  made_picture a("a", W, H, [](int32_t, int32_t) { return 0u; }), small("small", 32, 32, [](int32_t, int32_t) { return 0u; });
  boot();
  apply(0, "pic1,small");
  EXPECT_TRUE(logged("genetron: image small not found"));
  EXPECT_EQ(value_of(write(0), "pic1"), "a");  // the selector kept: entry 0, the only one
  key(0, 'W');
  EXPECT_EQ(value_of(write(0), "pic1"), "-4");  // count 1: 0 + 1 wraps to -4

  lines(0, {"pic1,-2", "pic2,a", "keep_bg,0", "clear_bg,0", "size_x,5", "size_y,6", "len_x,7", "len_y,8", "type,2",
            "alfa,9", "cross_x,-10", "cross_y,11", "row_len,12", "row_wid,13", "cross2_x,-14", "cross2_y,15",
            "cross3_x,16", "cross3_y,-17", "pos_xspeed,18", "pos_yspeed,-19", "scale,20", "pos_x,21", "pos_y,22",
            "rot_time1,300", "rot_time2,301", "rot_time3,302", "rot_ang1,-23", "rot_ang2,24", "rot_ang3,25",
            "rot_zrnd,26", "rot_zpos,27", "col_r,28", "col_g,29", "col_b,30"});
  pos_x(0) = 21.75f;  // written as its integer
  const auto written0 = write(0);
  ASSERT_EQ(written0.size(), 34u);
  EXPECT_EQ(written0[21], "pos_x,21");
  attach(1, "genetron");
  for (const auto& l : written0) apply(1, l);
  EXPECT_EQ(write(1), written0);
  apply(1, "pos_x,5000");
  EXPECT_EQ(value_of(write(1), "pos_x"), std::to_string(W - 1));
}

TEST_F(Genetron, ScrollKeepsPosXInsideTheFrame) {
  boot();
  const struct {
    float before;
    int32_t cross;
    float after;
  } rows[] = {
      {W - 1.0f, 0, W - 1.0f},   // stays
      {-0.25f, 0, W - 0.25f},    // one correction upward
      {W - 0.5f, 0, -0.5f},      // between W - 1 and W: alternates
      {-0.5f, 0, W - 0.5f},
      {10.0f, 512, 18.0f},       // 512 / 1024 pixel per millisecond
      {0.0f, -512, W - 8.0f},
  };
  for (const auto& r : rows) {
    pos_x(0) = r.before;
    apply(0, "cross_x," + std::to_string(r.cross));
    step(0, 16);
    EXPECT_FLOAT_EQ(pos_x(0), r.after) << r.before;
  }
}

TEST_F(Genetron, KeysSetTheTypeAndStepThePictures) {
  made_picture a("a", W, H, [](int32_t, int32_t) { return 0u; }), b("b", W, H, [](int32_t, int32_t) { return 0u; });
  boot();
  const struct {
    char key;
    int pic1, pic2;  // before
    const char* type;
    const char* pic1_after;
    const char* pic2_after;
  } rows[] = {
      {'3', 0, 0, "2", "a", "a"},  {'2', 0, 0, "1", "a", "a"},   {'1', 0, 0, "0", "a", "a"},
      {'Q', -4, 0, "0", "b", "a"}, {'W', 1, 0, "0", "-4", "a"},  {'A', 0, -4, "0", "a", "b"},
      {'S', 0, 1, "0", "a", "-4"}, {'Z', -4, 0, "0", "b", "b"},  {'X', 1, 0, "0", "-4", "-4"},
  };
  for (const auto& r : rows) {
    state<int32_t>(0)[0] = r.pic1;
    state<int32_t>(0)[1] = r.pic2;
    key(0, r.key);
    const auto w = write(0);
    EXPECT_EQ(value_of(w, "type"), r.type) << r.key;
    EXPECT_EQ(value_of(w, "pic1"), r.pic1_after) << r.key;
    EXPECT_EQ(value_of(w, "pic2"), r.pic2_after) << r.key;
  }
  key(0, '2', 1);  // Ctrl held: nothing
  EXPECT_EQ(value_of(write(0), "type"), "0");
}

// One cell at (0, 0) whose first-picture pixel is 0: no rectangle, and the
// stamp row starts at the top-left corner. The stamps are white squares of a
// white second picture, the row's count and size from its first two pixels.
TEST_F(Genetron, StampRowsStepRightAndWrapOnTheSameLine) {
  const struct {
    uint32_t p0, p1;   // first two pixels of the second picture
    int32_t row_len, row_wid;
    int32_t first, last;  // white columns of row 0 (first > last: none)
  } rows[] = {
      {0xFFFFFF, 0xFFFFFF, 6, 16, 11, 63},  // 5 stamps of 15 at 15, 30, 45, 60, then 11 on the same line
      {0xFFFFFF, 0xFFFFFF, 3, 16, 15, 44},  // 2 stamps
      {0x000000, 0xFFFFFF, 256, 16, 1, 0},  // a first pixel of 0: no stamps
      {0xFFFFFF, 0x000000, 256, 64, 1, 0},  // stamp size 0: nothing
  };
  for (const auto& r : rows) {
    finish();
    start(W, H);
    made_picture a("a", W, H, [](int32_t, int32_t) { return 0u; });
    made_picture b("b", W, H, [&](int32_t x, int32_t y) {
      return y == 0 && x == 0 ? r.p0 : y == 0 && x == 1 ? r.p1 : 0xFFFFFFu;
    });
    boot();
    // cross2 at the white byte: the stamps are cut at (0, 0) all along.
    lines(0, {"pic2,b", "len_x,1", "len_y,1", "alfa,255", "cross2_x,255", "cross2_y,255"});
    apply(0, "row_len," + std::to_string(r.row_len));
    apply(0, "row_wid," + std::to_string(r.row_wid));
    render(0);
    for (int32_t x = 0; x < W; ++x)
      EXPECT_EQ(rgb(x, 0), x >= r.first && x <= r.last ? 0xFFFFFFu : 0u) << r.row_len << " x " << x;
    EXPECT_EQ(rgb(W - 1, 20), 0u);  // stamps of 15 rows only
    // The second picture keeps its own alpha bytes (0 here).
    EXPECT_EQ(b.px[5] >> 24, 0u);
  }
}

// Every cell's pixel (red 1, green 0, blue 128) gives a rectangle of 3 + 1
// columns at the cell's own column; the second picture is black, so no
// stamps. The row sums are divided by 12: 24 cells give twice the mean.
TEST_F(Genetron, RowAveragesDivideByTwelveWhateverTheColumnCount) {
  finish();
  start(96, 48);
  made_picture a("a", 96, 48, [](int32_t, int32_t) { return 0x010080u; });
  made_picture b("b", 96, 48, [](int32_t, int32_t) { return 0u; });
  boot();
  lines(0, {"pic2,b", "type,1", "size_x,12", "size_y,4"});
  for (const auto& [len, left] : {std::pair{12, 44}, std::pair{24, 92}}) {
    apply(0, "len_x," + std::to_string(len));
    render(0);
    for (int32_t x : {44, 47, 92, 95}) EXPECT_EQ(rgb(x, 10), x >= left && x <= left + 3 ? 0x010080u : 0u) << len << " " << x;
  }
}

TEST_F(Genetron, PointsStandStillWhereThePictureMatchesTheCross) {
  made_picture a("a", W, H, [](int32_t, int32_t) { return 0x004030u; });  // blue 0x30, green 0x40
  boot();
  apply(0, "type,2");
  auto points = [&] {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(state<int32_t>(0)) + 12 * 4;
    return std::vector<uint8_t>(p, p + 2048 * 8);
  };
  const auto before = points();
  lines(0, {"cross_x,48", "cross_y,64"});
  render(0);
  EXPECT_EQ(points(), before);
  // Steps that do not divide the frame: cells beyond the grid take other
  // cells' points, and every point stays inside the frame.
  lines(0, {"cross_x,0", "cross_y,0", "len_x,7", "len_y,5", "pos_xspeed,64", "pos_yspeed,-64"});
  for (int f = 0; f < 20; ++f) render(0);
  EXPECT_NE(points(), before);
  const float* pts = reinterpret_cast<const float*>(state<int32_t>(0) + 12);
  for (int i = 0; i < 2048; ++i) {
    EXPECT_GE(pts[2 * i], 0.0f);
    EXPECT_LT(pts[2 * i], float(W));
  }
}

TEST_F(Genetron, ClearAndKeepDecideTheTrails) {
  const struct {
    const char* clear;
    const char* keep;
    bool trails;
  } rows[] = {{"clear_bg,1", "keep_bg,1", false}, {"clear_bg,0", "keep_bg,1", true}};
  for (const auto& r : rows) {
    finish();
    start(W, H);
    made_picture a("a", W, H, [](int32_t, int32_t) { return 0u; });
    made_picture b("b", W, H, [](int32_t, int32_t) { return 0xFFFFFFu; });
    made_picture c("c", W, H, [](int32_t, int32_t) { return 0u; });
    boot();
    lines(0, {"pic2,b", "len_x,1", "len_y,1", "alfa,255", "cross2_x,255", "cross2_y,255", r.clear, r.keep});
    render(0);
    EXPECT_EQ(rgb(40, 0), 0xFFFFFFu);
    apply(0, "pic2,c");  // no stamps any more
    std::fill(out[0].begin(), out[0].end(), 0x123456u);
    render(0);
    EXPECT_EQ(rgb(40, 0), r.trails ? 0xFFFFFFu : 0u) << r.clear;
  }
}

TEST_F(Genetron, FramesTooSmallForTheGridFailToLoad) {
  const struct {
    int32_t w, h;
    uint8_t error;
  } rows[] = {{64, 32, 0}, {63, 48, 1}, {64, 31, 1}};
  for (const auto& r : rows) {
    gfx_frame_width = r.w, gfx_frame_height = r.h;
    EXPECT_EQ(call(src_genetron, MSG_LOAD).error, r.error) << r.w << " x " << r.h;
  }
  gfx_frame_width = W, gfx_frame_height = H;
}

// Every numeric state line of the three sources at 0 and at both ends of
// its range renders each type of its source without a fault.
TEST_F(Genetron, EveryFieldAtItsEndsRendersEachType) {
  bilinear_weights_init();
  made_picture a("a", W, H, [](int32_t x, int32_t y) { return place(x, y, x * y); });
  made_picture b("b", W, H, [](int32_t x, int32_t y) { return place(y * 3, x * 5, 200) | 0x80000000u; });
  load({"genetron", "qd-schm", "picblock"});
  const struct {
    const char* source;
    const char* picture_line;
    int types;
  } rows[] = {{"genetron", "pic1", 3}, {"qd-schm", "scheme", 8}, {"picblock", "photo", 1}};
  for (const auto& r : rows) {
    attach(0, r.source);
    apply(0, "pic2,b");
    std::vector<std::string> names;
    for (const auto& l : write(0)) names.push_back(l.substr(0, l.find(',')));
    for (const std::string& name : names) {
      if (name == r.picture_line || name == "pic2" || name == "type") continue;
      for (const char* v : {"0", "-100000000", "100000000"}) {
        for (int type = 0; type < r.types; ++type) {
          attach(0, r.source);
          apply(0, "pic2,b");
          apply(0, std::string("type,") + std::to_string(type));
          apply(0, name + "," + v);
          rec_clock += 7;
          step(0, 16);
          render(0);
          render(0);
        }
      }
    }
  }
}

}  // namespace
