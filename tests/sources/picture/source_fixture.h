#pragma once
// Shared by the picture-source tests: a 64 x 48 frame in a scratch working
// folder, a data pack written with the pack writer (list files, small
// generated 8- and 32-bit TGA pictures), the real picture cache, the
// registry and deck slots driven through their own operations, collectors
// for written state lines and the log, a settable clock and four deck
// frames for the selectors -1..-4.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <barrier>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/startup/clock.h"
#include "gfx/files/gif_anim.h"
#include "gfx/files/readers.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/raster/line.h"
#include "gfx/tables.h"
#include "mixer/modes/fader.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"
#include "tests/support/log_capture.h"
#include "tools/mkpack/pack_writer.h"

namespace src_test {

// The alpha byte and the colour bytes of a pixel.
inline constexpr uint32_t OPAQUE = 0xFF000000u, RGB = 0xFFFFFFu;

using pixel_fn = std::function<uint32_t(int32_t x, int32_t y)>;

// An uncompressed TGA: 32-bit (type 2) or 8-bit grey (type 3).
inline std::vector<uint8_t> tga(int32_t w, int32_t h, bool wide, const pixel_fn& px) {
  std::vector<uint8_t> b(18, 0);
  b[2] = wide ? 2 : 3;
  b[12] = uint8_t(w), b[13] = uint8_t(w >> 8), b[14] = uint8_t(h), b[15] = uint8_t(h >> 8);
  b[16] = wide ? 32 : 8;
  b[17] = wide ? 8 : 0;
  for (int32_t y = h - 1; y >= 0; --y)  // rows bottom-up
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = px(x, y);
      if (!wide) {
        b.push_back(uint8_t(v));
        continue;
      }
      for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
    }
  return b;
}

// The pixel every generated 32-bit picture has at (x, y): its own place,
// plus a tag that tells the pictures apart.
inline uint32_t place(int32_t x, int32_t y, int32_t tag = 0) {
  return uint32_t(tag & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t(x & 0xFF);
}

// Lines handed to the state writer.
inline std::vector<std::string> written;
inline void collect_line(const char* line) { written.emplace_back(line); }

// A 32-bit picture of another owner in the picture cache, with every pixel
// at its place() value and the given alpha byte.
struct cached_picture {
  std::vector<uint32_t> px;
  picture pic{};
  cached_picture(const char* name, int32_t w, int32_t h, int tag = 0, uint32_t alpha = 0xFF000000u)
      : px(size_t(w) * h) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = place(x, y, tag) | alpha;
    pic = {PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(px.data()), nullptr, nullptr, 0};
    EXPECT_EQ(imgcache_add(&pic, name, "other"), 1);
  }
};

// What a load leaves behind, to compare two ways of loading: each cached
// picture's name, size, type and bytes, lines of the test's own on other
// records the load filled, the log and the image byte count.
struct loaded_state {
  std::vector<std::string> pictures;
  std::vector<std::string> records;
  std::vector<std::string> log;
  int64_t image_bytes = 0;
  bool operator==(const loaded_state&) const = default;
  friend void PrintTo(const loaded_state& s, std::ostream* os) {
    *os << s.image_bytes << " bytes";
    for (const std::string& p : s.pictures) *os << "\n  picture " << p.substr(0, p.find(' ', p.find(' ') + 1));
    for (const std::string& r : s.records) *os << "\n  record " << r;
    for (const std::string& l : s.log) *os << "\n  log " << l;
  }
};

// The cache's pictures and the image byte count now, beside the given log.
inline loaded_state loaded_now(std::vector<std::string> log) {
  loaded_state r{{}, {}, std::move(log), gfx_image_bytes.load()};
  for (int32_t i = 0; i < imgcache_count(); ++i) {
    const picture* p = imgcache_picture(i);
    const size_t bytes = size_t(p->width) * p->height * (p->type == PIC_32BIT ? 4 : 1);
    r.pictures.push_back(std::string(imgcache_name_of(p)) + " " + std::to_string(p->width) + "x" +
                         std::to_string(p->height) + " " + std::to_string(p->type) + " " +
                         std::string(reinterpret_cast<const char*>(p->pixels), bytes));
  }
  return r;
}

class SourceTest : public ::testing::Test {
 public:
  static constexpr int32_t W = 64, H = 48;

  void SetUp() override { start(W, H); }
  void TearDown() override { finish(); }

