#pragma once
// Loose command lines (typed, from OSC, from scripts) turned into records
// that the player runs when they are due, usually at once.
#include <cstdint>

// Time base of inserted script lines: a time stamp counts from it when it is
// not -1.
extern int32_t rec_insert_base;

// Rewrites one line read from a text into out (at most out_size bytes,
// terminated) before it is used.
using line_filter = void (*)(char* out, int32_t out_size, const char* line, void* ctx);
constexpr int32_t REC_FILTER_MAX = 256;  // a filtered line holds at most 255 characters

// Queues one line (split 0) or a ';' list of commands (split 1) at *time,
// which follows the line's own time stamp or '+' step. The line is trimmed
// and lower-cased in place. Returns 1.
int32_t rec_queue_line(int32_t* time, char* line, uint8_t split);

// Queues every line of a text, the running time starting at rec_clock.
void rec_load_text(const char* text, void* ctx, line_filter filter);

// Copies into out (REC_FILTER_MAX bytes) the first line of the text that
// holds key; 1 when found, else 0.
int32_t script_find_key(const char* text, const char* key, char* out, void* ctx, line_filter filter);

// rec_insert_base back to -1 (tests).
void cmdline_reset();
