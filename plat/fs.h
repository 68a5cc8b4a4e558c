#pragma once
// The file-system boundary. Names arrive in the engine's own form, with '\'
// as folder separator; they become POSIX paths here and nowhere else.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

std::string fs_path(const char* name);  // '\' -> '/'

enum fs_mode {
  FS_READ,         // existing file, read only
  FS_WRITE,        // create or truncate, write only
  FS_WRITE_NEW,    // create, fail when it exists
  FS_APPEND,       // create or append, write only
  FS_READ_WRITE,   // existing file, read and write
};

int fs_open(const char* name, fs_mode mode);  // descriptor, or -1
int64_t fs_read(int fd, void* buf, int64_t len);  // bytes read, -1 on error
int64_t fs_write(int fd, const void* buf, int64_t len);
int64_t fs_seek(int fd, int64_t offset, int whence);  // SEEK_SET/CUR/END
int64_t fs_length(int fd);  // -1 on error
struct stat;
// The status of an open descriptor into st: 0, or -1 on failure (always -1
// while a test has set fs_fstat_fails).
int fs_fstat(int fd, struct stat* st);
extern bool fs_fstat_fails;
int fs_close(int fd);
// Writes the file's data through to the disk. 0, or -1.
int fs_fsync(int fd);
// Writes the folder holding name (its entries) through to the disk. 0, or -1.
int fs_fsync_dir(const char* name);
// A second name for an existing file. 0, or -1 (the new name must not exist).
int fs_link(const char* name, const char* new_name);
// Moves name to new_name, replacing it in one step. 0, or -1 (always -1
// while a test has set fs_rename_fails).
int fs_rename(const char* name, const char* new_name);
extern bool fs_rename_fails;

int64_t fs_file_length(const char* name);  // -1 when it cannot be opened
bool fs_exists(const char* name);
int fs_unlink(const char* name);  // 0 on success
int fs_chmod(const char* name, unsigned mode);
FILE* fs_fopen(const char* name, const char* mode);  // for stdio-based decoders

// Opens name for reading and writing, creating it (owner read and write)
// when absent; an existing file keeps its bytes. Descriptor, or -1.
int fs_create_rw(const char* name);

// Sets or clears the owner's write permission. 0 on success, -1 on failure.
int fs_set_writable(const char* name, bool writable);

struct fs_dir_entry {
  std::string name;
  bool is_dir;
};

// Directory search: pattern is a folder path, a separator and a name pattern
// with '*' and '?' (a trailing ".*" also matches names without a dot, so
// "*.*" matches every name). Letters match without regard to case; "." and
// ".." are reported when they match. The entries come sorted by name.
std::vector<fs_dir_entry> fs_dir_search(const char* pattern);
// Searches made since the start: each reads the whole folder (tests).
extern std::atomic<int64_t> fs_dir_searches;

// The working folder into out (at most size bytes with its terminator);
// its length, or 0 on failure.
int fs_current_dir(char* out, int size);
