// The shell's fake backend for tests: windows are records, events come from
// shell_fake_push, and every backend call is logged.
#include <deque>
#include <mutex>
#include <string>

#include "plat/shell.h"

namespace {

// The address of a record is the native handle the shell gets back from fake_create, and the title
// is all that the log and shell_fake_native need from it.
struct fake_window {
  std::string title;
};

struct fake_event {
  void* native;
  shell_msg msg;
};

// The mutex guards every other field, since tests and the shell's threads may enter at once. It is
// not recursive, so a function holding it must not call another that locks it.
struct fake_module {
  std::mutex mu;
  std::deque<fake_event> events;
  void* focus = nullptr;
  std::string calls;
  std::string fail_title;  // creating a window of this title fails
  // Kept in order of creation. The records belong to this list's windows until fake_destroy
  // deletes them.
  std::deque<fake_window*> made;  // live windows, for shell_fake_native
};
fake_module fk;

// Takes the lock itself, so callers log before they lock, as fake_create and fake_destroy do.
void shell_note(const std::string& line) {
  std::lock_guard<std::mutex> l(fk.mu);
  fk.calls += line + "\n";
}

int fake_init() { return 0; }
void fake_quit() {}
// The call is logged before the failure check, so a creation that fails still shows in the log.
// With visible 17 (visible and centred) and 640 by 480, a "flags 17 640x480" line follows the
// create line.
void* fake_create(const char* title, int, int, int w, int h, uint8_t visible) {
  shell_note(std::string("create ") + title);
  if (visible & (SHELL_TOPMOST | SHELL_CENTRED))
    shell_note("flags " + std::to_string(visible) + " " + std::to_string(w) + "x" + std::to_string(h));
  std::lock_guard<std::mutex> l(fk.mu);
  if (!fk.fail_title.empty() && fk.fail_title == title) {
    // Cleared on use, so one request fails one creation and the next window of that title
    // succeeds.
    fk.fail_title.clear();
    return nullptr;
  }
  auto* win = new fake_window{title};
  fk.made.push_back(win);
  return win;
}
void fake_destroy(void* native) {
  auto* w = static_cast<fake_window*>(native);
  // The title is read here because the record is gone at the end.
  shell_note("destroy " + w->title);
  {
    std::lock_guard<std::mutex> l(fk.mu);
    // Otherwise fake_focused would hand out a deleted window.
    if (fk.focus == native) fk.focus = nullptr;
    for (auto it = fk.made.begin(); it != fk.made.end(); ++it)
      if (*it == w) {
        fk.made.erase(it);
        break;
      }
  }
  delete w;
}
void fake_set_title(void*, const char* title) { shell_note(std::string("title ") + title); }
void fake_show(void*, uint8_t visible) { shell_note(visible ? "show 1" : "show 0"); }
int fake_poll(void** native, shell_msg* out) {
  std::lock_guard<std::mutex> l(fk.mu);
  if (fk.events.empty()) return 0;
  *native = fk.events.front().native;
  *out = fk.events.front().msg;
  // Events leave in the order they were pushed, closes from fake_post_close among them.
  fk.events.pop_front();
  return 1;
}
void* fake_focused() {
  std::lock_guard<std::mutex> l(fk.mu);
  return fk.focus;
}
int fake_message_box(const char*, const char*, uint8_t) { return -1; }

void fake_post_close(void* native) {
  std::lock_guard<std::mutex> l(fk.mu);
  fk.events.push_back({native, shell_msg{nullptr, WM_SYSCOMMAND, SC_CLOSE, 0}});
}

void fake_cursor(uint8_t visible) { shell_note(visible ? "cursor 1" : "cursor 0"); }
void fake_desktop(int* w, int* h) {
  *w = 1920;
  *h = 1080;
}

void fake_present(void*, const uint32_t*, int w, int h, int, const int32_t* rects, int n) {
  // Without rectangles one line gives the whole size; with n = 2 there are two lines, one per
  // rectangle in the caller's order.
  if (n <= 0) {
    shell_note("present " + std::to_string(w) + "x" + std::to_string(h));
    return;
  }
  for (int i = 0; i < n; ++i)
    shell_note("present " + std::to_string(rects[i * 4]) + "," + std::to_string(rects[i * 4 + 1]) + "," +
         std::to_string(rects[i * 4 + 2]) + "," + std::to_string(rects[i * 4 + 3]));
}
void fake_raise(void* native) { shell_note("raise " + static_cast<fake_window*>(native)->title); }
void fake_capture(uint8_t on) { shell_note(on ? "capture 1" : "capture 0"); }
void fake_prime(void* native) { shell_note("prime " + static_cast<fake_window*>(native)->title); }

}  // namespace

const shell_backend shell_fake = {"fake",          fake_init,   fake_quit,    fake_create,  fake_destroy,
                                  fake_set_title,  fake_show,   fake_poll,    fake_focused, fake_message_box,
                                  fake_post_close, fake_cursor, fake_desktop, fake_present, fake_raise,
                                  fake_capture,    fake_prime};

void shell_fake_push(void* native, uint32_t message, uint64_t wparam, int64_t lparam) {
  std::lock_guard<std::mutex> l(fk.mu);
  fk.events.push_back({native, shell_msg{nullptr, message, wparam, lparam}});
}

void shell_fake_focus(void* native) {
  std::lock_guard<std::mutex> l(fk.mu);
  fk.focus = native;
}

int shell_fake_calls(char* out, int cap) {
  std::lock_guard<std::mutex> l(fk.mu);
  // Room is kept for the terminator, and the result counts only the characters copied. With cap 5
  // a log of "show 1" gives "show" and 4; with cap 0 nothing is written.
  int n = static_cast<int>(fk.calls.copy(out, cap > 0 ? cap - 1 : 0));
  if (cap > 0) out[n] = 0;
  return n;
}

// Live windows stay in the list, as the shell may still hold their handles and destroy them later.
void shell_fake_reset() {
  std::lock_guard<std::mutex> l(fk.mu);
  fk.events.clear();
  fk.focus = nullptr;
  fk.calls.clear();
  fk.fail_title.clear();
}

void* shell_fake_native(const char* title) {
  std::lock_guard<std::mutex> l(fk.mu);
  // Searched from the back so that the newest of several windows with one title is found.
  for (auto it = fk.made.rbegin(); it != fk.made.rend(); ++it)
    if ((*it)->title == title) return *it;
  return nullptr;
}

void shell_fake_fail_create(const char* title) {
  std::lock_guard<std::mutex> l(fk.mu);
  fk.fail_title = title ? title : "";
}
