#include "plat/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string fs_path(const char* name) {
  std::string p(name ? name : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

int fs_open(const char* name, fs_mode mode) {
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

int fs_close(int fd) { return ::close(fd); }

int64_t fs_file_length(const char* name) {
  struct stat st;
  std::string p = fs_path(name);
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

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
