#pragma once
// The swfplay source over the fake Flash backend, on the picture sources'
// fixture: decks of the source's own state driven through its entry
// function, a list file in the data pack, the fake's recorded calls.
#include <cstring>
#include <string>
#include <vector>

#include "core/config/confman.h"
#include "core/base/runstate.h"
#include "gui/windows/sources_windows.h"
#include "plat/flash.h"
#include "sources/media/swfplay/flash_host.h"
#include "sources/media/swfplay/swfplay.h"
#include "tests/sources/picture/source_fixture.h"

namespace swf_test {

using strs = std::vector<std::string>;

class SwfTest : public src_test::SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    reset_all();
    flash_api = &flash_fake;
  }
  void TearDown() override {
    reset_all();
    SourceTest::TearDown();
  }
  static void reset_all() {
    swfplay_reset();
    flash_api = &flash_none;
    flash_fake_reset();
    confman_reset();
    gui_active = 0;
    side_deck[0] = side_deck[1] = 0;
  }

  // The list file in the data pack.
  void list(const std::string& text) {
    pack_text("swfplay\\list.txt", text);
    open_pack();
  }
  // Message 0; whether it succeeded.
  static bool load_source() {
    source_call rec;
    src_swfplay(MSG_LOAD, &rec);
    return !rec.error;
  }
  // "file://" + the working folder + "\dat\swfplay\" + name.
  static std::string address(const std::string& name) {
    char folder[4096];
    EXPECT_GT(current_dir(folder, sizeof folder), 0);
    return "file://" + std::string(folder) + "\\dat\\swfplay\\" + name;
  }

  // A deck of the source in a slot, attached from the template, with a frame
  // of its own.
  struct deck {
    swfplay_state st{};
    std::vector<uint32_t> px;
    uint32_t* fp = nullptr;
    input_state in{};
    source_call rec;
    explicit deck(uint8_t slot) {
      px.assign(size_t(gfx_frame_width) * (gfx_frame_height + 1), 0xABCDEFu);
      fp = px.data();
      source_call a;
      src_swfplay(MSG_ATTACH, &a);
      st = swfplay.templ;
      rec.slot = slot;
      rec.state = &st;
      rec.frame = &fp;
    }
    void send(uint8_t msg) { src_swfplay(msg, &rec); }
    void event(const input_state& e) {
      in = e;
      rec.input = &in;
      send(MSG_INPUT);
      rec.input = nullptr;
    }
    void key(char k, uint8_t lctrl = 0, uint8_t rctrl = 0) {
      input_state e{};
      e.type = 2;
      e.key = k;
      e.lctrl = lctrl, e.rctrl = rctrl, e.ctrl = lctrl | rctrl;
      event(e);
    }
    void pointer(int32_t x, int32_t y, uint8_t left, uint8_t right = 0, uint8_t middle = 0) {
      input_state e{};
      e.type = 3;
      e.x = x, e.y = y, e.left = left, e.right = right, e.middle = middle;
      event(e);
    }
    void step() { send(MSG_TIME_STEP); }
    void render() { send(MSG_RENDER); }
    uint32_t at(int32_t x, int32_t y) const { return fp[size_t(y) * gfx_frame_width + x]; }
  };

  // A registry of the one swfplay row in place of the built-in one (the
  // built-in one has no row for it), loaded with the list; the fixture's
  // clean() puts the built-in table back.
  void load_row(const std::string& text) {
    const source_row rows[2] = {
        {src_swfplay, "swfplay", "swfplay", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
        {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
    };
    std::memcpy(swf_rows, rows, sizeof rows);
    source_rows = swf_rows;
    list(text);
    load({"swfplay"});
    ASSERT_EQ(source_rows[0].state, SOURCE_LOADED);
  }
  // Pointer event of the slot's channel and a key with left Ctrl, through
  // the slot's own input copy.
  static void slot_pointer(int slot, int32_t x, int32_t y, uint8_t left) {
    input.type = 3;
    input.chan_x[slot + 3] = x, input.chan_y[slot + 3] = y, input.chan_left[slot + 3] = left;
    source_call rec;
    slot_call(slot, MSG_INPUT, &rec);
    input_state_reset();
  }
  static void slot_ctrl_key(int slot, char k) {
    input.type = 2, input.key = k, input.ctrl = input.lctrl = 1;
    source_call rec;
    slot_call(slot, MSG_INPUT, &rec);
    input_state_reset();
  }
  source_row swf_rows[2] = {};

  // The calls recorded since the last take, and the record emptied.
  static strs take() {
    strs c = flash_fake_calls();
    flash_fake_forget();
    return c;
  }
};

}  // namespace swf_test
