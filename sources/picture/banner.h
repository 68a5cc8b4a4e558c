#pragma once
// The banner source's table and slot state, for its panel and tests.
#include <cstdint>
#include <string>

#include "gfx/picture.h"

constexpr int32_t BANNER_MAX = 128;

// One loaded banner. Entries, texts and pictures live until the process ends.
struct banner_entry {
  uint8_t loaded;
  char* text;      // the whole file, followed by two zero bytes
  int32_t length;  // bytes shown: the file size, less the 2-byte prefix of two-byte text
  picture pic;     // 8-bit; its buffer is the whole text's, allocated at load
  std::string path;
  std::string name;
  char hot_key;
  std::string font;  // empty when the line names none
  int32_t size;
  float spacing;
  float shift;
  uint8_t unicode;
  int32_t buffer_w, buffer_h;  // the picture's size as allocated
};

struct banner_state {
  int32_t banner;  // table index, -1 none
  int32_t start;   // record clock at which the cycle began
  int32_t time_show;
  int32_t pos_x;  // -1: centred at the bottom
  int32_t pos_y;
  uint8_t show;  // 0 not shown, 1 shown, 2 hidden
  int32_t banner2;
  int32_t start2;
  int32_t time2_show;
  int32_t pos2_x;
  int32_t pos2_y;
  uint8_t show2;
  int32_t time_cycle;
  int32_t time2_cycle;
};

int32_t banner_count();
// Entry i of the table, or null outside 0 .. count - 1.
const banner_entry* banner_at(int32_t i);

// Bytes of a text of `length` bytes shown `elapsed` ms into a reveal over
// time_show ms: 0 .. length.
int32_t banner_reveal(int32_t length, int64_t elapsed, int32_t time_show);
