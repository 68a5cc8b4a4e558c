/*
 * Lets other threads use windows that a single thread owns. The thread that calls shell_open
 * becomes the owner; submit runs its operations at once and queues those of other threads until
 * the owner calls shell_serve, while shell_pump hands the backend's events to window procedures.
 * The owner has to keep serving, since creating, destroying, presenting, priming and shell_call
 * block a caller on another thread until done or until shell_close. The focus query, message box
 * and close request skip the queue and call the backend on the calling thread.
 */
#include "plat/shell.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct shell_window {
  void* native;  // null for a virtual window or before it is created
  shell_proc proc;
  std::string title;
  uint8_t visible;
};

enum op_kind : uint8_t { OP_CREATE, OP_DESTROY, OP_TITLE, OP_SHOW, OP_CURSOR, OP_PRESENT, OP_RAISE, OP_CAPTURE, OP_CALL, OP_PRIME };

// Shared by the queue and a waiting caller, so an operation outlives whichever of them lets go
// first.
struct shell_op {
  op_kind kind;
  shell_window* win;
  std::string title;
  int x, y, w, h;
  // The creation flags for OP_CREATE; the on or off value for OP_SHOW, OP_CURSOR and OP_CAPTURE.
  uint8_t visible;
  // Set under mu by shell_serve; an operation run directly by the owner leaves it false.
  bool done;
  // OP_PRESENT: the caller's pixels and rectangles, read while it waits.
  const uint32_t* pixels = nullptr;
  int pitch = 0;
  const int32_t* rects = nullptr;
  int n = 0;
  void (*fn)(void*) = nullptr;  // OP_CALL
  void* arg = nullptr;
};

struct shell_module {
  const shell_backend* backend = nullptr;
  std::thread::id owner;
  std::mutex mu;  // guards the queue, the window list and `done`
  std::condition_variable served;  // a posted operation was served
  std::condition_variable posted;  // an operation was posted (ends shell_wait)
  std::deque<std::shared_ptr<shell_op>> queue;
  std::vector<shell_window*> windows;
  shell_proc key_hook = nullptr;  // owning thread only
  std::vector<std::pair<void*, shell_window*>> routes;  // foreign native -> window
};
shell_module sh;

bool on_owner() { return sh.backend && std::this_thread::get_id() == sh.owner; }

// Owning thread: carries one operation out on the backend.
void run_op(shell_op& op) {
  shell_window* w = op.win;
  const shell_backend* b = sh.backend;
  switch (op.kind) {
    case OP_CREATE:
      // A virtual window gets no native one, so the operations below that test native pass over
      // it.
      if (!(op.visible & SHELL_VIRTUAL)) w->native = b->create(op.title.c_str(), op.x, op.y, op.w, op.h, op.visible);
      break;
    case OP_DESTROY:
      if (w->native) b->destroy(w->native);
      w->native = nullptr;
      break;
    case OP_TITLE:
      if (w->native) b->set_title(w->native, op.title.c_str());
      break;
    case OP_SHOW:
      if (w->native) b->show(w->native, op.visible);
      break;
    case OP_CURSOR:
      b->cursor(op.visible);
      break;
    case OP_PRESENT:
      if (w->native) b->present(w->native, op.pixels, op.w, op.h, op.pitch, op.rects, op.n);
      break;
    case OP_RAISE:
      if (w->native) b->raise(w->native);
      break;
    case OP_CAPTURE:
      b->capture(op.visible);
      break;
    case OP_CALL:
      op.fn(op.arg);
      break;
    case OP_PRIME:
      if (w->native) b->prime(w->native);
      break;
  }
}

// Runs the operation at once on the owning thread, else queues it; waits
// for it to be served when asked.
void submit(std::shared_ptr<shell_op> op, bool wait) {
  if (!sh.backend) return;
  if (on_owner()) {
    run_op(*op);
    return;
  }
  std::unique_lock<std::mutex> l(sh.mu);
  if (op->kind == OP_TITLE) {
    // A later title replaces one still waiting, so a blocked owner never
    // makes the queue grow.
    for (auto& q : sh.queue)
      if (q->kind == OP_TITLE && q->win == op->win) {
        // The waiting entry keeps its place and takes the new text: titles A, B and C posted to a
        // blocked owner leave one operation with C.
        q->title = op->title;
        return;
      }
  }
  sh.queue.push_back(op);
  sh.posted.notify_all();
  // The wait releases mu so the owner can serve. Closing clears backend, which can end the wait
  // with done still false.
  if (wait) sh.served.wait(l, [&] { return op->done || !sh.backend; });
}

