// Frame conversion of read GIF records and the animated-GIF recorder.
#include "gfx/files/gif_anim.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "gfx/files/quantize.h"

namespace {

constexpr int32_t ANIM_PALETTE_BITS = 8;
constexpr int32_t ANIM_COLOURS = 1 << ANIM_PALETTE_BITS;
// The array has a twelfth byte, the terminator, so its length is given as 11 where it is used.
constexpr char LOOP_APPLICATION[] = "NETSCAPE2.0";  // 11 bytes, no terminator written

// State of the recorder. gifanim_begin starts a record, gifanim_add_frame appends to it,
// gifanim_write saves it and gifanim_free drops it. The delicate part is the fixed palette: until
// the first frame it belongs to this state, afterwards the record's screen holds the same pointer
// and frees it with the record.
struct gifanim_state {
  gif_record* record;  // the animation being built, or null
  gif_palette* fixed;  // owned by the record once its screen holds it
  int32_t width;
  int32_t height;
  uint8_t active;
};
gifanim_state g_anim;

// An image's own palette wins over the screen's. One without entries counts as absent, and null
// means the image can't be coloured.
const gif_palette* usable_palette(const gif_image* img, const gif_screen* screen) {
  if (img->palette && img->palette->count > 0) return img->palette;
  if (screen->palette && screen->palette->count > 0) return screen->palette;
  return nullptr;
}

// The bytes of one frame's canvas, or -1 for sides outside 0 .. GIF_MAX_SIDE.
int64_t canvas_bytes(const gif_screen* screen) {
  // The limit keeps the product in bounds: at most 16384 x 16384 x 4 = 1 GiB. The multiplication
  // starts in 64 bits.
  const int32_t w = screen->width, h = screen->height;
  if (w < 0 || h < 0 || w > GIF_MAX_SIDE || h > GIF_MAX_SIDE) return -1;
  return int64_t{w} * h * 4;
}

// Spreads the index bits over the colours: the low three are red and the next three green in steps
// of 32, the top two blue in steps of 64. Index 77 (binary 01 001 101) gives red 160, green 32,
// blue 64.
gif_palette* new_fixed_palette() {
  gif_palette* pal = gif_new_palette(ANIM_COLOURS);
  if (!pal) return nullptr;
  for (int32_t i = 0; i < ANIM_COLOURS; ++i) {
    uint8_t* e = pal->entries + i * 4;
    e[1] = static_cast<uint8_t>((i & 7) * 32);
    e[2] = static_cast<uint8_t>(((i >> 3) & 7) * 32);
    e[3] = static_cast<uint8_t>((i >> 6) * 64);
  }
  return pal;
}

// The previous fixed palette is released unless the current record's screen
// holds it.
bool install_fixed_palette() {
  gif_palette* pal = new_fixed_palette();
  // The new palette is made before the old one is released, so on failure the old one stays in
  // place.
  if (!pal) return false;
  gif_palette* old = g_anim.fixed;
  if (old && !(g_anim.record && g_anim.record->screen->palette == old)) gif_delete_palette(old);
  g_anim.fixed = pal;
  return true;
}

// An extension block with the given sub-blocks.
struct sub_block_data {
  const uint8_t* bytes;
  int32_t length;
};
// Copies the bytes of each sub-block, so the caller's arrays may be locals. Returns null, with the
// partly built block deleted, when memory runs out.
gif_block* new_extension_block(int32_t label, const sub_block_data* subs, int32_t count) {
  gif_block* block = gif_new_block();
  if (!block) return nullptr;
  block->introducer = GIF_INTRO_EXTENSION;
  block->extension = static_cast<gif_extension*>(heap_calloc(sizeof(gif_extension)));
  gif_extension* ext = block->extension;
  if (ext) {
    ext->label = label;
    ext->blocks = static_cast<gif_bytes**>(heap_calloc(sizeof(gif_bytes*) * static_cast<size_t>(count)));
  }
  if (!ext || !ext->blocks) {
    gif_delete_block(block);
    return nullptr;
  }
  for (int32_t i = 0; i < count; ++i) {
    gif_bytes* sub = gif_new_bytes(subs[i].length);
    if (!sub) {
      gif_delete_block(block);
      return nullptr;
    }
    std::memcpy(sub->bytes, subs[i].bytes, static_cast<size_t>(subs[i].length));
    // The count grows only once the entry is filled, so at an early exit it covers just the
    // sub-blocks that exist.
    ext->blocks[ext->count++] = sub;
  }
  return block;
}

// Builds a full-canvas image of the recorder's size whose 256-colour local palette is computed
// from these pixels, so frames don't have to share colours.
gif_block* new_image_block(const uint32_t* pixels) {
  gif_block* block = gif_new_block();
  if (!block) return nullptr;
  block->introducer = GIF_INTRO_IMAGE;
  gif_image* img = block->image = gif_new_image();
  gif_palette* pal = img ? gif_new_palette(ANIM_COLOURS) : nullptr;
  if (!pal) {
    gif_delete_block(block);
    return nullptr;
  }
  // gif_new_image already attached an empty palette; it has to go before the pointer is replaced,
  // or it would leak.
  gif_delete_palette(img->palette);
  img->palette = pal;
  img->width = g_anim.width;
  img->height = g_anim.height;
  img->has_local_palette = 1;
  img->palette_bits = ANIM_PALETTE_BITS;
  // Can't overflow: gifanim_begin limits both sides to 16384, so the product is at most 2^28. A
  // canvas of zero area gets no rows, and the quantizer is then handed a null index pointer and a
  // count of 0.
  int32_t count = g_anim.width * g_anim.height;
  if (count > 0 && !gif_image_alloc_rows(img)) {
    gif_delete_block(block);
    return nullptr;
  }
  // A quantizer short of memory leaves the zeroed indices and palette: a
  // black frame.
  wu_quantize(pixels, count, img->rows ? img->rows[0] : nullptr, pal);
  return block;
}

}  // namespace

