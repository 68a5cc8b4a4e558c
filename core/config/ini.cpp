#include "core/config/ini.h"

#include <atomic>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"

namespace {
struct ini_store {
  int32_t count = 0;
  ini_row rows[INI_MAX_ROWS];  // last, so a write past the table leaves the store
};
ini_store g_ini;

// Long enough for any key or value a configuration line carries once its
// spaces are trimmed; the field is cut to 63 characters afterwards.
constexpr int INI_SCRATCH = 256;

// ini_remove may clear a key's first byte on one thread while others read
// the store, so that byte is only touched atomically.
char key_first(const ini_row& r) {
  return std::atomic_ref<char>(const_cast<char&>(r.key[0])).load(std::memory_order_acquire);
}

bool key_is(const ini_row& r, const char* key) {
  char c = key_first(r);
  if (c != key[0]) return false;
  return c == 0 || std::strcmp(r.key + 1, key + 1) == 0;
}

const ini_row* find(const char* key) {
  if (!key) return nullptr;
  for (int i = 0; i < g_ini.count; ++i)
    if (key_is(g_ini.rows[i], key)) return &g_ini.rows[i];
  return nullptr;
}

// Copies [begin, end) into a field: trimmed, lower-cased, at most 63 characters.
void store_field(char (&field)[INI_FIELD], const char* begin, const char* end) {
  char scratch[INI_SCRATCH];
  size_t n = static_cast<size_t>(end - begin);
  if (n > INI_SCRATCH - 1) n = INI_SCRATCH - 1;
  std::memcpy(scratch, begin, n);
  scratch[n] = 0;
  trim(scratch);
  scratch[INI_FIELD - 1] = 0;
  trim(scratch);  // a cut may leave a blank at the end
  std::memcpy(field, scratch, INI_FIELD);
}
}  // namespace

void ini_add_line(const char* line) {
  if (!line || line[0] == '#' || line[0] == ';' || line[0] == 0) return;
  if (g_ini.count >= INI_MAX_ROWS) {
    log_printf("INI FULL [%s]", line);
    return;
  }
  const char* end = line + std::strlen(line);
  const char* eq = std::strchr(line, '=');
  ini_row& r = g_ini.rows[g_ini.count];
  store_field(r.key, line, eq ? eq : end);
  if (eq)
    store_field(r.value, eq + 1, end);
  else
    r.value[0] = 0;
  ++g_ini.count;
}

int ini_has(const char* key) { return find(key) ? 1 : 0; }

const char* ini_get_str(const char* key) {
  const ini_row* r = find(key);
  return r ? r->value : "";
}

int ini_get_bool(const char* key) {
  const ini_row* r = find(key);
  return r && r->value[0] ? 1 : 0;
}

int ini_value_is(const char* key, const char* text) {
  const ini_row* r = find(key);
  return r && text && std::strcmp(r->value, text) == 0 ? 1 : 0;
}

int ini_get_int(const char* key) {
  const ini_row* r = find(key);
  return r ? crt_atoi(r->value) : -1;
}

int ini_get_int_clamped(const char* key, int min, int max) {
  const ini_row* r = find(key);
  if (!r) return -1;
  int v = crt_atoi(r->value);
  if (v < min) v = min;
  if (v > max) v = max;
  return v;
}

void ini_remove(const char* key) {
  if (!key || !key[0]) return;  // an empty key is empty already
  for (int i = 0; i < g_ini.count; ++i) {
    if (key_is(g_ini.rows[i], key)) {
      std::atomic_ref<char>(g_ini.rows[i].key[0]).store(0, std::memory_order_release);
      return;
    }
  }
}

int ini_is_number(const char* key) {
  const ini_row* r = find(key);
  if (!r) return 0;
  for (const char* p = r->value; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

void ini_dump() {
  for (int i = 0; i < g_ini.count; ++i) {
    const ini_row& r = g_ini.rows[i];
    log_line("INI: %s %s", key_first(r) ? r.key : "", r.value);
  }
}

int ini_count() { return g_ini.count; }

const ini_row* ini_row_at(int index) {
  return index >= 0 && index < g_ini.count ? &g_ini.rows[index] : nullptr;
}

void ini_reset() {
  std::memset(g_ini.rows, 0, sizeof g_ini.rows);
  g_ini.count = 0;
}
