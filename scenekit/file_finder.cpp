/*
 * Finds files by trying to open them in one search directory after another, so a file that cannot
 * be opened counts as absent. The path and directory lookups share one search and leave its result
 * in the finder; opening and status reading walk the list themselves and leave those fields alone.
 */
#include "scenekit/file_finder.h"

#include <sys/stat.h>

#include "plat/fs.h"

namespace {

std::string candidate(const std::string& dir, const std::string& name) { return dir + "/" + name; }

bool opens(const std::string& path) {
  FILE* f = fs_fopen(path.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Leaves the path that opened in found_path; false when none did.
bool search(file_finder& f, const std::string& name) {
  for (const std::string& d : f.search_dirs) {
    f.found_path = candidate(d, name);
    if (opens(f.found_path)) return true;
  }
  f.found_path = name;
  return opens(f.found_path);
}

}  // namespace

std::string finder_path_of(file_finder& f, const std::string& name) {
  return search(f, name) ? f.found_path : std::string();
}

std::string finder_dir_of(file_finder& f, const std::string& name) {
  if (!search(f, name)) return std::string();
  // A backslash wins even when a slash follows it: "data/a\b/c.txt" is cut to "data/a".
  size_t cut = f.found_path.rfind('\\');
  if (cut == std::string::npos) cut = f.found_path.rfind('/');
  f.found_dir = cut == std::string::npos ? std::string(".") : f.found_path.substr(0, cut);
  return f.found_dir;
}

FILE* finder_open(file_finder& f, const std::string& name, const char* mode) {
  for (const std::string& d : f.search_dirs) {
    if (FILE* s = fs_fopen(candidate(d, name).c_str(), mode)) return s;
    // For an empty entry the candidate is "/" + name, so the bare name needs its own try.
    if (d.empty())
      if (FILE* s = fs_fopen(name.c_str(), mode)) return s;
  }
  return nullptr;
}

int finder_stat(file_finder& f, const std::string& name, struct stat* st) {
  for (const std::string& d : f.search_dirs) {
    const int fd = fs_open(candidate(d, name).c_str(), FS_READ);
    if (fd < 0) continue;
    const int got = fs_fstat(fd, st);
    fs_close(fd);
    // A failed status read ends the search; later directories are not tried.
    if (got != 0) {
      std::fputs("An fstat error occurred.\n", stderr);
      return 0;
    }
    return 1;
  }
  return 0;
}
