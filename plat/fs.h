#pragma once
// The file-system boundary. Names arrive in the engine's own form, with '\'
// as folder separator; they become POSIX paths here and nowhere else.
#include <cstdint>
#include <cstdio>
#include <string>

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
int fs_close(int fd);

int64_t fs_file_length(const char* name);  // -1 when it cannot be opened
bool fs_exists(const char* name);
int fs_unlink(const char* name);  // 0 on success
int fs_chmod(const char* name, unsigned mode);
FILE* fs_fopen(const char* name, const char* mode);  // for stdio-based decoders
