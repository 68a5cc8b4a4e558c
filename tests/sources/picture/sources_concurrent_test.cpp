// Four decks render at once on four threads, as the engine thread and the
// render workers do, while state lines, keys and time steps reach them
// between frames.

#include "mixer/frame.h"
#include "posteffects/kernels/tables.h"

#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

class SourcesAtOnce : public SourceTest {
 protected:
  void SetUp() override { start(1280, 720); }
  // A frame-sized picture of another owner, which noise and alfapic collect.
  struct borrowed {
    std::vector<uint32_t> px;
    picture pic{};
    borrowed(const char* name, uint32_t mul) : px(size_t(gfx_frame_width) * gfx_frame_height) {
      for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * mul) | 0xFF000000u;
      pic = {PIC_32BIT, gfx_frame_width, gfx_frame_height, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
      EXPECT_EQ(imgcache_add(&pic, name, "other"), 1);
    }
  };
};

TEST_F(SourcesAtOnce, FourDecksOnFourThreadsFor600Frames) {
  borrowed a("a", 2654435761u), b("b", 40503u);
  load({"black", "noise", "alfapic"});
  const char* decks[4] = {"noise", "alfapic", "black", "noise"};
  for (int d = 0; d < 4; ++d) attach(d, decks[d]);
  for (const char* l : {"blend_mode,1", "pic2,b", "level,100", "roto2,1", "x2,512", "y2,512", "roto2_angle_add,900s",
                        "time1_dur,2000", "xx1s,-300", "x1addt,700", "x1add,40"})
    apply(1, l);
  apply(3, "pic,-2");  // deck master reads deck up
  apply(0, "attr_hadd_rand_line,600");

  constexpr int FRAMES = at_once_frames(600, 40);
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
    apply(1, "blend," + std::to_string(f % 10));
    apply(1, "level," + std::to_string((f * 7) % 256));
    apply(2, "red," + std::to_string(f % 256));
    apply(0, "attr_blur_type," + std::to_string(f / 50 % 2));
    if (f % 30 == 0) {
      key(0, 'W');
      key(1, 'X');
      key(3, 'P');
      key(2, 'G');
    }
  });
  EXPECT_EQ(at(2, 0, 0), uint32_t((FRAMES - 1) % 256) << 16 | 255u << 8);
}

// A noise picture narrower than the frame is scaled in two bands on two
// threads while it loads; two decks then show it at once.
TEST_F(SourcesAtOnce, NoiseScalesANarrowPictureThenTwoDecksShowIt) {
  pack_text("noise\\list.txt", "narrow.tga\n");
  pack_tga("noise\\narrow.tga", 640, 400, true, [](int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y); });
  open_pack();
  load({"black", "noise"});
  const picture* narrow = imgcache_find("noise\\narrow.tga");
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->width, 1280);
  EXPECT_EQ(narrow->height, 800);
  const char* decks[4] = {"noise", "black", "noise", "black"};
  for (int d = 0; d < 4; ++d) attach(d, decks[d]);
  render_at_once(at_once_frames(20, 4), [&](int) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
  });
}

// Genetron's point field, scheme's tile grid, picblock's round fading
// blocks and genetron on a live deck at once, with keys and state lines
// between frames.
TEST_F(SourcesAtOnce, GenetronSchemeAndPicblockAtOnce) {
  bilinear_weights_init();
  borrowed a("a", 2654435761u), b("b", 40503u);
  load({"genetron", "qd-schm", "picblock"});
  const char* decks[4] = {"genetron", "qd-schm", "picblock", "genetron"};
  for (int d = 0; d < 4; ++d) attach(d, decks[d]);
  for (const char* l : {"type,2", "pic2,b", "clear_bg,0", "rot_ang1,100", "rot_ang2,-60"}) apply(0, l);
  for (const char* l : {"type,6", "v1,256", "v2,4", "v3,3", "scheme,a"}) apply(1, l);
  for (const char* l : {"photo,b", "round,1", "fade_pic,1", "v9,200"}) apply(2, l);
  for (const char* l : {"pic1,-1", "pic2,-3", "type,0", "cross_x,300"}) apply(3, l);  // decks down and right

  constexpr int FRAMES = at_once_frames(600, 20);
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
    apply(0, "alfa," + std::to_string(f % 256));
    apply(1, "v7," + std::to_string(f % 500));
    apply(2, "v1," + std::to_string(f % 120));
    apply(3, "row_len," + std::to_string(1 + f % 256));
    if (f % 50 == 0) {
      key(0, 'S');
      key(1, 'W');
      key(2, 'Q');
      key(3, '2');
    }
    if (f % 50 == 25) {
      key(0, '3');
      key(1, 'X');
      key(3, '1');
    }
  });
}

// Render, picwave, picmaze and mtadist at once, with the frame history
// filled between frames as the mixer does on the engine thread.
TEST_F(SourcesAtOnce, RenderPicwavePicmazeAndMtadistAtOnce) {
  borrowed a("a", 2654435761u), b("b", 40503u);
  std::vector<uint32_t> ring[HISTORY_FRAMES];
  for (int i = 0; i < HISTORY_FRAMES; ++i) {
    ring[i].assign(size_t(gfx_frame_width) * gfx_frame_height, 0);
    history_frames[i] = ring[i].data();
  }
  load({"render", "picwave", "picmaze", "mtadist"});
  const char* decks[4] = {"render", "picwave", "picmaze", "mtadist"};
  for (int d = 0; d < 4; ++d) attach(d, decks[d]);
  apply(1, "overlay,1");
  apply(1, "pic2,b");
  apply(2, "overlay,1");
  apply(3, "pic,b");

  constexpr int FRAMES = at_once_frames(600, 20);
  std::barrier go(4), done(4);
  auto worker = [&](int d) {
    for (int f = 0; f < FRAMES; ++f) {
      go.arrive_and_wait();
      render(d);
      done.arrive_and_wait();
    }
  };
  std::vector<std::thread> workers;
  for (int d = 1; d < 4; ++d) workers.emplace_back(worker, d);
  for (int f = 0; f < FRAMES; ++f) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
    apply(0, "render_pos," + std::to_string(f % 8));
    apply(1, "v5," + std::to_string(f % 400));
    apply(2, "type," + std::to_string(f / 100 % 2));
    apply(3, "time1_amp," + std::to_string(f * 3 % 2048));
    if (f % 30 == 0) {
      key(1, 'X');
      key(2, 'S');
      key(3, 'W');
    }
    go.arrive_and_wait();
    render(0);
    done.arrive_and_wait();
    // The mixer's store of this frame.
    history_index = uint8_t((history_index + 1) % HISTORY_FRAMES);
    std::copy(out_ptr[1], out_ptr[1] + ring[0].size(), ring[history_index].begin());
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(history_users, 1);
}

}  // namespace
