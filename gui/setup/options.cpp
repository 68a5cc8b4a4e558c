// The engine and sources tables of the configuration editor.
#include "gui/setup/options.h"

#include <cstring>

namespace {

constexpr setup_option row(uint8_t flags, uint8_t on, const char* key, uint8_t kind = SK_SWITCH,
                           const char* title = nullptr, const char* spec = nullptr, int32_t value = 0) {
  return setup_option{flags, on, key, kind, title, spec, nullptr, nullptr, nullptr, 0, value, nullptr, 0, 0, 0};
}
constexpr setup_option end_row() { return row(0, 0, nullptr); }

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

}  // namespace

setup_option setup_options_engine[SETUP_ENGINE_ROWS + 1];
setup_option setup_options_sources[SETUP_SOURCES_ROWS + 1];

void setup_options_reset() {
  std::memcpy(setup_options_engine, engine_rows, sizeof engine_rows);
  std::memcpy(setup_options_sources, sources_rows, sizeof sources_rows);
}

namespace {
struct tables_init {
  tables_init() { setup_options_reset(); }
} init_tables;
}  // namespace

setup_option* setup_option_find(setup_option* table, const char* key) {
  for (setup_option* r = table; r->key; ++r)
    if (r->kind != SK_COMMENT && std::strcmp(r->key, key) == 0) return r;
  return nullptr;
}

const char* setup_option_text(const setup_option* row) {
  if (row->text) return row->text;
  return row->spec ? row->spec : "";
}
