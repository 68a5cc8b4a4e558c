// The set-up screen: the launcher window (backdrop, keys, seasonal banner,
// full-screen switch, WATCH), its keys, the page change, the exit prompt,
// the MIDI reconnect, and the start of the program with mode tokens.
#include "gui/setup/setup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/config.h"
#include "core/config/process.h"
#include "core/input/gui_host.h"
#include "core/input/keys.h"
#include "core/input/midi_in.h"
#include "core/startup/clock.h"
#include "gfx/files/readers.h"
#include "gui/core/cells.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/setup/options.h"
#include "gui/setup/pages.h"
#include "plat/process.h"
#include "plat/shell.h"
#include "plat/timer.h"

setup_block setup;
setup_widgets setup_defs;

namespace {

constexpr char BLANKS_29[] = "                             ";
// Eight entries, so that masking a running position with 7 stays inside the table.
constexpr uint8_t PROMPT_COLOURS[8] = {8, 10, 12, 15, 1, 7, 4, 15};
// Indexed by setup_prompt: 0 is no question and has no text, so the index must be checked before
// use.
constexpr const char* PROMPT_QUESTIONS[4] = {nullptr, "    SAVE CONFIG & EXIT? ", "SAVE CONFIG & RUN LVX? ",
                                             " FORGET CHANGES & EXIT? "};
constexpr const char* PROMPT_HINTS[14] = {"(  Y)", "( Y/)", "(Y/N)", "(/N )", "(N  )", "(   )", "(Y  )",
                                          "( / )", "(  N)", "(   )", "(Y/N)", "(   )", "(Y/N)", "(   )"};
constexpr const char* PAGE_TITLES[SETUP_PAGES] = {"SETUP ENGINE", "SETUP SOURCES", "SETUP MIDI MIXER",
                                                  "SETUP MIDI OTHER", "SETUP REPORT"};
// The credit lines under the backdrop; the first empty text ends them.
wt_label_def credit_lines[] = {{""}};

constexpr int SCAN_ESC = 0x01;
constexpr int SCAN_F1 = 0x3B;

// tm_mon counts from 0, hence the 1 added to give months 1 to 12.
void utc_date_now(int* month, int* day) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  *month = tm.tm_mon + 1;
  *day = tm.tm_mday;
}

int config_save_call() { return config_save(); }

// Until setup_services_bind runs, locking reports success and unlocking does nothing.
constexpr setup_services real_services = {
    utc_date_now, config_save_call, sleep_ms, [] { return 1; }, [] {},
};
// Kept apart from setup_svc so that setup_reset can undo a replaced service without losing the
// bound lock functions.
setup_services bound_services = real_services;

const char* banner_line(uintptr_t, uint8_t*) { return setup_banner_text(); }
const char* prompt_line(uintptr_t, uint8_t*) { return setup_prompt_text(); }
void reconnect_hook(uint32_t bit) { setup_midi_reconnect(int32_t(bit)); }

