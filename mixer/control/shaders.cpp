// The GL shader list: the shaders read at engine start from the typed list
// "lumenvortex\shaders\list.txt", and the mixing settings of the GL stage
// that the "shader" command sets and state snapshots write back.
#include "mixer/control/shaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/confman.h"
#include "core/decks/input_state.h"
#include "core/decks/source.h"
#include "gfx/gl/glgpu.h"
#include "gfx/picture.h"

namespace {

// Reads the shader list into consecutive entries, compiles the files it can read, and keeps the
// mixing settings that script lines change. A list row becomes an entry, whose file goes through
// compile_entry to the compile service; choosing a shader by name or hot key ends in the select
// service. shader_write_state writes settings in the same key and value form that shader_command
// reads. Parameters exist as an entry's defaults, an entry's own set and the live set in
// shader_mix_state, and a "param" line changes the live set only.
constexpr const char* SHADER_DIR = "lumenvortex\\shaders\\";
constexpr const char* MIX_POINTS = "output|mix1|mix2|mix3|src1|src2|src3|src4";
constexpr const char* MIX_FADERS = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";

constexpr shader_services shader_real_services = {glgpu_compile, glgpu_select};

// Entry i's file read from the data pack and handed to the GL stage; 1
// when it could not be read.
int32_t compile_entry(int32_t i) {
  char* text = nullptr;
  // A failed read leaves `loaded` as it was: load_list then clears the whole entry, while
  // shader_reload clears only the flag.
  if (load_file(shader_list[i].path, &text, 0) < 0) return 1;
  shader_list[i].loaded = 1;
  shader_svc.compile(i, text);
  // The text is freed as soon as compile returns, so a service put into shader_svc must not keep
  // the pointer.
  std::free(text);
  return 0;
}

// The list read into the entries, count set and the current entry's
// parameters made live; the mixing settings stay.
void load_list() {
  char key = 0;
  char file[260] = {};
  int32_t param[4] = {};
  confman_col* cols = confman_shaders_cols;
  cols[0].dest = &key;
  cols[1].dest = file;
  for (int k = 0; k < 4; k++) cols[2 + k].dest = &param[k];
  int32_t i = 0;
  if (confman_open(&confman_shaders)) {
    for (;;) {
      // Cleared for each row, so a parameter that a row leaves out does not carry over from the
      // row before.
      std::memset(param, 0, sizeof param);  // key and file keep the last row's values
      // The bound is tested before the read, so shader_list[i] stays inside the array when the
      // list has more rows than entries.
      if (i >= SHADER_ENTRIES || !confman_read_row(&confman_shaders, cols)) break;
      shader_entry& e = shader_list[i];
      e.key = key;
      std::snprintf(e.path, sizeof e.path, "%s%s", SHADER_DIR, file);
      std::snprintf(e.name, sizeof e.name, "%s", file);
      std::memcpy(e.param, param, sizeof param);
      std::memcpy(e.default_param, param, sizeof param);
      if (compile_entry(i)) {
        log_printf("error loading shader: %s", e.path);
        // Since i stays, the next row takes this place: if the third of five rows fails, the
        // fourth lands at index 2 and the count ends at 4.
        e = shader_entry{};  // the slot is not used up
        continue;
      }
      i++;
    }
    confman_close(&confman_shaders);
  }
  // The columns point at locals of this function and outlive it, so their destinations must be
  // cleared before it returns.
  for (confman_col* c = cols; c->type != CONFMAN_END; c++) c->dest = nullptr;
  // The count bounds the searches by name and key. After a shorter reload, older entries beyond it
  // stay in the array but are not found; a list that cannot be opened gives 0.
  shader_mix_state.count = i;
  std::memcpy(shader_mix_state.param, shader_list[shader_mix_state.current].param, sizeof shader_mix_state.param);
}

void select_entry(int32_t i) { shader_svc.select(i); }

int32_t find_name(const char* name) {
  for (int32_t i = 0; i < shader_mix_state.count; i++)
    if (std::strcmp(shader_list[i].name, name) == 0) return i;
  return -1;
}

// Sets the stage's pointer and the shared input pointer together, so the two agree. With a size of
// 640, "700" gives 639.
void set_pointer(int32_t* dest, int32_t* pointer, const char* value, int32_t size) {
  *dest = *pointer = atoi_clamp(value, 0, size - 1);
}

}  // namespace

shader_services shader_svc = shader_real_services;

