#pragma once
// The picture cache: the engine's registry of named pictures. Sources
// register what they load under their own name as owner and borrow the
// pictures of others; the cache refers to pictures and never owns them (only
// its entries, their name and owner copies and 32 x 24 thumbnails, and the
// noise picture it makes when nobody registered anything).
#include <cstdint>

#include "gfx/picture.h"

constexpr int IMGCACHE_MAX = 1024;

struct imgcache_entry {
  ::picture* picture;
  ::picture thumb;  // 32 x 24, the registered picture's kind
  uint8_t used;     // set each time the entry is found by name
  char* name;
  char* owner;
};

// 1 registered; 0 when the cache is full or an allocation failed (nothing is
// registered then).
int imgcache_add(picture* pic, const char* name, const char* owner);
int32_t imgcache_count();
int32_t imgcache_count_other(const char* owner);
// The n-th entry (from 0) among those whose owner differs; null past the end.
picture* imgcache_nth_other(int32_t n, const char* owner);
picture* imgcache_picture(int32_t i);  // i clamped to count - 1
picture* imgcache_thumb(int32_t i);
const char* imgcache_name_of(const picture* pic);  // or "unknown"
picture* imgcache_find(const char* name);          // first match; marks it used
void imgcache_report_unused();
// When nothing is registered: a frame-sized noise picture as "<generated>"
// owned by "<engine>".
void imgcache_init();
// Releases everything the cache owns and empties it (tests).
void imgcache_reset();
