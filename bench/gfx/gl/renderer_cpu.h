// Processor time of the software GL renderer's threads, for benchmarks that
// weigh the renderer's work against the engine's.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// Milliseconds the threads of this process that Mesa's llvmpipe names
// "llvmpipe-N" have run, from the scheduler's own count; 0 without them.
inline double renderer_cpu_ms() {
  double sum = 0;
  std::error_code e;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", e)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("llvmpipe-", 0) != 0) continue;
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0;
    if (stat >> ns) sum += ns * 1e-6;
  }
  return sum;
}