  void start(int32_t w, int32_t h) {
    old_dir_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/lv_src_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    clean();
    log_ = std::make_unique<log_capture>();
    saved_w_ = gfx_frame_width, saved_h_ = gfx_frame_height;
    saved_frame_ = gfx_frame, saved_table_ = gfx_mul_table;
    gfx_frame_width = w, gfx_frame_height = h;
    // The line drawer finds its rows through the row table: it must be the
    // table of this size, whatever test ran before.
    gfx_row_table_init();
    table_.assign(GFX_MUL_ROWS * 256, 0);
    gfx_mul_table_build(table_.data());
    gfx_mul_table = table_.data();
    main_.assign(size_t(w) * (h + 1), 0);
    gfx_frame = main_.data();
    ASSERT_EQ(gfx_frames_alloc(), 0);
    for (int d = 0; d < 4; ++d) {
      out[d].assign(size_t(w) * (h + 1), 0);
      out_ptr[d] = out[d].data();
      prev[d].assign(size_t(w) * (h + 1), 0xD0000 + uint32_t(d));  // deck d's frame before
      deck_frames_prev[d] = prev[d].data();
    }
  }

  void finish() {
    for (auto& p : deck_frames_prev) p = nullptr;
    // A source may have exchanged a deck's frame with one of its buffers.
    for (int d = 0; d < 4; ++d)
      for (uint8_t role : {FRAME_ROLE_WORK, FRAME_ROLE_KEEP, FRAME_ROLE_AUX})
        for (int slot = 0; slot < FRAME_ROLE_SLOTS; ++slot)
          if (uint32_t** p = slot_frame(role, slot); p && *p == out[d].data()) std::swap(*p, out_ptr[d]);
    gfx_frames_free();
    log_.reset();
    clean();
    gfx_frame_width = saved_w_, gfx_frame_height = saved_h_;
    gfx_row_table_init();
    gfx_frame = saved_frame_, gfx_mul_table = saved_table_;
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static void clean() {
    imgcache_reset();  // first: the cache refers to the sources' pictures
    black_reset();
    noise_reset();
    alfapic_reset();
    picblur_reset();
    picwave_reset();
    picplasma_reset();
    picmaze_reset();
    mtadist_reset();
    render_reset();
    picblock_reset();
    genetron_reset();
    scheme_reset();
    copper_reset();
    plasma_reset();
    scratch_reset();
    curves_reset();
    banner_reset();
    typer_reset();
    rotozoom_reset();
    lumatron_reset();
    picliner_reset();
    picslicer_reset();
    shifter_reset();
    twister_reset();
    mapping_reset();
    slider_reset();
    decks_reset();
    input_state_reset();
    ini_reset();
    clock_vars_reset();
    datapack_reset();
    asset_reset();
    pic_readers_connect();
    alloc_reset();
    log_reset();
    crt_srand(1);
    written.clear();
  }

  // ---- the data pack ----
  std::vector<pack_item> items;
  void pack_text(const std::string& name, const std::string& text) {
    items.push_back({name, {text.begin(), text.end()}, PACK_FORM_PACKED});
  }
  void pack_tga(const std::string& name, int32_t w, int32_t h, bool wide, const pixel_fn& px) {
    items.push_back({name, tga(w, h, wide, px), PACK_FORM_PACKED});
  }
  void open_pack() {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(pack_build(items, &bytes, &error)) << error;
    std::ofstream("lumenvortex.dat", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            std::streamsize(bytes.size()));
    ASSERT_EQ(datapack_open(""), 0);
  }

  // ---- plain files under "dat/" (folder entries and GIFs read them) ----
  static void dat_file(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p = std::filesystem::path("dat") / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // A GIF of frames w x h, frame f all red f x 20.
  static void dat_gif(const std::string& rel, int32_t w, int32_t h, int frames) {
    ASSERT_NE(gifanim_begin(w, h, 0), nullptr);
    std::vector<uint32_t> px(size_t(w) * h);
    for (int f = 0; f < frames; ++f) {
      for (auto& p : px) p = uint32_t(f * 20) << 16;
      ASSERT_NE(gifanim_add_frame(px.data(), 10), nullptr);
    }
    std::filesystem::create_directories((std::filesystem::path("dat") / rel).parent_path());
    ASSERT_EQ(gifanim_write(("dat/" + rel).c_str()), 1);
    gifanim_free();
  }

  // ---- the registry and the decks ----
  static int row_of(const char* name) {
    for (int i = 0; source_rows[i].entry; ++i)
      if (!std::strcmp(source_rows[i].name, name)) return i;
    return -1;
  }
  // Enables the named rows and runs the start-up's loading.
  static void load(std::initializer_list<const char*> names) {
    for (const char* n : names) ini_add_line((std::string("source_") + n).c_str());
    sources_init();
  }
  static void attach(int slot, const char* name) {
    deck_slots[slot].source = row_of(name);
    slot_attach(slot);
  }
  template <class T>
  static T* state(int slot) {
    return static_cast<T*>(deck_slots[slot].state);
  }
  static void apply(int slot, const std::string& line) {
    source_call rec;
    rec.line = line.c_str();
    slot_call(slot, MSG_APPLY_LINE, &rec);
  }
  static std::vector<std::string> write(int slot) {
    written.clear();
    source_call rec;
    rec.write_line = collect_line;
    slot_call(slot, MSG_WRITE_STATE, &rec);
    return written;
  }
  static void key(int slot, char k, uint8_t ctrl = 0, uint8_t lalt = 0) {
    input.type = 2;
    input.key = k;
    input.ctrl = ctrl;
    input.lalt = lalt;
    source_call rec;
    slot_call(slot, MSG_INPUT, &rec);
    input_state_reset();
  }
  static void encoder(int slot, int k, int8_t delta, uint8_t lctrl = 0) {
    input.type = 4;
    input.enc_delta[slot * 8 + k] = delta;
    input.enc_moved[slot * 8 + k] = 1;
    input.lctrl = lctrl;
    source_call rec;
    for (int d = 0; d < 4; ++d) slot_call(d, MSG_INPUT, &rec);
    input_state_reset();
  }
  static void step(int slot, uint8_t ms) {
    source_call rec;
    rec.time_step = ms;
    slot_call(slot, MSG_TIME_STEP, &rec);
  }
  // Renders deck d into its output frame out[d].
  void render(int d) { render_deck(d, &out_ptr[d]); }
  // The pixel of deck d's output (the buffer its frame pointer names now).
  uint32_t at(int d, int32_t x, int32_t y) const { return out_ptr[d][size_t(y) * gfx_frame_width + x]; }

  // A frame count for render_at_once: fewer under ThreadSanitizer, which
  // checks every shared access (far slower, and races show at once), and a
  // quarter under AddressSanitizer, which checks every access: the loops'
  // events (keys, state lines, pictures swapped) still come round several
  // times, and the optimised build plays the whole count.
  static constexpr int at_once_frames(int plain, int under_tsan) {
#if defined(__SANITIZE_THREAD__)
    static_cast<void>(plain);
    return under_tsan;
#elif defined(__SANITIZE_ADDRESS__)
    return plain / 4 > under_tsan ? plain / 4 : under_tsan;
#else
    static_cast<void>(under_tsan);
    return plain;
#endif
  }

  // frames frames of four decks rendered at once: deck 0 on this thread,
  // decks 1..3 on their own, with between(f) run before each frame.
  void render_at_once(int frames, const std::function<void(int)>& between) {
    std::barrier go(4), done(4);
    auto worker = [&](int d) {
      for (int f = 0; f < frames; ++f) {
        go.arrive_and_wait();
        render(d);
        done.arrive_and_wait();
      }
    };
    std::vector<std::thread> workers;
    for (int d = 1; d < 4; ++d) workers.emplace_back(worker, d);
    for (int f = 0; f < frames; ++f) {
      between(f);
      go.arrive_and_wait();
      render(0);
      done.arrive_and_wait();
    }
    for (std::thread& t : workers) t.join();
  }

  // A message straight to an entry function with the template reported back.
  static source_call call(source_entry entry, uint8_t msg, void* st = nullptr) {
    source_call rec;
    rec.state = st;
    entry(msg, &rec);
    return rec;
  }

  std::vector<uint32_t> out[4], prev[4];
  uint32_t* out_ptr[4] = {};
  // Whether the log received exactly this message.
  bool logged(const std::string& m) const { return log_ && log_->has(m); }
  std::vector<std::string> log_messages() const { return log_ ? log_->messages() : std::vector<std::string>{}; }

 private:
  std::filesystem::path old_dir_;
  std::string dir_;
  int32_t saved_w_ = 0, saved_h_ = 0;
  uint32_t* saved_frame_ = nullptr;
  uint8_t* saved_table_ = nullptr;
  std::unique_ptr<log_capture> log_;
  std::vector<uint8_t> table_;
  std::vector<uint32_t> main_;
};

}  // namespace src_test
