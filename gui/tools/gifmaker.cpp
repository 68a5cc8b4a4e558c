// The GIF maker tool. The rectangle is dragged out on the tool's view (or
// typed into the panel); captures copy it out of the finished frame of the
// frame before into the tool slot's work buffer and hand it to the GIF
// writer, which holds the one animation.
#include "gui/tools/gifmaker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/startup/clock.h"
#include "gfx/files/gif_anim.h"
#include "gfx/frames.h"
#include "gfx/raster/pixel.h"
#include "gui/core/colours.h"
#include "gui/widgets/panel_frame.h"
#include "plat/fs.h"

namespace {

// Panel clicks and drags only change fields of the state; the work happens later. The time step
// brings the rectangle and the fixed size into agreement, then the render carries out pending
// requests in the order erase, capture, save and draws the view. A frame count of 0 marks that the
// next capture has to begin a new animation. The panel's widgets hold addresses inside the
// template, so it is reset by assignment and stays where it is.
struct gifmaker_module {
  gifmaker_state templ;
  source_panel panel;
};
gifmaker_module gifmaker;

void gifmaker_attach() {
  gifmaker_state& t = gifmaker.templ;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  t = gifmaker_state{};
  t.ex = w - 1;
  t.ey = h - 1;
  t.snap_fps = 25;
  t.frame_delay = 25;
  t.delay_from_fps = 1;
  t.repeat = 1;
  t.endless = 1;
  // Counting from now makes auto snap wait one full interval before its first frame.
  t.last_snap = frame_clock;
  t.fix_dim = ini_has("gifmaker_fixdim") ? 1 : 0;
  // The upper bound is w - 1, so 4000 configured on a 1920 wide frame becomes 1919. The clamp
  // needs a frame at least one pixel wide.
  t.fix_wid = std::clamp(ini_has("gifmaker_wid") ? ini_get_int("gifmaker_wid") : 512, 0, w - 1);
  t.fix_hei = std::clamp(ini_has("gifmaker_hei") ? ini_get_int("gifmaker_hei") : 512, 0, h - 1);
  // Centres the first corner: 512 in a width of 1920 gives (1920 - 512) >> 1 = 704. The second
  // corner is left to the step, which puts it at 704 + 511 = 1215.
  if (t.fix_dim) {
    t.sx = (w - t.fix_wid) >> 1;
    t.sy = (h - t.fix_hei) >> 1;
  }
}

// One axis of the fixed-size rectangle: the second corner fix - 1 past the
// first, or the rectangle moved to the edge when it does not fit.
void fit_axis(int32_t* s, int32_t* e, int32_t fix, int32_t size) {
  const int32_t end = std::min(*s + fix - 1, size - 1);
  // With size 1920, fix 512 and a start of 1600, end is cut to 1919 and only 320 pixels remain, so
  // the rectangle goes to 0..511. A start of 100 fits and gives 100..611.
  if (fix > end - *s + 1) {
    *s = 0;
    *e = fix - 1;
  } else {
    *e = end;
  }
}

// With fixed dimensions the size rules and the second corner is recomputed, overriding what a drag
// wrote there. Otherwise the corners rule and the size fields follow them: corners 100 and 199 are
// both inside, giving 100.
void gifmaker_step(gifmaker_state* st) {
  if (st->fix_dim) {
    fit_axis(&st->sx, &st->ex, st->fix_wid, gfx_frame_width);
    fit_axis(&st->sy, &st->ey, st->fix_hei, gfx_frame_height);
  } else {
    st->fix_wid = st->ex - st->sx + 1;
    st->fix_hei = st->ey - st->sy + 1;
  }
}

void gifmaker_input(const source_call* rec, gifmaker_state* st) {
  const input_state* in = rec->input;
  if (!in || in->type != 3) return;
  if (in->left) {
    // Only the first event with the button down sets the first corner; later ones move the second
    // until a release clears dragging.
    if (!st->dragging) st->sx = in->x, st->sy = in->y;
    st->ex = in->x, st->ey = in->y;
    st->dragging = 1;
  } else {
    st->dragging = 0;
  }
}

// The corners' rectangle held inside the frame; 0 when nothing of it is left.
int fix_crop(gifmaker_state* st) {
  // A drag up or to the left leaves the second corner before the first, so the corners are sorted
  // before they are cut to the frame.
  const int32_t l = std::max(std::min(st->sx, st->ex), 0);
  const int32_t t = std::max(std::min(st->sy, st->ey), 0);
  const int32_t r = std::min(std::max(st->sx, st->ex), gfx_frame_width - 1);
  const int32_t b = std::min(std::max(st->sy, st->ey), gfx_frame_height - 1);
  if (r < l || b < t) return 0;
  st->crop_left = l, st->crop_top = t;
  st->crop_width = r - l + 1, st->crop_height = b - t + 1;
  return 1;
}

void capture(gifmaker_state* st) {
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, DECK_TOOL);
  // Leaving here, or on an empty rectangle below, keeps snap_request and last_snap as they were,
  // so the capture is tried again at the next render.
  if (!work || !*work || !gfx_frame2) return;
  // Size and loop count are handed over once, when the animation begins. Moving the rectangle
  // later does not change the crop until an erase sets frames back to 0.
  if (st->frames == 0) {
    if (!fix_crop(st)) return;
    gifanim_begin(st->crop_width, st->crop_height, gifmaker_loop_count(st));
  }
  // Rows are packed without gaps in the work buffer, crop_width pixels apart, while the source
  // rows lie a whole frame width apart.
  for (int32_t r = 0; r < st->crop_height; ++r)
    std::memcpy(*work + size_t(r) * st->crop_width,
                gfx_frame2 + size_t(st->crop_top + r) * gfx_frame_width + st->crop_left,
                size_t(st->crop_width) * 4);
  // Whole hundredths of a second: 25 fps gives 4, and 30 fps gives 3 because the division drops
  // the remainder.
  gifanim_add_frame(*work, st->delay_from_fps ? 100 / st->snap_fps : st->frame_delay);
  st->frames++;
  st->last_snap = frame_clock;
  st->snap_request = 0;
}

