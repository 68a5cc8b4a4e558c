// The typer's text: the first byte picks the font size (8 to 128, the
// size field's range), the rest up to a line feed is the first typed line,
// what follows the second (each cut to the 43 characters a line takes).
// The text is rendered with DejaVu Sans as the default font from a pack,
// and every deck shows it for a frame.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "gfx/text/ft.h"
#include "sources/picture/sources.h"

int fuzz_typer(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_engine_begin();
  const int32_t row = fuzz_engine_row("typer");
  if (source_rows[row].entry != src_typer) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = std::min(text.find('\n'), text.size());
  const std::string lines[2] = {text.substr(0, cut), cut < text.size() ? text.substr(cut + 1) : std::string()};
  for (int n = 1; n <= 2; ++n) std::snprintf(typer_line(n), TYPER_LINE_SIZE, "%.43s", lines[n - 1].c_str());
  fuzz_open_pack({{"fonts\\default.ttf", fuzz_font()}});
  ft_init();
  typer_set_size(8 + data[0] % 121);
  const int32_t decks[4] = {row, row, row, row};
  fuzz_engine_decks(decks);
  fuzz_engine_frame(false);
  fuzz_engine_end();
  ft_done();
  typer_reset();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_typer)
