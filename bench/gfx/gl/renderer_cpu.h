// Processor time of the software GL renderer's threads, for benchmarks that
// weigh the renderer's work against the engine's.
#pragma once

#include <fstream>
#include <string>

#include "plat/glctx.h"

// Milliseconds the threads of this process that Mesa's llvmpipe names
// "llvmpipe-N" have run, from the scheduler's own count; 0 without them.
inline double renderer_cpu_ms() {
  double sum = 0;
  for (const int id : glctx_renderer_threads()) {
    std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/schedstat");
    double ns = 0;
    if (stat >> ns) sum += ns * 1e-6;
  }
  return sum;
}
