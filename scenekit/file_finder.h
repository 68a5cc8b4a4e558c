#pragma once
// Looks a file name up along an ordered list of search directories. The
// candidate for a directory d is d + "/" + name, nothing added or removed
// otherwise. Names pass through the file-system boundary ('\' becomes '/').
#include <cstdio>
#include <string>
#include <vector>

struct stat;

struct file_finder {
  std::string found_dir;   // directory of the last file found by finder_dir_of
  std::string found_path;  // candidate of the last search by finder_dir_of or finder_path_of
  std::vector<std::string> search_dirs;
};

// The directory of the first candidate that opens for reading, then the name
// alone: cut at the last '\' when the path has one, else at the last '/',
// else ".". Empty when the file opens nowhere (found_dir is then kept).
std::string finder_dir_of(file_finder& f, const std::string& name);
// The first candidate that opens for reading, then the name alone; empty
// when the file opens nowhere.
std::string finder_path_of(file_finder& f, const std::string& name);
// The first candidate that opens with mode; an empty entry also tries the
// name alone. Null when none does; the caller closes the stream.
FILE* finder_open(file_finder& f, const std::string& name, const char* mode);
// 1 when a candidate opens and its status is read into st. The name alone is
// not tried. A failed status read prints "An fstat error occurred." to the
// standard error stream and gives 0.
int finder_stat(file_finder& f, const std::string& name, struct stat* st);
