#pragma once
// Starting a program: the path, its argument vector (never a shell) and the
// working folder. The program uses the spawning launcher; tests put a
// recorder in its place.
#include <cstdint>

struct process_launcher {
  const char* name;
  // argv ends with a null entry; argv[0] is the program's name. 0 when the
  // program was started, else an errno value.
  int (*spawn)(const char* path, const char* const* argv, const char* dir);
};
extern const process_launcher process_spawn_launcher;

// The launcher in use (the spawning one unless a test set another).
extern const process_launcher* process_launcher_in_use;
int process_start(const char* path, const char* const* argv, const char* dir);
void process_launcher_reset();
