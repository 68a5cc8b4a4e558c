#pragma once
// The clip lists: loading the aviplay source reads an optional HD list and
// the main list into the clip table, placing every clip on a bank and a key
// letter, and keeps a rolling hash of the text read.
#include <cstdint>

struct asset_file;

constexpr int AVIPLAY_BANKS = 100;
constexpr int AVIPLAY_LINE = 511;  // a list line holds at most 510 characters
extern const char* const aviplay_keys;  // "QWERTYUIOPASDFGHJKLZXCVBNM"

extern uint32_t aviplay_list_hash;
extern int32_t aviplay_bank_counts[AVIPLAY_BANKS];
extern int32_t aviplay_fill_bank;  // bank automatic lines fill; -1: the first free slot
extern int32_t aviplay_free_from;  // first bank searched for a free slot
extern int32_t aviplay_bank_start_value;
extern int32_t aviplay_xfd_flag;
extern int32_t aviplay_xfd_ms;

// Message 0 of the aviplay source.
void aviplay_load();
// Reads list lines from the list until its end or a full table.
void aviplay_list_read(asset_file* list);
// One list line; file (or null) is a name found for the line's wildcard and
// replaces the last component of its file field.
void aviplay_list_line(const char* line, const char* file, const char* keys);
// The rolling hash of one more line.
uint32_t aviplay_hash_line(uint32_t h, const char* line);
// Thumbnails and their cache for the list at list_path (when the GUI shows).
void aviplay_thumbnails(const char* list_path);

// Tests: the list state as before a load.
void aviplay_list_reset();
