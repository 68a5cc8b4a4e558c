/*
 * Forwards titles to one atomically held callback, loaded once per call so the null test and the
 * call use the same function.
 */
#include "plat/title.h"

#include <atomic>

namespace {
std::atomic<title_sink_fn> g_title_sink{nullptr};
}

void title_set_sink(title_sink_fn sink) { g_title_sink.store(sink, std::memory_order_release); }

void title_set(const char* title) {
  if (title_sink_fn f = g_title_sink.load(std::memory_order_acquire)) f(title);
}
