// Clip thumbnails: a 36 x 27 picture per clip from the clip's own ".tga"
// file or its middle frame, all of a list kept in one cache picture whose
// header row holds the list hash and the clip count. Lines naming one clip
// file show one thumbnail, made once and released once.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "gfx/files/tga.h"
#include "gfx/picture_shares.h"
#include "gfx/raster/thumb.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/aviplay/list.h"
#include "sources/media/aviplay/panel.h"

namespace {

constexpr int32_t TW = 36, TH = 27;
constexpr int32_t THUMB_PIXELS = TW * TH;
// The TGA height is 16 bits: larger tables keep no cache.
constexpr int32_t CACHE_CLIPS_MAX = (65535 - 1) / TH;

// Clears the thumbnails of the lines given, releasing each block once and
// only when no other line still shows it. A failed clip may show the panels'
// corrupt picture: its pixels are not the clip's.
void release(const std::vector<picture*>& lines) {
  const std::unordered_set<const picture*> given(lines.begin(), lines.end());
  std::unordered_set<const uint8_t*> shown;
  for (const avi_clip& c : avi_clip_table)
    if (!given.count(&c.thumbnail) && c.thumbnail.pixels) shown.insert(c.thumbnail.pixels);
  std::vector<picture*> owned;
  for (picture* t : lines)
    if (aviplay_thumb_shared(t) || shown.count(t->pixels))
      *t = picture{};
    else
      owned.push_back(t);
  picture_release_shared(owned);
}

// Every clip line's thumbnail from fill(clip, line), lines naming one clip
// file (as the pack names files) taking what the first of them got: a clip
// that gave none is not opened again.
template <class Fill>
void thumbs_each(Fill fill) {
  picture_shares got;
  for (int32_t i = 0; i < avi_clip_count; i++) {
    avi_clip& c = avi_clip_table[i];
    if (const picture* had = picture_shares_find(&got, c.path)) {
      c.thumbnail = *had;
      continue;
    }
    fill(c, i);
    picture_shares_add(&got, c.path, c.thumbnail);
  }
}

// Frame index of an open reader under the clip lock into a thumbnail; false
// when the frame cannot be had.
bool thumb_from(avi_reader* r, int32_t index, picture* thumb) {
  std::lock_guard<std::mutex> hold(avi_clip_lock);
  r->frame = index;
  const uint8_t* bmp = index >= 0 && index < r->length ? avi_get_frame(r, r->start + index) : nullptr;
  if (!bmp) return false;
  uint32_t hdr;
  std::memcpy(&hdr, bmp, 4);
  gfx_make_thumb36x27(reinterpret_cast<const uint32_t*>(bmp + hdr), r->width, r->height, thumb, 1);
  return thumb->pixels != nullptr;
}

// The clip's thumbnail from frame index (-1: the middle frame) into the
// empty *thumb, written to its thumbnail file; *thumb stays empty when the
// frame cannot be had.
void make(const avi_clip& c, int32_t index, picture* thumb) {
  avi_reader r{};
  bool made = false;
  if (avi_open(c.path, &r) == 0) made = thumb_from(&r, index < 0 ? r.length / 2 : index, thumb);
  if (made)
    tga_write(c.thumbnail_path, thumb->pixels, TW, TH, 2, 0);
  else
    log_printf("AVI %s CORRUPTED ? can't create thumbnail..", c.path);
  avi_read_close(&r);
}

// The clip's own thumbnail file when it is a 36 x 27 32-bit picture.
bool from_file(avi_clip& c) {
  picture read{};
  if (tga_read(c.thumbnail_path, 0, &read) != 0) return false;
  const bool fits = read.type == PIC_32BIT && read.width == TW && read.height == TH && read.pixels;
  if (fits && gfx_picture_alloc32(&c.thumbnail, TW, TH))
    std::memcpy(c.thumbnail.pixels, read.pixels, THUMB_PIXELS * 4);
  picture_read_undo(&read);
  return fits && c.thumbnail.pixels;
}

uint8_t blue(const picture& p, int32_t x) { return p.pixels[4 * x]; }

// The cache read from "dat\" + name, when it holds this list's thumbnails:
// 36 wide, one header row and a block per clip for exactly the clips loaded.
bool cache_load(const std::string& name) {
  if (!asset_exists(name.c_str())) return false;
  picture cache{};
  if (tga_read(("dat\\" + name).c_str(), 0, &cache) != 0) return false;
  bool ok = cache.type == PIC_32BIT && cache.width == TW && cache.height >= 1 && cache.pixels;
  if (ok) {
    const uint32_t hash = uint32_t(blue(cache, 0)) | uint32_t(blue(cache, 1)) << 8 | uint32_t(blue(cache, 2)) << 16 |
                          uint32_t(blue(cache, 3)) << 24;
    const int32_t count = blue(cache, 4) | blue(cache, 5) << 8;
    ok = (cache.height - 1) / TH == count && count == avi_clip_count && hash == aviplay_list_hash;
  }
  if (ok) {
    log_line("aviplay: thumb cache loading");
    thumbs_each([&cache](avi_clip& c, int32_t i) {
      if (gfx_picture_alloc32(&c.thumbnail, TW, TH))
        std::memcpy(c.thumbnail.pixels, cache.pixels + size_t(1 + TH * i) * TW * 4, THUMB_PIXELS * 4);
    });
  }
  picture_read_undo(&cache);
  return ok;
}

void cache_save(const std::string& name) {
  const int32_t n = avi_clip_count;
  if (n > CACHE_CLIPS_MAX) return;
  const int32_t height = 1 + TH * n;
  auto* px = static_cast<uint8_t*>(std::calloc(size_t(TW) * height, 4));
  if (!px) return;
  for (int k = 0; k < 4; k++) px[4 * k] = uint8_t(aviplay_list_hash >> (8 * k));
  px[16] = uint8_t(n & 255);
  px[20] = uint8_t((n >> 8) & 255);
  for (int32_t i = 0; i < n; i++)
    if (const uint8_t* t = avi_clip_table[i].thumbnail.pixels)
      std::memcpy(px + size_t(1 + TH * i) * TW * 4, t, THUMB_PIXELS * 4);
  file_delete(name.c_str(), 1);
  tga_write(name.c_str(), px, TW, height, 2, 1);
  std::free(px);
  log_line("aviplay: thumb cache saving");
}

}  // namespace

