// The device choices of the configuration editor's MIDI device rows: the
// inputs the engine opened and the output ports, each list followed by its
// extra names. The set-up screen runs on the main thread only.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/input/midi_ports.h"
#include "gui/setup/options.h"
#include "plat/midi.h"

namespace {

constexpr int SHOWN = 25;

struct device_names {
  std::vector<std::string> extra_in, extra_out;
  std::string out_name;  // the last output name asked for
  char shown[SHOWN + 1];
};
device_names names;

bool input_list(uint8_t kind) { return kind != SK_MIDI_OUT; }

int32_t device_count(uint8_t kind) {
  if (input_list(kind)) return midi_ports.in_count;
  return midi_api->out_count ? midi_api->out_count() : 0;
}

const std::vector<std::string>& extras(uint8_t kind) { return input_list(kind) ? names.extra_in : names.extra_out; }

const char* shown_name(uint8_t kind, int32_t index) {
  std::memset(names.shown, ' ', SHOWN);
  names.shown[SHOWN] = 0;
  const char* name = setup_midi_name(kind, index);
  const size_t n = std::strlen(name);
  std::memcpy(names.shown, name, n < SHOWN ? n : SHOWN);
  return names.shown;
}

}  // namespace

int32_t setup_midi_count(uint8_t kind) { return device_count(kind) + int32_t(extras(kind).size()); }

const char* setup_midi_name(uint8_t kind, int32_t index) {
  const int32_t devices = device_count(kind);
  if (index < 0) return "";
  if (index < devices) {
    if (input_list(kind)) return index < MIDI_PORTS ? midi_ports.in_names[index] : "";
    // Port names have no length limit here.
    std::vector<char> buf(4096);
    names.out_name = midi_api->out_name(index, buf.data(), buf.size()) ? buf.data() : "";
    return names.out_name.c_str();
  }
  const std::vector<std::string>& e = extras(kind);
  const size_t extra = size_t(index - devices);
  return extra < e.size() ? e[extra].c_str() : "";
}

int32_t setup_midi_index(uint8_t kind, const char* name) {
  const int32_t n = setup_midi_count(kind);
  for (int32_t i = 0; i < n; i++)
    if (strcasecmp(setup_midi_name(kind, i), name) == 0) return i;
  return 0;
}

const char* setup_midi_in_name(int32_t index) { return shown_name(SK_MIDI_IN, index); }
const char* setup_midi_out_name(int32_t index) { return shown_name(SK_MIDI_OUT, index); }

void setup_midi_names_rebuild() {
  names.extra_in.clear();
  names.extra_out.clear();
  if (device_count(SK_MIDI_IN) == 0) names.extra_in.emplace_back("midi not found");
  if (device_count(SK_MIDI_OUT) == 0) names.extra_out.emplace_back("midi not found");
}
