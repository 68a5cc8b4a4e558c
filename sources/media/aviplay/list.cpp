// Clip list files: lines of bank, key, file and options, automatic placement
// on free bank letters, wildcards over the folder, and the list hash.
#include "sources/media/aviplay/list.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/script/records.h"
#include "plat/fs.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/aviplay/clip.h"

// Fills the clip table from up to two list files. aviplay_load clears the counters and reads the
// optional HD list, then the main one. aviplay_list_read hashes the lines, skips comments and
// expands wildcards, and passes each clip to aviplay_list_line, which builds it in the first
// unused table entry and keeps it by raising avi_clip_count. Placement settings carry over from
// line to line, so the order of the lines decides which bank and letter a clip gets.
const char* const aviplay_keys = "QWERTYUIOPASDFGHJKLZXCVBNM";

uint32_t aviplay_list_hash = 0;
// Clips accepted on each bank; a line whose file is missing is not counted.
int32_t aviplay_bank_counts[AVIPLAY_BANKS] = {};
// The bank that "_ _" lines fill, or -1 to search the banks from aviplay_free_from up.
int32_t aviplay_fill_bank = -1;
int32_t aviplay_free_from = 0;
int32_t aviplay_bank_start_value = 0;
int32_t aviplay_xfd_flag = 0;
int32_t aviplay_xfd_ms = 1000;

namespace {

// A name from the file system as it stands ("/..." or with ':'); names below
// the data folder are lower case.
bool full_path(const char* s) { return s[0] == '/' || std::strchr(s, ':'); }

bool is(const char* field, const char* word) { return std::strcmp(field, word) == 0; }
bool has(const char* field, const char* word) { return std::strstr(field, word) != nullptr; }

// Text values longer than their field are cut to fit.
void cut_printf(char* out, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void cut_printf(char* out, size_t cap, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(out, cap, fmt, ap);
  va_end(ap);
}

template <size_t N>
void put(char (&out)[N], const char* text) {
  cut_printf(out, N, "%s", text);
}

// Letters of the key string already on bank b.
bool key_taken(int32_t b, char key) {
  // Looks only at finished entries, so the clip being built does not block its own letter.
  for (int32_t i = 0; i < avi_clip_count; i++)
    if (avi_clip_table[i].bank == b && avi_clip_table[i].key == key) return true;
  return false;
}
// The order of keys is the order of placement: on an empty bank Q is given first, then W. Returns
// 0 when all are taken.
char free_key(int32_t b, const char* keys) {
  for (const char* k = keys; *k; k++)
    if (!key_taken(b, *k)) return *k;
  return 0;
}

// Replaces the text after the last folder separator of path with file.
template <size_t N>
void replace_name(char (&path)[N], const char* file) {
  // A '/' counts as a separator only in a full path, and the later of the two kinds wins. With no
  // separator the whole path is replaced. For example, dat\aviplay\set\*.avi with a.avi gives
  // dat\aviplay\set\a.avi.
  char* cut = std::strrchr(path, '\\');
  char* slash = full_path(path) ? std::strrchr(path, '/') : nullptr;
  if (slash && (!cut || slash > cut)) cut = slash;
  // The folder part needs its own copy because snprintf must not read from the buffer it writes.
  char head[N];
  std::snprintf(head, N, "%.*s", cut ? int(cut - path + 1) : 0, path);
  std::snprintf(path, N, "%s%s", head, file);
}

}  // namespace

// The result of one line is the start of the next, so the order of lines matters. The top byte is
// folded back in before the shift, and the signed shift repeats the top bit. From 0, the letter A
// (65) gives 32 ^ 130 = 162; an empty line leaves h as it is.
uint32_t aviplay_hash_line(uint32_t h, const char* line) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p; p++) {
    const uint32_t v = ((h << 8) | *p) ^ (h >> 24);
    h = uint32_t(int32_t(v) >> 1) ^ (v << 1);
  }
  return h;
}

