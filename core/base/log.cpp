/*
 * Passes formatted messages to an optional observer and records one spinner text per line in a
 * ring of linked nodes. The variadic calls and the banner all end in log_vline, which under
 * log_lock formats for the observer, picks the next spinner text, may show it as the window title
 * and appends it to the ring. The caller's own words therefore reach the observer alone. The ring
 * is built on first use, and a failed allocation sets log_failed, which stops recording until
 * log_reset.
 */
#include "core/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "core/base/alloc.h"
#include "core/base/runstate.h"
#include "plat/title.h"

const char* const log_spinner[LOG_SPINNER_TEXTS] = {
    "<-------",
    " --              --",
    " || << -------- >>",
    "           > -- >",
    " < --- < --- <",
};

// Recursive because the observer runs with it held and may log again, and because log_reset calls
// log_init while holding it.
std::recursive_mutex log_lock;
std::atomic<uint8_t> log_failed{0};

namespace {
struct log_state {
  log_node* ring = nullptr;              // LOG_RING_NODES nodes, from log_init or the first line
  std::atomic<log_node*> tail{nullptr};  // the empty node at the end
  int tail_index = 0;
  uint8_t spinner_pos = 0;
  std::atomic<log_observer_fn> observer{nullptr};
};
log_state g_log;

constexpr int OBSERVED_MAX = 1024;

constexpr char banner_stars[] = "************************************************";
constexpr char banner_title1[] = "*                  LumenVortex                 *";
constexpr char banner_title2[] = "*      LumenVortex real-time visuals engine    *";
constexpr char banner_blanks[] = "                                  ";
static_assert(sizeof banner_stars == 49 && sizeof banner_title1 == 49 &&
              sizeof banner_title2 == 49 && sizeof banner_blanks == 35);

// Under log_lock. Returns false when the ring cannot be allocated.
bool ring_ready() {
  if (g_log.ring) return true;
  void* mem = heap_calloc(sizeof(log_node) * LOG_RING_NODES);
  if (!mem) return false;
  g_log.ring = static_cast<log_node*>(mem);
  for (int i = 0; i < LOG_RING_NODES; ++i) new (&g_log.ring[i]) log_node();
  g_log.tail_index = 0;
  g_log.tail.store(&g_log.ring[0], std::memory_order_release);
  return true;
}

// Under log_lock: the tail takes the text and the next ring node, emptied if
// it held the oldest line, becomes the new tail.
void append(const char* text) {
  log_node* t = &g_log.ring[g_log.tail_index];
  int ni = (g_log.tail_index + 1) % LOG_RING_NODES;
  log_node* n = &g_log.ring[ni];
  // The next node holds text only once the ring has wrapped. One node stays empty as the tail, so
  // at most LOG_RING_NODES - 1 lines are kept.
  if (n->text.load(std::memory_order_relaxed)) {
    // Reuse the oldest node; the one after it becomes the oldest.
    n->next.load(std::memory_order_relaxed)->prev.store(nullptr, std::memory_order_release);
    n->text.store(nullptr, std::memory_order_release);
    n->next.store(nullptr, std::memory_order_release);
  }
  // The tail moves last, so a thread that loads it with acquire finds the finished line already
  // linked behind it.
  t->text.store(text, std::memory_order_release);
  n->prev.store(t, std::memory_order_release);
  t->next.store(n, std::memory_order_release);
  g_log.tail.store(n, std::memory_order_release);
  g_log.tail_index = ni;
}
}  // namespace

// The node returned is the empty one; the newest line is its prev. Null while there is no ring.
log_node* log_tail() { return g_log.tail.load(std::memory_order_acquire); }

static void log_vline(const char* fmt, va_list ap) {
  log_observer_fn obs = g_log.observer.load(std::memory_order_acquire);
  if (!obs && log_failed.load(std::memory_order_acquire)) return;
  std::lock_guard<std::recursive_mutex> lock(log_lock);
  if (obs) {
    char msg[OBSERVED_MAX];
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    obs(msg);
  }
  // Tested again because an observer lets a line past the first test, and the ring may have failed
  // while this thread waited for the lock.
  if (log_failed.load(std::memory_order_acquire)) return;
  if (!ring_ready()) {
    log_failed.store(1, std::memory_order_release);
    return;
  }
  const char* text = log_spinner[g_log.spinner_pos];
  g_log.spinner_pos = static_cast<uint8_t>((g_log.spinner_pos + 1) % LOG_SPINNER_TEXTS);
  if (engine_in_loop.load(std::memory_order_acquire) == 0 &&
      main_window.load(std::memory_order_acquire) != nullptr)
    title_set(text);
  append(text);
}

void log_line(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  log_vline(fmt, ap);
  va_end(ap);
}

void log_printf(const char* fmt, ...) {
  char buf[LOG_PRINTF_MAX + 1];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // Passed through "%s" so that a percent sign in the finished text is not read as a format.
  log_line("%s", buf);
}

void print_banner(const char* config_name) {

  if (!config_name) config_name = "";
  // Each banner row is 48 characters wide: 13 of label, 34 of value and blanks, and the star. A
  // 10-character version gets 24 blanks.
  int vpad = 34 - static_cast<int>(std::strlen(lv_build_version));
  int cpad = 33 - static_cast<int>(std::strlen(config_name));
  // A negative precision counts as none given and would print all the blanks, so long names get
  // zero.
  if (vpad < 0) vpad = 0;
  if (cpad < 0) cpad = 0;

  time_t now = std::time(nullptr);
  struct tm lt {};
  localtime_r(&now, &lt);
  char date[16], clock[16];
  std::strftime(date, sizeof date, "%m/%d/%y", &lt);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &lt);

  log_line("%s", banner_stars);
  log_line("%s", banner_title1);
  log_line("%s", banner_title2);
  log_line("*     build: %s%.*s*", lv_build_version, vpad, banner_blanks);
  log_line("*    config: %s%.*s *", config_name, cpad, banner_blanks);
  log_line("* execution: %s * %s               *", date, clock);
  log_line("%s", banner_stars);
}

void log_set_observer(log_observer_fn observer) {
  g_log.observer.store(observer, std::memory_order_release);
}

void log_init() {
  std::lock_guard<std::recursive_mutex> lock(log_lock);
  if (!ring_ready()) log_failed.store(1, std::memory_order_release);
}

void log_reset() {
  std::lock_guard<std::recursive_mutex> lock(log_lock);
  if (g_log.ring) {
    for (int i = 0; i < LOG_RING_NODES; ++i) g_log.ring[i].~log_node();
    std::free(g_log.ring);
    g_log.ring = nullptr;
  }
  g_log.tail.store(nullptr, std::memory_order_release);
  g_log.tail_index = 0;
  g_log.spinner_pos = 0;
  log_failed.store(0, std::memory_order_release);
  g_log.observer.store(nullptr, std::memory_order_release);
  // Runs after log_failed is cleared, so that a failed allocation here stays recorded.
  log_init();
}
