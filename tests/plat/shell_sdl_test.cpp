// The SDL backend on the headless video driver: SDL's events become the
// engine's window messages, and the PC key table gives Windows codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "plat/keymap.h"
#include "plat/shell.h"

namespace {

std::vector<shell_msg> got;
// The drop message carries just a pointer in wparam, so the text is copied while the procedure
// runs.
std::string dropped;
void record_proc(const shell_msg& m) {
  got.push_back(m);
  if (m.message == WM_DROPFILES) dropped = reinterpret_cast<const char*>(m.wparam);
}

// Opens the SDL shell with one hidden window whose messages land in got. The tests push SDL events
// at the native handle and pump them through.
class shell_sdl_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a driver already chosen in the environment. It has to be set
    // before the shell opens, as SDL reads it when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    got.clear();
    ASSERT_EQ(shell_open(&shell_sdl), 0);
    win_ = shell_window_create("t", 0, 0, 64, 48, SHELL_HIDDEN, record_proc);
    ASSERT_NE(win_, nullptr);
    native_ = shell_native_of(win_);
    shell_pump(1000);  // whatever the driver sent on creation
    // Creation may send messages of its own; dropping them lets the tests count from zero.
    got.clear();
  }
  void TearDown() override { shell_close(); }
  void* win_ = nullptr;
  void* native_ = nullptr;
};

}  // namespace

TEST(keymap, GivesTheWindowsCodesOfThePcKeyboard) {
  // Scan-code numbers are the keys' USB usage numbers.
  struct row {
    const char* name;
    int scancode;
    pc_key want;
  };
  // Each row wants the virtual key, the scan code and the extended flag. Enter and keypad Enter
  // share 0x0D and 0x1C, so the flag alone tells them apart.
  const row rows[] = {
      {"A", 4, {0x41, 0x1E, 0}},         {"Enter", 40, {0x0D, 0x1C, 0}},   {"keypad Enter", 88, {0x0D, 0x1C, 1}},
      {"right Ctrl", 228, {0xA3, 0x1D, 1}}, {"right Alt", 230, {0xA5, 0x38, 1}}, {"left Windows", 227, {0x5B, 0x5B, 1}},
      {"Print Screen", 70, {0x2C, 0x37, 1}}, {"minus", 45, {0xBD, 0x0C, 0}},  {"full stop", 55, {0xBE, 0x34, 0}},
      {"keypad minus", 86, {0x6D, 0x4A, 0}}, {"F5", 62, {0x74, 0x3F, 0}},      {"Caps Lock", 57, {0x14, 0x3A, 0}},
  };
  for (const row& r : rows) {
    const pc_key* k = pc_key_of(r.scancode);
    ASSERT_NE(k, nullptr) << r.name;
    EXPECT_EQ(k->vk, r.want.vk) << r.name;
    EXPECT_EQ(k->scan, r.want.scan) << r.name;
    EXPECT_EQ(k->ext, r.want.ext) << r.name;
  }
  // A code with no key, or past the keyboard's range, gives null, so a caller must test the
  // pointer.
  EXPECT_EQ(pc_key_of(0), nullptr);
  EXPECT_EQ(pc_key_of(0x1FF), nullptr);
}

