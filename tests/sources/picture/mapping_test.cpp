// The mapping source: the projection of the corners, the triangles drawn
// from the picture list, the edit copy and the panel's callbacks, and the
// triangles it cannot draw.
#include <algorithm>
#include <memory>
#include <vector>

#include "sources/picture/mapping.h"
#include "tests/sources/picture/source_fixture.h"
#include "tests/sources/picture/test_rows.h"

namespace {

using namespace src_test;

class Mapping : public SourceTest {
 protected:
  static mapping_state& st(int d = 1) { return *state<mapping_state>(d); }
  void ready(int decks = 1) {
    use_test_rows();
    load({"mapping"});
    for (int d = 1; d <= decks; ++d) attach(d, "mapping");
  }
  void resize(int32_t w, int32_t h) {
    finish();
    start(w, h);
  }
  static void corners(mapping_triangle* t, float z) { t->vertex1.z = t->vertex2.z = t->vertex3.z = z; }
};

struct xy {
  int32_t x, y;
  bool operator==(const xy&) const = default;
};
std::ostream& operator<<(std::ostream& o, const xy& p) { return o << "(" << p.x << ", " << p.y << ")"; }
xy screen(const mesh_vertex& v) { return {v.sx, v.sy}; }

TEST_F(Mapping, CornersProjectAboutTheFrameCentre) {
  const struct {
    int32_t w, h;
    float z, x1;  // every corner's z; vertex 1's x
    xy a, b, c;
  } rows[] = {
      {1280, 720, 1.0f, -50.0f, {-12160, 360}, {13440, 360}, {640, 13160}},
      {640, 480, 1.0f, -50.0f, {-12480, 240}, {13120, 240}, {320, 13040}},
      {1280, 720, 256.0f, -50.0f, {590, 360}, {690, 360}, {640, 410}},
      {1280, 720, 1.0f, 0.01f, {642, 360}, {13440, 360}, {640, 13160}},
      {1280, 720, 1.0f, -0.01f, {637, 360}, {13440, 360}, {640, 13160}},
      {1280, 720, 0.0f, -50.0f, {-127999360, 360}, {128000640, 360}, {640, 128000360}},
  };
  for (const auto& r : rows) {
    resize(r.w, r.h);
    cached_picture p0("p0", 64, 48);
    ready();
    mapping_triangle& t = st().triangles[0];
    corners(&t, r.z);
    t.vertex1.x = r.x1;
    render(1);
    EXPECT_EQ(screen(t.vertex1), r.a) << r.w << " z " << r.z << " x " << r.x1;
    EXPECT_EQ(screen(t.vertex2), r.b) << r.w << " z " << r.z;
    EXPECT_EQ(screen(t.vertex3), r.c) << r.w << " z " << r.z;
    EXPECT_EQ(t.vertex3.cx, float(t.vertex3.sx));
    EXPECT_EQ(t.vertex3.cz, r.z);  // as entered, not the divisor
  }
}

TEST_F(Mapping, TrianglesShowTheirPictures) {
  resize(1280, 720);
  cached_picture p0("p0", 64, 48, 0), p1("p1", 64, 48, 1);
  ready();
  render(1);
  // The default triangle: from row 360 down, a stretched piece of the middle
  // of picture 0's first rows.
  EXPECT_EQ(at(1, 640, 359), 0u);
  EXPECT_EQ(at(1, 0, 700) & 0xFFFF0000u, 0xFF000000u);
  EXPECT_NEAR(int(at(1, 640, 700) & 0xFF), 32, 2);
  EXPECT_LE(int(at(1, 640, 700) >> 8 & 0xFF), 2);
  // Triangle 2 over triangle 1, from picture 1, pushed back to z 256.
  st().count = 2;
  corners(&st().triangles[1], 256.0f);
  st().triangles[1].pic = 1;
  render(1);
  const uint32_t p = at(1, 640, 380);
  EXPECT_EQ(p >> 16, 0xFF01u);
  EXPECT_NEAR(int(p & 0xFF), 31, 2);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 19, 2);
  EXPECT_EQ(at(1, 640, 420) >> 16, 0xFF00u);  // below it, triangle 1
}

// A triangle that covers the frame hides every one before it, however the
// frame held before; later ones still draw over it.
TEST_F(Mapping, AFrameCoveringTriangleHidesThoseBeforeIt) {
  cached_picture p0("p0", 64, 48, 0), p1("p1", 64, 48, 1);
  ready();
  mapping_state& s = st();
  s.count = 3;
  s.triangles[0].pic = 1;  // the default triangle: the lower half
  mapping_triangle& cover = s.triangles[1];
  cover.vertex1.x = -10, cover.vertex1.y = -10, cover.vertex2.x = 10, cover.vertex2.y = -10;
  cover.vertex3.x = 0, cover.vertex3.y = 20;
  corners(&s.triangles[2], 512.0f);
  s.triangles[2].pic = 1;
  std::fill(out[1].begin(), out[1].end(), 0x42u);
  render(1);
  int32_t tag1 = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t p = at(1, x, y);
      ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;
      tag1 += (p >> 16 & 0xFF) == 1;
    }
  EXPECT_GT(tag1, 0);  // triangle 3, small about the centre
  EXPECT_LT(tag1, W * H / 4);
  EXPECT_EQ(at(1, 2, H - 1) >> 16, 0xFF00u);  // not triangle 1
}

