/*
 * Reads and writes small text tables whose fields go straight into variables that the caller has
 * attached to the columns. confman_open loads the text and binds a line reader to it;
 * confman_read_row then takes one line, and parse_row cuts it into fields and stores each through
 * its column's dest pointer. The descriptor carries the state between calls, and a non-null buffer
 * means the list is open. confman_save works without an open list: it has the caller refill the
 * same variables row by row and formats them back to text.
 */
#include "core/config/confman.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "plat/fs.h"

namespace {

constexpr int32_t kLineMax = 1023;  // 1,022 characters and the terminator

// Field extraction over one row. The cursor stops after the field's ending
// space; fields are trimmed and lower-cased.
struct field_cursor {
  const char* text;
  size_t pos;

  // With quotes set, a field that opens with a double quote runs to the closing one, or to the end
  // of the text if there is none. From a "b c" 5 the calls give a, then b c, then 5, with pos at
  // 2, 8 and 9. Two spaces in a row give an empty field, which parse_row takes as the end of the
  // row.
  std::string next(bool quotes) {
    std::string f;
    const char* p = text + pos;
    if (quotes && *p == '"') {
      const char* close = std::strchr(p + 1, '"');
      const char* end = close ? close : p + std::strlen(p);
      f.assign(p + 1, end);
      p = close ? close + 1 : end;
      if (*p == ' ') p++;
    } else {
      const char* end = std::strchr(p, ' ');
      if (!end) end = p + std::strlen(p);
      f.assign(p, end);
      p = *end ? end + 1 : end;
    }
    pos = static_cast<size_t>(p - text);
    trim(f.data());
    // trim edits the characters in place and cannot shorten the string object, so the size is
    // taken again from the terminator.
    f.resize(std::strlen(f.c_str()));
    return f;
  }
};

// Interprets one field for its column; false on a field that fails the
// column's test.
bool store_field(const confman_col& col, const std::string& f) {
  switch (col.type) {
    case CONFMAN_BYTE: {
      // The cut to 8 bits comes before the zero test and the clamp: 257 counts as 1, while 256
      // becomes 0 and is refused because it does not start with '0'.
      int v = crt_atoi(f.c_str()) & 0xFF;
      if (v == 0 && f[0] != '0') return false;
      if (col.min != col.max) {
        if (v < col.min) v = col.min;
        if (v > col.max) v = col.max;
      }
      if (col.dest) *static_cast<uint8_t*>(col.dest) = static_cast<uint8_t>(v);
      return true;
    }
    case CONFMAN_INT: {
      int v = crt_atoi(f.c_str());
      // A result of 0 counts only if the field starts with '0'; this tells a written zero from
      // text without a number.
      if (v == 0 && f[0] != '0') return false;
      if (col.min != col.max) {
        if (v < col.min) v = col.min;
        if (v > col.max) v = col.max;
      }
      if (col.dest) *static_cast<int32_t*>(col.dest) = v;
      return true;
    }
    case CONFMAN_LETTER:
      // The range test covers lower case only, because field_cursor has already lower-cased the
      // field.
      if (f.size() != 1 || f[0] < 'a' || f[0] > 'z') return false;
      if (col.dest) *static_cast<uint8_t*>(col.dest) = static_cast<uint8_t>(f[0] - 'a' + 'A');
      return true;
    case CONFMAN_QUOTED:
    case CONFMAN_TEXT:
      // len includes the terminator, so a column of 260 takes at most 259 characters; a longer
      // text is refused, not cut.
      if (f.size() >= col.len) return false;
      if (col.dest) std::memcpy(col.dest, f.c_str(), f.size() + 1);
      return true;
    default: return true;  // not interpreted
  }
}

// Fills columns from left to right and stops at the first empty or refused field. Destinations to
// the right of that point keep what they held before, so a caller that needs defaults must set
// them before each row.
void parse_row(const char* text, const confman_col* cols) {
  int32_t ncols = 0;
  while (cols[ncols].type != CONFMAN_END) ncols++;
  field_cursor cur{text, 0};
  std::string f = cur.next(false);
  for (int32_t c = 0; c < ncols && !f.empty(); c++) {
    if (!store_field(cols[c], f)) return;
    // Decides how the following field is cut, hence the look at column c + 1. After the last
    // column one more field is fetched but never stored.
    const bool quotes = c + 1 == ncols || cols[c + 1].type == CONFMAN_QUOTED;
    f = cur.next(quotes);
  }
}

// Clearing the buffer marks the list as closed, so a second call does not close the reader again.
void release(confman_desc* desc) {
  if (desc->buffer) line_reader_close(&desc->reader);
  desc->buffer = nullptr;
  desc->size = 0;
}

}  // namespace

