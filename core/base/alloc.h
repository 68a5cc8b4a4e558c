#pragma once
// Tracked allocator: zero-filled heap blocks for frame buffers, pictures and
// loaded files, a running byte total for the memory figures, and the shared
// error flag the engine thread checks during its start-up.
//
// Blocks from ALLOC_MEM are released with std::free, except picture pixels,
// which go through free_loaded.
#include <atomic>
#include <cstddef>
#include <cstdint>

struct picture;

// Bytes handed out by counted allocations and loaded pictures, minus the
// pixels released through free_loaded. Blocks released by other means are not
// subtracted, so this counts what was handed out rather than what is live.
extern std::atomic<int64_t> gfx_image_bytes;

// 1 after a failed allocation; the file loaders clear and set it around each
// load.
extern std::atomic<uint8_t> alloc_error;

// Asks the heap for size bytes. On success *out points to size zero bytes,
// counted != 0 adds size to gfx_image_bytes, and the result is 1. On failure
// (heap exhausted, or a negative size) *out is null, alloc_error is set,
// "ALLOC_MEM ERROR [size:%d]" is logged and the result is 0.
int32_t ALLOC_MEM(void** out, int32_t size, int32_t counted);

// An allocator's typed form: *out as a pointer to the block's own type.
template <int32_t (*Alloc)(void**, int32_t, int32_t), class T>
int32_t alloc_typed(T** out, int32_t size, int32_t counted) {
  void* p = nullptr;
  int32_t r = Alloc(&p, size, counted);
  *out = static_cast<T*>(p);
  return r;
}

template <class T>
int32_t ALLOC_MEM(T** out, int32_t size, int32_t counted) {
  return alloc_typed<ALLOC_MEM>(out, size, counted);
}

// A picture's pixel bytes: width x height x 4 for a 32-bit picture (type 2),
// width x height for any other type.
int64_t picture_pixel_bytes(const picture* pic);

// Releases a loaded picture whole: its pixel block (picture_pixels_free),
// whose pixel bytes (picture_pixel_bytes) it subtracts, and its palettes,
// whose pointers it clears. The record's pixel pointer is left as it was.
void free_loaded(picture* pic);

// Picture pixels held. A list may name a thousand pictures of any size, and
// the machine runs out long before the address space does: the pixel blocks
// of pictures (those the picture routines allocate, the picture loader and
// the start-up helpers decode, and the text, thumbnail-fit, GIF frame and dot
// sprite pictures) are held against a ceiling, counted by block while they
// live. A picture past the ceiling is refused as an exhausted heap refuses
// it, so its load goes on without it rather than the kernel ending the
// process. Frame buffers, work buffers, tables, loaded files, palettes and
// pixels a caller reads through a picture reader directly are not held.
// gfx_image_bytes counts on as before; this count is apart from it.

// ALLOC_MEM for a picture's pixel block, held until picture_pixels_free (or
// free_loaded) releases it. When the held bytes and size would pass the
// ceiling it fails exactly as ALLOC_MEM does on an exhausted heap.
int32_t picture_pixels_alloc(void** out, int32_t size, int32_t counted);

template <class T>
int32_t picture_pixels_alloc(T** out, int32_t size, int32_t counted) {
  return alloc_typed<picture_pixels_alloc>(out, size, counted);
}

// Holds a pixel block of size bytes that a reader or helper took from the
// heap itself. False when the ceiling refuses it, which is then logged and
// flagged as ALLOC_MEM logs and flags a failure when report is set, and is
// silent otherwise (a helper that only computes); the block is neither held
// nor released then: the caller releases it as it would a failed decode. A
// null block holds nothing and is true.
bool picture_pixels_hold(void* block, int64_t size, bool report);

// picture_pixels_hold for a picture a reader has just made, by its own size.
// Refused, the read is undone (picture_read_undo).
bool picture_hold_read(picture* pic, bool report);
// A read undone as a reader undoes a failed one, and the release of a
// picture read but never counted (a reader called directly): the picture's
// pixels (released from the ceiling if held) and palettes go back to the
// heap and their pointers are cleared.
void picture_read_undo(picture* pic);

// Releases a block to the heap; the held bytes drop by what it was held for
// (nothing for a block that was never held). Null is ignored.
void picture_pixels_free(void* block);

// Pictures decoded ahead of the load that will ask for them (the start-up's
// helpers) are held against the ceiling too, yet must never be what refuses
// a load its picture: the load alone would not have held them. Before a
// request is refused the hook, set by the layer that runs the helpers, is
// asked to let all such pictures go; when it released some, the request is
// tried once more, so that it is refused, logged and counted only when it
// does not fit without them. Null (the start) asks nothing.
using picture_ahead_release = bool (*)();
void picture_pixels_set_ahead_release(picture_ahead_release release);

// The ceiling's refusals on the calling thread so far, and the size of the
// last: a load that failed while the count moved was refused by the
// ceiling, not by its file. held is the pixel bytes the thread holds, net
// of those it released, and last_held what it held at the last refusal:
// last_held less held before a read is what the read held when the
// ceiling refused it, so the read needs that and last_size of room.
struct picture_refusals {
  uint64_t count;
  int64_t last_size;
  int64_t held;
  int64_t last_held;
};
picture_refusals picture_ceiling_refusals();
// A refusal of size bytes told again without asking the ceiling: logged and
// flagged as the ceiling's own (0, as a failed ALLOC_MEM).
int32_t picture_ceiling_refuse(int64_t size);

// The bytes of picture pixels held now, and the ceiling: by default half the
// machine's physical memory; the room is what the ceiling leaves.
int64_t picture_pixels_held();
int64_t picture_pixels_ceiling();
int64_t picture_pixels_room();
// Tests: another ceiling, until alloc_reset.
void picture_pixels_set_ceiling(int64_t bytes);

// The heap behind ALLOC_MEM and the log: zero-filled, null on failure. The
// whole 2 MB pages inside a block of that size or more are asked to be
// mapped as huge pages: the frame buffers, rings and tables are first
// written page by page, and on a virtual machine each small page's fault
// costs some 15 us (over a second for a 1080p start's buffers). Such a
// block is never cleared by writing it: its pages read as zero until their
// first write.
void* heap_calloc(size_t bytes);

// Zeroes a block of that heap the way a large block is handed out: its whole
// pages go back to the kernel and read as zero until their next write, so a
// buffer that was never written, or waits unused after the clear, costs no
// page writes now; the partial pages at the ends are cleared by writing.
void heap_zero(void* block, size_t bytes);

// A copy of the text s in a block of that heap (released with std::free);
// null on failure, which is neither flagged nor logged.
char* heap_text_copy(const char* s);

constexpr uintptr_t HEAP_HUGE_PAGE = uintptr_t(1) << 21;
// Huge-page advice for the whole huge pages inside [block, block + bytes).
void heap_advise_huge(void* block, size_t bytes);

// Tests: the next `count` heap requests fail.
void alloc_fail_next(int count);

// Tests: byte total, error flag, failure injection, the held pixel blocks,
// the ceiling and its release hook back to their start.
void alloc_reset();