// The caller holds mu. Null would match a virtual window, so callers rule it out first.
shell_window* find_native(void* native) {
  for (shell_window* w : sh.windows)
    if (w->native == native) return w;
  return nullptr;
}

shell_window* route_of(void* native);

// Our window of a native one, or the window a display's native one is
// routed to.
shell_window* find_window(void* native) {
  std::lock_guard<std::mutex> l(sh.mu);
  shell_window* w = find_native(native);
  return w ? w : route_of(native);
}

// The window a foreign native window's events go to, or null.
shell_window* route_of(void* native) {
  for (auto& [n, w] : sh.routes)
    if (n == native) return w;
  return nullptr;
}

}  // namespace

int shell_open(const shell_backend* backend) {
  if (backend->init() != 0) return -1;
  std::lock_guard<std::mutex> l(sh.mu);
  sh.backend = backend;
  sh.owner = std::this_thread::get_id();
  return 0;
}

void shell_close() {
  if (!sh.backend) return;
  // Carries out what is still queued, so callers waiting on it get their result before the windows
  // go.
  shell_serve();
  std::vector<shell_window*> left;
  {
    std::lock_guard<std::mutex> l(sh.mu);
    left.swap(sh.windows);
    sh.routes.clear();
  }
  for (shell_window* w : left) {
    if (w->native) sh.backend->destroy(w->native);
    delete w;
  }
  const shell_backend* b = sh.backend;
  {
    std::lock_guard<std::mutex> l(sh.mu);
    // Cleared under mu and then announced, so a caller waiting in submit sees it and returns; quit
    // comes last, through the saved pointer.
    sh.backend = nullptr;
    sh.key_hook = nullptr;
    sh.served.notify_all();
  }
  b->quit();
}

int shell_is_open() { return sh.backend != nullptr; }

void* shell_window_create(const char* title, int x, int y, int w, int h, uint8_t visible, shell_proc proc) {
  auto* win = new shell_window{nullptr, proc, title ? title : "", static_cast<uint8_t>(visible & SHELL_VISIBLE)};
  {
    std::lock_guard<std::mutex> l(sh.mu);
    sh.windows.push_back(win);
  }
  auto op = std::make_shared<shell_op>(shell_op{OP_CREATE, win, win->title, x, y, w, h, visible, false});
  submit(op, true);
  // Only a failed creation is undone here. A virtual window has no native one by design, and with
  // no shell open the handle is returned without one.
  if (sh.backend && !(visible & SHELL_VIRTUAL) && !win->native) {
    shell_window_destroy(win);
    return nullptr;
  }
  return win;
}

void shell_window_destroy(void* window) {
  auto* win = static_cast<shell_window*>(window);
  if (!win) return;
  submit(std::make_shared<shell_op>(shell_op{OP_DESTROY, win, {}, 0, 0, 0, 0, 0, false}), true);
  std::lock_guard<std::mutex> l(sh.mu);
  // Routes to the window go too, or a later event would follow a dangling pointer.
  std::erase_if(sh.routes, [win](const auto& r) { return r.second == win; });
  // Deletes only what is still listed: after shell_close the list is empty and a leftover handle
  // is not freed twice.
  for (auto it = sh.windows.begin(); it != sh.windows.end(); ++it)
    if (*it == win) {
      sh.windows.erase(it);
      delete win;
      break;
    }
}

void shell_window_title(void* window, const char* title) {
  auto* win = static_cast<shell_window*>(window);
  if (!win || !title) return;
  submit(std::make_shared<shell_op>(shell_op{OP_TITLE, win, title, 0, 0, 0, 0, 0, false}), false);
}

void shell_window_show(void* window, uint8_t visible) {
  auto* win = static_cast<shell_window*>(window);
  if (!win) return;
  submit(std::make_shared<shell_op>(shell_op{OP_SHOW, win, {}, 0, 0, 0, 0, visible, false}), false);
}

void shell_cursor(uint8_t visible) {
  submit(std::make_shared<shell_op>(shell_op{OP_CURSOR, nullptr, {}, 0, 0, 0, 0, visible, false}), false);
}

void shell_window_present(void* window, const uint32_t* pixels, int w, int h, int pitch, const int32_t* rects,
                          int n) {
  auto* win = static_cast<shell_window*>(window);
  if (!win || !pixels) return;
  auto op = std::make_shared<shell_op>(shell_op{OP_PRESENT, win, {}, 0, 0, w, h, 0, false});
  op->pixels = pixels;
  op->pitch = pitch;
  op->rects = rects;
  op->n = n;
  submit(op, true);
}