// Any earlier opening is released first. With swfplay_list set to my.txt the path is
// swfplay\my.txt, and if that fails to load, swfplay\list.txt is tried. When both fail the buffer
// stays null and confman_read_row returns 0.
int confman_open(confman_desc* desc) {
  release(desc);
  const bool from_key = desc->key && ini_get_bool(desc->key);
  std::string path = std::string(desc->dir) + (from_key ? ini_get_str(desc->key) : desc->file);
  char* text = nullptr;
  int32_t size = load_file(path.c_str(), &text, 0);
  if (size < 0 && from_key) {
    log_line("%s: can't open config: %s defined by '%s'", desc->tag, path.c_str(), desc->key);
    path = std::string(desc->dir) + desc->file;
    size = load_file(path.c_str(), &text, 0);
  }
  if (size < 0) {
    log_line("%s: can't open default config: %s", desc->tag, path.c_str());
    return 0;
  }
  desc->buffer = text;
  desc->size = size;
  line_reader_open_text(&desc->reader, &desc->buffer, size);
  desc->rows = 0;
  return 1;
}

int confman_read_row(confman_desc* desc, confman_col* cols) {
  if (!desc->buffer) return 0;
  char line[kLineMax];
  if (!line_reader_read(&desc->reader, line, kLineMax)) return 0;
  // Tested after the read, so the line that meets the limit is already consumed.
  if (desc->rows >= desc->max_rows) return 0;
  // A comment line gives the same 0 as the end of the text, so a loop that stops on 0 takes no
  // rows below it.
  if (line[0] == ';' || line[0] == '#') return 0;
  parse_row(line, cols);
  desc->rows++;
  return 1;
}

int confman_parse_row(const char* text, confman_col* cols) {
  parse_row(text, cols);
  return 1;
}

void confman_close(confman_desc* desc) { release(desc); }

// Each written column's dest must be valid once fill_row returns, since it is read without a null
// test. The target is always the default file, even when the descriptor's key names another one.
bool confman_save(confman_desc* desc, confman_col* cols, int32_t count, void (*fill_row)(int32_t row)) {
  std::string path(desc->dir);
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += desc->file;
  const int fd = file_create(path.c_str(), 1, 1);
  if (fd < 0) {
    log_line("confman: error saving config %s to file %s", desc->tag, desc->file);
    return false;
  }
  bool written = true;
  for (int32_t row = 0; row < count; row++) {
    fill_row(row);
    std::string line;
    for (const confman_col* c = cols; c->type != CONFMAN_END; c++) {
      if (c != cols) line += ' ';
      switch (c->type) {
        case CONFMAN_BYTE: line += std::to_string(*static_cast<const uint8_t*>(c->dest)); break;
        case CONFMAN_INT: line += std::to_string(*static_cast<const int32_t*>(c->dest)); break;
        case CONFMAN_LETTER: line += static_cast<char>(*static_cast<const uint8_t*>(c->dest)); break;
        case CONFMAN_QUOTED:
        case CONFMAN_TEXT: line += static_cast<const char*>(c->dest); break;
        default: line += '-'; break;  // keeps the later columns in place
      }
    }
    line += "\r\n";
    // A short write is remembered but does not stop the loop, so the file is still closed below
    // and the result covers every row.
    if (fs_write(fd, line.data(), static_cast<int64_t>(line.size())) != static_cast<int64_t>(line.size()))
      written = false;
  }
  if (fs_close(fd) != 0) written = false;
  return written;
}

