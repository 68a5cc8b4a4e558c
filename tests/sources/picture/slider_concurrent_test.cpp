// The slider on four decks rendered at once at 1280 x 720: three banks of
// wide and tall pictures, one in random order, each with its own blend,
// with bank keys, a copy, a swap and a rotation between frames. Every
// picture a deck dropped on the way was released (the leak check). And a
// deck leaving while the loader ahead is mid-load.
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "plat/cpus.h"
#include "tests/sources/picture/slider_fixture.h"

namespace {

// Holds one load of a chosen picture on its way back: its file read and its
// pixels counted, the load not yet returned to the loader, until released.
struct read_hold {
  std::mutex mu;
  std::condition_variable cv;
  std::string path;  // the picture held once; empty: none
  bool held = false, go = false;

  void arm(const std::string& p) {
    std::lock_guard<std::mutex> lock(mu);
    path = p;
    held = go = false;
  }
  void wait_held() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [this] { return held; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mu);
    go = true;
    cv.notify_all();
  }
  // On the loading thread, once the picture is read.
  void pass(const char* name) {
    std::unique_lock<std::mutex> lock(mu);
    if (path.empty() || path != name) return;
    path.clear();
    held = true;
    cv.notify_all();
    cv.wait(lock, [this] { return go; });
  }
} hold;

}  // namespace

// The picture loads' read, seen through the link's wrap (CMakeLists).
extern "C" int32_t __real__Z20load_picture_reducedPKcP7pictureiiPiS3_(const char* name, picture* pic, int32_t min_w,
                                                                     int32_t min_h, int32_t* full_w, int32_t* full_h);
extern "C" int32_t __wrap__Z20load_picture_reducedPKcP7pictureiiPiS3_(const char* name, picture* pic, int32_t min_w,
                                                                     int32_t min_h, int32_t* full_w, int32_t* full_h) {
  const int32_t r = __real__Z20load_picture_reducedPKcP7pictureiiPiS3_(name, pic, min_w, min_h, full_w, full_h);
  hold.pass(name);
  return r;
}

namespace {

using namespace src_test;

// True while thread tid of this process sleeps (in a wait, not merely off
// the processor).
bool sleeping(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

class SliderAtOnce : public SliderTest {
 protected:
  void SetUp() override { start(1280, 720); }
};

TEST_F(SliderAtOnce, FourDecksOnFourThreads) {
  bank("wide", 2);
  for (int k = 0; k < 2; ++k) slide("slider\\tall\\t" + std::to_string(k) + ".tga", 640, 960, 20 + k);
  list_file("tall", "t0.tga\nt1.tga\n");
  ready("1 wide 200 200\n2 tall 200 200 rand\n3 wide 300 100\n");
  slider.banks[2].blend = 1;
  slider.banks[3].blend = 2;
  const char keys[4] = {'1', '2', '3', '2'};
  for (int d = 0; d < 4; ++d) {
    attach(d, "slider");
    key(d, keys[d]);
  }
  constexpr int FRAMES = at_once_frames(600, 20);
  render_at_once(FRAMES, [&](int f) {
    for (int d = 0; d < 4; ++d) step(d, 20);
    if (f % 40 == 13) key(f / 40 % 4, keys[(f / 40 + 1) % 4]);
    if (f == FRAMES / 4) slot_copy(1, 2, 0);
    if (f == FRAMES / 2) slot_swap(0, 3, 0);
    if (f == 3 * FRAMES / 4) decks_rotate(1, 0);
    if (f == FRAMES / 3) {
      // Deck 1's state pasted over deck 0 (which let go of its own first):
      // deck 1's pictures stay deck 1's.
      source_call rec;
      slot_call(0, MSG_LEAVE, &rec);
      std::memcpy(st(0), st(1), sizeof(slider_state));
      slot_call(0, MSG_PASTED, &rec);
    }
  });
  for (int d = 0; d < 4; ++d) {
    EXPECT_NE(st(d)->bank, -1);
    EXPECT_NE(st(d)->cur_index, -1);
  }
}

}  // namespace

namespace {

// A deck leaves while the picture it asked to be loaded ahead is read and
// counted but its load has not returned. Once the leave returns, the
// pictures counted are those held: the load was let go of, finished and
// released. The held load goes on when the leave has let go of it and has
// either returned or sleeps waiting for it.
TEST_F(SliderTest, LeaveReturnsWithTheLoadItLetGoOfReleased) {
  bank("a", 3);
  ready("1 a 40 60\n");
  if (cpus_usable() < 2) GTEST_SKIP() << "no loader thread on one processor";
  const int64_t none = gfx_image_bytes.load();
  hold.arm(slider.pics[pic_index(1, 2)].path);
  attach(0, "slider");
  key(0, '1');
  step(0, 20);  // p0 here, p1 on the loader, p2 asked of the loader ahead
  hold.wait_held();
  EXPECT_GT(gfx_image_bytes.load(), none);

  const pid_t engine = gettid();
  std::atomic<bool> left{false};
  std::thread go_on([&] {
    for (;;) {
      bool let_go;
      {
        std::lock_guard<std::mutex> lock(slider.ahead.mu);
        let_go = !slider.ahead.wanted;
      }
      if (left.load() || (let_go && sleeping(engine))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    hold.release();
  });
  slot_clear(0);
  const int64_t after = gfx_image_bytes.load();
  left = true;
  go_on.join();
  EXPECT_EQ(after, none);
}

}  // namespace