// Draws one image onto a canvas the size of the logical screen. The canvas starts as a copy of the
// previous frame if the sizes agree, so pixels the image skips show what was there before. Null
// when there is no palette, the screen is too large or memory is refused.
picture* gif_frame_to_picture(const gif_image* img, const gif_extension* ext, const gif_screen* screen,
                              const picture* previous) {
  const gif_palette* pal = usable_palette(img, screen);
  if (!pal) return nullptr;
  // Without transparency this is -1, which no palette index in a byte can equal.
  int32_t transparent = gif_transparent_index(ext);
  auto* pic = static_cast<picture*>(heap_calloc(sizeof(picture)));
  if (!pic) {
    log_line("gif alloc error");
    return nullptr;
  }
  int32_t w = screen->width;
  int32_t h = screen->height;
  pic->type = PIC_32BIT;
  pic->width = w;
  pic->height = h;
  const int64_t canvas = canvas_bytes(screen);
  const size_t bytes = static_cast<size_t>(canvas < 0 ? 0 : canvas);
  // A canvas out of range or above the limit is not allocated; it leaves pixels null and shares
  // the error exit with a failed allocation.
  if (canvas >= 0 && canvas <= GIF_FRAMES_MAX_BYTES) pic->pixels = static_cast<uint8_t*>(heap_calloc(bytes));
  // Past the picture ceiling a frame is refused as the heap would refuse it.
  if (pic->pixels && !picture_pixels_hold(pic->pixels, canvas, false)) {
    std::free(pic->pixels);
    pic->pixels = nullptr;
  }
  if (!pic->pixels) {
    log_line("gif alloc error %d %d", w, h);
    std::free(pic);
    return nullptr;
  }
  // Counted only after every refusal has been passed, so the failure paths have nothing to
  // subtract.
  gfx_image_bytes.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed);
  if (previous && previous->pixels && previous->width == w && previous->height == h)
    std::memcpy(pic->pixels, previous->pixels, bytes);
  // An image whose data was not kept still yields a frame: the starting canvas unchanged.
  if (!img->rows) return pic;
  auto* dst = reinterpret_cast<uint32_t*>(pic->pixels);
  // Only the part of the image inside the logical screen is drawn.
  int32_t rows = img->top < h ? h - img->top : 0;
  if (rows > img->height) rows = img->height;
  // On a screen 100 wide, an image 20 wide at left 90 draws 10 columns. One starting at or beyond
  // the right edge draws none.
  int32_t cols = img->left < w ? w - img->left : 0;
  if (cols > img->width) cols = img->width;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* src = img->rows[y];
    uint32_t* out = dst + static_cast<size_t>(img->top + y) * static_cast<size_t>(w) + img->left;
    for (int32_t x = 0; x < cols; ++x) {
      int32_t i = src[x];
      // A transparent pixel keeps the canvas. So does an index past the end of the palette, which
      // has no entry to read.
      if (i == transparent || i >= pal->count) continue;
      const uint8_t* e = pal->entries + i * 4;
      // Byte 0 of an entry is spare and the colour starts at byte 1: red 0x10, green 0x20, blue
      // 0x30 give the opaque pixel 0xFF102030.
      out[x] = 0xFF000000u | static_cast<uint32_t>(e[1]) << 16 | static_cast<uint32_t>(e[2]) << 8 | e[3];
    }
  }
  return pic;
}