// The date-and-time name in the snapshot folder, created under the working
// folder so that a name taken in the same second gets a number instead of
// being overwritten.
void gifmaker_save() {
  char stamp[16];
  date_time_string(stamp);
  std::string name = ini_has("snap_dir") ? std::string(ini_get_str("snap_dir")) + "\\lvx-" : "snap\\lvx-";
  name += stamp;
  name += ".gif";
  if (name[0] != '/') {
    char cwd[4096];
    if (fs_current_dir(cwd, sizeof cwd) > 0) name = std::string(cwd) + "/" + name;
  }
  std::string created;
  // The name really taken comes back in created and may differ from the one asked for, so the
  // writer must be given created. The descriptor is closed first because the writer opens the file
  // by name.
  const int fd = file_create(name.c_str(), 0, 0, &created);
  if (fd < 0) {
    log_printf("error saving %s", name.c_str());
    return;
  }
  fs_close(fd);
  if (!gifanim_write(created.c_str())) log_printf("error saving %s", created.c_str());
}

void draw_view(uint32_t* f, const gifmaker_state* st) {
  if (gfx_frame2) std::memcpy(f, gfx_frame2, size_t(gfx_frame_width) * gfx_frame_height * 4);
  gfx_rect_aa(f, st->sx - 1, st->sy - 1, st->ex + 1, st->ey + 1, BLACK, 128);
  gfx_rect_aa(f, st->sx, st->sy, st->ex, st->ey, AMBER, 200);
  gfx_rect(f, st->sx - 1, st->sy - 1, st->sx + 1, st->sy + 1, AMBER);
  gfx_rect(f, st->ex - 1, st->ey - 1, st->ex + 1, st->ey + 1, AMBER);
}

void gifmaker_render(source_call* rec, gifmaker_state* st) {
  // Erase comes first and also cancels a snap or save still pending, so those requests do not act
  // on an emptied animation.
  if (st->erase_request) {
    gifanim_free();
    st->frames = 0;
    st->snap_request = st->save_request = st->erase_request = 0;
  }
  // At 25 fps a new frame is due once frame_clock has moved on by 1000 / 25 = 40. Capturing before
  // the save below puts a frame requested in the same render into the file.
  if (st->snap_request || (st->auto_snap && frame_clock - st->last_snap >= 1000 / st->snap_fps)) capture(st);
  if (st->save_request) {
    gifmaker_save();
    st->save_request = 0;
  }
  draw_view(*rec->frame, st);
}

// ---- panel -----------------------------------------------------------------------

gifmaker_state& gt = gifmaker.templ;

// The maximum starts at 0 because it depends on the frame size; gifmaker_panel fills it in before
// the panel is built.
wt_int_fmt_def corner_field(const char* format, int32_t* value) {
  return wt_int_fmt_def{format, 0, 0, 4, value, -1, "^DESC^", -1};
}
wt_int_def count_field(const char* label, int32_t min, int32_t max, int32_t* value) {
  return wt_int_def{label, min, max, value, -1, "^DESC^", -1};
}
wt_int_fmt_def sx_field = corner_field("%04d--sx", &gt.sx);
wt_int_fmt_def sy_field = corner_field("%04d--sy", &gt.sy);
wt_int_fmt_def ex_field = corner_field("%04d--ex", &gt.ex);
wt_int_fmt_def ey_field = corner_field("%04d--ey", &gt.ey);
wt_int_fmt_def fix_wid_field = corner_field("%04d--fix wid", &gt.fix_wid);
wt_int_fmt_def fix_hei_field = corner_field("%04d--fix hei", &gt.fix_hei);
wt_int_def frames_field = count_field("--frames", 0, 999, &gt.frames);
// The lower limit of 1 matters: both the capture interval and the frame delay divide by this
// value.
wt_int_def fps_field = count_field("--snap fps", 1, 100, &gt.snap_fps);
wt_int_def delay_field = count_field("--frame delay", 0, 999, &gt.frame_delay);
wt_int_def repeat_field = count_field("--repeat", 0, 65536, &gt.repeat_count);
// The order of the entries must match the item numbers tested in gifmaker_menu.
wt_text_menu_of<4> gif_menu{{4, gifmaker_menu},
                            {{0, 0, "create", ""}, {10, 0, "add frame", ""}, {0, 2, "save", ""}, {10, 2, "erase", ""}}};
