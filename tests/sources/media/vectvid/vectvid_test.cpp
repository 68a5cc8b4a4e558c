// The vectvid source: its triangle files and their index, the two videos'
// rates, restarts, the flat triangles and their morph onto the object.
#include <cmath>
#include <cstdlib>

#include "tests/sources/media/vector_fixture.h"

namespace {

using namespace vector_test;

const bytes END7(7, 0xFF);
bytes tri(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t x3, uint8_t y3, uint8_t shade) {
  return {x1, y1, x2, y2, x3, y3, shade};
}

// The index of a file held in a block of exactly its size, so that a read
// past the end is caught.
struct indexed {
  vector_video v{};
  explicit indexed(const bytes& b) {
    v.data = exact_copy(b);
    v.size = int32_t(b.size());
    vectvid_index(&v);
  }
  ~indexed() { std::free(v.data); }
};

TEST(VectvidIndex, FramesAndTheirTriangles) {
  const bytes t = tri(1, 2, 3, 4, 5, 6, 7);
  struct row {
    const char* what;
    bytes file;
    int32_t frames;
    std::vector<int32_t> counts;
  } rows[] = {
      {"one end record", END7, 1, {0}},
      {"two frames", cat({t, t, END7, t, END7}), 2, {2, 1}},
      {"records after the last end", cat({t, END7, t, t}), 1, {1}},
      {"no end", cat({t, t}), 0, {}},
      {"a cut record at the end", cat({END7, bytes{0xFF, 0xFF, 0xFF}}), 1, {0}},
      {"a cut end record is no end", cat({t, bytes(6, 0xFF)}), 0, {}},
      {"600 frames", repeat(cat({t, END7}), 600), VECTVID_MAX_FRAMES, {1}},
      {"empty", {}, 0, {}},
  };
  for (const row& r : rows) {
    indexed ix(r.file);
    EXPECT_EQ(ix.v.frame_count, r.frames) << r.what;
    for (size_t k = 0; k < r.counts.size(); ++k) EXPECT_EQ(ix.v.count[k], r.counts[k]) << r.what;
  }
  indexed two(cat({t, t, END7, t, END7}));
  EXPECT_EQ(two.v.first[1], 21);
}

class Vectvid : public VectorTest {
 protected:
  // Videos 0 and 1 and the object in the pack; the source in deck 0.
  void ready(const bytes& video0, const bytes& video1, bool with_object = true, const object3d& o = cube(0.2f)) {
    pack_bytes("demos\\quorlin\\aviplay.vec", video0);
    pack_bytes("demos\\quorlin\\aviplay3.vec", video1);
    if (with_object) pack_mesh("demos\\quorlin\\lotus.3d", o);
    open_pack();
    load({"vectvid"});
    attach(0, "vectvid");
  }
  static vectvid_state& st(int d = 0) { return *state<vectvid_state>(d); }
};

TEST_F(Vectvid, VideosAdvanceAtTheirRatesAndWrap) {
  const bytes one = cat({tri(0, 0, 9, 0, 0, 9, 1), END7});
  ready(repeat(one, 100), repeat(one, 10));
  step(0, 20);
  EXPECT_FLOAT_EQ(st().position, 1.0f);
  for (int k = 0; k < 10; ++k) step(0, 200);  // 100 frames more: once round
  EXPECT_EQ(st().frame, 1);
  key(0, '2');
  step(0, 200);  // 7 frames
  EXPECT_EQ(st().frame, 7);
  step(0, 200);  // 14 of a 10-frame video
  EXPECT_EQ(st().frame, 4);
}

TEST_F(Vectvid, AVideoWithoutFramesStaysAtItsStart) {
  ready(bytes(20, 1), END7);
  EXPECT_TRUE(logged("vectvid 0 frames - will crash on play"));
  step(0, 250);
  EXPECT_EQ(st().position, 0.0f);
  render(0);
  EXPECT_EQ(lit(0).count, 0);
}

TEST_F(Vectvid, MissingFilesAreLoggedAndDrawNothing) {
  open_pack();
  load({"vectvid"});
  attach(0, "vectvid");
  EXPECT_TRUE(logged("error loading vector video"));
  step(0, 100);
  render(0);
  EXPECT_EQ(lit(0).count, 0);
}

TEST_F(Vectvid, KeysAndTheVidLineRestartTheClock) {
  ready(repeat(END7, 50), repeat(END7, 50));
  struct row {
    const char* what;
    std::function<void()> act;
    int32_t video;
  } rows[] = {
      {"key 2", [] { key(0, '2'); }, 1},
      {"key 1", [] { key(0, '1'); }, 0},
      {"vid 1", [] { apply(0, "vid,1"); }, 1},
      {"vid above the last video", [] { apply(0, "vid,7"); }, 1},
      {"vid below 0", [] { apply(0, "vid,-2"); }, 0},
      {"key 2 with Ctrl changes nothing", [] { key(0, '2', 1); }, 0},
  };
  int32_t now = 1000;
  for (const row& r : rows) {
    apply(0, "vid,0");
    step(0, 100);
    clock_at(now += 1000);
    const int32_t before = st().start;
    r.act();
    EXPECT_EQ(st().video, r.video) << r.what;
    const bool restarted = std::strcmp(r.what, "key 2 with Ctrl changes nothing");
    EXPECT_EQ(st().frame == 0 && st().position == 0.0f, restarted) << r.what;
    EXPECT_EQ(st().start, restarted ? now : before) << r.what;
  }
}

TEST_F(Vectvid, FlatTrianglesLandWhereTheFilePutsThem) {
  // Corners at bytes 0 and 255 reach pixel 0 and the frame's width and
  // height; the second triangle lies inside.
  ready(cat({tri(0, 0, 255, 0, 0, 255, 90), tri(51, 102, 204, 102, 51, 204, 200), END7}),
        cat({tri(0, 0, 255, 0, 0, 255, 100), tri(51, 102, 204, 102, 51, 204, 200), END7}));
  for (int32_t t : {0, 5500}) {
    clock_at(t);
    render(0);
    EXPECT_EQ(at(0, 0, 0), 0x5A5A5Au) << t;
    EXPECT_EQ(at(0, W - 3, 1), 0x5A5A5Au) << t;
    EXPECT_EQ(at(0, 1, H - 3), 0x5A5A5Au) << t;
    EXPECT_EQ(at(0, W - 1, H - 1), 0u) << t;
    // The second: x 12..51, y 19..38, drawn over the first.
    EXPECT_EQ(at(0, 14, 21), 0xC8C8C8u) << t;
    EXPECT_EQ(at(0, 11, 21), 0x5A5A5Au) << t;
  }
  // Video 1's grey: min(255, trunc(sqrt(shade^2 x 2.5))).
  key(0, '2');
  clock_at(st().start);
  render(0);
  EXPECT_EQ(at(0, 0, 0), 0x9E9E9Eu);   // 100 -> 158
  EXPECT_EQ(at(0, 14, 21), 0xFFFFFFu);  // 200 -> 316
}

TEST_F(Vectvid, TheObjectRecedesFromSevenAndAHalfSeconds) {
  ready(END7, END7);
  mesh_object* o = &vectvid.object[0].objects[0];
  for (auto [t, z] : {std::pair{0, 10}, {7499, 10}, {7500, 25}, {10000, 30}}) {
    clock_at(t);
    render(0);
    EXPECT_FLOAT_EQ(o->matrix[14], float(z)) << t;
  }
}

// The morph target of a shade: the first visible face from shade mod the
// face count on.
const mesh_face* target_of(const mesh_object* o, uint8_t shade) {
  for (int32_t n = 0, k = shade % o->face_count; n < o->face_count; ++n, k = (k + 1) % o->face_count)
    if (o->faces[k].state == 1) return &o->faces[k];
  return nullptr;
}

TEST_F(Vectvid, TrianglesGatherOntoVisibleFaces) {
  resize(320, 240);
  const uint8_t shade = 5;
  ready(cat({tri(10, 10, 40, 10, 10, 40, shade), END7}), END7, true, cube(0.5f));
  const mesh_object* o = &vectvid.object[0].objects[0];
  for (auto [t, m] : {std::pair{14250, 0.5f}, {40000, 0.95f}}) {
    clock_at(t);
    render(0);
    const mesh_face* f = target_of(o, shade);
    ASSERT_NE(f, nullptr) << t;
    const uint8_t file[3][2] = {{10, 10}, {40, 10}, {10, 40}};
    const mesh_vertex* to[3] = {f->a, f->b, f->c};
    int32_t x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
    for (int k = 0; k < 3; ++k) {
      const int32_t fx = file[k][0] * 320 / 255, fy = file[k][1] * 240 / 255;
      const int32_t x = int32_t(float(fx) + float(to[k]->sx - fx) * m);
      const int32_t y = int32_t(float(fy) + float(to[k]->sy - fy) * m);
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
    // The object itself draws nothing here: the slot has no face drawer.
    const lit_box b = lit(0);
    ASSERT_GT(b.count, 0) << t;
    EXPECT_NEAR(b.x1, std::max(x1, 0), 1) << t;
    EXPECT_NEAR(b.y1, std::max(y1, 0), 1) << t;
    EXPECT_NEAR(b.x2, std::min(x2, 319), 1) << t;
    EXPECT_NEAR(b.y2, std::min(y2, 239), 1) << t;
  }
}

TEST_F(Vectvid, WithoutAVisibleFaceTrianglesStayFlat) {
  // A cube far off to the side (no face in view), a mesh of no faces, and
  // no mesh at all.
  object3d aside = cube(0.5f);
  for (auto& v : aside.vertices) v.x += 5000;
  object3d bare = cube(0.5f);
  bare.faces.clear();
  for (int c = 0; c < 3; ++c) {
    if (c) resize(W, H);
    ready(cat({tri(51, 102, 204, 102, 51, 204, 77), END7}), END7, c < 2, c == 0 ? aside : bare);
    clock_at(30000);
    render(0);
    const lit_box b = lit(0);
    EXPECT_EQ(b.x1, 12) << c;
    EXPECT_EQ(b.y1, 19) << c;
    EXPECT_EQ(at(0, 14, 21), 0x4D4D4Du) << c;
  }
}

TEST_F(Vectvid, BadFilesAtEverySize) {
  crt_srand(7);
  bytes junk;
  for (int k = 0; k < 3000; ++k) junk.push_back(uint8_t(crt_rand() % 3 ? crt_rand() : 0xFF));
  junk.resize(2999);  // not a whole number of records
  for (auto [w, h] : {std::pair{320, 240}, {1280, 720}, {1920, 1080}}) {
    resize(w, h);
    ready(junk, bytes(junk.begin(), junk.begin() + 13));
    for (int f = 0; f < 3; ++f) {
      clock_at(f * 9000);
      step(0, 250);
      render(0);
    }
    key(0, '2');
    render(0);
  }
}

}  // namespace
