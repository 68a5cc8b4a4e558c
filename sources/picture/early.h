#pragma once
// Pictures of the data pack decoded on a helper beside the start-up's slow
// steps, before the sources' load asks for them. The helper walks a
// source's lists with the walk its load walks them with (walk.h), reading
// them straight from the pack, and at each entry line decodes the picture
// the load will take for it when that is a packed TGA file, as the picture
// loader decodes it. It only reads the pack and computes: it logs nothing,
// counts no image bytes and draws no random numbers. The load takes a
// picture by the name it would load it under; whatever the helper cannot
// vouch for (a name it did not foresee, a picture not in the pack or of
// another kind, a decode that failed) the load loads itself, with its
// messages, as before.
//
// The helper runs ahead of the load by at most EARLY_BUDGET_BYTES of
// decoded pictures the load has not taken: it decodes the next picture only
// while what it holds untaken is below that, and else waits for the load to
// take one or to end. Should the two ever part, that is all it costs.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gfx/picture.h"
#include "sources/picture/walk.h"

// The pack's list files are read and its TGA pictures decoded as
// pack_list_lines and pack_tga_decode (gfx/files/packed.h) do it.

// The name the load takes an entry line's picture under, or empty where it
// does not take it from the helper (a picture whose header alone it reads,
// say).
using early_entry_name = std::function<std::string(const char* line, const list_node& at)>;

// The built-in show's pictures of each helper come to well under this.
constexpr int64_t EARLY_BUDGET_BYTES = int64_t(32) << 20;

struct early_pictures {
  std::thread worker;
  std::mutex lock;
  std::condition_variable moved;  // the helper named a picture, waits or ended; the load took one or ended
  // The helper's pictures in the order it named them: null pixels where a
  // decode failed.
  std::vector<std::string> names;
  std::vector<picture> pics;
  std::vector<uint8_t> taken;
  int64_t held = 0;       // bytes decoded and not taken
  uint8_t running = 0;    // the helper walks on
  uint8_t waiting = 0;    // the helper waits for the load to take
  std::atomic<uint8_t> stop{0};
  int64_t budget = EARLY_BUDGET_BYTES;  // the tests lower it
  // What the last helper did, kept past its end for the tests: list files
  // read, pictures decoded, the most bytes held untaken at once, and the
  // decoded pictures no load took.
  int32_t lists_read = 0, decoded = 0, untaken = 0;
  int64_t held_most = 0;
  ~early_pictures();
};

// Starts the helper on the list unless one runs. With shared set, a name the
// walk met before is decoded once: the load shares the picture among the
// lines that name it.
void early_pictures_start(early_pictures* e, list_node list, list_rules rules, early_entry_name name,
                          bool shared = false);

// load_picture(name, pic, -1, -1) for a picture the helper decoded: hands
// over the first picture of that name not yet taken, waiting while the
// helper may still name it, and counts its pixel bytes as the loader counts
// them. False, with *pic untouched, when the helper has none.
bool early_pictures_take(early_pictures* e, const char* name, picture* pic);

// Ends the helper (a helper waiting for the load stops there) and releases
// every picture nobody took.
void early_pictures_end(early_pictures* e);
