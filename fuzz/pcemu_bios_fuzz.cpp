// The PC emulator's files: the input up to a line "#disk" is its BIOS
// image ("bios", read into the machine's memory, whose decode tables the
// interpreter runs on), the rest its hard-disk image ("hd.img", whose size
// the set-up hands to the machine). The "ms-dos" source is set up from
// them; the machine runs a batch of instructions, a key is typed, and a
// deck shows the source (another batch and the text screen drawn).
#include <ctime>

#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "sources/media/pcemu/msdos.h"
#include "sources/media/pcemu/pcemu.h"

int fuzz_pcemu_bios(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  const int32_t row = fuzz_engine_row("ms-dos");
  if (source_rows[row].entry != src_ms_dos) return 0;
  const auto [bios, disk] = fuzz_split(data, size, "#disk");
  fuzz_write("bios", bios);
  fuzz_write("hd.img", disk);
  msdos_reset();
  // Nothing to standard output, and one fixed clock.
  pcemu_services = {[](uint8_t) {}, [](std::tm* out) { *out = std::tm{}; }};
  msdos_setup();
  pcemu_run();
  pcemu_key('x', 0x2D, 0, 0);
  const int32_t decks[4] = {row, fuzz_engine_row("plasma"), fuzz_engine_row("plasma"), fuzz_engine_row("plasma")};
  fuzz_engine_decks(decks);
  fuzz_engine_frame(false);
  fuzz_engine_end();
  msdos_reset();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_pcemu_bios)
