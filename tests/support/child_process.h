#pragma once
// Test helpers for a program run as a child process.
//   const pid_t pid = fork(); ...  EXPECT_EQ(child_wait(pid, 60), 0);
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// The child's exit code (128 + the signal when a signal ended it), or -1
// when it has not ended within `seconds`; the child is then killed unless
// `keep` is set.
inline int child_wait(pid_t pid, int seconds, bool keep = false) {
  for (int i = 0; i < seconds * 20; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (keep) return -1;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Whether the child catches SIGTERM (the window layer is up); until then
// the signal would end it with the default action.
inline bool child_catches_sigterm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

// Waits up to `seconds` for the child to catch SIGTERM.
inline bool child_wait_sigterm_caught(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (child_catches_sigterm(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