void aviplay_thumbnails(const char* list_path) {
  const std::string name = std::string(list_path) + ".thumbcache";
  if (avi_clip_count <= CACHE_CLIPS_MAX && cache_load(name)) return;
  aviplay_thumbs_free();
  thumbs_each([](avi_clip& c, int32_t) {
    if (!from_file(c)) make(c, -1, &c.thumbnail);
  });
  cache_save(name);
}

void aviplay_thumb_regenerate(source_call* rec) {
  auto* st = static_cast<aviplay_state*>(rec->state);
  if (st->clip < 0 || st->clip >= avi_clip_count) return;
  avi_clip& c = avi_clip_table[st->clip];
  // The deck's position is counted from its trim start, in fields when the
  // clip deinterlaces.
  picture made{};
  make(c, st->frame == -1 ? -1 : st->trim_start + (c.deinterlace ? st->frame >> 1 : st->frame), &made);
  // Every line naming the clip's file shows the new thumbnail, as its file
  // now holds it. A frame that cannot be had leaves this line without one,
  // and the other lines with what the file still holds.
  const std::string file = asset_lower_name(c.path);
  std::vector<picture*> lines;
  for (int32_t i = 0; i < avi_clip_count; i++)
    if (i == st->clip || (made.pixels && asset_lower_name(avi_clip_table[i].path) == file))
      lines.push_back(&avi_clip_table[i].thumbnail);
  release(lines);
  for (picture* t : lines) *t = made;
}

void aviplay_thumbs_free() {
  std::vector<picture*> thumbs;
  for (avi_clip& c : avi_clip_table) thumbs.push_back(&c.thumbnail);
  release(thumbs);
}