// file is one wildcard match that takes the place of the pattern in the line, or null when the
// line names its file itself.
void aviplay_list_line(const char* raw, const char* file, const char* keys) {
  if (avi_clip_count >= AVI_CLIPS) return;
  // Everything is read lower-cased except a full path, which names its file
  // in its own case.
  char line[AVIPLAY_LINE];
  put(line, raw);
  trim(line);
  const size_t len = std::strlen(line);
  // Steps through raw to the place where the trimmed line begins, comparing without case, so that
  // cased is the same text with its capitals.
  const char* cased = raw;
  while (*cased && strncasecmp(cased, line, len) != 0) cased++;
  if (!*cased) cased = line;

  // The entry is filled in place but counts only after the increment at the end. An early return
  // leaves it for the next line, which clears it first.
  avi_clip& c = avi_clip_table[avi_clip_count];
  c = avi_clip{};
  c.loop = 1;
  c.midi = c.midi_note = c.start_frame = c.end_frame = c.start_time = c.end_time = -1;

  char name[AVIPLAY_LINE], value[AVIPLAY_LINE];
  field_n(line, name, 0, '=', 1);
  field_n(line, value, 1, '=', 1);
  if (is(name, "into_bank")) {
    const int v = crt_atoi(value);
    // A bank past the range wraps round here, while bank_free below limits it to the last bank.
    // Both settings add no clip and act on the lines after them.
    aviplay_fill_bank = (v < 0 ? 0 : v) % AVIPLAY_BANKS;
    return;
  }
  if (is(name, "bank_free")) {
    const int v = crt_atoi(value);
    aviplay_fill_bank = -1;
    aviplay_free_from = v < 0 ? 0 : v >= AVIPLAY_BANKS ? AVIPLAY_BANKS - 1 : v;
    return;
  }

  char f[AVIPLAY_LINE];
  if (token_n(line, f, 2, ' ', '"') == 0) return;  // no file: nothing to add
  int32_t bank;
  char key;
  if (line[0] == '_' && len > 2 && line[2] == '_') {
    bank = -1;
    key = 0;
    if (aviplay_fill_bank == -1) {
      // Stops at the first bank with a free letter and leaves that bank in bank. Banks holding 26
      // clips are passed over without scanning the table.
      for (int32_t b = aviplay_free_from; b < AVIPLAY_BANKS && !key; b++) {
        if (aviplay_bank_counts[b] >= 26) continue;
        key = free_key(b, keys);
        bank = b;
      }
    } else {
      // A fixed bank does not spill over: once its letters are used up, further lines are dropped.
      bank = aviplay_fill_bank;
      key = free_key(bank, keys);
    }
    if (!key) return;  // no free letter: dropped
  } else {
    field_n(line, f, 0, ' ', 1);
    bank = crt_atoi(f);
    // Guards the index into aviplay_bank_counts and the narrowing to uint8_t.
    if (bank < 0 || bank >= AVIPLAY_BANKS) {
      log_printf("AVIPLAY: bank %d out of range", bank);
      return;
    }
    field_n(line, f, 1, ' ', 1);
    // Key presses are compared with capitals, so a lower-case letter is raised: q (113) becomes Q
    // (81).
    key = char(f[0] >= 'a' && f[0] <= 'z' ? f[0] - 32 : f[0]);
  }
  c.bank = uint8_t(bank);
  c.key = key;

  token_n(line, f, 2, ' ', '"');
  char check[128];
  if (full_path(f)) {
    // The same token from the line as written.
    const char* at = strcasestr(cased, f);
    // at runs on to the end of the line, so the length of the token cuts off the options after it.
    std::snprintf(c.path, sizeof c.path, "%.*s", int(std::strlen(f)), at ? at : f);
    put(check, c.path);
  } else {
    cut_printf(c.path, sizeof c.path, "dat\\aviplay\\%s", f);
    cut_printf(check, sizeof check, "aviplay\\%s", f);
  }
  if (file) {
    // Both paths must change together, since check is tested for existence and c.path is what gets
    // opened.
    replace_name(c.path, file);
    replace_name(check, file);
  }
  if (!asset_exists(check)) {
    log_printf("AVIPLAY: %s does not exists!", check);
    return;
  }
  // Counted after the existence test, so a missing file uses up no room on the bank.
  aviplay_bank_counts[bank]++;
  cut_printf(c.thumbnail_path, sizeof c.thumbnail_path, "%s.tga", c.path);

  // Options start at the fourth field, in no fixed order; unknown words are ignored, and a
  // repeated option keeps its last value.
  for (int n = 3; field_n(line, f, n, ' ', 1) > 0; n++) {
    char v[AVIPLAY_LINE];
    field_n(f, v, 1, '=', 1);
    if (is(f, "midi") || (std::strncmp(f, "midi", 4) == 0 && has(f, "="))) c.midi = crt_atoi(v);
    if (has(f, "midi_note=")) c.midi_note = crt_atoi(v);
    if (is(f, "nostretch")) c.nostretch = 1;
    if (is(f, "preload")) c.preload = 1;
    if (is(f, "noloop")) c.loop = 0;
    if (is(f, "pingpong")) c.pingpong = 1;
    if (has(f, "start_frame=")) c.start_frame = crt_atoi(v);
    if (has(f, "start_time=")) c.start_time = rec_time_parse(v);
    if (has(f, "end_frame=")) c.end_frame = crt_atoi(v);
    if (has(f, "end_time=")) c.end_time = rec_time_parse(v);
    if (has(f, "name=")) put(c.name, v);
    if (has(f, "group=")) put(c.group, v);
    if (has(f, "next=")) put(c.next, v);
    if (has(f, "prev=")) put(c.prev, v);
    if (has(f, "sound=")) {
      if (has(v, ":")) put(c.sound, v);
      else cut_printf(c.sound, sizeof c.sound, "dat\\aviplay\\%s", v);
      c.has_sound = 1;
    }
    if (is(f, "direct_stream")) c.direct_stream = 1;
    if (is(f, "deinterlace")) c.deinterlace = 1;
    if (is(f, "odd_field")) c.field = 0;
    if (is(f, "even_field")) c.field = 1;
    if (is(f, "zoom_all")) c.zoom_all = 1;
  }

  if (!c.name[0]) {
    const char* base = std::strrchr(c.path, '\\');
    base = base ? base + 1 : c.path;
    const size_t n = std::strlen(base);
    // Drops the last four characters, so dat\aviplay\clip.avi is named clip; a base of four
    // characters or fewer stays whole.
    std::snprintf(c.name, sizeof c.name, "%.*s", int(n > 4 ? n - 4 : n), base);
  }
  avi_clip_count++;
}