// The widgets hold pointers into setup and to functions here, so setup must stay at one address;
// clearing its contents leaves them valid. The toggle works directly on setup_fullscreen, while
// tabs and prompt buttons pass an index to their callbacks.
setup_widgets defaults() {
  setup_widgets w{};
  w.backdrop = wt_picture_def{&setup.backdrop_picture, "^HELP^", nullptr, nullptr, 0};
  w.keys = wt_keys_def{setup_keys, 0};
  w.banner = wt_text_line_def{{}, banner_line, 0, nullptr, "^HELP^", 0};
  w.fullscreen = wt_toggle_def{&setup.setup_fullscreen, -1, "fullscreen~166~#05#~160~~161~", "^HELP^",
                               "fullscreen~166~#01#~162~~163~", "^HELP^"};
  w.watch = wt_button_def{"#0b#~133~WATCH~134~", setup_watch, "^HELP^"};
  w.prompt_line = wt_text_line_def{{}, prompt_line, 0, nullptr, "^HELP^", 0};
  w.prompt_buttons = wt_text_menu_of<3>{{3, setup_prompt_open},
                                        {{0, 0, "#09#~175~save~181~&~181~exit~134~", "^DESC^"},
                                         {16, 0, "#09#~175~save~181~&~181~run~134~", "^DESC^"},
                                         {31, 0, "#09#~175~lose~181~&~181~exit~134~", "^DESC^"}}};
  w.reconnect_hook = wt_hook_def{HOOK_UPDATE, reconnect_hook};
  w.page_pic = wt_picture_def{&setup.page_picture, "^DESC^", nullptr, nullptr, 0};
  w.page_backdrop = wt_custom_def{0, nullptr, nullptr, nullptr, 0};
  w.tabs = wt_image_tabs_of<SETUP_PAGES>{
      {SETUP_PAGES - 1, 0, 0, nullptr, 8, 0, setup_page_select, -1},
      {{0, 0, 45, 7, "^HELP^"}, {50, 0, 105, 7, "^HELP^"}, {110, 0, 179, 7, "^HELP^"}, {184, 0, 244, 7, "^HELP^"},
       {261, 0, 310, 7, "^HELP^"}}};
  return w;
}

// Clearing the record after the free leaves no stale pointer, so a second release sees an empty
// picture.
void picture_release(picture* pic) {
  gui_image_free(pic);
  *pic = picture{};
}

// Clears the answer so that a Y or N given to an earlier question can't settle this one, and
// stamps the time the timeout counts from.
void prompt_open(uint8_t prompt) {
  setup.setup_prompt = prompt;
  setup.setup_prompt_time = rec_clock;
  setup.setup_answer = 0;
}

// Moves the highlighted tab without changing the page; Alt+F keys need this because they bypass
// the tab widget.
void tab_select(int32_t page) {
  setup_defs.tabs.head.selected = page;
  setup_defs.tabs.head.redraw = gui_redraw_frames;
}

// Starts the program again with argv (argv[0] the program's path): the
// lock released and the window out of sight first, so the new process can
// take over. When the start fails the screen stays as it was.
bool program_start(const char* const* argv) {
  char dir[256];
  if (current_dir(dir, sizeof dir) <= 0) dir[0] = 0;
  setup_svc.instance_unlock();
  void* window = main_window.load(std::memory_order_acquire);
  if (window) shell_window_show(window, 0);
  // Zero means started; another value is an error number that strerror can put into words.
  const int err = process_start(argv[0], argv, dir);
  if (err == 0) return true;
  setup_svc.instance_lock();
  if (window) shell_window_show(window, 1);
  // Callers store ENGINE_QUIT before the start, so a failure has to take that back or the screen
  // would still close.
  engine_state.store(ENGINE_RUNNING, std::memory_order_release);
  setup.setup_prompt = 0;
  setup.setup_answer = 0;
  char text[512];
  std::snprintf(text, sizeof text, "Can't start %s: %s", argv[0], std::strerror(err));
  log_printf("> setup < %s", text);
  shell_message_box(lv_title_text, text, 0);
  return false;
}

// Tells the user why a save failed and returns false, which lets the caller keep the program
// running.
bool config_saved() {
  const int err = setup_svc.config_save();
  if (err == 0) return true;
  char text[512];
  std::snprintf(text, sizeof text, "Can't save %s: %s", setup.config_file_name, std::strerror(err));
  shell_message_box(lv_title_text, text, 0);
  return false;
}

// Appends to a bounded text; a text that does not fit is cut.
void append(char* out, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void append(char* out, size_t cap, const char* fmt, ...) {
  const size_t used = std::strlen(out);
  // Returns when no room is left for even one character beside the terminator.
  if (used + 1 >= cap) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(out + used, cap - used, fmt, ap);
  va_end(ap);
}

}  // namespace

setup_services setup_svc = real_services;

