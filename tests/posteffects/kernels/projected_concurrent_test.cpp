/*
 * Runs a chain of three effects for two decks on two threads, then again one deck after the other,
 * and expects the same pixels and triangle counts. The shared tables and the per-deck vectorize
 * sets are built before the threads start. Each thread then works on its own buffers, slot and
 * result entries, so the test needs no lock.
 */
#include <thread>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "gfx/3d/render.h"
#include "posteffects/kernels/projected.h"
#include "posteffects/kernels/sphere_vec.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class DeckThreads : public PfxKernelTest {
 protected:
  // The effect tables, 3D state and allocator are reset before the base class clears the frame
  // slots.
  void TearDown() override {
    kernel_tables_reset();
    r3d_reset();
    alloc_reset();
    PfxKernelTest::TearDown();
  }
};

// Two decks run vectorize, kaleido and 3dsphere at once on their own render
// threads, each on its own buffers, vectorize set and filler slot, and get
// what one thread alone gets.
TEST_F(DeckThreads, VectorizeKaleidoAndSphereOnTwoThreads) {
  size(1280, 720);
  r3d_init();
  sphere_tables_init();
  crt_srand(5);
  ASSERT_EQ(vec_init(1000, 0, 0, 1279, 719), 1);
  std::vector<uint32_t> src[2] = {random_frame(), random_frame()};
  std::vector<uint32_t> out[2][2];
  int32_t tris[2][2] = {};
  // Round 0 is the threaded run and round 1 the lone one. The deck number also picks the kaleido
  // version, the sphere's last argument and a vectorize argument of 200 or 500, so mixed-up decks
  // would give different results.
  auto deck = [&](int d, int round) {
    std::vector<uint32_t> tex_px = src[d], dst = frame_of(0);
    picture tex = {PIC_32BIT, 1280, 720, reinterpret_cast<uint8_t*>(tex_px.data()), nullptr, nullptr, 0};
    (d ? kaleido_v2 : kaleido_v1)(dst.data(), d, &tex, 32, 3, -4, 9);
    uint32_t* frame = dst.data();
    sphere_warp(&frame, d, 120, uint8_t(d));
    vec_triangle* t;
    vec_point* p;
    int32_t np;
    vec_triangulate(d, frame, 1280, &t, &tris[d][round], &p, &np, 200 + 300 * d);
    out[d][round].assign(frame, frame + 1280 * 720);
    *slot_frame(FRAME_ROLE_WORK, d) = frame == dst.data() ? swap_of(d) : frame;  // dst goes out of scope
  };
  std::vector<uint32_t> swaps[2] = {frame_of(0), frame_of(0)};
  for (int d = 0; d < 2; ++d) *slot_frame(FRAME_ROLE_WORK, d) = swaps[d].data();
  std::thread t[2];
  for (int d = 0; d < 2; ++d) t[d] = std::thread(deck, d, 0);
  for (auto& th : t) th.join();
  for (int d = 0; d < 2; ++d) {
    // Rewinding the pool position and clearing the swap frames puts the second run on the same
    // starting state as the first.
    pfx_ktab.vec[d].vec_pool_pos = 0;
    std::fill(swaps[d].begin(), swaps[d].end(), 0);
    *slot_frame(FRAME_ROLE_WORK, d) = swaps[d].data();
    deck(d, 1);
  }
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(out[d][0], out[d][1]) << d;
    EXPECT_EQ(tris[d][0], tris[d][1]) << d;
    // Equal counts would also hold for two empty results, so a minimum is required.
    EXPECT_GT(tris[d][0], 200);
  }
}

}  // namespace
