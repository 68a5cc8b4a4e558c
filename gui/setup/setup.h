#pragma once
// The set-up screen: the window the program shows when its command line
// names no output mode. From it the operator starts the program again with
// mode tokens; it also carries the configuration editor's pages, the exit
// prompt, the configuration error report and the MIDI reconnect.
#include <cstdint>

#include "core/input/gui_shared.h"
#include "gfx/picture.h"
#include "gui/core/window.h"
#include "gui/widgets/widgets.h"

constexpr int SETUP_PAGES = 5;
constexpr int SETUP_TEXT = 256;
constexpr int SETUP_REPORT_BYTES = 2304;  // header, six lines and the summary

struct setup_block {
  uint8_t setup_fullscreen;  // "fs" or "win" at restart
  uint8_t setup_hdr;         // "hdr" or "fhd"
  uint8_t setup_gpu;         // "fgpu" or "sgpu"
  uint8_t setup_page;        // 0..4: F1..F5
  uint8_t setup_page_clear;  // the page backdrop clears the page area once
  uint8_t setup_prompt;      // 0 none, 1 save and exit, 2 save and run, 3 leave without saving
  uint8_t setup_answer;      // 0 none, 1 yes, 2 no
  int32_t setup_prompt_time;
  uint8_t setup_reconnect;   // MIDI reconnect step, 0 idle
  char config_file_name[SETUP_TEXT];
  // The configuration error report.
  char report[SETUP_REPORT_BYTES];
  uint8_t setup_report_errors;
  uint8_t setup_report_rows;
  int32_t setup_report_time;
  char prompt_text[SETUP_TEXT];
  picture backdrop_picture;
  picture page_picture;
  gui_window main_window;
  gui_window pages[SETUP_PAGES];
};
extern setup_block setup;

// The definitions of the screen's elements. Those that no code places
// (prompt line and buttons, reconnect hook, page picture, page backdrop)
// are here for the option pages.
struct setup_widgets {
  wt_picture_def backdrop;
  wt_keys_def keys;
  wt_text_line_def banner;
  wt_toggle_def fullscreen;
  wt_button_def watch;
  wt_text_line_def prompt_line;
  wt_text_menu_of<3> prompt_buttons;
  wt_hook_def reconnect_hook;
  wt_picture_def page_pic;
  wt_custom_def page_backdrop;
  // The page tabs: four tabs of a tab picture (nothing loads one), the
  // plain looks 8 rows below the selected ones; the report page's
  // rectangle follows them.
  wt_image_tabs_of<SETUP_PAGES> tabs;
};
extern setup_widgets setup_defs;

// What the screen asks of its surroundings; tests put fakes here.
struct setup_services {
  // The current UTC date: month 1..12 and day 1..31.
  void (*utc_date)(int* month, int* day);
  // The configuration writer (save before exit or run). 0 on success, else
  // an error number.
  int (*config_save)();
  void (*wait_ms)(uint32_t ms);
  // The program's single-instance lock: released before the program starts
  // again, taken back when the start fails. The host binds the start-up's
  // (setup_services_bind); default: no lock (taking it answers 1).
  int (*instance_lock)();
  void (*instance_unlock)();
};
extern setup_services setup_svc;
void setup_services_bind(int (*instance_lock)(), void (*instance_unlock)());

void setup_main();
void setup_keys();
void setup_watch();
void setup_restart();
void setup_page_select(int32_t page);
void setup_prompt_open(int32_t index);
const char* setup_prompt_text();
const char* setup_banner_text();
void setup_midi_reconnect(int32_t bit);

// The configuration error report (page 4).
void config_error_report();
void config_report_missing_file(const char* key, const char* format);
void config_report_bad_folder(const char* key, const char* format);

// The program's set-up road: the widget types, the screen as the GUI's
// set-up step, and the host loop until the screen quits.
void setup_road();

// Start values and the bound services; frees the screen's windows and
// pictures (tests).
void setup_reset();

struct setup_option;
// The configuration writer: one table's banners and lines to an open file,
// one write each; 0, or -1 when a write fails.
int config_write(int fd, const setup_option* table);
// Writes the four tables to the configuration file, keeping the previous
// file as "<name>.bak". 0, or the error number of the failure (logged); the
// file is then left as it was.
int config_save();
