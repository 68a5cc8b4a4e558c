// Stand-ins for the parts of the mixer that are not built yet. The mixer
// module replaces each by deleting it here.
#include "mixer/control/presets.h"
#include "mixer/control/shaders.h"
#include "mixer/finish/overlays.h"
#include "mixer/finish/transitions.h"
#include "mixer/mixer.h"

xfmotion_row xfmotion[] = {
    {"cross", nullptr, 1, nullptr, nullptr},        {"adds", nullptr, 1, nullptr, nullptr},
    {"blow", nullptr, 1, nullptr, nullptr},         {"stripe_shift", nullptr, 1, nullptr, nullptr},
    {"block_move", nullptr, 1, nullptr, nullptr},   {"motion", nullptr, 0, nullptr, nullptr},
    {"adds_blur", nullptr, 1, nullptr, nullptr},    {nullptr, nullptr, 0, nullptr, nullptr},
};
xf_request_state xf_request;

fx_overlay_row fx_overlays[] = {
    {"fade", nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"rgb_split", nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_osci", nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_hex", nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_lines", nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"flash", nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"pic", nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
};
uint8_t fx_overlay_count = 0;

void preset_command(const char*) {}
// Empty banks: no thumbnails, empty names, no preset found.
picture* preset_thumb(int32_t, int32_t) { return nullptr; }
namespace {
char preset_no_name[1];
}
char* preset_name_any(int32_t, int32_t) { return preset_no_name; }
int32_t preset_find_name(const char*, int32_t*, int32_t*) { return 1; }
void launcher_add_preset(const char*, uint8_t) {}
void launcher_records_reload(const char*) {}
void launcher_records_add(const char*) {}


// Mixer frame steps of modules still being built.
#include <cstring>
#include <utility>

#include "gfx/picture.h"
#include "mixer/frame_neighbours.h"

uint32_t** fader_frame_a = nullptr;

// The blur sequence moves one entry a frame; no blur is drawn.
const char* mblur_mode_name() {
  mixer_state& m = mixer;
  if (!m.blur_seq_play) return m.blur_mode;
  int i = static_cast<int>(m.blur_seq_pos);
  if (i < 0 || i >= MIXER_HISTORY) i = 0;
  m.blur_seq_pos += 1.0f;
  if (m.blur_seq_pos >= 8.0f) m.blur_seq_pos -= 8.0f;
  return m.blur_history[i];
}
void mixer_blur_step(const char*) {}
void mixer_blur_exchange() {}
// The mix unchanged into the output frame.
void mixer_colour_step() {
  if (gfx_frame && gfx_frame2 && gfx_frame != gfx_frame2)
    std::memcpy(gfx_frame2, gfx_frame, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
}
void time_distort_apply(uint32_t*, int32_t* filled) { *filled = 1; }

void frame_shift(uint32_t* dst, const uint32_t* src, int32_t dx, int32_t dy) {
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  if (w <= 0 || h <= 0) return;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const int64_t sx = ((x - dx) % w + w) % w, sy = ((y + dy) % h + h) % h;
      dst[y * w + x] = src[sy * w + sx];
    }
}

// No preset is marked for the auto-change yet.
int32_t preset_count_marked() { return 0; }
int32_t preset_find_marked(int32_t, int32_t*, int32_t*) { return 1; }
void preset_activate(int32_t, int32_t) {}
