// The frame tick's check of the time triggers over a long list: n armed
// time triggers that are not yet due (each is read every frame), and the
// same number of fired ones, which stay in the list as done entries.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/script/records.h"
#include "core/script/triggers.h"
#include "core/startup/clock.h"

namespace {

void BM_TimeTriggerCheck(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  triggers_reset();
  records_reset();
  for (int i = 0; i < n; ++i) {
    trigger_insert("time", "00:00:01.000,mixer,cross_fade,255");
    char data[64];
    std::snprintf(data, sizeof data, "00:59:00.%03d,mixer,cross_fade,0", i % 1000);
    trigger_insert("time", data);
  }
  rec_clock = 2000;
  triggers_check(0, parse_trigger_data);  // the first half fires once
  records_reset();
  for (auto _ : state) triggers_check(0, parse_trigger_data);
  triggers_reset();
  records_reset();
  rec_clock = 0;
}
BENCHMARK(BM_TimeTriggerCheck)->Arg(10)->Arg(1000);

}  // namespace
