// The display backend's fake for tests: devices are records, the back
// buffer is plain memory with a pitch wider than its rows, every call is
// logged and creation can be refused call by call.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "plat/display.h"

namespace {

// One record serves as both front and back surface. Its memory holds pitch * h bytes, the padding
// beside the rows included.
struct fake_surface {
  int w, h;
  int32_t pitch;
  std::vector<uint8_t> memory;
};

struct fake_device {
  int index;
};

// State shared by the backend functions and the test controls; each takes mu before touching it.
// The creates and surfaces counters number the calls, so that a refusal mask can pick out a single
// one.
struct fake_display_module {
  std::mutex mu;
  int count = 2;
  int32_t bounds[8][4] = {};
  uint32_t refuse_create = 0, refuse_surfaces = 0;
  int creates = 0, surfaces = 0;
  int lost = 0;
  int locks = 0, flips = 0;
  std::vector<uint8_t> last;
  int last_w = 0, last_h = 0, last_pitch = 0;
  std::string calls;
};
fake_display_module fd;

// The padding beside each row: a pitch wider than the row shows writes past it.
constexpr int32_t PAD_BYTES = 64;
// Also the starting value of the visible pixels, so a picture area that was never filled can be
// told from one cleared to zero.
constexpr uint8_t PAD_FILL = 0xA5;

// Takes no lock itself: the caller must already hold fd.mu, which one thread cannot lock twice.
void display_note(const std::string& line) { fd.calls += line + "\n"; }

int fake_count() {
  std::lock_guard<std::mutex> l(fd.mu);
  display_note("count");
  return fd.count;
}

int fake_bounds(int index, int32_t rect[4]) {
  std::lock_guard<std::mutex> l(fd.mu);
  // The table has 8 rows while display_fake_count can set a larger count, so both limits apply. A
  // count of -1 refuses every index.
  if (index < 0 || index >= fd.count || index >= 8) return -1;
  std::memcpy(rect, fd.bounds[index], sizeof fd.bounds[index]);
  return 0;
}

void* display_fake_create(int index, int x, int y, int w, int h, uint32_t flags, void*) {
  std::lock_guard<std::mutex> l(fd.mu);
  std::string line = "create " + std::to_string(index) + " " + std::to_string(w) + "x" + std::to_string(h);
  if (flags & DISPLAY_PLACED) line += " at " + std::to_string(x) + "," + std::to_string(y);
  display_note(line);
  // Refused calls use up a number too. With a create mask of 2 the first call (n = 0) succeeds,
  // the second (n = 1) returns null and the third succeeds again. Calls past the 32nd are never
  // refused, since the mask has no bit for them and a shift that wide is undefined.
  const int n = fd.creates++;
  if (n < 32 && (fd.refuse_create >> n & 1)) return nullptr;
  return new fake_device{index};
}

void display_fake_release(void* device) {
  std::lock_guard<std::mutex> l(fd.mu);
  display_note("release");
  delete static_cast<fake_device*>(device);
}

int fake_surfaces(void*, int w, int h, void** front, void** back) {
  std::lock_guard<std::mutex> l(fd.mu);
  display_note("surfaces " + std::to_string(w) + "x" + std::to_string(h));
  const int n = fd.surfaces++;
  if (n < 32 && (fd.refuse_surfaces >> n & 1)) return -1;
  // For a width of 640 the pitch is 640 * 4 + 64 = 2624 bytes, of which 2560 show.
  const int32_t pitch = w * 4 + PAD_BYTES;
  auto* s = new fake_surface{w, h, pitch, std::vector<uint8_t>(static_cast<size_t>(pitch) * h, PAD_FILL)};
  *front = s;
  *back = s;
  return 0;
}

// Front and back point to the same record, so it is deleted once, through front.
void fake_surfaces_release(void*, void* front, void*) {
  std::lock_guard<std::mutex> l(fd.mu);
  display_note("surfaces_release");
  delete static_cast<fake_surface*>(front);
}

int fake_lost(void*) {
  std::lock_guard<std::mutex> l(fd.mu);
  return fd.lost;
}

// The mutex is held only during this call, not until the unlock; the caller then fills the memory
// without it.
int fake_lock(void* back, uint8_t** memory, int32_t* pitch) {
  std::lock_guard<std::mutex> l(fd.mu);
  display_note("lock");
  ++fd.locks;
  auto* s = static_cast<fake_surface*>(back);
  *memory = s->memory.data();
  *pitch = s->pitch;
  return 0;
}

void fake_unlock(void*) {
  std::lock_guard<std::mutex> l(fd.mu);
  display_note("unlock");
}

int fake_flip(void*, void*, void* back) {
  std::lock_guard<std::mutex> l(fd.mu);
  display_note("flip");
  ++fd.flips;
  auto* s = static_cast<fake_surface*>(back);
  // Copies the whole buffer, padding included, so later drawing or releasing the surface leaves
  // the recorded picture as it was flipped.
  fd.last = s->memory;
  fd.last_w = s->w;
  fd.last_h = s->h;
  fd.last_pitch = s->pitch;
  return 0;
}

}  // namespace