// The lists of the engine.
confman_desc confman_shaders = {"SHADERS", "lumenvortex\\shaders\\", "list.txt", nullptr, 64, 0, nullptr, 0, {}};
confman_col confman_shaders_cols[] = {
    {CONFMAN_LETTER, "key", nullptr, 0, 0, 0},
    {CONFMAN_QUOTED, "file1", nullptr, 0, 0, 260},
    {CONFMAN_INT, "param1", nullptr, -512, 512, 0},
    {CONFMAN_INT, "param2", nullptr, -512, 512, 0},
    {CONFMAN_INT, "param3", nullptr, -512, 512, 0},
    {CONFMAN_INT, "param4", nullptr, -512, 512, 0},
    {CONFMAN_END, nullptr, nullptr, 0, 0, 0},
};

confman_desc confman_pe_font = {"POSTEFFECTS-FONT", "lumenvortex\\posteffects\\font\\", "list.txt",
                                nullptr, 32, 0, nullptr, 0, {}};
confman_col confman_pe_font_cols[] = {
    {CONFMAN_QUOTED, "file", nullptr, 0, 0, 260},
    {CONFMAN_TEXT, "size", nullptr, 0, 0, 256},
    {CONFMAN_END, nullptr, nullptr, 0, 0, 0},
};

confman_desc confman_pe_offset = {"POSTEFFECTS-OFFSET", "lumenvortex\\posteffects\\offset\\", "list.txt",
                                  nullptr, 32, 0, nullptr, 0, {}};
confman_col confman_pe_offset_cols[] = {
    {CONFMAN_QUOTED, "file1", nullptr, 0, 0, 260},
    {CONFMAN_QUOTED, "file2", nullptr, 0, 0, 260},
    {CONFMAN_END, nullptr, nullptr, 0, 0, 0},
};

confman_desc confman_swfplay = {"SWFPLAY", "swfplay\\", "list.txt", "swfplay_list", 260, 0, nullptr, 0, {}};
// Type 12 is not interpreted: bgcolor is consumed on reading and written as '-'. A row 12 a
// "x.swf" - gives bank 9 after the clamp, key 'A' and file x.swf.
confman_col confman_swfplay_cols[] = {
    {CONFMAN_BYTE, "bank", nullptr, 0, 9, 0},
    {CONFMAN_LETTER, "key", nullptr, 0, 0, 0},
    {CONFMAN_QUOTED, "file", nullptr, 0, 0, 260},
    {12, "bgcolor", nullptr, 0, 0, 0},
    {CONFMAN_END, nullptr, nullptr, 0, 0, 0},
};

confman_desc confman_timeline = {"TIMELINE", "", "timeline.lvd", nullptr, 1024, 0, nullptr, 0, {}};
// Equal min and max switch the clamp off, so the times keep their full range and the byte columns
// their low 8 bits.
confman_col confman_timeline_cols[] = {
    {CONFMAN_TEXT, "preset", nullptr, 0, 0, 128},
    {CONFMAN_INT, "time", nullptr, 0, 0, 0},
    {CONFMAN_BYTE, "xfade", nullptr, 0, 0, 0},
    {CONFMAN_INT, "xfade_time", nullptr, 0, 0, 0},
    {CONFMAN_TEXT, "xfade_type", nullptr, 0, 0, 16},
    {CONFMAN_BYTE, "active", nullptr, 0, 0, 0},
    {CONFMAN_END, nullptr, nullptr, 0, 0, 0},
};

// Clearing the dest pointers keeps a later read from writing into variables of an earlier user;
// such columns are still checked, but nothing is stored.
void confman_reset() {
  struct list_row {
    confman_desc* desc;
    confman_col* cols;
    const char* file;
  };
  static const list_row lists[] = {
      {&confman_shaders, confman_shaders_cols, "list.txt"},
      {&confman_pe_font, confman_pe_font_cols, "list.txt"},
      {&confman_pe_offset, confman_pe_offset_cols, "list.txt"},
      {&confman_swfplay, confman_swfplay_cols, "list.txt"},
      {&confman_timeline, confman_timeline_cols, "timeline.lvd"},
      {nullptr, nullptr, nullptr},
  };
  for (const list_row* l = lists; l->desc; l++) {
    release(l->desc);
    l->desc->file = l->file;
    l->desc->rows = 0;
    for (confman_col* c = l->cols; c->type != CONFMAN_END; c++) c->dest = nullptr;
  }
}
