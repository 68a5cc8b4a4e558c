// The picture sources' renders at 1280 x 720 and 1920 x 1080, beside a
// memcpy of one frame in the same run:
//   src_noise/W/H     the noise render (the blend of every row and the copy)
//   src_alfapic/W/H   two full-frame layers in blend mode, blend 0
//   src_black/W/H     a coloured fill
//   src_render/W/H    one stored frame played back
//   src_picwave/W/H   the strip walk at advance width 64 with the overlay
//   src_picplasma/W/H the blue-driven walk with its defaults
//   src_picmaze/W/H   strips of 255 walkers with the overlay's rings
//                     (all walkers on one spot: 64,770 close pairs)
//   src_mtadist/W/H   the column distortion, filled row by row
//   src_genetron_N/W/H genetron type N with the defaults (12 x 6 cells)
//   src_genetron_max/W/H type 0 at the panel maxima: 64 x 32 cells,
//                     row_len 256, row_wid 64 (allowed, not capped)
//   src_scheme_1/W/H  the wandering window scaled over the frame
//   src_scheme_6/W/H  the 4 x 3 tile grid pulsing to full cell size
//   src_picblock/W/H  the defaults: a new block every frame
//   src_picblur/W/H/F a frame-sized picture with blur 64 and colour cut 3,
//                     fire off (F 0) and on (F 1)
//   src_scene_shader/W/H/D the decks of the show's shader scene (below)
//   src_picblur_scale_anim/W/H  a 4,000 x 3,000 picture rebuilt by 2 x 2
//                     averaging every frame while the scale moves
//   src_picblur_refused_lines  "load" lines of a refused GIF (below)
//   src_copper/W/H    the defaults (five bars, the horizontal pass)
//   src_copper_full/W/H 32 bars of bar_size 128, shade and both passes
//   src_copper_td/W/H the defaults through the time distortion at 128
//   src_plasma/W/H    the two windows through the gradient
//   src_scratch/W/H   24 hairs and 12 lines
//   src_curves/W/H    32 strokes
//   plasma_build_map  one 1920 x 1920 map rebuilt (inside a render)
//   src_rotozoom/W/H  two rotated layers cross-faded at strength 128
//   src_lumatron/W/H  two frame-sized pictures keyed by brightness
//   src_picliner/W/H  64 lines and 64 bands
//   src_picslicer/W/H/S the defaults (S 0), and with shade edges of 16
//                     and the overlay (S 1)
//   src_shifter_all/W/H   shifter with every step on: clear, fade, scroll,
//                     twirl, shift map and fire
//   src_shifter_scroll/W/H  shifter's scroll alone
//   src_twister/W/H   the tunnel with the spectrum's turn (1280 x 720 drawn,
//                     the rest of a larger frame cleared)
//   src_twister_load  twister's start-up: its tables and its 1536 x 1536 map
//   src_mapping/W/H   32 triangles that each cover the whole frame
//   src_memcpy/W/H    one frame copied
//   src_slider_*      the slider (below)
// The "of_budget" counter is the time over a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/files/gif.h"
#include "gfx/files/gif_anim.h"
#include "gfx/files/readers.h"
#include "gfx/files/tga.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/raster/line.h"
#include "gfx/tables.h"
#include "gfx/text/ft.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/timedistort.h"
#include "mixer/modes/fader.h"
#include "posteffects/kernels/projected.h"
#include "posteffects/kernels/tables.h"
#include "sources/picture/mapping.h"
#include "sources/picture/picblur.h"
#include "sources/picture/shifter.h"
#include "sources/picture/slider.h"
#include "sources/picture/twister.h"
#include "sources/picture/sources.h"
#include "tests/gfx/support/pictures.h"
#include "tools/mkpack/pack_writer.h"

