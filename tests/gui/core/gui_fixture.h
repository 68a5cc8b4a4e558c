#pragma once
// A GUI over a small pixel buffer with a generated font in an in-memory
// pack (row r of glyph n is n, so a drawn cell shows its glyph index), and
// recording doubles of the host's dirty lists and the post-effect chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "core/input/keys.h"
#include "gfx/picture.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "tests/gfx/support/scratch.h"
#include "tests/support/log_capture.h"
#include "tools/mkpack/pack_writer.h"

struct rect4 {
  int32_t x, y, w, h;
  bool operator==(const rect4&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const rect4& r) {
  return o << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << ")";
}

inline std::vector<rect4> dirty;        // gui_dirty_rect
inline std::vector<rect4> dirty_merge;  // gui_dirty_rect_merge, merged as the host does
inline std::vector<std::string> chain_calls;

inline std::vector<uint8_t> test_font(size_t size = GUI_FONT_BYTES) {
  std::vector<uint8_t> f(size);
  for (size_t i = 0; i < size; i++) f[i] = uint8_t(i / 8);
  return f;
}

// The GUI's modules back to their start.
inline void gui_modules_reset() { gui_core_reset(); }

// A GUI of w x h black pixels on the pack already open (the font in it);
// every drawn rectangle, merged or not, goes to `dirty`.
inline void gui_open_over(std::vector<uint32_t>* pixels, int w, int h) {
  gui_cells_reset();
  gui_window_list_reset();
  widget_types_reset();
  gui_width = w;
  gui_height = h;
  pixels->assign(size_t(w) * h, 0);
  dirty.clear();
  gui_svc.dirty_rect = [](int32_t x, int32_t y, int32_t w, int32_t h) { dirty.push_back({x, y, w, h}); };
  gui_svc.dirty_rect_merge = [](int32_t x, int32_t y, int32_t w, int32_t h) { dirty.push_back({x, y, w, h}); };
  gui_setup_init();
  gui_pixels = pixels->data();
  gui_pitch = w * 4;
}

// One pointer event through the input pass.
inline void gui_pointer_event(int x, int y, int left, int left_click) {
  gui_in = gui_input_record{};
  gui_in.x = x;
  gui_in.y = y;
  gui_in.left = left;
  gui_in.left_click = left_click;
  gui_input();
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_services_reset();
    gui_svc.setup_main = nullptr;
    start(160, 96);
  }
  void TearDown() override {
    gui_modules_reset();
    gui_text_capture = 0;
    gfx_frame2 = nullptr;
    core_services_reset();
  }

  // A fresh GUI of w x h pixels; font: the bytes to pack (none: no file);
  // extra: further pack entries.
  void start(int w, int h, const std::vector<uint8_t>* font = nullptr, bool with_font = true,
             const std::vector<pack_item>& extra = {}) {
    gui_cells_reset();
    gui_window_list_reset();
    widget_types_reset();
    dirty.clear();
    dirty_merge.clear();
    chain_calls.clear();
    std::vector<pack_item> items;
    if (with_font) items.push_back({"lumenvortex\\gui\\guidev7.fnt", font ? *font : test_font(), PACK_FORM_PACKED});
    items.push_back({"other.txt", {'x'}, PACK_FORM_PACKED});
    items.insert(items.end(), extra.begin(), extra.end());
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(pack_build(items, &out, &error)) << error;
    scratch_dir::write("lumenvortex.dat", out);
    ASSERT_EQ(datapack_open(""), 0);
    gui_width = w;
    gui_height = h;
    pixels.assign(size_t(w) * h, 0x00123456);
    gui_svc.dirty_rect = [](int32_t x, int32_t y, int32_t w, int32_t h) { dirty.push_back({x, y, w, h}); };
    gui_svc.dirty_rect_merge = [](int32_t x, int32_t y, int32_t w, int32_t h) {
      if (!dirty_merge.empty()) {
        rect4& l = dirty_merge.back();
        if (l.x + l.w == x && l.y == y && l.h == h) {
          l.w += w;
          return;
        }
      }
      dirty_merge.push_back({x, y, w, h});
    };
    gui_svc.pfx_chain_get = [](int d) { chain_calls.push_back("get" + std::to_string(d)); };
    gui_svc.pfx_chain_put = [](int d) { chain_calls.push_back("put" + std::to_string(d)); };
    gui_setup_init();
    gui_pixels = pixels.data();
    gui_pitch = w * 4;
  }

  void render() { gui_render(pixels.data(), gui_width * 4); }
  uint32_t px(int x, int y) const { return pixels[size_t(y) * gui_width + x]; }
  // The 8 x 8 block of a cell as drawn by a glyph whose rows are all `bits`.
  bool cell_shows(int col, int row, uint8_t bits, uint32_t ink, uint32_t paper) const {
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        if (px(col * 8 + x, row * 8 + y) != ((bits >> (7 - x)) & 1 ? ink : paper)) return false;
    return true;
  }
  int cell(int col, int row) const { return row * gui_cells.cols + col; }

  scratch_dir dir_{"gui_core"};
  std::vector<uint32_t> pixels;
};
