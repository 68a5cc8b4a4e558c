/*
 * Turns command text into records through record_add. Both queueing entry points pass trimmed,
 * non-comment lines to queue_command, which works on a running time owned by the caller: a stamp
 * sets it, a '+' step advances it, and a line with neither is queued at the time the line before
 * it left. The key search shares only the line reader and its optional filter, and queues nothing.
 */
#include "core/script/cmdline.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/asset.h"
#include "core/base/text.h"
#include "core/script/records.h"
#include "core/startup/clock.h"

int32_t rec_insert_base = -1;

namespace {

// Classifies one trimmed command and queues it.
void queue_command(int32_t* time, const char* text) {
  const char* cmd_at = text;
  if (rec_is_time_stamp(text) && text[REC_STAMP_LEN] == ',') {
    const int32_t t = rec_time_parse(text);
    *time = rec_insert_base == -1 ? t : rec_time_add(rec_insert_base, t);
    cmd_at = text + REC_STAMP_LEN + 1;
  } else if (text[0] == '+') {
    const char* comma = std::strchr(text, ',');
    // With "+5,log,a" the step is "5", the command "log" and its argument "a".
    const std::string step(text + 1, comma ? comma : text + std::strlen(text));
    *time = rec_time_add(*time, define_value(step.c_str()));
    if (!comma) return;  // a relative time alone only moves the running time
    cmd_at = comma + 1;
  }
  const char* comma = std::strchr(cmd_at, ',');
  std::string cmd(cmd_at, comma ? comma : cmd_at + std::strlen(cmd_at));
  trim(cmd.data());
  // trim edits the characters in place and cannot change the string's size, so the size is taken
  // again from the terminator.
  cmd.resize(std::strlen(cmd.c_str()));
  record_add(*time, cmd.c_str(), comma ? comma + 1 : nullptr, 0);
}

// Reads the text line by line, each line rewritten by the filter when one
// is given; calls fn(line) until it returns false.
template <class Fn>
void each_line(const char* text, void* ctx, line_filter filter, Fn fn) {
  int32_t len = static_cast<int32_t>(std::strlen(text));
  int32_t pos = 0;
  char line[REC_LINE_MAX];
  char filtered[REC_FILTER_MAX];
  while (mem_read_line(text, &len, &pos, line, REC_LINE_MAX, 1)) {
    char* use = line;
    if (filter) {
      // A filter that writes nothing thus yields an empty line, not the previous line's text.
      filtered[0] = '\0';
      filter(filtered, REC_FILTER_MAX, line, ctx);
      filtered[REC_FILTER_MAX - 1] = '\0';
      use = filtered;
    }
    if (!fn(use)) return;
  }
}

}  // namespace

void cmdline_reset() { rec_insert_base = -1; }

int32_t rec_queue_line(int32_t* time, char* line, uint8_t split) {
  trim(line);
  // Tested before the split, so a comment line is dropped whole, including commands after a ';'.
  if (rec_is_comment(line)) return 1;
  if (!split) {
    queue_command(time, line);
    return 1;
  }
  for (int n = 0;; ++n) {
    const std::string part = rec_field(line, n, ';', 1);
    if (part.empty()) break;
    queue_command(time, part.c_str());
  }
  return 1;
}

void rec_load_text(const char* text, void* ctx, line_filter filter) {
  // A local copy: stamps and steps carry from line to line without moving rec_clock.
  int32_t time = rec_clock;
  each_line(text, ctx, filter, [&time](char* line) {
    trim(line);
    if (!rec_is_comment(line)) queue_command(&time, line);
    return true;
  });
}

int32_t script_find_key(const char* text, const char* key, char* out, void* ctx, line_filter filter) {
  int32_t found = 0;
  each_line(text, ctx, filter, [&](char* line) {
    if (!std::strstr(line, key)) return true;
    // Cuts a longer line to 255 characters, leaving room for the terminator; out stays untouched
    // when no line matches.
    const size_t n = std::min(std::strlen(line), static_cast<size_t>(REC_FILTER_MAX - 1));
    std::memcpy(out, line, n);
    out[n] = '\0';
    found = 1;
    return false;
  });
  return found;
}
