// The shaders tool: the GL shader stage's read-back as a deck's frame, and a
// panel that picks the shader, where and how its picture is mixed in and its
// four parameters.
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "gfx/gl/glgpu.h"
#include "gfx/picture.h"
#include "gfx/raster/pixel.h"
#include "gui/tools/tools.h"
#include "gui/widgets/panel_frame.h"
#include "mixer/control/shaders.h"

// Shows the GL shader stage's picture in a deck and edits the stage's settings from a panel.
// src_shaders takes the messages: loading allocates the read-back buffer and hands it to
// shader_mix_state, input picks shaders by key and records the pointer, and each render asks for a
// read-back and copies the last finished one. Most panel widgets point straight at fields of
// shader_mix_state, while choosing, reloading and resetting go through callbacks. Until a load has
// supplied the buffer, a render only clears the frame.
shaders_module shaders_tool;

namespace {

source_panel shaders_panel;

size_t frame_bytes() { return size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4; }

// A repeated load replaces the buffer, so the old one is freed first; on the first load the
// pointer is null and free does nothing. The new address must reach grab_buffer, because the stage
// would otherwise go on using the freed one.
void shaders_load(source_call* rec) {
  // The engine drops "glgpu" when the stage failed to open.
  if (!ini_has("glgpu")) {
    log_line("glgpu not initialized!");
    rec->error = 1;
  }
  std::free(shaders_tool.shader_frame);
  ALLOC_MEM(&shaders_tool.shader_frame, int32_t(frame_bytes()), 1);
  shader_mix_state.grab_buffer = shaders_tool.shader_frame;
}

void shaders_input(const source_call* rec) {
  if (const char key = source_key(rec)) {
    shader_select_key(key);
    return;
  }
  // The position follows only events of type 3 with the left button down, so it stays where the
  // last drag ended.
  const input_state* in = rec->input;
  if (in && in->type == 3 && in->left) {
    shader_mix_state.mouse_x = in->x;
    shader_mix_state.mouse_y = in->y;
  }
}

void shaders_render(source_call* rec) {
  shader_mix& s = shader_mix_state;
  // Asked for on every render, so the picture copied below comes from a request made earlier.
  // Clearing grab_done makes each read-back count once; a render that finds no new one clears the
  // frame.
  s.grab_request = 1;
  if (s.grab_done && shaders_tool.shader_frame) {
    std::memcpy(*rec->frame, shaders_tool.shader_frame, frame_bytes());
    s.grab_done = 0;
  } else {
    gfx_clear_frame(*rec->frame);
  }
}

// ---- panel ---------------------------------------------------------------------
shader_mix& sm = shader_mix_state;

wt_cycle_named_def name_cycle{0, &shaders_tool.shader_index, -1, shader_name_text, nullptr, nullptr};
wt_button_def reload_button{"#09#~133~reload~134~", shader_reload_click, ""};
wt_label_def point_label{"#02#point~166~"};
wt_cycle_of<8> point_cycle{{8, &sm.mix_point, -1},
                           {{"#00#OUTPUT", ""},
                            {" #01#MIX~1~ ", ""},
                            {" #05#MIX~2~ ", ""},
                            {" #00#MIX~3~ ", ""},
                            {" #40#SRC~1~#00# ", ""},
                            {" #50#SRC~2~#00# ", ""},
                            {" #60#SRC~3~#00# ", ""},
                            {" #f7#SRC~4~#00# ", ""}}};
wt_toggle_def on_toggle = panel_toggle(&sm.on, "#05#shaders~166~#05#~160~~161~", "#0a#shaders~166~#01#~162~~163~");
wt_bar_def shader_level_bar{0, "", 5, 8, 0, 255, &sm.mix_level, -1, "^HELP", 0, nullptr, {}, 0};
wt_int_def level_field = panel_int("#02#~169~~167~~170~level", 0, 255, &sm.mix_level);
wt_cycle_of<10> fader_cycle{{10, &sm.mix_fader, -1},
                            {{"CRS", ""},
                             {"LUM", ""},
                             {"LSH", ""},
                             {"COL", ""},
                             {"ADD", ""},
                             {"ADS", ""},
                             {"DIF", ""},
                             {"OFF", ""},
                             {"LMC", ""},
                             {"LCI", ""}}};
wt_toggle_def dir_toggle{&sm.mix_dir, -1, "#03#dir~166~#00#~24~", "", "#03#dir~166~#00#~25~", ""};
wt_gen_link_def gen_link{3, 4, &sm.mix_gen, "^HELP^", 0, 0, -1, -1};
// The pad and the first two bars edit the same param[0] and param[1] over the same range of -512
// to 512.
wt_xy_def param_pad = panel_pad(65, 65, -512, 512, -512, 512, 0, 0, &sm.param[0], &sm.param[1], panel_pad_cross);
wt_bar_def param_bar(const char* label, int k) {
  wt_bar_def b = panel_bar(label, 2051, -512, 512, &sm.param[k]);
  b.help = "^DESC^";
  return b;
}
wt_bar_def param_bars[4] = {param_bar("#02#p 1", 0), param_bar("#02#p 2", 1), param_bar("#02#p 3", 2),
                            param_bar("#02#p 4", 3)};
wt_button_def reset_button{"#09#~133~r~134~", shader_reset_click, ""};

// Each row gives a widget type, its position and its definition. The GUI_PLACEMENT_END row closes
// the list, so new rows go before it.
const gui_placement shaders_rows[] = {
    {wt_cycle_named, 1, 1, &name_cycle}, {wt_button, 38, 1, &reload_button}, {wt_label, 1, 3, &point_label},
    {wt_cycle, 8, 3, &point_cycle},      {wt_toggle, 36, 3, &on_toggle},     {wt_bar, 1, 5, &shader_level_bar},
    {wt_int, 2, 13, &level_field},       {wt_cycle, 7, 5, &fader_cycle},     {wt_toggle, 7, 7, &dir_toggle},
    {wt_gen_link, 7, 9, &gen_link},      {wt_xy, 21, 5, &param_pad},         {wt_bar, 30, 5, &param_bars[0]},
    {wt_bar, 34, 5, &param_bars[1]},     {wt_bar, 39, 5, &param_bars[2]},    {wt_bar, 43, 5, &param_bars[3]},
    {wt_button, 43, 15, &reset_button},  {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

const char* shader_name_text(int32_t i) {
  char* name = shaders_tool.name;
  // Padding to a fixed width lets a short name overwrite a longer one: a name of 6 characters is
  // followed by 26 spaces. The text lives in shaders_tool.name, so the next call overwrites what
  // an earlier one returned.
  std::memset(name, ' ', 32);
  name[32] = 0;
  if (i < 0 || i >= SHADER_ENTRIES) return name;
  const char* text = shader_name(i);
  const size_t n = strnlen(text, 32);
  std::memcpy(name, text, n);
  // Asking for a name also switches the stage to that entry, so this must not be called just to
  // list names. The comparison avoids selecting the current shader again.
  if (i != shader_mix_state.current) glgpu_select(i);
  return name;
}

void shader_reload_click() {
  const int32_t i = shader_mix_state.current;
  if (i >= 0 && i < SHADER_ENTRIES) shader_reload(i);
}

void shader_reset_click() { shader_params_reset(); }

void src_shaders(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD:
      shaders_load(rec);
      break;
    case MSG_INPUT:
      shaders_input(rec);
      break;
    case MSG_RENDER:
      shaders_render(rec);
      break;
    case MSG_BUILD_GUI:
      // The name cycle offers the entries the list holds now. The windows of
      // an earlier build put their copies back when released, so they go
      // first.
      panel_release(&shaders_panel);
      name_cycle.count = shader_mix_state.count;
      panel_pair_build(rec, &shaders_panel, "SHADERS", shaders_rows);
      break;
    default:
      break;
  }
  source_report(rec, &shaders_tool.templ, 1);
}

void shaders_tool_reset() {
  panel_release(&shaders_panel);
  // Withdraw the buffer from the stage before freeing it, but leave a buffer that someone else has
  // set. The final assignment then nulls the pointer, so a second reset is harmless.
  if (shader_mix_state.grab_buffer == shaders_tool.shader_frame) shader_mix_state.grab_buffer = nullptr;
  std::free(shaders_tool.shader_frame);
  shaders_tool = shaders_module{};
}