// Counts the images to size the array, then converts them in file order, each over the one before.
// A frame that fails ends the work but keeps the earlier ones, so the count can be below the
// number of images, even 0 with a non-null array.
picture** gif_frames_to_pictures(int32_t* count, const gif_record* rec) {
  *count = 0;
  if (!rec) return nullptr;
  int32_t n = 0;
  for (int32_t i = 0; i < rec->block_count; ++i)
    if (rec->blocks[i]->image) n++;
  auto* frames = static_cast<picture**>(heap_calloc(sizeof(picture*) * static_cast<size_t>(n)));
  if (!frames) return nullptr;
  const gif_extension* in_force = nullptr;
  const picture* previous = nullptr;
  int32_t made = 0;
  for (int32_t i = 0; i < rec->block_count; ++i) {
    const gif_block* b = rec->blocks[i];
    if (b->extension) {
      // The latest extension replaces the one before it, whatever its label, and stays in force
      // for all images up to the next extension.
      in_force = b->extension;
      continue;
    }
    if (!b->image) continue;
    // Holds the sum of all canvases to the limit, counting the frame about to be made. The first
    // frame is left to gif_frame_to_picture, which checks a single canvas itself.
    if (made > 0 && int64_t{made + 1} * canvas_bytes(rec->screen) > GIF_FRAMES_MAX_BYTES) {
      log_line("gif alloc error %d %d", rec->screen->width, rec->screen->height);
      break;
    }
    picture* frame = gif_frame_to_picture(b->image, in_force, rec->screen, previous);
    if (!frame) break;
    frames[made++] = frame;
    previous = frame;
  }
  *count = made;
  return frames;
}

