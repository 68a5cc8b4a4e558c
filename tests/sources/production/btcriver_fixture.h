#pragma once
// Shared by the btcriver tests: the picture-source fixture at 640 x 480,
// the note output opened on the fake MIDI backend, data files built from
// rows, and the notes sent, three bytes a message.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/input/midi_ports.h"
#include "plat/midi.h"
#include "sources/production/btcriver.h"
#include "sources/production/sources.h"
#include "sources/production/tavrel.h"
#include "tests/sources/picture/source_fixture.h"

namespace river_test {

using note = std::array<uint8_t, 3>;

// One data line: time, the 64-character place column, value 7, column 8
// and value 9; the unused columns hold text.
inline std::string river_line(const std::string& time, const std::string& place, const std::string& v7,
                              const std::string& c8 = "1", const std::string& v9 = "0") {
  return time + "," + place + ",a,b,c,d,e," + v7 + "," + c8 + "," + v9 + "\n";
}
inline const std::string k_hex_f(64, 'f');

class RiverTest : public src_test::SourceTest {
 public:
  static constexpr int32_t RW = 640, RH = 480;

 protected:
  void SetUp() override {
    start(RW, RH);
    btcriver_reset();
    saved_api_ = midi_api;
    midi_api = &midi_fake;
    midi_fake_reset();
    midi_fake_ports.out_ports = {"notes"};
    ASSERT_EQ(midi_api->out_open(0), 0);
    midi_note_out = 0;
    rec_clock = 50000;
  }
  void TearDown() override {
    midi_ports_reset();
    midi_fake_reset();
    midi_api = saved_api_;
    btcriver_reset();
    tavrel_reset();
    rec_clock = 0;
    finish();
  }

  // Packs the data file (and a 4 x 4 logo of grey 200 unless without) and
  // loads the source.
  void ready(const std::string& csv, bool logo = true) {
    pack_text("btcriver\\data.csv", csv);
    if (logo) pack_tga("btcriver\\logo.tga", 4, 4, true, [](int32_t, int32_t) { return 0xFFC8C8C8u; });
    open_pack();
    load({"btcriver"});
  }
  static river_state& st(int d) { return *state<river_state>(d); }

  // The notes sent since the last call.
  static std::vector<note> notes() {
    std::vector<note> out;
    std::vector<uint8_t>& b = midi_fake_ports.sent[0];
    for (size_t i = 0; i + 2 < b.size(); i += 3) out.push_back({b[i], b[i + 1], b[i + 2]});
    b.clear();
    return out;
  }
  uint32_t px(int d, int32_t x, int32_t y) const { return at(d, x, y) & 0xFFFFFF; }

 private:
  const midi_backend* saved_api_ = nullptr;
};

}  // namespace river_test
