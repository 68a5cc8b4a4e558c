// One frame of generator steps: the mixer's five and six for each of the
// four decks, beat-locked with every wave form and a random part, and the
// same in free-running mode.
#include <benchmark/benchmark.h>

#include "core/time/gen.h"
#include "core/time/tempo.h"
#include "mixer/mixer.h"

namespace {

constexpr int FRAME_GENS = 5 + 6 * 4;

void setup(param_gen (&gens)[FRAME_GENS]) {
  mixer.generators_master_level = 127;
  for (int i = 0; i < FRAME_GENS; ++i) {
    gen_reset(&gens[i]);
    gens[i].wave = i % 4;
    gens[i].sin = 20 + i;
    gens[i].rand = i % 3 ? 0 : 10;
    gens[i].len = i % 2 ? 127 : 63;
  }
}

void BM_FrameOfGenerators(benchmark::State& state) {
  gen_old = static_cast<uint8_t>(state.range(0));
  param_gen gens[FRAME_GENS];
  setup(gens);
  for (auto _ : state) {
    ++tempo_clock.tick_count;
    for (param_gen& g : gens) gen_step(&g, 17, 1);
    benchmark::DoNotOptimize(gens);
  }
  gen_old = 0;
}
BENCHMARK(BM_FrameOfGenerators)->Arg(0)->Arg(1)->ArgNames({"gen_old"});

}  // namespace
