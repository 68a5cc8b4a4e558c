/*
 * Lets the lines of a list reuse a picture already decoded from the same file, and remembers files
 * that the picture ceiling turned down. A take looks for a kept record first, then for a standing
 * refusal, and only then runs the load. Names are lower-cased before they are stored or compared,
 * so each search is a plain string match. Kept records are shallow copies, so their pixels have to
 * be dropped here when their holder releases them.
 */
#include "gfx/picture_shares.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_set>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "gfx/picture.h"

// The result points into the vector, so it holds only until the next add or drop;
// picture_shares_take copies the record out at once.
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

namespace {

// The refusal kept for the file key names (lower-cased), or -1.
ptrdiff_t refusal_at(const ceiling_refusals* r, const std::string& key) {
  for (size_t i = 0; i < r->files.size(); ++i)
    if (r->files[i].name == key) return ptrdiff_t(i);
  return -1;
}

void forget(ceiling_refusals* r, const std::string& key) {
  if (const ptrdiff_t at = refusal_at(r, key); at >= 0) r->files.erase(r->files.begin() + at);
}

}  // namespace

bool ceiling_refused_before(const ceiling_refusals* r, const char* name, const char* disk) {
  const ptrdiff_t at = refusal_at(r, asset_lower_name(name));
  if (at < 0) return false;
  const ceiling_refusal& f = r->files[size_t(at)];
  // The room first: no file is looked at while a release or a raised
  // ceiling has made room for the read.
  if (picture_pixels_room() >= f.need || picture_file_facts(name, disk) != f.file) return false;
  picture_ceiling_refuse(f.size);
  return true;
}

void ceiling_note(ceiling_refusals* r, const char* name, const picture_refusals& since, const char* disk) {
  const picture_refusals now = picture_ceiling_refusals();
  const std::string key = asset_lower_name(name);
  // An unchanged count means the read failed for some other cause, so an older refusal of this
  // file no longer stands.
  if (now.count == since.count) {
    forget(r, key);
    return;
  }
  // Bytes the read's thread released to it that others held would make
  // what it held look less than nothing.
  const int64_t need = now.last_size + std::max<int64_t>(0, now.last_held - since.held);
  // The need covers the whole read, not just the last block: a read that had gained 3 MB when an 8
  // MB block was refused needs 11 MB of room.
  const ceiling_refusal kept{key, now.last_size, need, picture_file_facts(name, disk)};
  if (const ptrdiff_t at = refusal_at(r, key); at >= 0)
    r->files[size_t(at)] = kept;
  else
    r->files.push_back(kept);
}

bool ceiling_load(ceiling_refusals* r, const char* name, const std::function<bool()>& load, const char* disk) {
  if (ceiling_refused_before(r, name, disk)) return false;
  // The snapshot is taken before load runs, since ceiling_note compares against it both the
  // refusal count and the bytes held.
  const picture_refusals before = picture_ceiling_refusals();
  if (load()) {
    forget(r, asset_lower_name(name));
    return true;
  }
  ceiling_note(r, name, before, disk);
  return false;
}

picture_take picture_shares_take(picture_shares* s, const char* name, picture* pic,
                                 const std::function<bool(picture*)>& load) {
  if (const picture* had = picture_shares_find(s, name)) {
    *pic = *had;
    return picture_take::shared;
  }
  // A picture read here is not yet kept for later lines: the caller adds the record once it is
  // finished.
  return ceiling_load(&s->refused, name, [&] { return load(pic); }) ? picture_take::read : picture_take::failed;
}

bool picture_copy_pixels(const picture& src, picture* copy) {
  // The palettes stay with the record they came with, which frees them.
  picture own = src;
  // The copied record still points at src's pixels, and the allocators release a non-null pixel
  // pointer first, so without this the source would be freed before it is copied.
  own.pixels = own.palette_planes = own.palette_rgb = nullptr;
  const int ok = src.type == PIC_32BIT ? gfx_picture_alloc32(&own, src.width, src.height)
                                       : gfx_picture_alloc8(&own, src.width, src.height);
  if (!ok) return false;
  std::memcpy(own.pixels, src.pixels, size_t(picture_pixel_bytes(&src)));
  *copy = own;
  return true;
}

void picture_shares_drop(picture_shares* s, const picture& pic) {
  // Walking down from the end keeps the indices still to be visited valid after an erase. If
  // entries 1 and 2 both match, 2 goes first and 1 has not moved. Both vectors lose the same
  // index, which keeps names and pictures paired.
  for (size_t i = s->pics.size(); i-- > 0;)
    if (s->pics[i].pixels == pic.pixels) {
      s->pics.erase(s->pics.begin() + std::ptrdiff_t(i));
      s->names.erase(s->names.begin() + std::ptrdiff_t(i));
    }
}

void picture_release_shared(const std::vector<picture*>& records) {
  std::unordered_set<const uint8_t*> released;
  for (picture* r : records) {
    // The insert succeeds only for the first record with a given pixel pointer, so that one frees
    // and the others are just cleared.
    if (r->pixels && released.insert(r->pixels).second) free_loaded(r);
    *r = picture{};
  }
}