void aviplay_list_read(asset_file* list) {
  char raw[AVIPLAY_LINE], line[AVIPLAY_LINE];
  bool comment = false;
  while (avi_clip_count < AVI_CLIPS && file_read_line(list, raw, AVIPLAY_LINE, 0)) {
    put(line, raw);
    trim(line);
    // Hashed before the comment test, so editing a comment changes the hash too.
    aviplay_list_hash = aviplay_hash_line(aviplay_list_hash, line);
    if (!line[0] || line[0] == '#' || line[0] == ';') continue;
    // Comment marks count only at the start of a line, and the rest of a marker line is ignored.
    if (std::strncmp(line, "/*", 2) == 0) {
      comment = true;
      continue;
    }
    if (std::strncmp(line, "*/", 2) == 0) {
      comment = false;
      continue;
    }
    if (comment) continue;
    char f[AVIPLAY_LINE];
    field_n(line, f, 2, ' ', 1);
    if (!std::strchr(f, '*')) {
      aviplay_list_line(raw, nullptr, aviplay_keys);
      continue;
    }
    const bool given = full_path(f);
    char pattern[AVIPLAY_LINE];
    if (given) {
      // The pattern in its own case, as the line wrote it.
      const char* at = strcasestr(raw, f);
      std::snprintf(pattern, sizeof pattern, "%.*s", int(std::strlen(f)), at ? at : f);
    } else {
      cut_printf(pattern, sizeof pattern, "aviplay\\%s", f);
    }
    // One search for the whole pattern: fetching entry i searches the
    // folder again, which makes n matches cost n searches.
    const std::vector<dir_entry> entries = dir_entries(pattern, given ? 1 : 0);
    // Each match is read as a line of its own with the same options. With "_ _" the matches get
    // separate letters; with a written bank and key they all share that one.
    for (size_t i = 0; i < entries.size() && avi_clip_count < AVI_CLIPS; i++) {
      char found[AVIPLAY_LINE];
      put(found, entries[i].name.c_str());
      if (!given)
        for (char* p = found; *p; p++) *p = char(char_lower(*p));
      aviplay_list_line(raw, found, aviplay_keys);
    }
  }
}

namespace {

// missing is a printf format with one %s for the path. A list that cannot be opened is logged and
// loading goes on.
void read_list(const char* path, const char* missing) {
  asset_file list = asset_open(path);
  if (list.fd < 0) {
    log_printf(missing, path);
    return;
  }
  aviplay_list_read(&list);
  asset_close(&list);
}

}  // namespace

void aviplay_load() {
  avi_lib_init();
  aviplay_thumbs_free();
  avi_clip_count = 0;
  aviplay_list_hash = 0;
  aviplay_fill_bank = -1;
  for (int32_t& n : aviplay_bank_counts) n = 0;

  char path[300];
  // Read before the main list, so its clips come first in the table and take free letters first.
  if (ini_has("aviplay_hd_list") && !is(ini_get_str("aviplay_hd_list"), "<none>")) {
    cut_printf(path, sizeof path, "aviplay\\%s", ini_get_str("aviplay_hd_list"));
    log_printf("AVIPLAY loading HD list %s", path);
    read_list(path, "AVIPLAY_HD_LIST file %s NOT found!");
  }
  bool main_list = true;
  if (!ini_has("aviplay_list")) {
    put(path, "aviplay\\list.txt");
  } else if (is(ini_get_str("aviplay_list"), "<none>")) {
    main_list = false;
  } else {
    cut_printf(path, sizeof path, "aviplay\\%s", ini_get_str("aviplay_list"));
  }
  if (main_list) read_list(path, "AVIPLAY_LIST file %s NOT found!");
  if (gui_active) aviplay_thumbnails(main_list ? path : "");

  // A setting absent from the configuration keeps its present value.
  if (ini_has("aviplay_bank_start")) aviplay_bank_start_value = ini_get_int("aviplay_bank_start");
  if (ini_has("aviplay_xfd")) aviplay_xfd_flag = 1;
  if (ini_has("aviplay_xfd_time")) aviplay_xfd_ms = ini_get_int_clamped("aviplay_xfd_time", 0, 5000);
}

// Puts these globals back to their starting values; the clip table is left to avi_clip_reset.
void aviplay_list_reset() {
  aviplay_list_hash = 0;
  for (int32_t& n : aviplay_bank_counts) n = 0;
  aviplay_fill_bank = -1;
  aviplay_free_from = 0;
  aviplay_bank_start_value = 0;
  aviplay_xfd_flag = 0;
  aviplay_xfd_ms = 1000;
}