// Updates both tables: the live one for use now and the bound one for later resets. The other
// services go back to their real versions.
void setup_services_bind(int (*instance_lock)(), void (*instance_unlock)()) {
  bound_services.instance_lock = instance_lock;
  bound_services.instance_unlock = instance_unlock;
  setup_svc = bound_services;
}

// Windows go before the pictures and records their widgets point to, and the block is cleared
// last, while nothing in it is still owned. The lock functions given to setup_services_bind
// survive.
void setup_reset() {
  for (gui_window& w : setup.pages) gui_window_release(&w);
  gui_window_release(&setup.main_window);
  picture_release(&setup.backdrop_picture);
  picture_release(&setup.page_picture);
  setup_pages_reset();  // after the windows: their widgets use the pages' records
  setup = setup_block{};
  setup.setup_fullscreen = 1;
  setup.setup_hdr = 1;
  setup.setup_gpu = 1;
  std::snprintf(setup.config_file_name, sizeof setup.config_file_name, "%s", config_file_name);
  setup_defs = defaults();
  setup_svc = bound_services;
  gui_setup_active = 0;
}

namespace {
// Gives the block and widgets their defaults before main starts. It doesn't call setup_reset, as
// there are no windows or pictures to release yet.
struct setup_init {
  setup_init() {
    setup = setup_block{};
    setup.setup_fullscreen = setup.setup_hdr = setup.setup_gpu = 1;
    std::snprintf(setup.config_file_name, sizeof setup.config_file_name, "%s", config_file_name);
    setup_defs = defaults();
  }
} init_setup;
}  // namespace

void setup_main() {
  gui_setup_active = 1;
  // The entry's "fgpu" or "sgpu"; without either the screen offers "fgpu".
  setup.setup_gpu = startup.gpu_token ? gpu_option : 1;
  pic_readers_connect();
  // The rows a save writes hold the configuration the program started with.
  setup_options_fill();
  setup_fkeys_read();
  gui_widgets_register();

  gui_window* win = &setup.main_window;
  gui_window_create(win, "SETUP MAIN", 0, 0, 100, 100);
  gui_window_register(win);
  load_picture("pelja.tga", &setup.backdrop_picture, -1, -1);
  gui_window_add_widget(win, 0, 0, &setup_defs.backdrop, wt_picture);
  gui_window_add_widget(win, 0, 0, &setup_defs.keys, wt_keys);
  for (int n = 0; credit_lines[n].text[0]; n++) gui_window_add_widget(win, 1, n + 1, &credit_lines[n], wt_label);
  int month = 0, day = 0;
  setup_svc.utc_date(&month, &day);
  // The banner is added on 23 to 27 December inclusive, by the UTC date, and the date is read
  // once, when the screen is built.
  if (month == 12 && day >= 23 && day <= 27) gui_window_add_widget(win, 16, 1, &setup_defs.banner, wt_text_line);
  gui_window_add_widget(win, 15, 35, &setup_defs.fullscreen, wt_toggle);
  gui_window_add_widget(win, 57, 35, &setup_defs.watch, wt_button);

  // The option pages' windows: built empty, below the launcher rows.
  for (int p = 0; p < SETUP_PAGES; p++) gui_window_create(&setup.pages[p], PAGE_TITLES[p], 0, 4, 120, 79);

  gui_window_show(win);

  char title[SETUP_TEXT + 32];
  std::snprintf(title, sizeof title, "%s %s", lv_title_text, setup.config_file_name);
  // The title is left alone when there is no main window yet.
  if (void* w = main_window.load(std::memory_order_acquire)) shell_window_title(w, title);
}

void setup_watch() { setup_restart(); }

