// The "ms-dos" source: set-up, key routing, the text screen's drawing and
// the machine booting the generated BIOS in a deck.
#include <filesystem>

#include "gui/core/widget.h"
#include "gui/core/window.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/media/pcemu/msdos_fixture.h"

namespace {

using namespace msdos_test;

int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(MsdosTest, SetUpLoadsTheBiosAndSizesTheDisk) {
  const std::vector<uint8_t> bios = biosgen_image();
  write_file("bios", bios);
  write_file("hd.img", std::vector<uint8_t>(1 << 20, 0));
  std::memset(pcemu.mem + PCEMU_SCREEN, 0x55, 4000);
  pcemu.mem[PCEMU_REGS + 4] = 9;
  const source_call rec = call(src_ms_dos, MSG_LOAD);
  EXPECT_EQ(rec.state_size, 1u);
  EXPECT_EQ(rec.default_state, &msdos.templ);
  EXPECT_EQ(pcemu_reg16(PC_AX), 2048);
  EXPECT_EQ(pcemu_reg16(PC_CX), 0);
  EXPECT_EQ(pcemu_reg16(PC_CS), 0xF000);
  EXPECT_EQ(pcemu.ip, 0x0100);
  EXPECT_EQ(pcemu.mem[PCEMU_REGS + 4], 0);  // DL: the floppy
  EXPECT_EQ(std::memcmp(pcemu.mem + 0xF0100, bios.data(), bios.size()), 0);
  for (uint32_t i = 0; i < 4000; ++i) ASSERT_EQ(pcemu.mem[PCEMU_SCREEN + i], 0) << i;
  EXPECT_TRUE(logged("DL: 0 - hd.img"));
  EXPECT_TRUE(logged("bios: " + std::to_string(msdos.bios_fd) + " floppy: -1 disk: " + std::to_string(msdos.disk_fd) +
                     " (hd.img)"));
  EXPECT_GE(msdos.bios_fd, 0);
  EXPECT_GE(msdos.disk_fd, 0);
  // Every other message only reports the template.
  for (uint8_t msg : {MSG_TIME_STEP, MSG_FREE, MSG_WRITE_STATE, MSG_APPLY_LINE}) {
    const source_call r = call(src_ms_dos, msg);
    EXPECT_EQ(r.state_size, 1u);
    EXPECT_EQ(r.default_state, &msdos.templ);
  }
}

TEST_F(MsdosTest, MissingFilesLeaveMemoryAndGiveNoSectors) {
  pcemu_set_reg16(PC_AX, 0x1234);
  pcemu_set_reg16(PC_CX, 0x5678);
  pcemu.mem[0xF0100] = 0x90;
  msdos_setup();
  // A failed open is -1, not 0: no size is read from it.
  EXPECT_EQ(pcemu_reg16(PC_AX), 0);
  EXPECT_EQ(pcemu_reg16(PC_CX), 0);
  EXPECT_EQ(pcemu.mem[0xF0100], 0x90);
  EXPECT_TRUE(logged("bios: -1 floppy: -1 disk: -1 (hd.img)"));
}

TEST_F(MsdosTest, ResetsCloseTheFilesTheyReopen) {
  write_file("bios", biosgen_image());
  write_file("hd.img", std::vector<uint8_t>(4096, 0));
  write_file("Dos6.22.img", std::vector<uint8_t>(512, 0));
  msdos_setup();
  const int before = open_descriptors();
  for (int i = 0; i < 10; ++i) msdos_setup();
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(pcemu_reg16(PC_AX), 8);
}

TEST_F(MsdosScreen, AttributesGiveTheirColoursAndSetUpLeavesBlackOnBlack) {
  write_file("bios", biosgen_image({0xEB, 0xFE}));
  load({"ms-dos"});
  attach(0, "ms-dos");
  run_program_next();
  render(0);
  // Every cell black on black; only the cursor underline shows.
  for (int32_t y = 0; y < gfx_frame_height; ++y)
    for (int32_t x = 0; x < gfx_frame_width; ++x) {
      const bool cursor = x >= 2 && x <= 14 && y >= 26 && y <= 28;
      ASSERT_EQ(rgb(0, x, y), cursor ? 0xC0C0C0u : 0u) << x << "," << y;
    }
  // Bit 7 of the attribute is ignored.
  const auto [gc, gr] = glyph_bit('A');
  ASSERT_GE(gc, 0);
  for (uint8_t attr : {0x1E, 0x9E}) {
    pcemu.mem[PCEMU_SCREEN + 2 * 81] = 'A';
    pcemu.mem[PCEMU_SCREEN + 2 * 81 + 1] = attr;
    render(0);
    EXPECT_EQ(rgb(0, 16 + 2 * gc, 28 + 2 * gr), 0xFFFF55u) << int(attr);
    EXPECT_EQ(rgb(0, 16 + 2 * gc + 1, 28 + 2 * gr + 1), 0xFFFF55u);
    EXPECT_EQ(rgb(0, 16, 28), 0x0000AAu);
    EXPECT_EQ(rgb(0, 31, 55), 0x0000AAu);
    EXPECT_EQ(rgb(0, 32, 28), 0u);  // the next cell's own black
  }
}

TEST_F(MsdosScreen, CursorFollowsTheConsoleNotThePorts) {
  // int 0x10 function 2 to (10, 3); then the cursor registers told (40, 20);
  // then one teletype character; then idle.
  write_file("bios", biosgen_image({0xB4, 0x02, 0xBA, 0x0A, 0x03, 0xCD, 0x10,                    // set cursor
                                    0xBA, 0xD4, 0x03, 0xB0, 0x0F, 0xEE, 0x42, 0xB0, 0x28, 0xEE,  // ports
                                    0xEB, 0xFE}));
  load({"ms-dos"});
  attach(0, "ms-dos");
  run_program_next();
  render(0);
  const auto underline = [&](int cx, int cy) {
    return rgb(0, 16 * cx + 2, 28 * cy + 26) == 0xC0C0C0u && rgb(0, 16 * cx + 14, 28 * cy + 28) == 0xC0C0C0u &&
           rgb(0, 16 * cx + 1, 28 * cy + 26) == 0u && rgb(0, 16 * cx + 2, 28 * cy + 25) == 0u;
  };
  EXPECT_TRUE(underline(10, 3));
  EXPECT_FALSE(underline(0, 0));
  EXPECT_EQ(pcemu.mem[0x49D], 40);  // the ports' cursor moved, the drawn one did not

  write_file("bios", biosgen_image({0xB8, 0x41, 0x0E, 0xCD, 0x10, 0xCD, 0x10, 0xEB, 0xFE}));
  msdos_setup();
  run_program_next();
  pcemu.cursor_x = 78, pcemu.cursor_y = 5;
  render(0);
  EXPECT_TRUE(underline(0, 6));
}

TEST_F(MsdosTest, KeysReachTheMachineOnlyWhileInADeck) {
  write_file("bios", biosgen_image({0xEB, 0xFE}));
  load({"ms-dos"});
  // In no deck: the key goes elsewhere.
  press('A', 0x1E);
  keyboard_input();
  EXPECT_EQ(pcemu.key_pending, 0);
  // In a deck: one key a frame, the first.
  attach(0, "ms-dos");
  press('A', 0x1E);
  press('B', 0x30);
  keyboard_input();
  EXPECT_EQ(pcemu.key_pending, 1);
  EXPECT_EQ(pcemu.key_char, 'a');
  pcemu.key_pending = 0;
  keyboard_input();
  EXPECT_EQ(pcemu.key_pending, 0);
  // Cursor up goes by its scan code.
  press(0x26, 0x48);
  keyboard_input();
  EXPECT_EQ(pcemu.key_char, 0);
  EXPECT_EQ(pcemu.key_scan, 0x48);
  // One flag for every deck: leaving one of two stops the keys.
  pcemu.key_pending = 0;
  attach(1, "ms-dos");
  slot_clear(1);
  press('A', 0x1E);
  keyboard_input();
  EXPECT_EQ(pcemu.key_pending, 0);
}

TEST_F(MsdosTest, PanelIsOneWindowWhoseResetButtonRunsTheSetUp) {
  gui_widgets_register();
  write_file("bios", biosgen_image());
  source_call rec;
  src_ms_dos(MSG_BUILD_GUI, &rec);
  ASSERT_EQ(rec.panel, &msdos.panel.win[0]);
  EXPECT_EQ(rec.panel2, nullptr);
  EXPECT_EQ(rec.state_size, 1u);
  const gui_window& w = *rec.panel;
  EXPECT_STREQ(w.title, "MS-DOS");
  EXPECT_EQ(w.x | w.y | w.w | w.h, 0);
  std::vector<gui_widget*> n;
  for (gui_widget* k = w.widgets; k; k = k->next) n.push_back(k);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(static_cast<wt_custom_def*>(n[0]->def)->draw_pixels, gui_panel_backdrop);
  EXPECT_EQ(n[1]->type, wt_button);
  EXPECT_EQ(n[1]->x | n[1]->y, 0);
  const auto* button = static_cast<wt_button_def*>(n[1]->def);
  EXPECT_STREQ(button->text, "reset");
  // A click starts the machine again from the files.
  pcemu.ip = 0x1234;
  button->on_click();
  EXPECT_EQ(pcemu.ip, 0x0100);
  EXPECT_EQ(pcemu.mem[0xF0100], 0xE9);
  EXPECT_TRUE(logged("DL: 0 - hd.img"));
  msdos_reset();  // while the widget types are registered
  widget_types_reset();
  gui_widget_assets_reset();
}

// A frame smaller than the text screen and than the memory image: the
// rectangles and the copy stay inside it.
class MsdosSmallFrame : public MsdosTest {
 protected:
  void SetUp() override { begin(320, 240); }
};

TEST_F(MsdosSmallFrame, CellsAndMemoryCopyAreCutToTheFrame) {
  write_file("bios", biosgen_image({0xEB, 0xFE}));
  load({"ms-dos"});
  attach(0, "ms-dos");
  run_program_next();
  std::memset(pcemu.mem + PCEMU_SCREEN, 0x70, 4000);  // grey backgrounds everywhere
  pcemu.cursor_x = 79, pcemu.cursor_y = 24;
  render(0);
  EXPECT_EQ(rgb(0, 319, 239), 0xAAAAAAu);
  EXPECT_EQ(out_ptr[0][size_t(320) * 240], 0u);  // the slack row behind the frame
}

TEST_F(MsdosScreen, BootsTheGeneratedBiosAndEchoesTypedKeys) {
  write_file("bios", biosgen_image());
  load({"ms-dos"});
  attach(0, "ms-dos");
  render(0);
  const std::string greeting = BIOSGEN_GREETING;
  const auto [gc, gr] = glyph_bit(uint8_t(greeting[0]));
  EXPECT_EQ(rgb(0, 2 * gc, 2 * gr), 0xAAAAAAu);  // grey on black
  for (size_t i = 0; i < greeting.size(); ++i) EXPECT_EQ(pcemu.mem[PCEMU_SCREEN + 2 * i], uint8_t(greeting[i]));
  press('X', 0x2D);
  keyboard_input();
  render(0);
  render(0);
  EXPECT_EQ(pcemu.mem[PCEMU_SCREEN + 160], 'x');
  const auto [xc, xr] = glyph_bit('x');
  EXPECT_EQ(rgb(0, 2 * xc, 28 + 2 * xr), 0xAAAAAAu);
  EXPECT_TRUE(logged("120 : 0"));
}

}  // namespace