void shell_window_prime(void* window) {
  auto* win = static_cast<shell_window*>(window);
  if (!win) return;
  submit(std::make_shared<shell_op>(shell_op{OP_PRIME, win, {}, 0, 0, 0, 0, 0, false}), true);
}

void shell_window_raise(void* window) {
  auto* win = static_cast<shell_window*>(window);
  if (!win) return;
  submit(std::make_shared<shell_op>(shell_op{OP_RAISE, win, {}, 0, 0, 0, 0, 0, false}), false);
}

void shell_capture(uint8_t on) {
  submit(std::make_shared<shell_op>(shell_op{OP_CAPTURE, nullptr, {}, 0, 0, 0, 0, on, false}), false);
}

void shell_key_hook(shell_proc hook) { sh.key_hook = hook; }

int shell_call(void (*fn)(void*), void* arg) {
  if (!sh.backend) return 0;
  auto op = std::make_shared<shell_op>(shell_op{OP_CALL, nullptr, {}, 0, 0, 0, 0, 0, false});
  op->fn = fn;
  op->arg = arg;
  submit(op, true);
  // Run directly by the owner, the operation leaves done false, hence the second test.
  return op->done || on_owner();
}

void shell_route(void* native, void* window) {
  if (!native) return;
  std::lock_guard<std::mutex> l(sh.mu);
  // A native window has one route at most; a null window just removes it.
  std::erase_if(sh.routes, [native](const auto& r) { return r.first == native; });
  if (window) sh.routes.push_back({native, static_cast<shell_window*>(window)});
}

void shell_desktop_size(int* w, int* h) {
  *w = *h = 0;
  if (on_owner()) sh.backend->desktop(w, h);
}

void shell_serve() {
  if (!on_owner()) return;
  for (;;) {
    std::shared_ptr<shell_op> op;
    {
      std::lock_guard<std::mutex> l(sh.mu);
      if (sh.queue.empty()) return;
      op = sh.queue.front();
      sh.queue.pop_front();
    }
    // Runs without mu, because a function passed to shell_call may itself create windows and take
    // the lock.
    run_op(*op);
    std::lock_guard<std::mutex> l(sh.mu);
    op->done = true;
    sh.served.notify_all();
  }
}

int shell_pump(int limit) {
  if (!on_owner()) return 0;
  int n = 0;
  void* native = nullptr;
  shell_msg m{};
  // The limit is tested first, so once it is reached the next event stays with the backend for a
  // later call.
  while (n < limit && sh.backend->poll(&native, &m)) {
    if (sh.key_hook && (m.message == WM_KEYDOWN || m.message == WM_KEYUP)) {
      // The hook takes key events away from the window procedures. find_window locks mu itself, so
      // it must be called without it.
      m.window = native ? find_window(native) : nullptr;
      sh.key_hook(m);
      ++n;
      continue;
    }
    // The procedures run without the shell's lock: they may post.
    std::vector<std::pair<shell_window*, shell_proc>> targets;
    {
      std::lock_guard<std::mutex> l(sh.mu);
      // An event without a native window goes to every window that has a procedure.
      for (shell_window* w : sh.windows)
        if (w->proc && (native ? w->native == native : true)) targets.push_back({w, w->proc});
      // mu is already held and is not recursive, so this calls route_of directly.
      if (shell_window* w = native ? route_of(native) : nullptr; w && w->proc) targets.push_back({w, w->proc});
    }
    for (auto& [w, proc] : targets) {
      m.window = w;
      proc(m);
    }
    ++n;
  }
  return n;
}

void shell_wait(uint32_t ms) {
  std::unique_lock<std::mutex> l(sh.mu);
  // Returns at once when something is already queued, and serves nothing itself; shell_serve must
  // follow.
  sh.posted.wait_for(l, std::chrono::milliseconds(ms), [] { return !sh.queue.empty(); });
}

void* shell_focused() {
  if (!sh.backend) return nullptr;
  void* native = sh.backend->focused();
  if (!native) return nullptr;
  std::lock_guard<std::mutex> l(sh.mu);
  // Routes are not followed, so focus on a foreign window gives null.
  return find_native(native);
}

void* shell_native_of(void* window) {
  std::lock_guard<std::mutex> l(sh.mu);
  return window ? static_cast<shell_window*>(window)->native : nullptr;
}

int shell_message_box(const char* caption, const char* text, uint8_t yes_no) {
  if (!sh.backend) return -1;
  return sh.backend->message_box(caption, text, yes_no);
}

void shell_post_close(void* window) {
  const shell_backend* b = sh.backend;
  // A null or virtual window reaches the backend as null.
  if (b) b->post_close(window ? shell_native_of(window) : nullptr);
}
