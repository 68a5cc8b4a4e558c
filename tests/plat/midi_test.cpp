// The MIDI backends: the fake's filtering and capture, and the null and
// RtMidi backends failing safely for ports that do not exist (test machines
// usually have no ALSA sequencer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/midi.h"

namespace {

std::vector<std::string> midi_got;
void handler(int port, uint8_t status, uint8_t d1, uint8_t d2) {
  midi_got.push_back(std::to_string(port) + ":" + std::to_string(status) + "," + std::to_string(d1) + "," +
                     std::to_string(d2));
}

}  // namespace

TEST(MidiBackends, MissingPortsFailWithoutEffect) {
  for (const midi_backend* b : {&midi_null, &midi_rtmidi}) {
    EXPECT_GE(b->in_count(), 0) << b->name;
    char name[16] = "x";
    EXPECT_EQ(b->in_name(MIDI_PORTS + 1, name, sizeof name), 0) << b->name;
    EXPECT_NE(b->in_open(MIDI_PORTS + 1, handler, 0), 0) << b->name;
    EXPECT_NE(b->out_open(-1), 0) << b->name;
    b->out_send(3, 0x90, 1, 2);
    b->in_close(3);
    b->out_close(3);
    EXPECT_NE(b->last_error(), nullptr);
  }
}

TEST(MidiBackends, FakeDropsSystemMessagesAndKeepsTimingOnlyWhereAsked) {
  midi_fake_reset();
  midi_fake_ports.in_ports = {"a", "b"};
  midi_fake_ports.out_ports = {"out"};
  midi_got.clear();
  ASSERT_EQ(midi_fake.in_open(0, handler, 0), 0);
  ASSERT_EQ(midi_fake.in_open(1, handler, 1), 0);
  const std::vector<uint8_t> bytes = {0xF8, 0, 0, 0xFE, 0, 0, 0xF0, 1, 2, 0xB0, 0x87, 0xFF};
  midi_fake_inject(0, bytes);
  midi_fake_inject(1, bytes);
  EXPECT_EQ(midi_got, (std::vector<std::string>{"0:176,7,127", "1:248,0,0", "1:176,7,127"}));
  midi_fake.out_send(0, 0x90, 1, 2);  // not open yet
  ASSERT_EQ(midi_fake.out_open(0), 0);
  midi_fake.out_send(0, 0x90, 1, 2);
  EXPECT_EQ(midi_fake_ports.sent[0], (std::vector<uint8_t>{0x90, 1, 2}));
  midi_fake_reset();
}
