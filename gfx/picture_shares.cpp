#include "gfx/picture_shares.h"

#include <algorithm>
#include <unordered_set>

#include "core/base/alloc.h"
#include "core/base/asset.h"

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
