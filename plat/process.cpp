/*
 * Starts programs through a replaceable launcher: process_start hands its arguments to whichever
 * one is in use.
 */
#include "plat/process.h"

#include <spawn.h>
#include <unistd.h>  // environ

namespace {

int spawn_posix(const char* path, const char* const* argv, const char* dir) {
  posix_spawn_file_actions_t actions;
  int err = posix_spawn_file_actions_init(&actions);
  if (err != 0) return err;
  // A null or empty dir keeps the caller's working folder. A failure here skips the spawn, and the
  // actions are still destroyed below.
  if (dir && *dir) err = posix_spawn_file_actions_addchdir_np(&actions, dir);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (err == 0) err = posix_spawn(&pid, path, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

}  // namespace

const process_launcher process_spawn_launcher = {"spawn", spawn_posix};
const process_launcher* process_launcher_in_use = &process_spawn_launcher;

int process_start(const char* path, const char* const* argv, const char* dir) {
  return process_launcher_in_use->spawn(path, argv, dir);
}

void process_launcher_reset() { process_launcher_in_use = &process_spawn_launcher; }