// Sizes are checked before the open animation is freed, so a refused size leaves it untouched. The
// new record enters the state only when complete. The returned pointer stays owned by the
// recorder.
gif_record* gifanim_begin(int32_t width, int32_t height, int32_t loop_count) {
  if (width < 0 || height < 0 || width > GIF_MAX_SIDE || height > GIF_MAX_SIDE) return nullptr;
  gifanim_free();  // an animation left open would otherwise be lost
  gif_record* rec = gif_new();
  if (!rec) return nullptr;
  if (!install_fixed_palette()) {
    gif_delete(rec);
    return nullptr;
  }
  // The loop count is stored low byte first after a leading 1: 300 (0x12C) becomes 01 2C 01. Only
  // its low 16 bits are kept.
  const uint8_t loop[3] = {1, static_cast<uint8_t>(loop_count & 0xFF), static_cast<uint8_t>((loop_count >> 8) & 0xFF)};
  const sub_block_data subs[2] = {{reinterpret_cast<const uint8_t*>(LOOP_APPLICATION), 11}, {loop, 3}};
  gif_block* block = new_extension_block(GIF_LABEL_APPLICATION, subs, 2);
  if (!block || !gif_append_block(rec, block)) {
    gif_delete_block(block);
    gif_delete(rec);
    return nullptr;
  }
  g_anim.record = rec;
  g_anim.width = width;
  g_anim.height = height;
  g_anim.active = 1;
  return rec;
}

// Appends a graphic control block and then the image it applies to. Null when no animation is open
// or memory runs out; the record stays open in either case.
gif_record* gifanim_add_frame(const uint32_t* pixels, int32_t delay) {
  gif_record* rec = g_anim.record;
  if (!rec) return nullptr;
  gif_screen* s = rec->screen;
  s->width = g_anim.width;
  s->height = g_anim.height;
  s->color_resolution = ANIM_PALETTE_BITS;
  s->palette_bits = ANIM_PALETTE_BITS;
  s->has_global_palette = 0;
  // The first frame hands the fixed palette to the screen. A later one does so again only if
  // gif_fixed_palette has installed a new palette meanwhile; the screen's old one is then released
  // here.
  if (g_anim.fixed && s->palette != g_anim.fixed) {
    gif_delete_palette(s->palette);
    s->palette = g_anim.fixed;
  }
  // The delay is a little-endian 16-bit count of hundredths of a second, so 10 means 0.1 s. The
  // first byte is 0, so no transparent index is set.
  const uint8_t control[4] = {0, static_cast<uint8_t>(delay & 0xFF), static_cast<uint8_t>((delay >> 8) & 0xFF), 0};
  const sub_block_data sub = {control, 4};
  gif_block* gce = new_extension_block(GIF_LABEL_GRAPHIC_CONTROL, &sub, 1);
  gif_block* image = gce ? new_image_block(pixels) : nullptr;
  // Both blocks are built before either is appended, so a failed image doesn't leave a lone
  // control block in the record.
  if (!image || !gif_append_block(rec, gce)) {
    log_line("gif alloc error");
    gif_delete_block(gce);
    gif_delete_block(image);
    return nullptr;
  }
  // From here the control block belongs to the record, so only the image may be deleted on
  // failure.
  if (!gif_append_block(rec, image)) {
    log_line("gif alloc error");
    gif_delete_block(image);
    return nullptr;
  }
  return rec;
}

// Leaves the animation open: more frames can be added and the file written again.
int gifanim_write(const char* path) { return gif_write_file(path, g_anim.record); }

void gifanim_free() {
  if (g_anim.active && g_anim.record) {
    // Deleting the record releases the palette its screen holds, so the state must forget the
    // pointer first. A fixed palette not yet handed over is kept.
    if (g_anim.fixed == g_anim.record->screen->palette) g_anim.fixed = nullptr;
    gif_delete(g_anim.record);
  }
  g_anim.record = nullptr;
  g_anim.active = 0;
}

// The result is dropped: if memory runs out, the palette in place simply remains.
void gif_fixed_palette() { install_fixed_palette(); }

// The pointer is only borrowed, since installing another palette or freeing the animation can
// release it.
const gif_palette* gifanim_fixed_palette() { return g_anim.fixed; }

void gifanim_reset() {
  // Must come first: it clears the fixed pointer if the record owned that palette, which would
  // otherwise be deleted twice.
  gifanim_free();
  gif_delete_palette(g_anim.fixed);
  g_anim = {};
}
