// The software renderer's own threads, found by the names Mesa's llvmpipe
// gives them, and their scheduling priority.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "plat/glctx.h"

std::vector<int> glctx_renderer_threads() {
  std::vector<int> ids;
  std::error_code e;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", e)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("llvmpipe-", 0) != 0) continue;
    ids.push_back(std::stoi(task.path().filename().string()));
  }
  return ids;
}

int glctx_renderer_threads_yield(int steps) {
  // Linux keeps the nice value per thread: a thread id names one thread,
  // and 0 the calling one.
  errno = 0;
  const int own = getpriority(PRIO_PROCESS, 0);
  if (errno != 0) return 0;
  const int nice = std::min(own + steps, 19);
  int lowered = 0;
  for (const int id : glctx_renderer_threads())
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(id), nice) == 0) ++lowered;
  return lowered;
}