namespace {

constexpr double FRAME_BUDGET_S = 0.0167;

// The frame globals on a frame of w x h with the product table, and the
// deck frames.
void frame_setup(int w, int h, std::vector<uint8_t>* table, std::vector<uint32_t>* frame) {
  gfx_mul_table_build(table->data());
  gfx_mul_table = table->data();
  gfx_frame_width = w;
  gfx_frame_height = h;
  gfx_frame = frame->data();
  gfx_frames_alloc();
  gfx_row_table_init();
}

// Deck d runs the named source; a source missing from the table in use stops
// the run rather than timing an empty deck.
void attach_named(int d, const char* source) {
  bool found = false;
  for (int i = 0; source_rows[i].entry; ++i)
    if (!std::strcmp(source_rows[i].name, source)) deck_slots[d].source = i, found = true;
  if (!found) {
    std::fprintf(stderr, "no source %s in the registry in use\n", source);
    std::exit(1);
  }
  slot_attach(d);
}

// What every deck set-up leaves behind besides its sources: the decks, the
// render source, the configuration and the frame globals.
void decks_common_reset() {
  decks_reset();
  render_reset();
  ini_reset();
  gfx_mul_table = nullptr;
  gfx_frame = nullptr;
}

// A frame of w x h, the product table, two frame-sized pictures of another
// owner and the three sources loaded; deck 0 runs the named source.
struct source_env {
  std::vector<uint8_t> table;
  std::vector<uint32_t> frame, pic_a, pic_b, prev, pic_c, texels;
  picture a{}, b{}, c{}, tex{};
  // The sources without a registry row, enabled through a table of their own.
  source_row own_rows[3] = {
      {src_twister, "twister", "twister", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
      {src_mapping, "mapping", "mapping", SOURCE_KIND_SOURCE, SOURCE_OFF, nullptr, nullptr, nullptr, 0},
      {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, 0},
  };
  uint32_t* out = nullptr;
  // big_w x big_h: the picture announced to picblur (frame size when 0).
  source_env(int w, int h, const char* source, std::initializer_list<const char*> lines, int big_w = 0,
             int big_h = 0)
      : table(384 * 256), frame(size_t(w) * (h + 1)), pic_a(size_t(w) * h), pic_b(size_t(w) * h),
        prev(size_t(w) * (h + 1)) {
    frame_setup(w, h, &table, &frame);
    for (auto& p : deck_frames_prev) p = prev.data();
    for (size_t i = 0; i < pic_a.size(); ++i) pic_a[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    for (size_t i = 0; i < pic_b.size(); ++i) pic_b[i] = uint32_t(i * 40503u) | 0xFF000000u;
    a = {PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(pic_a.data()), nullptr, nullptr, 0};
    b = {PIC_32BIT, w, h, reinterpret_cast<uint8_t*>(pic_b.data()), nullptr, nullptr, 0};
    imgcache_add(&a, "a", "other");
    imgcache_add(&b, "b", "other");
    for (auto& f : history_frames) f = prev.data();
    bilinear_weights_init();
    for (const char* k : {"source_black", "source_noise", "source_alfapic", "source_render", "source_picwave",
                          "source_picplasma", "source_picmaze", "source_mtadist", "source_genetron", "source_qd-schm",
                          "source_picblock", "source_picblur", "picblur_dir=<none>", "source_copper", "source_plasma",
                          "source_scratch", "source_curves",
                          "source_rotozoom", "source_lumatron", "source_picliner", "source_picslicer",
                          "source_shifter"})
      ini_add_line(k);
    if (!std::strcmp(source, "twister") || !std::strcmp(source, "mapping")) {
      texels.resize(size_t(TWISTER_TEXTURE_SIZE) * TWISTER_TEXTURE_SIZE);
      for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 2246822519u);
      tex = {PIC_32BIT, TWISTER_TEXTURE_SIZE, TWISTER_TEXTURE_SIZE, reinterpret_cast<uint8_t*>(texels.data()),
             nullptr, nullptr, 0};
      imgcache_add(&tex, "tex", "other");
      source_rows = own_rows;
      ini_add_line("source_twister");
      ini_add_line("source_mapping");
    }
    sources_init();
    if (!std::strcmp(source, "picblur")) {
      const int cw = big_w ? big_w : w, ch = big_h ? big_h : h;
      pic_c.resize(size_t(cw) * ch);
      for (size_t i = 0; i < pic_c.size(); ++i) pic_c[i] = uint32_t(i * 2246822519u);
      c = {PIC_32BIT, cw, ch, reinterpret_cast<uint8_t*>(pic_c.data()), nullptr, nullptr, 0};
      sources_notify(0, &c);
    }
    attach_named(0, source);
    for (const char* l : lines) {
      source_call rec;
      rec.line = l;
      slot_call(0, MSG_APPLY_LINE, &rec);
    }
    out = frame.data();
  }
  ~source_env() {
    for (auto& p : deck_frames_prev) p = nullptr;
    // Blend mode may leave the deck's frame and its work buffer exchanged.
    uint32_t** work = slot_frame(FRAME_ROLE_WORK, 0);
    if (*work == frame.data()) std::swap(*work, out);
    gfx_frames_free();
    imgcache_reset();
    black_reset();
    noise_reset();
    alfapic_reset();
    picwave_reset();
    picplasma_reset();
    picmaze_reset();
    mtadist_reset();
    genetron_reset();
    scheme_reset();
    picblock_reset();
    copper_reset();
    plasma_reset();
    scratch_reset();
    curves_reset();
    picblur.entries[0].pic.pixels = nullptr;  // the bench's own vector
    picblur_reset();
    rotozoom_reset();
    lumatron_reset();
    picliner_reset();
    picslicer_reset();
    shifter_reset();
    twister_reset();
    mapping_reset();
    decks_common_reset();
  }
};

void report(benchmark::State& state) {
  state.counters["of_budget"] =
      benchmark::Counter(FRAME_BUDGET_S, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void loop(benchmark::State& state, uint32_t*& out) {
  for (auto _ : state) {
    rec_clock += 16;
    source_call step;
    step.time_step = 16;
    slot_call(0, MSG_TIME_STEP, &step);
    render_deck(0, &out);
    benchmark::ClobberMemory();
  }
  report(state);
}
void loop(benchmark::State& state, source_env& env) { loop(state, env.out); }

void run(benchmark::State& state, const char* source, std::initializer_list<const char*> lines, int big_w = 0,
         int big_h = 0) {
  log_set_observer(nullptr);
  source_env env(int(state.range(0)), int(state.range(1)), source, lines, big_w, big_h);
  loop(state, env);
}

void BM_src_noise(benchmark::State& state) { run(state, "noise", {"attr_blur_rand,20"}); }
void BM_src_alfapic(benchmark::State& state) {
  run(state, "alfapic", {"blend_mode,1", "level,128", "blend,0", "pic2,b"});
}
void BM_src_black(benchmark::State& state) { run(state, "black", {"red,12"}); }
void BM_src_render(benchmark::State& state) { run(state, "render", {"render_pos,3"}); }
void BM_src_picwave(benchmark::State& state) { run(state, "picwave", {"v5,64", "pic2,b", "overlay,1"}); }
void BM_src_picplasma(benchmark::State& state) { run(state, "picplasma", {}); }
void BM_src_picmaze(benchmark::State& state) { run(state, "picmaze", {"slides,255", "overlay,1", "pic2,b"}); }
void BM_src_mtadist(benchmark::State& state) { run(state, "mtadist", {}); }

void BM_src_genetron_0(benchmark::State& state) { run(state, "genetron", {"pic2,b"}); }
void BM_src_genetron_1(benchmark::State& state) { run(state, "genetron", {"pic2,b", "type,1"}); }
void BM_src_genetron_2(benchmark::State& state) { run(state, "genetron", {"pic2,b", "type,2"}); }
void BM_src_genetron_max(benchmark::State& state) {
  run(state, "genetron", {"pic2,b", "len_x,64", "len_y,32", "row_len,256", "row_wid,64"});
}
void BM_src_scheme_1(benchmark::State& state) { run(state, "qd-schm", {"type,1"}); }
void BM_src_scheme_6(benchmark::State& state) { run(state, "qd-schm", {"type,6", "v1,256", "v2,4", "v3,3"}); }
void BM_src_picblock(benchmark::State& state) { run(state, "picblock", {"photo,a"}); }

void BM_src_picblur(benchmark::State& state) {
  if (state.range(2))
    run(state, "picblur", {"blur,64", "color_cut,3", "fire"});
  else
    run(state, "picblur", {"blur,64", "color_cut,3"});
}
void BM_src_picblur_scale_anim(benchmark::State& state) {
  run(state, "picblur", {"scale,200", "scale_anim_min,0", "scale_anim_time,1000", "scale_anim,1"}, 4000, 3000);
}

// The decks of the show's shader scene: picmaze on deck 0 over two
// 256 x 256 pictures with its defaults, picblur on deck 1 over a 320 x 240
// picture (fitted to the frame width once) with rot_size 80, rot_speed 300,
// shift_size 6 and rand_size 4, its frame then drawn through the
// kaleidoscope as the deck's effect chain draws it (the frame becomes the
// deck's work frame and the texture, "v1" at size 256); 40 ms of show a
// frame, as the show steps.
struct scene_env {
  std::vector<uint8_t> table;
  std::vector<uint32_t> frame, frame_up, prev, maze_a, maze_b, glow;
  picture a{}, b{}, c{};
  uint32_t* out[2] = {};
  scene_env(int w, int h)
      : table(384 * 256), frame(size_t(w) * (h + 1)), frame_up(size_t(w) * (h + 1)), prev(size_t(w) * (h + 1)),
        maze_a(256 * 256), maze_b(256 * 256), glow(320 * 240) {
    frame_setup(w, h, &table, &frame);
    for (auto& p : deck_frames_prev) p = prev.data();
    for (auto& f : history_frames) f = prev.data();
    for (size_t i = 0; i < maze_a.size(); ++i) maze_a[i] = uint32_t(i * 2654435761u) | 0xFF000000u;
    for (size_t i = 0; i < maze_b.size(); ++i) maze_b[i] = uint32_t(i * 40503u) | 0xFF000000u;
    for (size_t i = 0; i < glow.size(); ++i) glow[i] = uint32_t(i * 2246822519u) | 0xFF000000u;
    a = {PIC_32BIT, 256, 256, reinterpret_cast<uint8_t*>(maze_a.data()), nullptr, nullptr, 0};
    b = {PIC_32BIT, 256, 256, reinterpret_cast<uint8_t*>(maze_b.data()), nullptr, nullptr, 0};
    c = {PIC_32BIT, 320, 240, reinterpret_cast<uint8_t*>(glow.data()), nullptr, nullptr, 0};
    imgcache_add(&a, "a", "other");
    imgcache_add(&b, "b", "other");
    bilinear_weights_init();
    for (const char* k : {"source_picmaze", "source_picblur", "picblur_dir=<none>"}) ini_add_line(k);
    sources_init();
    sources_notify(0, &c);
    attach_named(0, "picmaze");
    attach_named(1, "picblur");
    for (const char* l : {"rot_size,80", "rot_speed,300", "shift_size,6", "rand_size,4"}) {
      source_call rec;
      rec.line = l;
      slot_call(1, MSG_APPLY_LINE, &rec);
    }
    out[0] = frame.data();
    out[1] = frame_up.data();
  }
  // One frame of deck d.
  void render(int d) {
    source_call step;
    step.time_step = 40;
    slot_call(d, MSG_TIME_STEP, &step);
    render_deck(d, &out[d]);
    if (d != 1) return;
    uint32_t** work = slot_frame(FRAME_ROLE_WORK, 1);
    std::swap(out[1], *work);
    picture texture{PIC_32BIT, gfx_frame_width, gfx_frame_height, reinterpret_cast<uint8_t*>(*work), nullptr,
                    nullptr, 0};
    kaleido_v1(out[1], 1, &texture, 256, 0, 0, 0);
  }
  ~scene_env() {
    for (auto& p : deck_frames_prev) p = nullptr;
    // The kaleidoscope leaves deck 1's work frame and its frame exchanged.
    uint32_t** work = slot_frame(FRAME_ROLE_WORK, 1);
    if (*work == frame_up.data()) std::swap(*work, out[1]);
    gfx_frames_free();
    imgcache_reset();
    picmaze_reset();
    picblur.entries[0].pic.pixels = nullptr;  // the bench's own vector
    picblur_reset();
    decks_common_reset();
  }
};

// D 0: deck 0 alone, 1: deck 1 alone, 2: both, one after the other (the
// processor time of the scene's deck phase).
void BM_src_scene_shader(benchmark::State& state) {
  log_set_observer(nullptr);
  scene_env env(int(state.range(0)), int(state.range(1)));
  const int d = int(state.range(2));
  for (auto _ : state) {
    rec_clock += 40;
    if (d != 1) env.render(0);
    if (d != 0) env.render(1);
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_src_copper(benchmark::State& state) { run(state, "copper", {}); }
void BM_src_copper_full(benchmark::State& state) {
  run(state, "copper", {"bar_cnt,32", "bar_size,128", "shade,1", "dir_v,1"});
}
void BM_src_copper_td(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> ring(n * TD_RING);
  std::vector<uint8_t> map(n);
  mixer_bufs.td_ring = ring.data();
  mixer_bufs.td_map = map.data();
  mixer.time_distort_type = 1;
  mixer.time_distort = 128;
  run(state, "copper", {"time_ds,1"});
  mixer_bufs.td_ring = nullptr;
  mixer_bufs.td_map = nullptr;
  mixer.time_distort_type = mixer.time_distort = 0;
  time_distort_reset();
}
void BM_src_plasma(benchmark::State& state) { run(state, "plasma", {}); }
void BM_src_scratch(benchmark::State& state) { run(state, "scratch", {}); }
void BM_src_curves(benchmark::State& state) { run(state, "curves", {}); }
void BM_plasma_build_map(benchmark::State& state) {
  log_set_observer(nullptr);
  source_env env(1280, 720, "plasma", {});
  for (auto _ : state) {
    plasma_build_map(0, 1.5707964f, 3.1415927f, 0.7853982f, 4.712389f, 0.016f, 0.01f, 0.0013f, 0.015f);
    benchmark::ClobberMemory();
  }
  report(state);
}
void BM_src_rotozoom(benchmark::State& state) { run(state, "rotozoom", {"alfa,128", "blend,0", "p2,b", "ans1,30"}); }
void BM_src_lumatron(benchmark::State& state) { run(state, "lumatron", {"pic2,b"}); }
void BM_src_picliner(benchmark::State& state) { run(state, "picliner", {"v1,64", "ver,1", "keep_bg,1"}); }
void BM_src_picslicer(benchmark::State& state) {
  if (state.range(2))
    run(state, "picslicer", {"shade,1", "v9,16", "overlay,1"});
  else
    run(state, "picslicer", {});
}
// Shifter's maps made in place of the pack's: a twirl table pulling from up
// to 3 pixels aside and 7 rows below, and a shift map of 0..15 pixels.
void shifter_maps(int32_t w, int32_t h) {
  ALLOC_MEM(&shifter.twirl_table, w * h, 1);
  gfx_picture_alloc8(&shifter.shift_map, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t r = uint32_t(y * w + x) * 2654435761u;
      const int32_t tx = std::min(std::max(x + int32_t(r >> 29) - 4, 0), w - 1), ty = std::min(y + int32_t(r >> 26 & 7), h - 1);
      shifter.twirl_table[y * w + x] = uint8_t((tx - x + 4) | (ty - y) << 3);
      shifter.shift_map.pixels[y * w + x] = uint8_t(r >> 20 & 15);
    }
  shifter.map_w = w, shifter.map_h = h;
}

void BM_src_shifter_all(benchmark::State& state) {
  log_set_observer(nullptr);
  source_env env(int(state.range(0)), int(state.range(1)), "shifter",
                 {"clear_count,9", "fade_speed,120", "shift_x,3", "shift_y,-2", "twirl", "shift", "fire"});
  shifter_maps(int32_t(state.range(0)), int32_t(state.range(1)));
  loop(state, env);
}
void BM_src_shifter_scroll(benchmark::State& state) { run(state, "shifter", {"shift_x,3", "shift_y,-2"}); }

void BM_src_twister(benchmark::State& state) {
  std::fill(std::begin(sound_spectrum), std::end(sound_spectrum), 0.01f);
  run(state, "twister", {"fft,1"});
  spectrum_reset();
}

void BM_src_twister_load(benchmark::State& state) {
  log_set_observer(nullptr);
  source_env env(1280, 720, "twister", {});
  for (auto _ : state) {
    source_call rec;
    src_twister(MSG_LOAD, &rec);
    benchmark::ClobberMemory();
  }
}

// Triangles corner (-10, -10), (10, -10), (0, 20) at depth 1: each covers the
// whole frame.
void BM_src_mapping(benchmark::State& state) {
  log_set_observer(nullptr);
  source_env env(int(state.range(0)), int(state.range(1)), "mapping", {});
  mapping_state* st = static_cast<mapping_state*>(deck_slots[0].state);
  st->count = MAPPING_TRIANGLES;
  for (int t = 0; t < MAPPING_TRIANGLES; ++t) {
    mapping_triangle& tri = st->triangles[t];
    tri.vertex1.x = -10, tri.vertex1.y = -10, tri.vertex2.x = 10, tri.vertex2.y = -10, tri.vertex3.x = 0, tri.vertex3.y = 20;
    tri.pic = t % 3;
  }
  st->active = 0;  // the edit copy stays out of the triangles
  loop(state, env);
}

void BM_src_memcpy(benchmark::State& state) {
  const size_t n = size_t(state.range(0)) * size_t(state.range(1));
  std::vector<uint32_t> a(n, 1), b(n, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::ClobberMemory();
  }
  report(state);
}

// The text sources, in a scratch folder with a data pack of DejaVu Sans and
// a 10-line banner text (fonts-dejavu-core):
//   src_banner/W/H     the 10-line text at size 48 revealed half way, cleared,
//                      rendered and copied every frame
//   src_banner_contended/W/H  the same while a second thread renders another
//                      deck showing the same banner (both take its lock)
//   src_typer/W/H      message 4 alone: clear and copy of a rendered
//                      two-line text at size 128, beside src_memcpy
struct text_env {
  std::filesystem::path old_dir, dir;
  std::vector<uint32_t> frame, frame2;
  std::vector<uint8_t> table;
  uint32_t* out = nullptr;
  uint32_t* out2 = nullptr;
  text_env(int w, int h, const char* source)
      : frame(size_t(w) * (h + 1)), frame2(size_t(w) * (h + 1)), table(384 * 256) {
    old_dir = std::filesystem::current_path();
    char tmpl[] = "/tmp/lv_bench_text_XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::current_path(dir);
    std::ifstream font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<uint8_t> font{std::istreambuf_iterator<char>(font_file), std::istreambuf_iterator<char>()};
    std::string text, list = "a text.txt font=sans.ttf size=48\n";
    for (int i = 0; i < 10; ++i) text += "Line " + std::to_string(i) + " of the banner text\n";
    std::vector<uint8_t> pack;
    std::string error;
    pack_build({{"fonts\\sans.ttf", font, PACK_FORM_PLAIN},
                {"fonts\\default.ttf", font, PACK_FORM_PLAIN},
                {"banner\\text.txt", {text.begin(), text.end()}, PACK_FORM_PACKED},
                {"banner\\list.txt", {list.begin(), list.end()}, PACK_FORM_PACKED}},
               &pack, &error);
    std::ofstream("lumenvortex.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    datapack_open("");
    ft_init();
    frame_setup(w, h, &table, &frame);
    ini_add_line("source_banner");
    ini_add_line("source_typer");
    sources_init();
    for (int d = 0; d < 2; ++d) attach_named(d, source);
    out = frame.data();
    out2 = frame2.data();
  }
  static void line(int d, const char* l) {
    source_call rec;
    rec.line = l;
    slot_call(d, MSG_APPLY_LINE, &rec);
  }
  ~text_env() {
    gfx_frames_free();
    banner_reset();
    typer_reset();
    decks_reset();
    ini_reset();
    ft_done();
    datapack_reset();
    gfx_mul_table = nullptr;
    gfx_frame = nullptr;
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }
};

// Two decks at the banner half revealed: the record clock stays where the
// reveal is half done.
void banner_half_way() {
  rec_clock_store(0);
  for (int d = 0; d < 2; ++d)
    for (const char* l : {"banner,banner\\text.txt", "time_show,20000", "time_cycle,9999999", "show"})
      text_env::line(d, l);
  rec_clock_store(10000);
}

void BM_src_banner(benchmark::State& state) {
  log_set_observer(nullptr);
  text_env env(int(state.range(0)), int(state.range(1)), "banner");
  banner_half_way();
  for (auto _ : state) {
    render_deck(0, &env.out);
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_src_banner_contended(benchmark::State& state) {
  log_set_observer(nullptr);
  text_env env(int(state.range(0)), int(state.range(1)), "banner");
  banner_half_way();
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop.load(std::memory_order_relaxed)) render_deck(1, &env.out2);
  });
  for (auto _ : state) {
    render_deck(0, &env.out);
    benchmark::ClobberMemory();
  }
  stop = true;
  other.join();
  report(state);
}

void BM_src_typer(benchmark::State& state) {
  log_set_observer(nullptr);
  text_env env(int(state.range(0)), int(state.range(1)), "typer");
  std::snprintf(typer_line(1), TYPER_LINE_SIZE, "LumenVortex|");
  std::snprintf(typer_line(2), TYPER_LINE_SIZE, "typed text");
  typer_set_size(128);
  for (auto _ : state) {
    render_deck(0, &env.out);
    benchmark::ClobberMemory();
  }
  report(state);
}

// The slider, in a scratch folder whose "dat" holds its lists and pictures:
//   src_slider_still/W/H    a held picture (the bank paused in its hold)
//   src_slider_cross/W/H/B  the cross-fade of blend type B half way
//   src_slider_change/W/H   message 2 changing the picture: one 4,000 x
//                           3,000 JPEG loaded and fitted to the frame
//   src_slider_change_ahead/W/H  the same after 400 ms of show: the JPEG
//                           loaded ahead meanwhile
//   src_slider_bank/W/H/J   message 6 changing the bank and a step: two
//                           4,000 x 3,000 JPEGs loaded and fitted, the busy
//                           one (J 1), a smooth one (J 2) or a photograph's
//                           likeness (J 3), the next one on
//                           the slider's loader thread meanwhile
struct slider_env {
  std::filesystem::path old_dir, dir;
  std::vector<uint32_t> frame;
  std::vector<uint8_t> table;
  uint32_t* out = nullptr;
  static void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // A busy 4,000 x 3,000 JPEG (noise at quality 100, 21 MB), made once.
  static const std::vector<uint8_t>& big_jpeg() {
    static const std::vector<uint8_t> bytes = fixture::jpeg(4000, 3000, JCS_RGB, 3, {90, 120, 150}, true);
    return bytes;
  }
  // A smooth one of the same size (slopes and slow waves, 0.9 MB), made once.
  static const std::vector<uint8_t>& smooth_jpeg() {
    static const std::vector<uint8_t> bytes =
        fixture::jpeg_rows(4000, 3000, JCS_RGB, 3, [](int y, std::vector<uint8_t>* row) {
          for (size_t i = 0; i < row->size(); ++i) {
            const int x = int(i / 3);
            (*row)[i] = uint8_t(60 + x / 40 + y / 75 + int(i % 3) * 15 + int(30 * std::sin((x + 2 * y) / 600.0)));
          }
        });
    return bytes;
  }
  // One as a camera makes it (slow waves under fine grain, quality 90).
  static const std::vector<uint8_t>& photo_jpeg() {
    static const std::vector<uint8_t> bytes = fixture::jpeg_rows(
        4000, 3000, JCS_RGB, 3,
        [](int y, std::vector<uint8_t>* row) {
          uint32_t h = uint32_t(y) * 2654435761u;
          for (size_t i = 0; i < row->size(); ++i) {
            const int x = int(i / 3);
            h = h * 1103515245u + 12345u;
            const int grain = int((h >> 16) % 25) - 12;
            const double wave = 50 * std::sin(x / 90.0 + y / 130.0) + 30 * std::sin((x - y) / 37.0);
            (*row)[i] = uint8_t(std::clamp(110 + int(i % 3) * 20 + int(wave) + grain, 0, 255));
          }
        },
        90);
    return bytes;
  }
  // Bank 1: three pictures, frame-sized TGAs (jpegs 0) or the big JPEG three
  // times, busy (1), smooth (2) or photo-like (3).
  slider_env(int w, int h, const char* bank_line, int jpegs) : frame(size_t(w) * (h + 1)), table(384 * 256) {
    old_dir = std::filesystem::current_path();
    char tmpl[] = "/tmp/lv_bench_slider_XXXXXX";
    dir = mkdtemp(tmpl);
    std::filesystem::current_path(dir);
    std::filesystem::create_directories("dat/slider/b");
    frame_setup(w, h, &table, &frame);
    pic_readers_connect();
    write("dat/slider/list.txt", {bank_line, bank_line + std::strlen(bank_line)});
    const std::string list = jpegs ? "big.jpg\nbig.jpg\nbig.jpg\n" : "p0.tga\np1.tga\np2.tga\n";
    write("dat/slider/b/list.txt", {list.begin(), list.end()});
    if (jpegs) {
      write("dat/slider/b/big.jpg", jpegs == 1 ? big_jpeg() : jpegs == 2 ? smooth_jpeg() : photo_jpeg());
    } else {
      std::vector<uint32_t> px(size_t(w) * h);
      for (int k = 0; k < 3; ++k) {
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u + uint32_t(k) * 40503u);
        tga_write(("slider\\b\\p" + std::to_string(k) + ".tga").c_str(), px.data(), w, h, PIC_32BIT, 1);
      }
    }
    ini_add_line("source_slider");
    sources_init();
    attach_named(0, "slider");
    out = frame.data();
  }
  static void line(const char* l) {
    source_call rec;
    rec.line = l;
    slot_call(0, MSG_APPLY_LINE, &rec);
  }
  static void step(uint8_t ms) {
    source_call rec;
    rec.time_step = ms;
    slot_call(0, MSG_TIME_STEP, &rec);
  }
  ~slider_env() {
    gfx_frames_free();
    slider_reset();
    decks_reset();
    ini_reset();
    gfx_mul_table = nullptr;
    gfx_frame = nullptr;
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }
};

slider_state* slider_state_of(int d) { return static_cast<slider_state*>(deck_slots[d].state); }

// Bank 1 paused at time t of its cycle, with blend b; then steps and renders.
void slider_run(benchmark::State& state, int32_t t, uint8_t blend) {
  log_set_observer(nullptr);
  slider_env env(int(state.range(0)), int(state.range(1)), "1 b 4000 1000\n", 0);
  slider.banks[1].blend = blend;
  slider_env::line("bank,1");
  slider_env::line(("time," + std::to_string(t)).c_str());
  slider_env::line("paused,1");
  slider_env::step(20);
  if (!slider_state_of(0)->next_pic.pixels) state.SkipWithError("the pictures did not load");
  loop(state, env.out);
}

void BM_src_slider_still(benchmark::State& state) { slider_run(state, 2000, 0); }
void BM_src_slider_cross(benchmark::State& state) { slider_run(state, 4500, uint8_t(state.range(2))); }

// Untimed: ms of show pass (the slider's loader threads work meanwhile).
void show_passes(benchmark::State& state, int ms) {
  state.PauseTiming();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  state.ResumeTiming();
}

// Each step of 200 ms moves to the next picture: the preloaded one becomes
// current and the following one loads. With pause 0 the changes come back to
// back, so the load ahead has no head start and the step waits for it whole;
// with 400 ms of show before each change, as in a show whose cycle leaves it
// the time, the picture after the next one has loaded ahead meanwhile. The
// time is what the engine thread waits at the change.
void slider_change_run(benchmark::State& state, int pause) {
  log_set_observer(nullptr);
  slider_env env(int(state.range(0)), int(state.range(1)), "1 b 100 100\n", 1);
  slider_env::line("bank,1");
  slider_env::step(20);
  if (!slider_state_of(0)->next_pic.pixels) state.SkipWithError("the pictures did not load");
  for (auto _ : state) {
    if (pause) show_passes(state, pause);
    slider_env::step(200);
    benchmark::ClobberMemory();
  }
  report(state);
}

void BM_src_slider_change(benchmark::State& state) { slider_change_run(state, 0); }
void BM_src_slider_change_ahead(benchmark::State& state) { slider_change_run(state, 400); }

// Each iteration changes the bank (1 and 2 by turns, both lists of the big
// JPEG) and steps: the new bank's current and next pictures load. A key can
// pick any bank, so nothing can be loaded ahead: the time is what the engine
// thread waits at every bank change, the current picture loading on it while
// the next loads on the slider's loader thread. 400 ms of show pass untimed
// before each change, as in a show, where the loads ahead of the bank left
// are done by then.
void BM_src_slider_bank(benchmark::State& state) {
  log_set_observer(nullptr);
  slider_env env(int(state.range(0)), int(state.range(1)), "1 b 100 100\n2 b 100 100\n", int(state.range(2)));
  slider_env::line("bank,1");
  slider_env::step(20);
  if (!slider_state_of(0)->next_pic.pixels) state.SkipWithError("the pictures did not load");
  int bank = 1;
  for (auto _ : state) {
    show_passes(state, 400);
    bank = 3 - bank;
    slider_env::line(bank == 1 ? "bank,1" : "bank,2");
    slider_env::step(20);
    benchmark::ClobberMemory();
  }
  if (!slider_state_of(0)->next_pic.pixels) state.SkipWithError("the pictures did not load");
  report(state);
  state.counters["file_mb"] = double(std::filesystem::file_size("dat/slider/b/big.jpg")) / 1e6;
}

// Picblur's "load" lines of a GIF the picture ceiling refuses, a 4 KB
// picture of another source released before each line (41 lines):
//   src_picblur_refused_lines  per line; "reads" counts the lines that read
//                     the file. The GIF is 24 images of 512 x 512 made
//                     here (the 164 KB released make room for none), or
//                     the file LV_REFUSED_GIF names.
void BM_src_picblur_refused_lines(benchmark::State& state) {
  log_set_observer(nullptr);
  const std::filesystem::path old_dir = std::filesystem::current_path();
  char tmpl[] = "/tmp/lv_bench_refused_XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  std::filesystem::current_path(dir);
  std::filesystem::create_directories("dat/pictures");
  if (const char* given = std::getenv("LV_REFUSED_GIF")) {
    std::filesystem::copy_file(old_dir / given, "dat/pictures/g.gif");
  } else {
    gifanim_begin(512, 512, 0);
    std::vector<uint32_t> px(512 * 512);
    for (uint32_t f = 0; f < 24; ++f) {
      for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u >> (f % 8)) + f * 40503u;
      gifanim_add_frame(px.data(), 4);
    }
    gifanim_write("dat/pictures/g.gif");
    gifanim_free();
  }
  std::vector<uint8_t> table(384 * 256);
  std::vector<uint32_t> frame(320 * 241);
  frame_setup(320, 240, &table, &frame);
  pic_readers_connect();
  ini_add_line("source_picblur");
  sources_init();
  attach_named(0, "picblur");
  std::vector<picture> others(size_t(state.max_iterations));
  for (picture& p : others) gfx_picture_alloc32(&p, 32, 32);
  picture_pixels_set_ceiling(picture_pixels_held() + 1000);
  int64_t reads = 0;
  size_t next = 0;
  for (auto _ : state) {
    free_loaded(&others[next]);
    others[next++].pixels = nullptr;
    const int64_t growths = gif_array_growths.load();
    source_call rec;
    rec.line = "load,g pictures\\g.gif";
    slot_call(0, MSG_APPLY_LINE, &rec);
    reads += gif_array_growths.load() != growths;
  }
  state.counters["reads"] = double(reads);
  if (picblur.count) state.SkipWithError("the GIF was not refused");
  for (picture& p : others)
    if (p.pixels) free_loaded(&p);
  gfx_frames_free();
  picblur_reset();
  decks_common_reset();
  alloc_reset();
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
}

#define SIZES ->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_src_memcpy) SIZES;
BENCHMARK(BM_src_black) SIZES;
BENCHMARK(BM_src_noise) SIZES;
BENCHMARK(BM_src_alfapic) SIZES;
BENCHMARK(BM_src_render) SIZES;
BENCHMARK(BM_src_picwave) SIZES;
BENCHMARK(BM_src_picplasma) SIZES;
BENCHMARK(BM_src_picmaze) SIZES;
BENCHMARK(BM_src_mtadist) SIZES;
BENCHMARK(BM_src_genetron_0) SIZES;
BENCHMARK(BM_src_genetron_1) SIZES;
BENCHMARK(BM_src_genetron_2) SIZES;
BENCHMARK(BM_src_genetron_max) SIZES;
BENCHMARK(BM_src_scheme_1) SIZES;
BENCHMARK(BM_src_scheme_6) SIZES;
BENCHMARK(BM_src_picblock) SIZES;
BENCHMARK(BM_src_picblur)->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1920, 1080, 0})->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_copper) SIZES;
BENCHMARK(BM_src_copper_full) SIZES;
BENCHMARK(BM_src_copper_td) SIZES;
BENCHMARK(BM_src_plasma) SIZES;
BENCHMARK(BM_src_scratch) SIZES;
BENCHMARK(BM_src_curves) SIZES;
BENCHMARK(BM_plasma_build_map)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_rotozoom) SIZES;
BENCHMARK(BM_src_lumatron) SIZES;
BENCHMARK(BM_src_picliner) SIZES;
BENCHMARK(BM_src_picslicer)->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1920, 1080, 0})->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_shifter_all) SIZES;
BENCHMARK(BM_src_shifter_scroll) SIZES;
BENCHMARK(BM_src_twister) SIZES;
BENCHMARK(BM_src_twister_load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_mapping) SIZES;
BENCHMARK(BM_src_scene_shader)->ArgsProduct({{1920}, {1080}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_picblur_scale_anim)->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_picblur_refused_lines)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_banner) SIZES;
BENCHMARK(BM_src_banner_contended) SIZES;
BENCHMARK(BM_src_typer) SIZES;
BENCHMARK(BM_src_slider_still) SIZES;
BENCHMARK(BM_src_slider_cross)->ArgsProduct({{1280}, {720}, {0, 1, 2}})->ArgsProduct({{1920}, {1080}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_src_slider_change) SIZES->UseRealTime()->Iterations(6);
BENCHMARK(BM_src_slider_change_ahead) SIZES->UseRealTime()->Iterations(6);
BENCHMARK(BM_src_slider_bank)
    ->ArgsProduct({{1280}, {720}, {1, 2, 3}})
    ->ArgsProduct({{1920}, {1080}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the engine thread's wait, not its own processor time
    ->Iterations(6);

}  // namespace