const display_backend display_fake = {"fake",        fake_count,           fake_bounds,
                                      display_fake_create,   display_fake_release, fake_surfaces,
                                      fake_surfaces_release, fake_lost,            fake_lock,
                                      fake_unlock,           fake_flip};

// Restarts the call numbering for the refusal masks as well. Devices and surfaces already handed
// out are not tracked here, so they stay valid and still have to be released.
void display_fake_reset() {
  std::lock_guard<std::mutex> l(fd.mu);
  fd.count = 2;
  std::memset(fd.bounds, 0, sizeof fd.bounds);
  fd.refuse_create = fd.refuse_surfaces = 0;
  fd.creates = fd.surfaces = 0;
  fd.lost = 0;
  fd.locks = fd.flips = 0;
  fd.last.clear();
  fd.last_w = fd.last_h = fd.last_pitch = 0;
  fd.calls.clear();
}

void display_fake_count(int n) {
  std::lock_guard<std::mutex> l(fd.mu);
  fd.count = n;
}

void display_fake_bounds(int index, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::mutex> l(fd.mu);
  if (index < 0 || index >= 8) return;
  const int32_t r[4] = {left, top, right, bottom};
  std::memcpy(fd.bounds[index], r, sizeof r);
}

// Replaces both masks but keeps the call counters: bits go on counting from the last reset, not
// from this call.
void display_fake_refuse(uint32_t create_mask, uint32_t surfaces_mask) {
  std::lock_guard<std::mutex> l(fd.mu);
  fd.refuse_create = create_mask;
  fd.refuse_surfaces = surfaces_mask;
}

// The flag stays up until it is set to 0 or reset; making new surfaces does not clear it.
void display_fake_lose(int lost) {
  std::lock_guard<std::mutex> l(fd.mu);
  fd.lost = lost;
}

// Returns the length of the full log even when the text was cut to fit, so a result of cap or more
// means that out holds only the beginning.
int display_fake_calls(char* out, int cap) {
  std::lock_guard<std::mutex> l(fd.mu);
  return std::snprintf(out, static_cast<size_t>(cap), "%s", fd.calls.c_str());
}

int display_fake_locks() {
  std::lock_guard<std::mutex> l(fd.mu);
  return fd.locks;
}

int display_fake_flips() {
  std::lock_guard<std::mutex> l(fd.mu);
  return fd.flips;
}

// The pointer leads into the module's own copy, which the next flip or reset changes; read it
// before either happens. Before the first flip it is null and the sizes are 0.
const uint8_t* display_fake_last(int* w, int* h, int* pitch) {
  std::lock_guard<std::mutex> l(fd.mu);
  *w = fd.last_w;
  *h = fd.last_h;
  *pitch = fd.last_pitch;
  return fd.last.empty() ? nullptr : fd.last.data();
}
