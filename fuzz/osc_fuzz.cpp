// OSC datagrams, each a length byte and that many bytes of the input, split
// into address and argument as the receiver splits them and handed to the
// handler, which queues lines as records (sequences included); then the
// records are played.
#include <algorithm>
#include <vector>

#include "core/osc/osc.h"
#include "core/script/cmdline.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "fuzz/fuzz.h"

int fuzz_osc(const uint8_t* data, size_t size) {
  fuzz_begin();
  osc_reset();
  records_reset();
  player_reset();
  cmdline_reset();
  constexpr int32_t buffer_size = 128;
  for (size_t at = 0; at < size;) {
    const size_t n = std::min<size_t>({data[at], size - at - 1, buffer_size});
    std::vector<char> buffer(buffer_size + 1, 0);
    std::copy(data + at + 1, data + at + 1 + n, buffer.begin());
    at += 1 + n;
    if (n > 0) osc_handler(buffer.data(), buffer.data() + UDP_ADDR_SIZE);
  }
  for (int32_t clock : {0, 1000, INT32_MAX}) records_play(clock, nullptr, nullptr);
  osc_reset();
  records_reset();
  player_reset();
  cmdline_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_osc)