TEST_F(shell_sdl_test, PointerEventsBecomeMouseMessages) {
  // The pushes build on each other: the buttons held after one event are part of the next
  // message's wparam.
  shell_sdl_push_motion(native_, -3, 70000, 1, 0, 1);
  shell_sdl_push_button(native_, 3, 1, 1, 5, 6);
  shell_sdl_push_button(native_, 1, 1, 2, 5, 6);
  shell_sdl_push_button(native_, 2, 0, 1, 5, 6);
  shell_sdl_push_wheel(native_, 1);
  shell_sdl_push_wheel(native_, -1);
  EXPECT_EQ(shell_pump(100), 6);
  ASSERT_EQ(got.size(), 6u);
  // Signed coordinates in the low and high words.
  EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(static_cast<int16_t>(got[0].lparam & 0xFFFF), -3);
  // 70000 does not fit in 16 bits and keeps its low word, 70000 - 65536 = 4464.
  EXPECT_EQ(static_cast<int16_t>((got[0].lparam >> 16) & 0xFFFF), static_cast<int16_t>(70000));
  EXPECT_EQ(got[0].wparam, MK_LBUTTON | MK_MBUTTON);
  EXPECT_EQ(got[1].message, WM_RBUTTONDOWN);
  // The press adds the right button to the left and middle ones that the motion reported as held.
  EXPECT_EQ(got[1].wparam, MK_LBUTTON | MK_MBUTTON | MK_RBUTTON);
  EXPECT_EQ(got[1].lparam, (6 << 16) | 5);
  // A click count of 2 turns the press into a double click instead of a second button-down.
  EXPECT_EQ(got[2].message, WM_LBUTTONDBLCLK);
  EXPECT_EQ(got[3].message, WM_MBUTTONUP);
  // The released button is already gone from the mask, while left and right are still held.
  EXPECT_EQ(got[3].wparam, MK_LBUTTON | MK_RBUTTON);
  EXPECT_EQ(got[4].message, WM_MOUSEWHEEL);
  // One wheel step is 120 in the high word, signed so that the other direction reads -120.
  EXPECT_EQ(static_cast<int16_t>(got[4].wparam >> 16), 120);
  EXPECT_EQ(static_cast<int16_t>(got[5].wparam >> 16), -120);
}

TEST_F(shell_sdl_test, WindowEventsBecomeFocusAndRedrawMessages) {
  shell_sdl_push_window(native_, 0, 0, 0);
  shell_sdl_push_window(native_, 1, 0, 0);
  shell_sdl_push_window(native_, 2, 0, 0);
  shell_sdl_push_window(native_, 3, 0, 0);
  shell_sdl_push_window(native_, 4, 10, -20);
  shell_sdl_push_drop(native_, "/tmp/a.lvs");
  shell_pump(100);
  // Six events give seven messages, since gaining the focus sends both WM_ACTIVATE and
  // WM_SETFOCUS.
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0].message, WM_ACTIVATE);
  EXPECT_EQ(got[0].wparam, 1u);
  EXPECT_EQ(got[1].message, WM_SETFOCUS);
  EXPECT_EQ(got[2].message, WM_KILLFOCUS);
  EXPECT_EQ(got[2].wparam, 0u);
  EXPECT_EQ(got[2].lparam, 0);
  EXPECT_EQ(got[3].message, WM_SYSCOMMAND);
  EXPECT_EQ(got[3].wparam, SC_RESTORE);
  EXPECT_EQ(got[4].message, WM_ERASEBKGND);
  EXPECT_EQ(got[5].message, WM_MOVE);
  // The position's high word is signed, so a window above the screen's top keeps its -20.
  EXPECT_EQ(static_cast<int16_t>((got[5].lparam >> 16) & 0xFFFF), -20);
  EXPECT_EQ(got[6].message, WM_DROPFILES);
  EXPECT_EQ(dropped, "/tmp/a.lvs");
}

TEST_F(shell_sdl_test, KeysGoToTheKeyHookWithScanAndFlags) {
  // Static so that the hook's lambda can reach it without a capture, as a lambda with captures
  // does not convert to a plain function pointer. It outlives the test, hence the clear.
  static std::vector<shell_msg> keys;
  keys.clear();
  shell_key_hook([](const shell_msg& m) { keys.push_back(m); });
  shell_sdl_push_key(native_, 228, 1, 0);  // right Ctrl
  shell_sdl_push_key(native_, 43, 0, 1);   // Tab released with Alt held
  shell_sdl_push_key(native_, 0x1FF, 1, 0);  // no PC key: nothing
  shell_pump(100);
  // With a hook set, keys do not reach the window procedure as well.
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].message, WM_KEYDOWN);
  EXPECT_EQ(keys[0].wparam, 0xA3u);
  // The scan code sits from bit 16 up with the flags beside it; right Ctrl shares 0x1D with the
  // left key and needs the extended flag.
  EXPECT_EQ(keys[0].lparam, (0x1D << 16) | KEYF_EXTENDED);
  EXPECT_EQ(keys[1].message, WM_KEYUP);
  EXPECT_EQ(keys[1].wparam, 0x09u);
  // Alt held and the release are flags next to Tab's scan code 0x0F, and the message stays
  // WM_KEYUP.
  EXPECT_EQ(keys[1].lparam, (0x0F << 16) | KEYF_ALTDOWN | KEYF_UP);
}