// Starts the program without saving the configuration. Quit is requested first; program_start
// withdraws it and clears the prompt if the new process can't start.
void setup_restart() {
  setup.setup_answer = 0;
  setup.setup_prompt = 3;
  engine_state.store(ENGINE_QUIT, std::memory_order_release);
  // With all three switches on, the arguments after the path are "fs", "hdr" and "fgpu". The list
  // must end in a null pointer.
  const char* argv[] = {startup.program_path, setup.setup_fullscreen ? "fs" : "win", setup.setup_hdr ? "hdr" : "fhd",
                        setup.setup_gpu ? "fgpu" : "sgpu", nullptr};
  program_start(argv);
}

void setup_keys() {
  if (gui_in.event != 1 || gui_text_capture) return;
  const int vk = gui_in.vkey, scan = gui_in.scan;
  const bool ctrl = gui_in.ctrl, alt = gui_in.alt, shift = gui_in.shift;
  // Tested before the modifiers, so Enter and Space start the program even with Ctrl, Alt or Shift
  // held.
  if (vk == 13 || vk == 32) {
    setup_restart();
  } else if (alt && !ctrl) {
    // F1 to F5 have consecutive scan codes, so Alt+F3 gives 0x3D - 0x3B = page 2.
    if (scan < SCAN_F1 || scan >= SCAN_F1 + SETUP_PAGES) return;
    const int page = scan - SCAN_F1;
    if (page != setup.setup_page) setup_page_select(page);
    tab_select(page);
  } else if (ctrl && !alt) {
    // These go straight to prompt_open and so replace a question already showing, whereas
    // setup_prompt_open refuses while one is open.
    if (vk == 'S') prompt_open(1);
    else if (vk == 'R') prompt_open(2);
  } else if (!ctrl && !alt && !shift) {
    // Esc has two meanings: with no question open it asks about leaving, and with one open it
    // answers no. Y and N are ignored without a question.
    if (setup.setup_prompt == 0) {
      if (scan == SCAN_ESC) prompt_open(3);
      else if (vk == 'M') setup.setup_reconnect = 1;
    } else if (vk == 'Y') {
      // The key just records the answer; setup_prompt_text acts on it when the prompt line is next
      // produced.
      setup.setup_answer = 1;
    } else if (vk == 'N' || scan == SCAN_ESC) {
      setup.setup_answer = 2;
    }
  }
}

void setup_page_select(int32_t page) {
  if (page == setup.setup_page || page < 0 || page >= SETUP_PAGES) return;
  // Built before the page is shown, so the report reflects the option rows as they are now.
  if (page == 4) config_error_report();
  setup.setup_page = uint8_t(page);
  for (int p = 0; p < SETUP_PAGES; p++)
    if (p != page) gui_window_hide(&setup.pages[p]);
  gui_window_show(&setup.pages[page]);
  setup.setup_page_clear = 1;
  // Asks for the backdrop's pixels again over several frames, since the new page has different
  // boxes.
  setup_defs.page_backdrop.pixel_redraw = gui_redraw_frames;
}

void setup_prompt_open(int32_t index) {
  // Button indices 0 to 2 become prompts 1 to 3, as prompt 0 means none.
  if (setup.setup_prompt != 0 || index < 0 || index > 2) return;
  prompt_open(uint8_t(index + 1));
}

