/*
 * Registers pictures under a name and an owner in one global array, filled from the front in the
 * order of adding. Adding makes the thumbnail at once from the picture's pixels, so a later change
 * to those pixels does not reach it. Lookups walk the array from the start and stop at the first
 * match. An entry keeps the caller's pointer, so the picture record must stay where it is for as
 * long as it is registered.
 */
#include "gfx/imgcache.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "gfx/raster/resample.h"

namespace {

struct imgcache_state {
  imgcache_entry* entries[IMGCACHE_MAX];
  int32_t count;
  picture noise;
};

imgcache_state cache;

char* copy_counted(const char* s) {
  size_t n = std::strlen(s) + 1;
  void* p = nullptr;
  if (!ALLOC_MEM(&p, static_cast<int32_t>(n), 1)) return nullptr;
  std::memcpy(p, s, n);
  return static_cast<char*>(p);
}

void entry_free(imgcache_entry* e) {
  if (!e) return;
  std::free(e->name);
  std::free(e->owner);
  if (e->thumb.pixels) free_loaded(&e->thumb);
  std::free(e);
}

}  // namespace

int imgcache_add(picture* pic, const char* name, const char* owner) {
  if (cache.count >= IMGCACHE_MAX) return 0;
  void* p = nullptr;
  if (!ALLOC_MEM(&p, sizeof(imgcache_entry), 1)) return 0;
  auto* e = static_cast<imgcache_entry*>(p);
  e->picture = pic;
  e->name = copy_counted(name);
  e->owner = copy_counted(owner);
  bool rgb = pic->type == PIC_32BIT;
  int ok = rgb ? gfx_picture_alloc32(&e->thumb, 32, 24) : gfx_picture_alloc8(&e->thumb, 32, 24);
  // The three allocations are checked together: entry_free takes null strings and a thumbnail
  // without pixels, so it can release an entry at whatever stage it failed.
  if (!e->name || !e->owner || !ok) {
    entry_free(e);
    return 0;
  }
  if (rgb)
    gfx_resample_avg_rgb(reinterpret_cast<uint32_t*>(e->thumb.pixels), 32, 24,
                         reinterpret_cast<const uint32_t*>(pic->pixels), pic->width, pic->height,
                         pic->width);
  else
    gfx_resample_avg8(e->thumb.pixels, 32, 24, pic->pixels, pic->width, pic->height, pic->width);
  // The entry is counted only once it is complete, so the loops up to count never meet a null
  // name, owner or thumbnail.
  cache.entries[cache.count++] = e;
  return 1;
}

int32_t imgcache_count() { return cache.count; }

int32_t imgcache_count_other(const char* owner) {
  int32_t n = 0;
  for (int32_t i = 0; i < cache.count; ++i)
    if (std::strcmp(cache.entries[i]->owner, owner) != 0) ++n;
  return n;
}

picture* imgcache_nth_other(int32_t n, const char* owner) {
  for (int32_t i = 0; i < cache.count; ++i) {
    if (std::strcmp(cache.entries[i]->owner, owner) == 0) continue;
    // n falls only on entries of other owners. With owners A, B, A, C, owner A and n = 1, B takes
    // n to 0 and C's picture is returned.
    if (n-- == 0) return cache.entries[i]->picture;
  }
  return nullptr;
}

picture* imgcache_picture(int32_t i) {
  // Only the upper end is clamped: with 5 entries, i = 9 gives entry 4. The caller passes i of at
  // least 0 and needs one entry registered.
  if (i > cache.count - 1) i = cache.count - 1;
  return cache.entries[i]->picture;
}

picture* imgcache_thumb(int32_t i) { return &cache.entries[i]->thumb; }

const char* imgcache_name_of(const picture* pic) {
  for (int32_t i = 0; i < cache.count; ++i)
    if (cache.entries[i]->picture == pic) return cache.entries[i]->name;
  return "unknown";
}

picture* imgcache_find(const char* name) {
  for (int32_t i = 0; i < cache.count; ++i) {
    if (std::strcmp(cache.entries[i]->name, name) == 0) {
      cache.entries[i]->used = 1;
      return cache.entries[i]->picture;
    }
  }
  return nullptr;
}

void imgcache_report_unused() {
  for (int32_t i = 0; i < cache.count; ++i)
    if (!cache.entries[i]->used) log_printf("img cache: %s is unused", cache.entries[i]->name);
}

void imgcache_init() {
  if (cache.count != 0) return;
  if (!gfx_picture_alloc32(&cache.noise, gfx_frame_width, gfx_frame_height)) return;
  auto* px = reinterpret_cast<uint32_t*>(cache.noise.pixels);
  int64_t n = static_cast<int64_t>(gfx_frame_width) * gfx_frame_height;
  for (int64_t i = 0; i < n; ++i) px[i] = static_cast<uint32_t>(crt_rand() % 0xFFFFFF);
  if (!imgcache_add(&cache.noise, "<generated>", "<engine>")) {
    free_loaded(&cache.noise);
    // free_loaded leaves the pointer to its caller, and imgcache_reset releases the noise whenever
    // it is non-null, so it is cleared here.
    cache.noise.pixels = nullptr;
  }
}

void imgcache_reset() {
  for (int32_t i = 0; i < cache.count; ++i) entry_free(cache.entries[i]);
  if (cache.noise.pixels) free_loaded(&cache.noise);
  cache = imgcache_state{};
}
