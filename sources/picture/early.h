#pragma once
// Pictures of the data pack decoded on a helper beside the start-up's slow
// steps, before the sources' load asks for them. The helper walks a
// source's lists with the walk its load walks them with (walk.h), reading
// them straight from the pack, and at each entry line makes the picture
// the load will take for it when that is a packed TGA file, as the load
// makes it (decoded as the picture loader decodes it, and fitted where the
// load fits it). It only reads the pack and computes: it logs nothing,
// counts no image bytes and draws no random numbers. The load takes a
// picture by the name it would load it under; whatever the helper cannot
// vouch for (a name it did not foresee, a picture not in the pack or of
// another kind, a make that failed) the load loads itself, with its
// messages, as before.
//
// The helper runs at the load's priority, and the load waits for it only
// while it makes the very picture the load asks for: a picture the helper
// has not started the load makes itself, and the helper passes that name
// by. So a helper that other work on the processors holds back costs the
// load nothing it would not have spent alone.
//
// The helper runs ahead of the load by at most EARLY_BUDGET_BYTES of
// pictures the load has not taken: it makes the next picture only while
// what it holds untaken is below that, and else waits for the load to take
// one or to end. Should the two ever part, that is all it costs.
//
// Its pictures are held against the picture ceiling, but never take room
// from the load: they are for lines the load has not reached, and the load
// alone would not hold them. A request the ceiling would refuse (any but a
// helper's own) first stops every helper, which lets go of what it holds
// untaken once the picture it makes is made, and is then tried again
// (picture_pixels_set_ahead_release); the loads make the rest themselves.
// So the ceiling refuses, logs and counts only what it refuses without the
// helpers, and a picture the helper made always fits where the load would
// have made it, whatever the helper's timing.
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

// Makes the load's picture of a packed TGA name into *pic (its pixels held
// against the picture ceiling, counted in no image bytes); false, *pic
// without pixels, where it cannot. *beside gets the bytes the load's own
// make holds for a moment beside the picture it keeps (a fit's source; 0
// where it keeps what it decodes).
using early_make = std::function<bool(const std::string& name, picture* pic, int64_t* beside)>;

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
  std::vector<int64_t> beside;  // each make's bytes beside its picture
  std::vector<uint8_t> taken;
  int64_t held = 0;       // bytes decoded and not taken
  // Names the load made itself before the helper started them, one for
  // each time, which the helper passes by.
  std::vector<std::string> claimed;
  std::string making;     // the picture the helper makes now
  uint8_t running = 0;    // the helper walks on
  uint8_t waiting = 0;    // the helper waits for the load to take
  std::atomic<uint8_t> stop{0};
  int64_t budget = EARLY_BUDGET_BYTES;  // the tests lower it
  // What the last helper did, kept past its end for the tests: list files
  // read, pictures made, the most bytes held untaken at once, the pictures
  // made that no load took, and the names the load made itself.
  int32_t lists_read = 0, decoded = 0, untaken = 0, claims = 0;
  int64_t held_most = 0;
  ~early_pictures();
};

// Starts the helper on the list unless one runs. With shared set, a name the
// walk met before is made once: the load shares the picture among the lines
// that name it. Without make, a picture is the TGA decoded as it is.
void early_pictures_start(early_pictures* e, list_node list, list_rules rules, early_entry_name name,
                          bool shared = false, early_make make = nullptr);

// The load's picture of that name from the helper: hands over the first
// picture of that name not yet taken, waiting only while the helper makes
// it, and counts its pixel bytes as the loader counts them. False, with
// *pic untouched, when the helper has none, or when the ceiling leaves less
// room than the load's own make would hold beside it (the picture is let
// go): the load makes it itself.
bool early_pictures_take(early_pictures* e, const char* name, picture* pic);

// Ends the helper (a helper waiting for the load stops there) and releases
// every picture nobody took.
void early_pictures_end(early_pictures* e);

// Test hooks, off in the program. early_hold: every helper waits before
// each picture it would make, until the hook is cleared or the helper ends.
// early_load_waits: a load waits for the helper to name a picture instead
// of making it itself, so that every picture the helper can make comes
// from it.
extern std::atomic<uint8_t> early_hold, early_load_waits;
