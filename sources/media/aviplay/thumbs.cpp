// Clip thumbnails: a 36 x 27 picture per clip from the clip's own ".tga"
// file or its middle frame, all of a list kept in one cache picture whose
// header row holds the list hash and the clip count.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "gfx/files/tga.h"
#include "gfx/raster/thumb.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/aviplay/list.h"
#include "sources/media/aviplay/panel.h"

namespace {

constexpr int32_t TW = 36, TH = 27;
constexpr int32_t THUMB_PIXELS = TW * TH;
// The TGA height is 16 bits: larger tables keep no cache.
constexpr int32_t CACHE_CLIPS_MAX = (65535 - 1) / TH;

// A failed clip may show the panels' corrupt picture: its pixels are not
// the clip's.
void release(picture* pic) {
  if (pic->pixels && !aviplay_thumb_shared(pic)) free_loaded(pic);
  *pic = picture{};
}

// Pixels read by tga_read come from the plain heap.
void free_read(picture* pic) {
  std::free(pic->pixels);
  std::free(pic->palette_planes);
  std::free(pic->palette_rgb);
  *pic = picture{};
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

// The clip's thumbnail from frame index (-1: the middle frame), written to
// its thumbnail file.
void make(avi_clip& c, int32_t index) {
  avi_reader r{};
  bool made = false;
  if (aviplay_thumb_shared(&c.thumbnail)) c.thumbnail = picture{};
  if (avi_open(c.path, &r) == 0) made = thumb_from(&r, index < 0 ? r.length / 2 : index, &c.thumbnail);
  if (made) {
    tga_write(c.thumbnail_path, c.thumbnail.pixels, TW, TH, 2, 0);
  } else {
    release(&c.thumbnail);
    log_printf("AVI %s CORRUPTED ? can't create thumbnail..", c.path);
  }
  avi_read_close(&r);
}

// The clip's own thumbnail file when it is a 36 x 27 32-bit picture.
bool from_file(avi_clip& c) {
  picture read{};
  if (tga_read(c.thumbnail_path, 0, &read) != 0) return false;
  const bool fits = read.type == PIC_32BIT && read.width == TW && read.height == TH && read.pixels;
  if (fits && gfx_picture_alloc32(&c.thumbnail, TW, TH))
    std::memcpy(c.thumbnail.pixels, read.pixels, THUMB_PIXELS * 4);
  free_read(&read);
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
    for (int32_t i = 0; i < avi_clip_count; i++) {
      picture& t = avi_clip_table[i].thumbnail;
      if (gfx_picture_alloc32(&t, TW, TH))
        std::memcpy(t.pixels, cache.pixels + size_t(1 + TH * i) * TW * 4, THUMB_PIXELS * 4);
    }
  }
  free_read(&cache);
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
  for (int32_t i = 0; i < avi_clip_count; i++) {
    avi_clip& c = avi_clip_table[i];
    release(&c.thumbnail);
    if (!from_file(c)) make(c, -1);
  }
  cache_save(name);
}

void aviplay_thumb_regenerate(source_call* rec) {
  auto* st = static_cast<aviplay_state*>(rec->state);
  if (st->clip < 0 || st->clip >= avi_clip_count) return;
  avi_clip& c = avi_clip_table[st->clip];
  // The deck's position is counted from its trim start, in fields when the
  // clip deinterlaces.
  make(c, st->frame == -1 ? -1 : st->trim_start + (c.deinterlace ? st->frame >> 1 : st->frame));
}

void aviplay_thumbs_free() {
  for (avi_clip& c : avi_clip_table) release(&c.thumbnail);
}
