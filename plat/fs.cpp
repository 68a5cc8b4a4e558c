/*
 * Wraps the POSIX file calls for callers that use backslash names. Functions taking a name first
 * pass it through fs_path, while the others work on a descriptor from an earlier open, which the
 * caller must close. Failures come back as -1, null, false, 0 or an empty list depending on the
 * function, mostly with the system's errno left in place. Two global switches let tests force the
 * status and rename calls to fail.
 */
#include "plat/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Null becomes an empty name, which the system calls then reject as not found.
std::string fs_path(const char* name) {
  std::string p(name ? name : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

int fs_open(const char* name, fs_mode mode) {
  // Indexed by fs_mode, so the rows must keep the order of that enum.
  static constexpr int kFlags[] = {
      O_RDONLY,
      O_WRONLY | O_CREAT | O_TRUNC,
      O_WRONLY | O_CREAT | O_EXCL,
      O_WRONLY | O_CREAT | O_APPEND,
      O_RDWR,
  };
  std::string p = fs_path(name);
  return ::open(p.c_str(), kFlags[mode] | O_CLOEXEC, 0644);
}

// Loops because one read may deliver less than asked. A result below len therefore means the end
// of the file was reached. An error after some bytes still returns -1, with the file position
// already moved on.
int64_t fs_read(int fd, void* buf, int64_t len) {
  int64_t done = 0;
  auto* b = static_cast<char*>(buf);
  while (done < len) {
    ssize_t n = ::read(fd, b + done, static_cast<size_t>(len - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t fs_write(int fd, const void* buf, int64_t len) {
  int64_t done = 0;
  auto* b = static_cast<const char*>(buf);
  while (done < len) {
    ssize_t n = ::write(fd, b + done, static_cast<size_t>(len - done));
    if (n < 0) {
      // A signal interrupted the call before anything was written, so the same piece is tried
      // again.
      if (errno == EINTR) continue;
      return -1;
    }
    done += n;
  }
  return done;
}

int64_t fs_seek(int fd, int64_t offset, int whence) { return ::lseek(fd, offset, whence); }

int64_t fs_length(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool fs_fstat_fails = false;

int fs_fstat(int fd, struct stat* st) {
  if (fs_fstat_fails) return -1;
  return ::fstat(fd, st) == 0 ? 0 : -1;
}

int fs_close(int fd) { return ::close(fd); }

int fs_fsync(int fd) { return ::fsync(fd) == 0 ? 0 : -1; }

int fs_fsync_dir(const char* name) {
  std::string p = fs_path(name);
  const size_t slash = p.rfind('/');
  // The folder of "a\b\c.txt" is "a/b", of "c.txt" it is "." and of "\c.txt" it is "/", where
  // cutting at the slash would leave an empty name.
  p = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int r = ::fsync(fd);
  // The close may overwrite errno, so the value from fsync is kept for the caller.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return r == 0 ? 0 : -1;
}

int fs_link(const char* name, const char* new_name) {
  return ::link(fs_path(name).c_str(), fs_path(new_name).c_str()) == 0 ? 0 : -1;
}

bool fs_rename_fails = false;

int fs_rename(const char* name, const char* new_name) {
  if (fs_rename_fails) {
    // Gives the forced failure an error code, as a real one would have.
    errno = EIO;
    return -1;
  }
  return ::rename(fs_path(name).c_str(), fs_path(new_name).c_str()) == 0 ? 0 : -1;
}

// Folders, devices and other non-regular files count as failures and give -1.
int64_t fs_file_length(const char* name) {
  struct stat st;
  std::string p = fs_path(name);
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// True for folders too, and for files the process may not read: only existence is tested.
bool fs_exists(const char* name) {
  std::string p = fs_path(name);
  return ::access(p.c_str(), F_OK) == 0;
}

int fs_unlink(const char* name) {
  std::string p = fs_path(name);
  return ::unlink(p.c_str());
}

int fs_chmod(const char* name, unsigned mode) {
  std::string p = fs_path(name);
  return ::chmod(p.c_str(), mode);
}

FILE* fs_fopen(const char* name, const char* mode) {
  std::string p = fs_path(name);
  return std::fopen(p.c_str(), mode);
}

int fs_create_rw(const char* name) {
  std::string p = fs_path(name);
  return ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

int fs_set_writable(const char* name, bool writable) {
  std::string p = fs_path(name);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return -1;
  // Keeps the permission bits and drops the file type that stat reports with them.
  mode_t mode = st.st_mode & 07777;
  // Granting adds the owner's bit only, while revoking clears all three: 0666 becomes 0444, and
  // granting again gives 0644.
  mode = writable ? (mode | S_IWUSR) : (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  return ::chmod(p.c_str(), mode) == 0 ? 0 : -1;
}

std::atomic<int64_t> fs_dir_searches{0};

// An unreadable folder gives an empty list, the same as no match. Only the name part ignores case;
// the folder part is opened as written.
std::vector<fs_dir_entry> fs_dir_search(const char* pattern) {
  fs_dir_searches.fetch_add(1, std::memory_order_relaxed);
  std::vector<fs_dir_entry> found;
  std::string p = fs_path(pattern);
  const size_t cut = p.rfind('/');
  const std::string folder =
      cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : p.substr(0, cut);
  const std::string name_pat = cut == std::string::npos ? p : p.substr(cut + 1);
  std::string bare;  // "x.*" also matches "x"
  // For "save.*" bare is "save", and for "*.*" it is "*". For ".*" it stays empty, which turns the
  // second match off.
  if (name_pat.size() >= 2 && name_pat.compare(name_pat.size() - 2, 2, ".*") == 0)
    bare = name_pat.substr(0, name_pat.size() - 2);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    bool match = ::fnmatch(name_pat.c_str(), n, FNM_CASEFOLD) == 0;
    // Only names without a dot get the second try: "*.*" finds "readme" this way, while names with
    // a dot are judged by the full pattern alone.
    if (!match && !bare.empty() && !std::strchr(n, '.'))
      match = ::fnmatch(bare.c_str(), n, FNM_CASEFOLD) == 0;
    if (!match) continue;
    struct stat st;
    const std::string full = folder + "/" + n;
    // An entry whose status cannot be read, such as a broken link, is still listed, as not a
    // folder.
    const bool is_dir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    found.push_back({n, is_dir});
  }
  ::closedir(d);
  // readdir returns entries in no particular order; sorting by byte value makes the result
  // repeatable and puts "B" before "a".
  std::sort(found.begin(), found.end(),
            [](const fs_dir_entry& a, const fs_dir_entry& b) { return a.name < b.name; });
  return found;
}

int fs_current_dir(char* out, int size) {
  // getcwd also fails when the path and its terminator do not fit, so a short buffer gives 0
  // rather than a cut path.
  if (!out || size <= 0 || !::getcwd(out, static_cast<size_t>(size))) return 0;
  return static_cast<int>(std::strlen(out));
}
