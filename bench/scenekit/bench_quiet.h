#pragma once
// The kit benchmarks' quiet runs of loads and compiles.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Runs f with the standard output sent to /dev/null (the kit's load and
// compile lines).
template <class F>
void quietly(F f) {
  std::fflush(stdout);
  const int saved = ::dup(1), null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  f();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  ::close(null);
}