// A triangle whose picture is not in the list, or whose corners are not all
// in front of or all behind the viewer, is skipped; the count and the active
// triangle are used only inside the 32 triangles.
TEST_F(Mapping, TrianglesItCannotDrawAreSkipped) {
  cached_picture p0("p0", 64, 48);
  ready();
  const struct {
    const char* what;
    int32_t pic;
    float z1, z2, z3;
  } rows[] = {{"pic -1", -1, 1, 1, 1}, {"pic 1", 1, 1, 1, 1}, {"z 0", 0, 0, 1, 1}, {"mixed z", 0, 1, -1, 1},
              {"behind", 0, -1, -1, -1}};
  for (const auto& r : rows) {
    mapping_triangle& t = st().triangles[0];
    t.pic = r.pic, t.vertex1.z = r.z1, t.vertex2.z = r.z2, t.vertex3.z = r.z3;
    std::fill(out[1].begin(), out[1].end(), 0x42u);
    render(1);
    const bool drawn = std::any_of(out_ptr[1], out_ptr[1] + W * H, [](uint32_t p) { return p != 0; });
    EXPECT_EQ(drawn, std::string(r.what) == "behind") << r.what;
  }
  st().count = 100;
  st().active = 40;
  st().edit.pic = 7;
  step(1, 20);
  render(1);
  st().active = 0;
  step(1, 20);
  for (const mapping_triangle& t : st().triangles) EXPECT_EQ(t.pic, 0);
}

TEST_F(Mapping, AddingAndChoosingTriangles) {
  ready();
  for (int i = 0; i < 4; ++i) mapping_gui_menu(0);
  EXPECT_EQ(mapping.templ.count, 5);
  EXPECT_EQ(mapping.templ.active, 5);
  EXPECT_EQ(mapping.active_max, 5);
  EXPECT_STREQ(mapping_count_text(), "005#02#~169~count");
  EXPECT_EQ(mapping.templ.edit.vertex1.x, -50.0f);
  EXPECT_EQ(mapping.templ.edit.vertex3.v, 1.0f);
  mapping_gui_menu(1);  // "del" and "cpy" do nothing
  mapping_gui_menu(2);
  EXPECT_EQ(mapping.templ.count, 5);
  mapping.templ.triangles[2].vertex2.y = 9.0f;
  mapping_set_active(3);
  EXPECT_EQ(mapping_get_active(), 3);
  EXPECT_EQ(mapping.templ.edit.vertex2.y, 9.0f);
  for (int i = 0; i < 40; ++i) mapping_gui_menu(0);
  EXPECT_EQ(mapping.templ.count, 32);  // "add" stops at the 32 triangles
  EXPECT_EQ(mapping.active_max, 32);
  source_call rec;
  src_mapping(MSG_ATTACH, &rec);
  EXPECT_EQ(mapping.templ.count, 1);
  EXPECT_EQ(mapping.active_max, 32);  // never lowered
}

TEST_F(Mapping, TheEditCopyReachesTheActiveTriangle) {
  ready(3);
  st(1).active = 2;
  st(1).count = 2;
  st(1).edit.vertex1.x = 7.5f;
  st(1).edit.pic = 3;
  step(1, 20);
  EXPECT_EQ(st(1).triangles[1].vertex1.x, 7.5f);
  EXPECT_EQ(st(1).triangles[1].pic, 3);
  EXPECT_EQ(st(1).triangles[0].vertex1.x, -50.0f);
  EXPECT_EQ(st(2).triangles[1].vertex1.x, -50.0f);  // decks are independent
  EXPECT_EQ(st(2).count, 1);
  mapping_gui_menu(0);  // the template grows; a third deck starts afresh
  attach(3, "mapping");
  EXPECT_EQ(st(3).count, 1);
  EXPECT_EQ(st(3).active, 1);
  for (const char* l : {"count,5", "active,2", "pic,1"}) apply(1, l);
  EXPECT_EQ(st(1).count, 2);
  EXPECT_EQ(write(1), std::vector<std::string>{});
}

TEST_F(Mapping, ListsEveryOwnersWidePicturesUpTo256) {
  std::vector<std::unique_ptr<cached_picture>> many;
  std::vector<uint8_t> grey(64);
  picture eight_bit{PIC_8BIT, 8, 8, grey.data(), nullptr, nullptr, 0};
  for (int i = 0; i < 300; ++i) {
    if (i == 10) {
      ASSERT_EQ(imgcache_add(&eight_bit, "grey", "other"), 1);
    }
    many.push_back(std::make_unique<cached_picture>(("p" + std::to_string(i)).c_str(), 2, 2));
  }
  ready();
  ASSERT_EQ(mapping.picture_count, 255);
  EXPECT_EQ(mapping.pictures[9], &many[9]->pic);
  EXPECT_EQ(mapping.pictures[10], &many[10]->pic);
  EXPECT_EQ(mapping.pictures[254], &many[254]->pic);
  source_call rec;
  src_mapping(MSG_ALL_LOADED, &rec);  // a second pass fills only up to 256
  EXPECT_EQ(mapping.picture_count, 256);
}

}  // namespace
