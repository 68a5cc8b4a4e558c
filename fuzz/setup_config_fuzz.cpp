// The set-up screen's configuration round trip: the input's lines are the
// configuration in the INI store, the screen's rows are filled from it and
// saved as the screen saves them; the saved file, read back line by line
// into the store, fills the rows again, and their second save is the same
// file byte for byte.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/config/ini.h"
#include "fuzz/fuzz.h"
#include "gui/setup/options.h"
#include "gui/setup/setup.h"
#include "plat/midi.h"

namespace {

std::string file_text(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The store holds the lines and the configuration's name; the rows are
// filled from it and saved.
std::string fill_and_save(const std::string& text) {
  ini_reset();
  for (const std::string& line : fuzz_lines(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
    ini_add_line(line.c_str());
  ini_add_line("%config=setup.ini");
  setup_options_reset();
  setup_options_fill();
  setup_fkeys_read();
  if (config_save() != 0) std::abort();
  return file_text("setup.ini");
}

}  // namespace

int fuzz_setup_config(const uint8_t* data, size_t size) {
  fuzz_begin();
  midi_api = &midi_null;
  setup_midi_names_rebuild();
  std::snprintf(setup.config_file_name, sizeof setup.config_file_name, "setup.ini");
  const std::string first = fill_and_save(std::string(reinterpret_cast<const char*>(data), size));
  if (fill_and_save(first) != first) std::abort();
  ini_reset();
  setup_options_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_setup_config)
