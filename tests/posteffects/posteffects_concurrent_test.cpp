// Decks applied on several threads: sorts of different decks, and the core
// driving the module over the fixture pack with a borrowed chain.
#include <thread>

#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "gfx/files/readers.h"
#include "gfx/imgcache.h"
#include "tests/posteffects/fake_table.h"
#include "tests/posteffects/pfx_fixture.h"
#include "tests/posteffects/pfx_pack.h"

namespace {

using Concurrent = pfx_fixture;

TEST_F(Concurrent, FourDecksSortAtOnce) {
  posteffect_settings blocks[4];
  for (int d = 0; d < 4; ++d) {
    pfx_settings_defaults(&blocks[d], 640, 480);
    // 101 is prime, so with fewer than 101 effects each one of a deck gets its own y: on deck 0
    // effect 0 gets 111 % 101 = 10 and effect 1 gets 20.
    for (int e = 0; e < PFX_EFFECTS; ++e) blocks[d].pipeline_pos[e].y = ((e + 1) * (d + 3) * 37) % 101;
  }
  std::vector<std::thread> threads;
  for (int d = 0; d < 4; ++d) {
    threads.emplace_back([&blocks, d] {
      for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < PFX_EFFECTS; ++i) blocks[d].pipeline[i] = uint32_t((i * 13 + round) % PFX_EFFECTS);
        // Each thread touches its own block, and nothing here locks; pipeline_sort must keep no
        // scratch space that decks share.
        pipeline_sort(uint8_t(d), &blocks[d]);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int d = 0; d < 4; ++d) {
    const posteffect_settings& s = blocks[d];
    for (int i = 1; i < PFX_EFFECTS; ++i) {
      const int32_t ya = s.pipeline_pos[s.pipeline[i - 1]].y, yb = s.pipeline_pos[s.pipeline[i]].y;
      // The strict comparison also fails if an effect is listed twice in a row, since it would tie
      // with itself.
      ASSERT_TRUE(ya < yb || (ya == yb && s.pipeline[i - 1] < s.pipeline[i])) << d << " " << i;
    }
  }
}

TEST_F(Concurrent, TheCoreDrivesFourDecksWithABorrowedChain) {
  scratch_dir dir("pfx_concurrent");
  gfx_frame_width = 1280;
  gfx_frame_height = 720;
  imgcache_reset();
  pic_readers_connect();
  pfx_pack::write(1280, 720);
  // As the engine starts: the sphere tables fill on through the decks'
  // attach and the combos, and are waited for before the first frame.
  pfx_sphere_fill_defer();
  posteffects_start();
  pfx_sphere_wait();
  // Of the pack's three offset rows, one has both of its pictures.
  ASSERT_EQ(pfx.pfx_offset_map_count, 1);
  ASSERT_EQ(fx_chain_size, sizeof(posteffect_settings));
  fake_fx::install();
  for (int e : {3, 17, 42}) fake_fx::on[e] = 1;
  auto* deck0 = static_cast<posteffect_settings*>(fx_chain[0]);
  deck0->plusfx_on = 1;
  deck0->plusfx_pos = 1;
  for (int d = 0; d < 4; ++d) static_cast<posteffect_settings*>(fx_chain[d])->shift_x = 3;
  master_with_fx = 1;
  std::vector<std::vector<uint32_t>> frames(4, std::vector<uint32_t>(size_t(1280) * 720));
  for (int frame = 0; frame < 100; ++frame) {
    // The time steps run on this thread, and the joins below end before the next round of them, so
    // no block is stepped while a deck renders. Deck 0 does render with deck 1's block while deck
    // 1 uses it.
    for (int d = 0; d < 4; ++d) {
      source_call c;
      c.time_step = 1;
      pfx_deck_call(d, MSG_TIME_STEP, &c);
    }
    std::vector<std::thread> threads;
    for (int d = 0; d < 4; ++d) {
      threads.emplace_back([&frames, d] {
        uint32_t* f = frames[size_t(d)].data();
        render_deck(d, &f);
      });
    }
    for (auto& t : threads) t.join();
  }
  // Three effects are on, so 100 frames make 300 per apply.
  EXPECT_EQ(fake_fx::effects_of(0).size(), 300u);
  EXPECT_EQ(fake_fx::effects_of(1).size(), 600u);  // its own apply and deck 0's borrow
  EXPECT_EQ(fake_fx::effects_of(2).size(), 300u);
  EXPECT_EQ(fake_fx::effects_of(3).size(), 300u);
  // shift_x is 3 and each frame brings one time step: 100 * 3, still inside the width of 1280.
  EXPECT_EQ(static_cast<posteffect_settings*>(fx_chain[2])->pos_x, 300);
  // The fixture's reset doesn't cover these three.
  imgcache_reset();
  datapack_reset();
  asset_reset();
}

}  // namespace