// Does more than return text: each call advances the reconnect counter, expires old questions and
// carries out answers, including saving and quitting. Calling it an extra time therefore changes
// the timing and may act on an answer.
const char* setup_prompt_text() {
  char* out = setup.prompt_text;
  const size_t cap = sizeof setup.prompt_text;
  out[0] = 0;
  const int32_t now = rec_clock;
  // M sets the counter to 1 and each call adds one, so 2 to 9 show the waiting text and 10 onwards
  // the result. Returning here holds back timeouts and answers until setup_midi_reconnect clears
  // the counter at 20.
  if (setup.setup_reconnect) {
    setup.setup_reconnect++;
    if (setup.setup_reconnect < 10) return "#08#>RECONNECTING MIDI DEVICE(S)<";
    if (midi_in.open) {
      const int32_t n = midi_in.open_count;
      append(out, cap, "     #01#%d MIDI DEVICE%s FOUND     ", n, n == 1 ? "" : "S");
      return out;
    }
    return "#04# !! NO MIDI DEVICE FOUND !!  ";
  }
  // A question left unanswered for more than 10000 units of rec_clock is dropped.
  if (now - setup.setup_prompt_time > 10000) setup.setup_prompt = 0;
  if (engine_state.load(std::memory_order_acquire) == ENGINE_CLOSE_REQUESTED) {
    prompt_open(3);
  } else if (setup.setup_answer == 1) {
    const uint8_t prompt = setup.setup_prompt;
    // The answer itself stays set, so clearing the prompt is what keeps later calls from saving or
    // quitting again.
    setup.setup_prompt = 0;
    // Quit (and run) only once the configuration is saved: on a failure
    // the screen stays and says why.
    if ((prompt == 1 || prompt == 2) && !config_saved()) return BLANKS_29;
    // All three questions end the program on yes; the third skips the save above and so drops the
    // changes.
    if (prompt >= 1 && prompt <= 3) engine_state.store(ENGINE_QUIT, std::memory_order_release);
    if (prompt == 2) {
      // The configuration's name is one argument, never a shell's text.
      const char* argv[] = {startup.program_path, setup.config_file_name, nullptr};
      program_start(argv);
    }
    return BLANKS_29;
  } else if (setup.setup_answer == 2) {
    setup.setup_prompt = 0;
    return BLANKS_29;
  }
  if (setup.setup_prompt < 1 || setup.setup_prompt > 3) return BLANKS_29;
  // The colour position starts at the clock and moves on by one per character, so the colours run
  // along the text. It is unsigned so that it can wrap.
  uint32_t p = uint32_t(now);
  for (const char* c = PROMPT_QUESTIONS[setup.setup_prompt]; *c; c++, p++)
    append(out, cap, "#%02x#%c", PROMPT_COLOURS[p & 7], *c);
  // The hint changes every 200 clock units and repeats after 14 frames: 3000 / 200 = 15 gives
  // frame 1. Adding 14 before the second remainder keeps a negative clock in range: -5 becomes 9.
  const int32_t frame = ((now / 200) % 14 + 14) % 14;
  // Hint characters are written as decimal codes, so "(" becomes "~40~". The colour position
  // carries on from the question.
  for (const char* c = PROMPT_HINTS[frame]; *c; c++, p++)
    append(out, cap, "#%02x#~%d~", PROMPT_COLOURS[p & 7], int(uint8_t(*c)));
  return out;
}

const char* setup_banner_text() { return "#0e#* #0f#SEASON'S GREETINGS FROM LUMENVORTEX #0e#*"; }

// Works by the counter that setup_prompt_text advances, not by its argument. The steps sit at
// exact values, so the counter must rise by one at a time; a skipped 20 would leave the reconnect
// running.
void setup_midi_reconnect(int32_t) {
  switch (setup.setup_reconnect) {
    case 5:
      midi_in_close();
      // Reopening finds no device here: the inputs stay closed.
      if (setup.setup_page == 0) {
        gui_window_show(&setup.pages[0]);
        setup.setup_page_clear = 1;
        setup_defs.page_backdrop.pixel_redraw = 2 * gui_redraw_frames;
      }
      // Blocks the caller for a second, while the waiting text of counts 2 to 9 is in use.
      setup_svc.wait_ms(1000);
      break;
    case 15:
      // Holds the result on the screen for two seconds before the count goes on to 20.
      setup_svc.wait_ms(2000);
      break;
    case 20:
      setup.setup_reconnect = 0;
      break;
  }
}

// The hook is set just for the duration of gui_windowed_create, so a window created later by
// another route won't build the set-up screen.
void setup_road() {
  gui_svc.setup_main = setup_main;
  gui_windowed_create();
  gui_svc.setup_main = nullptr;
}