wt_toggle_def auto_toggle = panel_toggle(&gt.auto_snap, "auto snap~166~#05#~160~~161~", "auto snap~166~#01#~162~~163~");
wt_toggle_def fix_toggle = panel_toggle(&gt.fix_dim, "fix dim~166~#05#~160~~161~", "fix dim~166~#01#~162~~163~");
wt_toggle_def delay_toggle =
    panel_toggle(&gt.delay_from_fps, "snap delay~166~#05#~160~~161~", "snap delay~166~#01#~162~~163~");
wt_toggle_def repeat_toggle = panel_toggle(&gt.repeat, "repeat~166~#05#~160~~161~", "repeat~166~#01#~162~~163~");
wt_toggle_def endless_toggle = panel_toggle(&gt.endless, "endless~166~#05#~160~~161~", "endless~166~#01#~162~~163~");

const gui_placement gifmaker_rows[] = {
    {wt_int_fmt, 1, 1, &sx_field},         {wt_int_fmt, 1, 2, &sy_field},       {wt_int_fmt, 1, 3, &ex_field},
    {wt_int_fmt, 1, 4, &ey_field},         {wt_int, 20, 1, &frames_field},      {wt_text_menu, 20, 3, &gif_menu},
    {wt_toggle, 20, 7, &auto_toggle},      {wt_int, 20, 8, &fps_field},         {wt_toggle, 1, 10, &fix_toggle},
    {wt_int_fmt, 1, 11, &fix_wid_field},   {wt_int_fmt, 1, 12, &fix_hei_field}, {wt_int, 1, 7, &delay_field},
    {wt_toggle, 1, 8, &delay_toggle},      {wt_toggle, 20, 10, &repeat_toggle}, {wt_int, 20, 11, &repeat_field},
    {wt_toggle, 20, 12, &endless_toggle},  {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void gifmaker_panel(source_call* rec) {
  for (wt_int_fmt_def* f : {&sx_field, &ex_field, &fix_wid_field}) f->max = gfx_frame_width - 1;
  for (wt_int_fmt_def* f : {&sy_field, &ey_field, &fix_hei_field}) f->max = gfx_frame_height - 1;
  panel_pair_build(rec, &gifmaker.panel, "GIFMAKER", gifmaker_rows);
}

}  // namespace

// Endless and the count matter only while repeat is on; with repeat off the result is 0 whatever
// they hold.
int32_t gifmaker_loop_count(const gifmaker_state* st) {
  if (!st->repeat) return 0;
  return st->endless ? 65535 : st->repeat_count;
}

gifmaker_state* gifmaker_template() { return &gifmaker.templ; }

void gifmaker_menu(int32_t item) {
  gifmaker_state& t = gifmaker.templ;
  // Create and erase do the same thing: the new animation itself starts at the first capture after
  // the erase.
  if (item == 0 || item == 3) t.erase_request = 1;
  if (item == 1) t.snap_request = 1;
  if (item == 2) t.save_request = 1;
}

void src_gifmaker(uint8_t msg, source_call* rec) {
  gifmaker_state* st = static_cast<gifmaker_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      rec->has_window = 1;
      gif_fixed_palette();
      break;
    case MSG_ATTACH: gifmaker_attach(); break;
    case MSG_TIME_STEP:
      if (st) gifmaker_step(st);
      break;
    case MSG_INPUT:
      if (st) gifmaker_input(rec, st);
      break;
    case MSG_RENDER:
      if (st) gifmaker_render(rec, st);
      break;
    case MSG_BUILD_GUI: gifmaker_panel(rec); break;
    default: break;
  }
  source_report(rec, &gifmaker.templ, sizeof(gifmaker_state));
}

// This leaves zeros, not the defaults of gifmaker_attach, so snap_fps is 0 until the next attach.
void gifmaker_reset() {
  panel_release(&gifmaker.panel);
  gifanim_free();
  gifmaker.templ = gifmaker_state{};
}
