#include "gfx/picture_shares.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "gfx/picture.h"

const picture* picture_shares_find(const picture_shares* s, const char* name) {
  const std::string key = asset_lower_name(name);
  for (size_t i = 0; i < s->names.size(); ++i)
    if (s->names[i] == key) return &s->pics[i];
  return nullptr;
}

void picture_shares_add(picture_shares* s, const char* name, const picture& pic) {
  s->names.push_back(asset_lower_name(name));
  s->pics.push_back(pic);
}

bool ceiling_refused_before(const ceiling_refusals* r, const char* name) {
  const std::string key = asset_lower_name(name);
  for (size_t i = 0; i < r->names.size(); ++i)
    if (r->names[i] == key) {
      picture_ceiling_refuse(r->sizes[i]);
      return true;
    }
  return false;
}

bool ceiling_load(ceiling_refusals* r, const char* name, const std::function<bool()>& load) {
  if (ceiling_refused_before(r, name)) return false;
  const picture_refusals before = picture_ceiling_refusals();
  if (load()) return true;
  const picture_refusals after = picture_ceiling_refusals();
  if (after.count != before.count) {
    r->names.push_back(asset_lower_name(name));
    r->sizes.push_back(after.last_size);
  }
  return false;
}

picture_take picture_shares_take(picture_shares* s, const char* name, picture* pic,
                                 const std::function<bool(picture*)>& load) {
  if (const picture* had = picture_shares_find(s, name)) {
    *pic = *had;
    return picture_take::shared;
  }
  return ceiling_load(&s->refused, name, [&] { return load(pic); }) ? picture_take::read : picture_take::failed;
}

bool picture_copy_pixels(const picture& src, picture* copy) {
  // The palettes stay with the record they came with, which frees them.
  picture own = src;
  own.pixels = own.palette_planes = own.palette_rgb = nullptr;
  const int ok = src.type == PIC_32BIT ? gfx_picture_alloc32(&own, src.width, src.height)
                                       : gfx_picture_alloc8(&own, src.width, src.height);
  if (!ok) return false;
  std::memcpy(own.pixels, src.pixels, size_t(picture_pixel_bytes(&src)));
  *copy = own;
  return true;
}

void picture_shares_drop(picture_shares* s, const picture& pic) {
  for (size_t i = s->pics.size(); i-- > 0;)
    if (s->pics[i].pixels == pic.pixels) {
      s->pics.erase(s->pics.begin() + std::ptrdiff_t(i));
      s->names.erase(s->names.begin() + std::ptrdiff_t(i));
    }
}

void picture_release_shared(const std::vector<picture*>& records) {
  std::unordered_set<const uint8_t*> released;
  for (picture* r : records) {
    if (r->pixels && released.insert(r->pixels).second) free_loaded(r);
    *r = picture{};
  }
}
