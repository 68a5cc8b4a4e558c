#pragma once
// The engine's one reporting channel. Every progress line and failure
// message goes through log_line or log_printf. The log does not keep the
// messages: each call appends the next of five spinner texts to the log list
// and, while the engine starts up or shuts down, shows it as the main
// window's title so the title animates while the sources load.
//
// The log list is a ring of LOG_RING_NODES nodes allocated once and never
// freed; when it is full the oldest node is reused. The tail is always the
// empty node at the end; readers start at log_tail() and walk toward older
// lines through prev without a lock (links are published with release
// stores; load them with acquire). Walk back a few dozen lines at most: a
// node is reused LOG_RING_NODES - 1 lines after it was written.
#include <atomic>
#include <cstdint>
#include <mutex>

constexpr int LOG_RING_NODES = 4096;
constexpr int LOG_SPINNER_TEXTS = 5;
constexpr int LOG_PRINTF_MAX = 127;  // log_printf cuts its text here

inline constexpr char lv_build_version[] = "0.8.42.0 beta";

struct log_node {
  std::atomic<const char*> text{nullptr};  // a spinner text; null on the empty tail
  std::atomic<log_node*> prev{nullptr};    // null on the oldest node
  std::atomic<log_node*> next{nullptr};
};

extern const char* const log_spinner[LOG_SPINNER_TEXTS];

// Serialises the spinner and the appending. Recursive, so a title sink or an
// observer may log.
extern std::recursive_mutex log_lock;

// Set when the log list cannot be allocated; logging stops for the run.
// (Lines are never allocated one by one: they point at the spinner texts.)
extern std::atomic<uint8_t> log_failed;

// The empty node at the end of the list; null while the list is not allocated.
log_node* log_tail();

// Appends the next spinner text; the message itself is only handed to the
// observer. Callable from any thread.
void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Formats into 128 bytes (at most LOG_PRINTF_MAX characters, longer results
// are cut) and hands the text to log_line.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The start-up box: seven lines of 48 characters. config_name is the
// configuration file the start-up keeps for the set-up screen (empty on the
// engine's road).
void print_banner(const char* config_name = "");

// Receives every formatted message handed to log_line, under log_lock.
// None by default; tests use it to check the messages.
using log_observer_fn = void (*)(const char* message);
void log_set_observer(log_observer_fn observer);

// Allocates the log list; the start-up calls it before anything is logged
// (otherwise the first line does). When the heap refuses, log_failed is set.
void log_init();

// Tests: a fresh, empty list (the old ring is released and a new one
// allocated), spinner at its first text, log_failed cleared, no observer.
void log_reset();
