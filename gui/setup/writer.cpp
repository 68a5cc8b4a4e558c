// The configuration writer: the four option tables as the key=value text
// the INI store reads, CR LF lines, keys that are off commented out with
// ';', sections under three-line banners. The save writes a temporary file
// beside the configuration and puts it in place only once it is complete,
// keeping the previous file as "<name>.bak".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/log.h"
#include "core/base/text.h"
#include "gui/setup/options.h"
#include "gui/setup/setup.h"
#include "plat/fs.h"

namespace {

constexpr char DASHES[] = "# ----------------------------------\r\n";

bool put(int fd, const std::string& text) {
  return fs_write(fd, text.data(), int64_t(text.size())) == int64_t(text.size());
}

// The value text of a row after its key.
std::string value_text(const setup_option* r) {
  char number[16];
  switch (r->kind) {
    case SK_INT:
    case SK_MIDI:
    case SK_MIDI_SWITCH:
      std::snprintf(number, sizeof number, "=%d", r->value);
      return number;
    case SK_TEXT:
      return std::string("=") + setup_option_text(r);
    case SK_MIDI_IN:
    case SK_MIDI_OUT:
      return std::string("=") + setup_midi_name(r->kind, r->value);
    default:
      break;
  }
  const char* list = setup_kind_list(r->kind);
  if (!list || r->value < 0 || r->value > 255) return "";
  char name[32];
  // A value outside its list writes the bare key.
  if (option_name(name, nullptr, uint8_t(r->value), list) == 0) return "";
  return std::string("=") + name;
}

// Copies the file byte for byte (where a hard link is refused).
int file_copy(const char* from, const char* to) {
  const int in = fs_open(from, FS_READ);
  if (in < 0) return -1;
  const int out = fs_open(to, FS_WRITE);
  int result = out < 0 ? -1 : 0;
  char buf[8192];
  for (int64_t n; result == 0 && (n = fs_read(in, buf, sizeof buf)) != 0;)
    if (n < 0 || fs_write(out, buf, n) != n) result = -1;
  if (result == 0 && fs_fsync(out) != 0) result = -1;
  const int saved = errno;
  if (out >= 0) fs_close(out);
  fs_close(in);
  errno = saved;
  return result;
}

// The current file becomes the .bak copy (nothing to keep on a first save).
int keep_backup(const char* name, const char* bak) {
  if (!fs_exists(name)) return 0;
  if (fs_unlink(bak) != 0 && errno != ENOENT) return -1;
  if (fs_link(name, bak) == 0) return 0;
  return file_copy(name, bak);
}

int save_failed(const char* temp, int err) {
  fs_unlink(temp);
  log_printf("config save failed: %s", std::strerror(err));
  return err;
}

}  // namespace

int config_write(int fd, const setup_option* table) {
  for (const setup_option* r = table; r->key; ++r) {
    if (r->kind == SK_SPACER) continue;
    if (r->title && !put(fd, std::string(DASHES) + "# " + r->title + "\r\n" + DASHES)) return -1;
    if (!put(fd, std::string(r->on ? "" : ";") + r->key + value_text(r) + "\r\n")) return -1;
    if (r->kind == SK_SOURCE_KEY && r->value > 0 && r->value < SETUP_FKEYS &&
        !put(fd, std::string(setup_fkey_names[r->value]) + "=" + (r->key + 7) + "\r\n"))
      return -1;
  }
  return 0;
}

int config_save() {
  const char* name = setup.config_file_name;
  const std::string temp = std::string(name) + ".tmp";
  const std::string bak = std::string(name) + ".bak";
  const int fd = fs_open(temp.c_str(), FS_WRITE);
  if (fd < 0) return save_failed(temp.c_str(), errno);
  int result = 0;
  for (const setup_option* table : setup_option_tables)
    if (result == 0) result = config_write(fd, table);
  if (result == 0) result = fs_fsync(fd);
  const int err = errno;
  fs_close(fd);
  if (result != 0) return save_failed(temp.c_str(), err);
  if (keep_backup(name, bak.c_str()) != 0 || fs_rename(temp.c_str(), name) != 0)
    return save_failed(temp.c_str(), errno);
  fs_fsync_dir(name);
  return 0;
}
