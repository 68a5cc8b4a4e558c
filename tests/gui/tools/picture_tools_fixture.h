#pragma once
// Shared by the tests of the GIF maker, browser, painter and colours tools:
// the picture sources' fixture (scratch working folder, frames, registry,
// cache, log) plus the finished output frame, the tools' resets, tool and
// source rows enabled through the configuration, fader maps of the frame
// size and a generated brush blob.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "gfx/picture.h"
#include "gui/tools/picture_tools.h"
#include "mixer/modes/fader.h"
#include "tests/sources/picture/source_fixture.h"

namespace tools_test {

// The brush blob the painter ships: 8-bit, 512 x 512, 255 at the centre
// falling to 0 at radius 256.
inline uint32_t blob_at(int32_t x, int32_t y) {
  const double r = std::hypot(x - 256.0, y - 256.0);
  return r >= 256.0 ? 0u : uint32_t(255.0 * (1.0 - r / 256.0));
}

class ToolTest : public src_test::SourceTest {
 public:
  void SetUp() override { begin(W, H); }
  void TearDown() override { end(); }

  void begin(int32_t w, int32_t h) {
    start(w, h);
    reset_tools();
    output.assign(size_t(w) * (h + 1), 0);
    saved_frame2_ = gfx_frame2;
    gfx_frame2 = output.data();
    tool.assign(size_t(w) * (h + 1), 0);
    tool_ptr = tool.data();
  }
  void end() {
    drop_maps();
    reset_tools();
    gfx_frame2 = saved_frame2_;
    finish();
  }
  static void reset_tools() {
    gifmaker_reset();
    browser_reset();
    painter_reset();
    colors_reset();
  }

  // Enables tools ("tool_<name>") and sources ("source_<name>") and loads.
  static void enable(std::initializer_list<const char*> tools, std::initializer_list<const char*> sources = {}) {
    for (const char* n : tools) ini_add_line((std::string("tool_") + n).c_str());
    for (const char* n : sources) ini_add_line((std::string("source_") + n).c_str());
    sources_init();
  }
  static int tool_row(const char* name) {
    for (int i = 0; source_rows[i].entry; ++i)
      if (!std::strcmp(source_rows[i].name, name) && source_rows[i].kind & SOURCE_KIND_TOOL) return i;
    return -1;
  }
  static void attach_tool(const char* name) {
    deck_slots[DECK_TOOL].source = tool_row(name);
    slot_attach(DECK_TOOL);
  }
  void render_tool() { render_deck(DECK_TOOL, &tool_ptr); }
  uint32_t tool_at(int32_t x, int32_t y) const { return tool_ptr[size_t(y) * gfx_frame_width + x]; }

  // A pointer event on channel ch (the tool's is 7, deck d's d + 3).
  static void pointer(int slot, int32_t x, int32_t y, bool left) {
    input.type = 3;
    const int ch = slot + 3;
    input.chan_x[ch] = x, input.chan_y[ch] = y, input.chan_left[ch] = left;
    source_call rec;
    slot_call(slot, MSG_INPUT, &rec);
    input_state_reset();
  }

  // n fader maps of the frame size, map k filled with k * 10 + 1.
  void make_maps(int n) {
    drop_maps();
    for (int k = 0; k < n; ++k) {
      fadermap_entry& e = fadermaps[k];
      ASSERT_EQ(gfx_picture_alloc8(&e.map, gfx_frame_width, gfx_frame_height), 1);
      std::memset(e.map.pixels, k * 10 + 1, size_t(gfx_frame_width) * gfx_frame_height);
      ASSERT_EQ(gfx_picture_alloc8(&e.thumb, 32, 24), 1);
      e.name = strdup(("map" + std::to_string(k) + ".tga").c_str());
    }
    fadermap_count = n;
  }
  static void drop_maps() {
    for (int k = 0; k < fadermap_count; ++k) {
      fadermap_entry& e = fadermaps[k];
      if (e.map.pixels) free_loaded(&e.map);
      if (e.thumb.pixels) free_loaded(&e.thumb);
      std::free(e.name);
      e = fadermap_entry{};
    }
    fadermap_count = 0;
  }

  // The brush blob packed at its name, of the given size.
  void pack_blob(int32_t w = 512, int32_t h = 512) {
    pack_tga(PAINTBLOB_NAME, w, h, false, [](int32_t x, int32_t y) { return blob_at(x, y); });
  }

  std::vector<uint32_t> output, tool;
  uint32_t* tool_ptr = nullptr;

 private:
  uint32_t* saved_frame2_ = nullptr;
};

}  // namespace tools_test