void glshaders_load() {
  // The settings are zeroed before load_list runs, because it copies the parameters of the current
  // entry, by then entry 0, into them.
  shader_mix_state = shader_mix{};
  shader_mix_state.on = 0;
  shader_mix_state.mix_level = 255;
  // The pointer starts at half the width and a quarter of the height: 320, 120 for a 640 by 480
  // frame.
  shader_mix_state.mouse_x = gfx_frame_width >> 1;
  shader_mix_state.mouse_y = gfx_frame_height >> 2;
  log_line("> glshaders < load");
  for (shader_entry& e : shader_list) e = shader_entry{};
  load_list();
}

void glshaders_reload_list() { load_list(); }

void shader_command(source_call* call) {
  const char* line = call->line;
  const char* comma = std::strchr(line, ',');
  if (!comma) return;
  char key[64];
  std::snprintf(key, sizeof key, "%.*s", int(comma - line), line);
  // The value is all that follows the first comma, so further commas belong to it.
  const char* value = comma + 1;
  shader_mix& s = shader_mix_state;
  if (std::strcmp(key, "name") == 0) {
    const int32_t i = find_name(value);
    // An unknown name changes nothing, not even `on`.
    if (i < 0) return;
    select_entry(i);
    s.on = 1;
  } else if (std::strcmp(key, "mix_point") == 0) {
    option_parse(&s.mix_point, value, MIX_POINTS);
  } else if (std::strcmp(key, "mix_level") == 0) {
    s.mix_level = atoi_clamp(value, 0, 255);
  } else if (std::strcmp(key, "mix_fader") == 0) {
    option_parse(&s.mix_fader, value, MIX_FADERS);
  } else if (std::strcmp(key, "mix_dir") == 0) {
    if (std::strcmp(value, "up") == 0) s.mix_dir = 0;
    if (std::strcmp(value, "down") == 0) s.mix_dir = 1;
  } else if (std::strcmp(key, "mix_gen") == 0) {
    s.mix_gen = uint8_t(parse_off_or_mode(value));
  } else if (std::strcmp(key, "mouse_x") == 0) {
    set_pointer(&s.mouse_x, &input.x, value, gfx_frame_width);
  } else if (std::strcmp(key, "mouse_y") == 0) {
    set_pointer(&s.mouse_y, &input.y, value, gfx_frame_height);
  } else if (std::strncmp(key, "param", 5) == 0 && key[5] >= '1' && key[5] <= '4' && key[6] == 0) {
    s.param[key[5] - '1'] = atoi_clamp(value, -512, 512);
  }
}

// The name line goes out first, so on reading back the parameter lines come after its select call.
// `on` has no line of its own, as reading the name line sets it.
void shader_write_state(source_call* call) {
  const shader_mix& s = shader_mix_state;
  char line[600];
  char name[32];
  std::snprintf(line, sizeof line, "name,%s", shader_list[s.current].name);
  call->write_line(line);
  option_name(line, sizeof line, "mix_point", s.mix_point, MIX_POINTS);
  call->write_line(line);
  std::snprintf(line, sizeof line, "mix_level,%d", s.mix_level);
  call->write_line(line);
  option_name(line, sizeof line, "mix_fader", s.mix_fader, MIX_FADERS);
  call->write_line(line);
  std::snprintf(line, sizeof line, "mix_dir,%s", s.mix_dir ? "down" : "up");
  call->write_line(line);
  if (s.mix_gen) {
    std::snprintf(line, sizeof line, "mix_gen,%d", s.mix_gen);
    call->write_line(line);
  }
  std::snprintf(line, sizeof line, "mouse_x,%d", s.mouse_x);
  call->write_line(line);
  std::snprintf(line, sizeof line, "mouse_y,%d", s.mouse_y);
  call->write_line(line);
  for (int k = 0; k < 4; k++) {
    std::snprintf(name, sizeof name, "param%d,%d", k + 1, s.param[k]);
    call->write_line(name);
  }
}

void shader_select_key(char key) {
  for (int32_t i = 0; i < shader_mix_state.count; i++)
    if (shader_list[i].key == key && shader_list[i].loaded) {
      select_entry(i);
      return;
    }
}

// The entry keeps its index, name and path after a failed read, so a later reload that succeeds
// sets `loaded` and its hot key works again.
void shader_reload(int32_t i) {
  if (compile_entry(i)) {
    log_printf("error reloading shader: %s", shader_list[i].path);
    shader_list[i].loaded = 0;
  }
}

void shader_params_reset() {
  shader_entry& e = shader_list[shader_mix_state.current];
  std::memcpy(e.param, e.default_param, sizeof e.param);
  std::memcpy(shader_mix_state.param, e.default_param, sizeof e.param);
}

void shaders_reset() {
  shader_mix_state = shader_mix{};
  for (shader_entry& e : shader_list) e = shader_entry{};
  shader_svc = shader_real_services;
}
