#pragma once
// The "ms-dos" source in the picture sources' fixture: its image files in
// the scratch folder, the machine and the key routing reset around every
// test, keys through the engine's keyboard hook, and the cells of the text
// screen as drawn.
#include <fstream>

#include "core/input/keys.h"
#include "core/input/services.h"
#include "core/input/winmsg.h"
#include "gfx/text/font.h"
#include "plat/shell.h"
#include "sources/media/pcemu/msdos.h"
#include "sources/media/pcemu/pcemu.h"
#include "tests/sources/media/pcemu/machine_fixture.h"
#include "tests/sources/picture/source_fixture.h"

namespace msdos_test {

inline void write_file(const char* name, const std::vector<uint8_t>& b) {
  std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class MsdosTest : public src_test::SourceTest {
 protected:
  void SetUp() override { begin(W, H); }
  void TearDown() override {
    msdos_reset();
    input_services_reset();
    finish();
  }
  void begin(int32_t w, int32_t h) {
    start(w, h);
    msdos_reset();
    keys_reset();
    winmsg_reset();
    input_svc.pcemu_key = pcemu_key;  // as the host binds the emulator's keys
  }

  // After the set-up: the program runs at its test address instead of the
  // start program, with every interrupt vector at an IRET.
  static void run_program_next() {
    pcemu.ip = pcemu_test::ip_of(0);
    pcemu.mem[0xF0000 + pcemu_test::IRET_IP] = 0xCF;
    for (int n = 0; n < 256; ++n) pcemu_test::set_vector(uint8_t(n), pcemu_test::IRET_IP);
  }

  // A key pressed through the keyboard hook, as the shell hands it on.
  static void press(uint32_t vk, uint32_t scan) { keyboard_hook(0, 0, key_hook_event{vk, scan, 0}); }

  // Pixel (x, y) of deck d's frame without its fourth byte.
  uint32_t rgb(int d, int32_t x, int32_t y) const { return at(d, x, y) & 0xFFFFFF; }

  // The first set bit of glyph g of font 5: its (column, row).
  static std::pair<int, int> glyph_bit(uint8_t g) {
    const font_record& f = font_records[5];
    for (int r = 0; r < f.glyph_height; ++r)
      for (int c = 0; c < 8; ++c)
        if (f.bits[f.glyph_height * g + r] & (0x80 >> c)) return {c, r};
    return {-1, -1};
  }
};

// The whole text screen in the frame.
class MsdosScreen : public MsdosTest {
 protected:
  void SetUp() override { begin(1280, 720); }
};

}  // namespace msdos_test
