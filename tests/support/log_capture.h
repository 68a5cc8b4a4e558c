/*
 * Static storage holds the messages because the observer is a static function with no object
 * behind it, so every instance shares one list and one mutex. Construction empties the list and
 * installs the observer; destruction removes it, so captures must not overlap.
 */
#pragma once
// Test helper: collects the messages handed to the log while it lives.
//   log_capture cap;  ...  EXPECT_TRUE(cap.has("ALLOC_MEM ERROR [size:16]"));
#include <mutex>
#include <string>
#include <vector>

#include "core/base/log.h"

class log_capture {
 public:
  log_capture() {
    std::lock_guard<std::mutex> l(mu());
    lines().clear();
    log_set_observer(&observe);
  }
  ~log_capture() { log_set_observer(nullptr); }
  log_capture(const log_capture&) = delete;
  log_capture& operator=(const log_capture&) = delete;

  std::vector<std::string> messages() const {
    std::lock_guard<std::mutex> l(mu());
    return lines();
  }
  bool has(const std::string& m) const {
    // messages() hands back a copy, so the comparison runs without the lock.
    for (const auto& s : messages())
      if (s == m) return true;
    return false;
  }

 private:
  static std::mutex& mu() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> v;
    return v;
  }
  static void observe(const char* msg) {
    std::lock_guard<std::mutex> l(mu());
    lines().push_back(msg);
  }
};
