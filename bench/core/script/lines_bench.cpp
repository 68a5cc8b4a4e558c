// What a "posteffect" line and a key line cost the interpreter, the effect
// chain's own work aside: the chain stands in as a handler that writes one
// byte of a block as large as the post-effects module's settings.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/interp.h"
#include "core/script/records.h"

namespace {

constexpr uint32_t CHAIN_BYTES = 1844;  // the post-effects module's settings block
uint8_t chain_template[CHAIN_BYTES];

void byte_chain(uint8_t msg, source_call* rec) {
  rec->state_size = CHAIN_BYTES;
  rec->default_state = chain_template;
  auto* block = static_cast<uint8_t*>(rec->state);
  if (!block) return;
  if (msg == MSG_APPLY_LINE) block[100] = uint8_t(rec->line[0]);
  if (msg == MSG_INPUT) block[3] ^= 1;
}

void no_combos() {}

// A record of the list, played as the walk plays one: a "posteffect" line
// (0), a key line (1), and a "posteffect" line on a chain a key line's
// event has changed before (2).
void BM_ChainLine(benchmark::State& state) {
  records_reset();
  decks_reset();
  interp_reset();
  deck_services_bind(byte_chain, no_combos);
  posteffects_start();
  deck_focus = DECK_DOWN;
  event_record* key = record_place(0, "key_down", "down,lctrl+space", 0);
  event_record* line = record_place(0, "posteffect", "down,nega,1", 0);
  if (state.range(0) == 2) exec_record(key);
  event_record* r = state.range(0) == 1 ? key : line;
  for (auto _ : state) exec_record(r);
  records_reset();
  decks_reset();
  interp_reset();
}
BENCHMARK(BM_ChainLine)->DenseRange(0, 2);

}  // namespace
