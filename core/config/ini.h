#pragma once
// The engine's configuration table: key and value rows added once during
// start-up, then read by key from every module. One store per process.
//
// Rows keep the order in which they were added and never move. Keys and
// values are stored trimmed of spaces and lower-cased, so callers ask with
// lower-case keys; the first row with the key answers. Removing a key empties
// the key of its row (the row still counts), which uncovers a later row with
// the same key.
//
// Rows are added on one thread before any other thread reads the store.
// After that the store is read without a lock from any thread; the one later
// change, ini_remove, clears a key's first byte atomically.
#include <cstdint>

constexpr int INI_MAX_ROWS = 260;
constexpr int INI_FIELD = 64;  // key and value: at most 63 characters each

struct ini_row {
  char key[INI_FIELD];
  char value[INI_FIELD];
};

// Adds at most one row. Lines whose first character is '#', ';' or the end
// of the text add nothing. The key is the text before the first '=' (the
// whole line without one), the value everything after it. Both are cut at 63
// characters; a row beyond the store's 260 is refused with a log line.
void ini_add_line(const char* line);

int ini_has(const char* key);
// The value of the key, or "" when it is absent; never null, valid for the run.
const char* ini_get_str(const char* key);
// 1 when the key is present with a non-empty value.
int ini_get_bool(const char* key);
// 1 when the key is present and its value equals text byte for byte.
int ini_value_is(const char* key, const char* text);
// Decimal conversion of the value (0 without leading digits); -1 when absent.
int ini_get_int(const char* key);
// As ini_get_int, then raised to min and lowered to max; -1 when absent.
int ini_get_int_clamped(const char* key, int min, int max);
// Empties the key of the first row that has it.
void ini_remove(const char* key);
// 1 when the value holds only the digits '0' to '9' (or is empty); 0 when
// another character occurs or the key is absent.
int ini_is_number(const char* key);
// Logs every row as "INI: %s %s".
void ini_dump();

// Rows added so far, and row access by index (null out of range).
int ini_count();
const ini_row* ini_row_at(int index);

// Tests: an empty store.
void ini_reset();
