// The engine and sources tables of the configuration editor.
#include "gui/setup/options.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/text.h"
#include "core/config/ini.h"
#include "gui/core/widget.h"

namespace {

// Holds the configuration editor's four option tables and turns configuration values into row
// values. The constant tables are templates; setup_options_reset copies them into the live tables,
// once at program start and again on request. setup_options_fill then overwrites the live rows
// from the INI store, and setup_fkeys_read adds the function-key numbers, so it has to run after
// the fill, which zeroes them. Integer limits and defaults are parsed out of the spec string when
// needed, choices are stored as an index into a '|' list, and configured texts live in a separate
// buffer that the rows point into.
constexpr setup_option row(uint8_t flags, uint8_t on, const char* key, uint8_t kind = SK_SWITCH,
                           const char* title = nullptr, const char* spec = nullptr, int32_t value = 0) {
  return setup_option{flags, on, key, kind, title, spec, nullptr, nullptr, nullptr, 0, value, nullptr, 0, 0, 0};
}
// The null key is the end mark that the loops over a table test, so it has to stay the last row.
// Spacer rows have an empty key, not a null one, and do not end a table.
constexpr setup_option end_row() { return row(0, 0, nullptr); }

// The flags steer page_layout: 0x08 opens a box, 0x10 ends it, 0x02 leaves a blank row after it,
// 0x04 goes to the next column, 0x80 draws a line above the row and 0x01 one below. So 0x12 ends a
// box and leaves a gap, and 0x14 ends it and breaks the column. The array size is fixed by the
// header constant: too many rows do not compile, while missing ones become zero rows whose null
// key ends the table early.
const setup_option engine_rows[SETUP_ENGINE_ROWS + 1] = {
    row(0, 1, "###########################", SK_COMMENT),
    row(0, 1, "# Lumenvortex config file #", SK_COMMENT),
    row(0, 1, "###########################", SK_COMMENT),
    // Startup & Engine
    row(0x08, 1, "resolution", SK_RESOLUTION, "Startup & Engine"),
    row(0, 1, "render_cores", SK_RENDER_CORES),
    row(0, 0, "master_last"),
    row(0, 0, "master_with_fx"),
    row(0, 0, "glgpu"),
    row(0, 1, "interactive"),
    row(0, 0, "fastquit"),
    row(0, 1, "log"),
    row(0, 0, "noloader"),
    row(0, 0, "loader_priority", SK_INT, nullptr, "%02d,1,5,3"),
    row(0, 0, "fps25"),
    row(0, 1, "fps_max", SK_INT, nullptr, "%02d,1,99,60"),
    row(0, 0, "fps_nolimit"),
    row(0, 0, "info_show"),
    row(0, 0, "mac_keyb"),
    row(0, 0, "gen_old"),
    row(0x12, 0, "app_switch_on"),
    // Video, Image and Preset Saving
    row(0x08, 1, "state_dir", SK_TEXT, "Video, Image and Preset Saving", "states"),
    row(0, 1, "avi_dir", SK_TEXT, nullptr, "avi"),
    row(0, 1, "snap_dir", SK_TEXT, nullptr, "snap"),
    row(0, 1, "state_source_dir", SK_TEXT, nullptr, "snap_source"),
    row(0, 0, "saveavi"),
    row(0, 0, "saveavi_fps", SK_INT, nullptr, "%03d,1,120,25"),
    row(0, 0, "saveavi_split_seconds", SK_INT, nullptr, "%03d,1,999,30"),
    row(0x12, 0, "saveavi_nosplit"),
    // Timeline
    row(0x08, 0, "timeline", SK_TEXT, "Timeline", "timeline.lvd"),
    row(0, 0, "timeline_music", SK_TEXT, nullptr, "music.mp3"),
    row(0, 0, "timeline_play"),
    row(0x12, 0, "timeline_midi_start_play"),
    // Recording and Replay of Timeline/State Script
    row(0x08, 0, "replay", SK_TEXT, "Recording and Replay of Timeline/State Script", "timeline.lvt"),
    row(0, 0, "record", SK_TEXT, nullptr, "timeline.lvt"),
    row(0, 0, "norecord"),
    row(0, 0, "record_key", SK_TEXT, nullptr, ""),
    row(0x14, 0, "record_mouse"),
    // Display Settings
    row(0x08, 1, "display_primary", SK_DISPLAY_PRIMARY, "Display Settings", nullptr, 1),
    row(0x01, 1, "display_secondary", SK_DISPLAY_SECONDARY, nullptr, nullptr, 2),
    row(0, 0, "output_mode", SK_OUTPUT_MODE),
    row(0, 0, "output_mode_nostretch"),
    row(0, 0, "output_scanline_start", SK_INT, nullptr, "%03d,0,638,60"),
    row(0, 0, "output_scanline_end", SK_INT, nullptr, "%03d,1,639,420"),
    row(0, 0, "output_scanline_blank"),
    row(0, 0, "output_shader", SK_TEXT, nullptr, "lumenvortex\\shader.tga"),
    row(0, 0, "output_shift_x", SK_INT, nullptr, "%03d,0,639,0"),
    row(0x12, 0, "output_shift_y", SK_INT, nullptr, "%03d,0,479,0"),
    // GUI Customization
    row(0x08, 0, "gui_windowed", SK_SWITCH, "GUI Customization"),
    row(0, 0, "gui_mode", SK_GUI_MODE),
    row(0, 0, "gui_windowed_type", SK_GUI_TYPE),
    row(0, 0, "gui_wallpaper", SK_TEXT, nullptr, "lumenvortex\\wallpaper.tga"),
    row(0, 0, "gui_windowed_topmost"),
    row(0, 0, "gui_plock_on"),
    row(0, 0, "quadra_raw"),
    row(0x12, 0, "posteffects_gens_all"),
    // Midi Devices
    row(0x08, 0, "midi_control_device", SK_MIDI_IN, "Midi Devices"),
    row(0, 0, "midi_launch_device", SK_MIDI_IN),
    row(0, 0, "midi_launch_device_out", SK_MIDI_OUT),
    row(0x12, 0, "midi_sync_device", SK_MIDI_IN),
    // BPM
    row(0x08, 0, "bpm", SK_INT, "BPM", "%03d,1,999,90"),
    row(0x12, 0, "bpm_sync", SK_BPM_SYNC),
    // Audio Options
    row(0x08, 0, "sound_device", SK_INT, "Audio Options", "%02d,0,15,0"),
    row(0x12, 0, "music", SK_TEXT, nullptr, "music.mp3"),
    // Networking (the address defaults to this machine)
    row(0x08, 0, "osc_ip", SK_TEXT, "Networking", "127.0.0.1"),
    row(0, 0, "osc_port", SK_INT, nullptr, "%04d,0,9999,7777"),
    row(0x12, 0, "osc_address", SK_TEXT, nullptr, "/lumenvortex"),
    // Misc Options
    row(0, 0, "preset_xfmotion_frames", SK_INT, "Misc Options", "%02d,1,70,1"),
    row(0x04, 0, "launchpad_load_states"),
    end_row(),
};

// Here 0x11 ends a group but keeps its box open, so the next row with 0x08 continues the same box
// after a line. 0x48 is 0x40 (upper-case label) plus 0x08. 0x59 does all of it in one row: upper
// case, start, end and stay joined, as for source_shifter, which has no further rows.
const setup_option sources_rows[SETUP_SOURCES_ROWS + 1] = {
    row(0x1A, 0, "sources_off", SK_SWITCH, "Sources"),
    row(0x48, 0, "source_aviplay", SK_SOURCE_KEY),
    row(0, 0, "aviplay_list", SK_TEXT, nullptr, "list.txt"),
    row(0, 0, "aviplay_hd_list", SK_TEXT, nullptr, "list_hd.txt"),
    row(0, 0, "aviplay_xfd"),
    row(0, 0, "aviplay_xfd_time", SK_INT, nullptr, "%03d,1,5000,1000"),
    row(0x11, 0, "aviplay_bank_start", SK_INT, nullptr, "%02d,0,99,77"),
    row(0x48, 0, "source_picblur", SK_SOURCE_KEY),
    row(0x11, 0, "picblur_dir", SK_TEXT, nullptr, "list.txt"),
    row(0x59, 1, "source_shifter", SK_SOURCE_KEY),
    row(0x59, 1, "source_black", SK_SOURCE_KEY),
    row(0x48, 0, "source_noise", SK_SOURCE_KEY),
    row(0x11, 0, "noise_list", SK_TEXT, nullptr, "list.txt"),
    row(0x48, 1, "source_capture", SK_SOURCE_KEY),
    row(0, 0, "capture_device", SK_INT, nullptr, "%02d,0,15,0"),
    row(0, 0, "capture_buffer_size", SK_INT, nullptr, "%02d,1,128,16"),
    row(0, 0, "capture_nodialogs"),
    row(0, 0, "capture_16:9"),
    row(0, 0, "capture_wide_full"),
    row(0, 0, "capture_deinterlace"),
    row(0, 0, "capture_tis_fullhd"),
    row(0x11, 0, "capture_flip_vert"),
    row(0x48, 1, "source_typer", SK_SOURCE_KEY),
    row(0x11, 0, "typer_font", SK_TEXT, nullptr, "list.txt"),
    row(0x59, 0, "source_slider", SK_SOURCE_KEY),
    row(0x59, 1, "source_render", SK_SOURCE_KEY),
    row(0x48, 0, "source_swfplay", SK_SOURCE_KEY),
    row(0x14, 0, "swfplay_list", SK_TEXT, nullptr, "list.txt"),
    row(0, 0, "source_painter", SK_SOURCE_KEY),
    row(0, 0, "source_qd-3d", SK_SOURCE_KEY),
    row(0, 0, "source_rotozoom", SK_SOURCE_KEY),
    row(0, 0, "source_alfapic", SK_SOURCE_KEY),
    row(0, 0, "source_picliner", SK_SOURCE_KEY),
    row(0, 0, "source_picblock", SK_SOURCE_KEY),
    row(0, 0, "source_picslicer", SK_SOURCE_KEY),
    row(0, 0, "source_qd-schm", SK_SOURCE_KEY),
    row(0, 0, "source_copper", SK_SOURCE_KEY),
    row(0, 0, "source_mtadist", SK_SOURCE_KEY),
    row(0, 0, "source_picwave", SK_SOURCE_KEY),
    row(0, 0, "source_picmaze", SK_SOURCE_KEY),
    row(0, 0, "source_picplasma", SK_SOURCE_KEY),
    row(0, 0, "source_genetron", SK_SOURCE_KEY),
    row(0, 0, "source_lumatron", SK_SOURCE_KEY),
    row(0, 0, "source_poemviz", SK_SOURCE_KEY),
    row(0, 0, "source_banner", SK_SOURCE_KEY),
    row(0, 0, "tool_shaders", SK_TOOL),
    row(0, 0, "tool_colors", SK_TOOL),
    row(0, 0, "tool_generators", SK_TOOL),
    row(0, 0, "tool_painter", SK_TOOL),
    row(0, 0, "tool_gifmaker", SK_TOOL),
    row(0, 0, "tool_browser", SK_TOOL),
    row(0, 0, "tool_clipboard", SK_TOOL),
    row(0, 0, "gifmaker_fixdim"),
    row(0, 0, "gifmaker_wid", SK_INT, nullptr, "%04d,0,3840,512"),
    row(0, 0, "gifmaker_hei", SK_INT, nullptr, "%04d,0,2160,512"),
    end_row(),
};

// The MIDI tables: every key row off with controller 0; the spacer rows
// after them reserve the monitor box.
const setup_option midi_mixer_rows[SETUP_MIDI_MIXER_ROWS + 1] = {
    row(0x08, 0, "midi_mixer_xfade", SK_MIDI, "Sources' Crossfades"),
    row(0x00, 0, "midi_mixer_xfade2", SK_MIDI),
    row(0x12, 0, "midi_mixer_xfade3", SK_MIDI),
    row(0x08, 0, "midi_mixer_contrast", SK_MIDI, "Master Mixer Posteffects"),
    row(0x00, 0, "midi_mixer_brightness", SK_MIDI),
    row(0x00, 0, "midi_mixer_colorize", SK_MIDI),
    row(0x00, 0, "midi_mixer_colorize_color", SK_MIDI),
    row(0x00, 0, "midi_mixer_blur", SK_MIDI),
    row(0x00, 0, "midi_mixer_tdistort", SK_MIDI),
    row(0x00, 0, "midi_mixer_tdistort_map", SK_MIDI),
    row(0x80, 0, "midi_mixer_key_down", SK_MIDI),
    row(0x00, 0, "midi_mixer_key_up", SK_MIDI),
    row(0x00, 0, "midi_mixer_key_color", SK_MIDI),
    row(0x00, 0, "midi_mixer_row_size", SK_MIDI),
    row(0x00, 0, "midi_mixer_row_pos", SK_MIDI),
    row(0x12, 0, "midi_mixer_row_start", SK_MIDI),
    row(0x08, 0, "midi_mixer_fader_gen_rnd", SK_MIDI, "Generators"),
    row(0x00, 0, "midi_mixer_fader_gen_sin", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader_gen_frq", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader_gen_dly", SK_MIDI),
    row(0x80, 0, "midi_mixer_fader2_gen_rnd", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_gen_sin", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_gen_frq", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_gen_dly", SK_MIDI),
    row(0x80, 0, "midi_mixer_fader3_gen_rnd", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_gen_sin", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_gen_frq", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_gen_dly", SK_MIDI),
    row(0x80, 0, "midi_mixer_mouse_gen_rnd", SK_MIDI),
    row(0x00, 0, "midi_mixer_mouse_gen_sin", SK_MIDI),
    row(0x00, 0, "midi_mixer_mouse_gen_frq", SK_MIDI),
    row(0x14, 0, "midi_mixer_mouse_gen_dly", SK_MIDI),
    row(0x08, 0, "midi_mixer_fader_fmap", SK_MIDI, "Faders' Parameters"),
    row(0x00, 0, "midi_mixer_fader_key_level", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader_outline", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader_outline_r", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader_outline_g", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader_outline_b", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader_rotate", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader_rotate_add", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader_rotate_dir", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader_seq", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader_seq_delay", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader_fmap_3rd", SK_MIDI_SWITCH),
    row(0x80, 0, "midi_mixer_fader2_fmap", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_key_level", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_outline", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader2_outline_r", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_outline_g", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_outline_b", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_rotate", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader2_rotate_add", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader2_rotate_dir", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader2_seq", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader2_seq_delay", SK_MIDI),
    row(0x80, 0, "midi_mixer_fader3_fmap", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_key_level", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_outline", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader3_outline_r", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_outline_g", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_outline_b", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_rotate", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader3_rotate_add", SK_MIDI),
    row(0x00, 0, "midi_mixer_fader3_rotate_dir", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_mixer_fader3_seq", SK_MIDI_SWITCH),
    row(0x14, 0, "midi_mixer_fader3_seq_delay", SK_MIDI),
    row(0x08, 0, "", SK_SPACER, "Midi Monitor"),
    row(0x82, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x10, 0, "", SK_SPACER),
    end_row(),
};

// Same shape as the mixer table. The 18 spacer rows at the end belong to the layout: page_layout
// moves the first one, with 0x08, to the last column and gives each one four cell rows, 72 in all.
const setup_option midi_other_rows[SETUP_MIDI_OTHER_ROWS + 1] = {
    row(0x08, 0, "midi_snap_screen", SK_MIDI_SWITCH, "Savings & Engine"),
    row(0x00, 0, "midi_snap_state", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_save_avi", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_monoscope", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_timeline_play", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_bpm_tap", SK_MIDI_SWITCH),
    row(0x12, 0, "midi_bpm_sync", SK_MIDI_SWITCH),
    row(0x08, 0, "midi_touchpad_on", SK_SWITCH, "Touch Pad"),
    row(0x80, 0, "midi_touchpad_x", SK_MIDI, ""),
    row(0x00, 0, "midi_touchpad_y", SK_MIDI),
    row(0x00, 0, "midi_touchpad_onoff", SK_MIDI),
    row(0x00, 0, "midi_touchpad_but1", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but2", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but3", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but4", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but5", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but6", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but7", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but8", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but9", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but10", SK_MIDI_SWITCH),
    row(0x00, 0, "midi_touchpad_but11", SK_MIDI_SWITCH),
    row(0x12, 0, "midi_touchpad_but12", SK_MIDI_SWITCH),
    row(0x08, 0, "midi_presets_autochange", SK_MIDI_SWITCH, "Presets"),
    row(0x00, 0, "midi_presets_autochange_time", SK_MIDI),
    row(0x00, 0, "midi_presets_autochange_xfade", SK_MIDI_SWITCH),
    row(0x12, 0, "midi_presets_autochange_xfade_time", SK_MIDI),
    row(0x08, 0, "midi_mixer_master_level", SK_MIDI, "Misc"),
    row(0x14, 0, "midi_generators_master_level", SK_MIDI),
    row(0x08, 0, "midi_relative_source1", SK_MIDI, "Posteffects Relative"),
    row(0x00, 0, "midi_relative_source2", SK_MIDI),
    row(0x00, 0, "midi_relative_source3", SK_MIDI),
    row(0x12, 0, "midi_relative_master", SK_MIDI),
    row(0x08, 0, "", SK_SPACER, "Midi Monitor"),
    row(0x82, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x02, 0, "", SK_SPACER),
    row(0x10, 0, "", SK_SPACER),
    end_row(),
};

// Where the configured texts of the text rows live (engine and sources
// rows; the MIDI tables have none).
struct option_texts {
  // Indexed by the row's position in its table, so non-text rows have an unused slot too. One byte
  // more than SETUP_TEXT_MAX leaves room for the terminator.
  char engine[SETUP_ENGINE_ROWS][SETUP_TEXT_MAX + 1];
  char sources[SETUP_SOURCES_ROWS][SETUP_TEXT_MAX + 1];
};
// The text pointers of configured rows point into this object, so it has static storage and is
// never reallocated.
option_texts texts;

// Recognises the table by its address, so it works with the live tables and not with the constant
// templates. The index has to be the row's position in that same table. The MIDI tables get null,
// which the caller takes as nothing to store.
char* text_slot(const setup_option* table, int index) {
  if (table == setup_options_engine) return texts.engine[index];
  if (table == setup_options_sources) return texts.sources[index];
  return nullptr;
}

// Index of the name in a '|' list, without case; -1 when it is not there.
int list_index(const char* list, const char* name) {
  // Example: "Normal" in "small|normal|wide". The first entry has 5 characters against 6 and is
  // passed over, the second has 6 and matches without case, so the result is 1.
  const size_t n = std::strlen(name);
  int index = 0;
  for (const char* p = list;; ++index) {
    const char* end = std::strchr(p, '|');
    const size_t len = end ? size_t(end - p) : std::strlen(p);
    // The lengths have to agree before the characters are compared; otherwise "800x60" would match
    // the start of "800x600". An empty name matches no entry of these lists and ends in -1. When a
    // name occurs twice, the first one wins.
    if (len == n && strncasecmp(p, name, n) == 0) return index;
    if (!end) return -1;
    p = end + 1;
  }
}

// A table's rows as shipped: integer rows hold their defaults.
void table_reset(setup_option* table, const setup_option* shipped, size_t bytes) {
  // The byte count is the size of the template array, and the live array is declared with the same
  // constant, so the end row is copied as well. The copy also sets the widget and text pointers
  // back to null.
  std::memcpy(table, shipped, bytes);
  // The templates leave an integer row's value at 0 and carry its default in the spec, so it is
  // filled in here: "%02d,1,99,60" of fps_max gives 60. Other kinds keep the value written in the
  // template, such as 1 for display_primary.
  for (setup_option* r = table; r->key; ++r)
    if (r->kind == SK_INT) r->value = setup_spec_int(r, 3);
}

}  // namespace

// The live rows. Widgets built for the pages point straight at a row's on and value members, so a
// row has to stay at its address while the pages exist.
setup_option setup_options_engine[SETUP_ENGINE_ROWS + 1];
setup_option setup_options_sources[SETUP_SOURCES_ROWS + 1];
setup_option setup_options_midi_mixer[SETUP_MIDI_MIXER_ROWS + 1];
setup_option setup_options_midi_other[SETUP_MIDI_OTHER_ROWS + 1];
// The position is also the page number: setup_pages_build lays out table p on page p, for p from 0
// to 3.
setup_option* const setup_option_tables[4] = {setup_options_engine, setup_options_sources, setup_options_midi_mixer,
                                              setup_options_midi_other};
setup_option* const setup_midi_tables[2] = {setup_options_midi_mixer, setup_options_midi_other};

// In all these lists the position of a name is what a row stores as its value, so inserting or
// reordering entries changes the meaning of the numbers in the code.
const char setup_list_resolutions[] = "640x480|800x600|1024x768|1280x720|1920x1080";
const char setup_list_output_modes[] =
    "640x480|768x576|800x480|800x600|1024x576|1024x600|1024x768|1152x768|1152x864|1280x720|1280x768|1280x800|"
    "1280x864|1280x960|1280x1024|1366x768|1440x900|1440x960|1440x1050|1440x1080|1600x900|1600x1200|1680x1050|"
    "1920x1080|1920x1200|2560x1200|2560x1440|2560x1600|3840x2160";
// 1920x1080 and 1920x1200 are both in here twice. A name read from the configuration resolves to
// the first of them, so 1920x1080 gives index 13 and not 16.
const char setup_list_gui_modes[] =
    "1024x768|1152x864|1280x768|1280x800|1280x960|1280x1024|1360x768|1366x768|1400x1050|1440x900|1600x900|"
    "1600x1200|1680x1050|1920x1080|1920x1200|2048x1152|1920x1080|1920x1200|2560x1440|2560x1600|3840x2160|1536x864";
// The order has to match the TYPES labels in choice_label, which are picked by the same index.
const char setup_list_gui_types[] = "small|normal|wide";
// The order is relied on in two more places: the DISPLAYS labels in choice_label, and the defaults
// 1 (gui) and 2 (output) that rows which are off receive.
const char setup_list_displays[] = "<none>|gui|output";
// Matched by index with the CORES labels in choice_label, where "auto" is shown as "A".
const char setup_list_cores[] = "auto|1|2|4";
const char setup_list_bpm_sync[] = "int|ext";

// The index is the value of a source row: f1 to f10 are 1 to 10, cf1 to cf10 are 11 to 20. Entry 0
// is empty and stands for no key, so setup_fkeys_read starts at 1.
const char* const setup_fkey_names[SETUP_FKEYS] = {"",    "f1",  "f2",  "f3",  "f4",  "f5",  "f6",
                                                   "f7",  "f8",  "f9",  "f10", "cf1", "cf2", "cf3",
                                                   "cf4", "cf5", "cf6", "cf7", "cf8", "cf9", "cf10"};
// Parallel to setup_fkey_names, entry by entry. The choice widgets keep pointers to these
// elements, so the array has to outlive the pages.
const char* const setup_fkey_labels[SETUP_FKEYS] = {
    "#0a#~183~#00#<none>#0a#~182~",
    "#0a#~183~~182~~181~#00#f1#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f2#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f3#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f4#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f5#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f6#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f7#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f8#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f9#0a#~181~~183~~182~",
    "#0a#~183~~182~~181~#00#f10#0a#~183~~182~",
    "ctrl-f1#0a#~182~",
    "ctrl-f2#0a#~182~",
    "ctrl-f3#0a#~182~",
    "ctrl-f4#0a#~182~",
    "ctrl-f5#0a#~182~",
    "ctrl-f6#0a#~182~",
    "ctrl-f7#0a#~182~",
    "ctrl-f8#0a#~182~",
    "ctrl-f9#0a#~182~",
    "ctrl-f10",
};

// Used in both directions: setup_options_fill turns a name into an index with it, and cycle_for
// turns the indexes into labels. A null result means the kind is not a list choice, and the fill
// then leaves the row's value alone.
const char* setup_kind_list(uint8_t kind) {
  switch (kind) {
    case SK_DISPLAY_PRIMARY:
    case SK_DISPLAY_SECONDARY:
      return setup_list_displays;
    case SK_RESOLUTION:
      return setup_list_resolutions;
    case SK_RENDER_CORES:
      return setup_list_cores;
    case SK_OUTPUT_MODE:
      return setup_list_output_modes;
    case SK_GUI_MODE:
      return setup_list_gui_modes;
    case SK_GUI_TYPE:
      return setup_list_gui_types;
    case SK_BPM_SYNC:
      return setup_list_bpm_sync;
    default:
      return nullptr;
  }
}

// Also drops the rows' widget pointers, but does not free the widgets, which the pages own;
// setup_pages_reset does that.
void setup_options_reset() {
  table_reset(setup_options_engine, engine_rows, sizeof engine_rows);
  table_reset(setup_options_sources, sources_rows, sizeof sources_rows);
  table_reset(setup_options_midi_mixer, midi_mixer_rows, sizeof midi_mixer_rows);
  table_reset(setup_options_midi_other, midi_other_rows, sizeof midi_other_rows);
  // Cleared last, when the copied templates have already replaced the text pointers that led into
  // it.
  texts = option_texts{};
}

namespace {
// Its constructor fills the live tables during static initialisation, before main. The templates
// are built from constexpr rows and need no run-time initialisation, so they are ready by then.
// Static initialisers in other source files cannot count on the tables being filled yet.
struct tables_init {
  tables_init() { setup_options_reset(); }
} init_tables;
}  // namespace

// The comparison is case-sensitive and the first match wins. Comment rows are skipped because
// their key is a line of text for the file and not a name. Spacer rows are not skipped, so an
// empty key finds the first spacer of a MIDI table.
setup_option* setup_option_find(setup_option* table, const char* key) {
  for (setup_option* r = table; r->key; ++r)
    if (r->kind != SK_COMMENT && std::strcmp(r->key, key) == 0) return r;
  return nullptr;
}

const char* setup_option_text(const setup_option* row) {
  // The field is an untyped pointer, so its type is checked before the cast. It goes first because
  // text edited on the page lives in the widget's buffer, while the row's own text still holds
  // what was configured.
  if (row->field && row->field_type == wt_text_input) {
    if (const char* t = static_cast<const wt_text_input_def*>(row->field)->text) return t;
  }
  if (row->text) return row->text;
  return row->spec ? row->spec : "";
}

// Example: field 3 of "%03d,1,120,25" skips three commas and reads 25. Reading stops at the next
// comma by itself. Field 0 is the format, which does not start with a digit and reads as 0;
// setup_spec_format is the way to get it.
int32_t setup_spec_int(const setup_option* row, int field) {
  const char* p = row->spec ? row->spec : "";
  // A spec with too few commas makes the pointer null, which ends the loop and gives 0. The same
  // happens for a null spec and any field above 0.
  for (int f = 0; f < field && p; f++) {
    p = std::strchr(p, ',');
    if (p) p++;
  }
  return p ? int32_t(std::strtol(p, nullptr, 10)) : 0;
}

void setup_spec_format(const setup_option* row, char* out, size_t cap) {
  const char* spec = row->spec ? row->spec : "";
  // Everything before the first comma is the format, so "%04d,0,9999,7777" gives "%04d". Without a
  // comma the whole spec is taken. The result is cut to the buffer and terminated, provided cap is
  // not 0.
  const char* comma = std::strchr(spec, ',');
  const size_t len = comma ? size_t(comma - spec) : std::strlen(spec);
  std::snprintf(out, cap, "%.*s", int(len), spec);
}

void setup_options_fill() {
  if (!ini_has("%config")) return;
  for (setup_option* table : setup_option_tables) {
    for (int i = 0; table[i].key; i++) {
      setup_option* r = &table[i];
      // These rows are no settings, so they keep their shipped on flag; looking up their keys in
      // the store would switch the comment lines off.
      if (r->kind == SK_COMMENT || r->kind == SK_SPACER) continue;
      r->on = uint8_t(ini_has(r->key) ? 1 : 0);
      const char* value = ini_get_str(r->key);
      switch (r->kind) {
        case SK_INT:
          // An absent key brings the default back instead of keeping an earlier value: without a
          // bpm key the row gets 90 from "%03d,1,999,90".
          r->value = r->on ? ini_get_int(r->key) : setup_spec_int(r, 3);
          break;
        case SK_MIDI:
        case SK_MIDI_SWITCH:
          // Forced into one byte's range whether or not the row is on, so 300 becomes 255.
          r->value = clamp_int(ini_get_int(r->key), 0, 255);
          break;
        case SK_TEXT:
          // Rows of a table without text slots are left untouched. Longer texts are cut to 127
          // characters.
          if (char* slot = text_slot(table, i)) {
            std::snprintf(slot, SETUP_TEXT_MAX + 1, "%s", value);
            // A row that is off gets null here, even though its slot was written, so that
            // setup_option_text falls through to the default in the spec.
            r->text = r->on ? slot : nullptr;
          }
          break;
        case SK_MIDI_IN:
        case SK_MIDI_OUT:
          r->value = setup_midi_index(r->kind, value);
          break;
        case SK_SOURCE_KEY:
          r->value = 0;  // the function keys' own rows set it (setup_fkeys_read)
          break;
        default:
          if (const char* list = setup_kind_list(r->kind)) {
            // Example: output_mode=800x600 is the fourth entry of its list and gives 3. An unknown
            // name gives -1, which becomes the first entry.
            const int index = list_index(list, value);
            r->value = index < 0 ? 0 : index;
            if (!r->on && r->kind == SK_DISPLAY_PRIMARY) r->value = 1;
            if (!r->on && r->kind == SK_DISPLAY_SECONDARY) r->value = 2;
          }
          break;
      }
    }
  }
}

// Writes the rows whose source is assigned to a key and leaves the others as they are, counting on
// setup_options_fill to have set them to 0. The on flag is not touched.
void setup_fkeys_read() {
  for (int k = 1; k < SETUP_FKEYS; k++) {
    if (!ini_has(setup_fkey_names[k])) continue;
    // Seven characters go to the prefix and one to the terminator, so up to 88 characters of the
    // name are used.
    char key[96];
    std::snprintf(key, sizeof key, "source_%s", ini_get_str(setup_fkey_names[k]));
    // A name that fits no source row is ignored. When two keys name the same source, the later one
    // in setup_fkey_names wins: with f3=noise and cf2=noise the row ends at 12.
    if (setup_option* r = setup_option_find(setup_options_sources, key)) r->value = k;
  }
}
