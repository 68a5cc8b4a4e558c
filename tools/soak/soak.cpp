// lv_soak --seconds N --seed S [--run-dir DIR]: plays the built-in show
// headless at the fixed step (fps25, 640 x 480) for N seconds of show time and feeds
// every frame one command line of the command language, drawn by a seeded
// generator from the show's own scene lines and the input commands, whole
// or broken (cut, fields swapped for extreme numbers, garbage appended). It
// samples the resident memory every minute of show time and fails when it
// grows by more than 2 % after the first two minutes, when a frame takes
// longer than 5 s, or when the run does not end cleanly; a sanitizer build
// stops at the first report. It prints the frames, the commands, the log
// lines the run wrote counted by kind, and the memory curve. Every tenth
// command runs at once between two state snapshots; when it is refused
// (a log line saying so) the snapshots must be the same.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/script/cmdline.h"
#include "core/script/player.h"
#include "core/script/records.h"
#include "core/script/state.h"
#include "core/startup/clock.h"
#include "core/startup/services.h"
#include "gfx/frames.h"
#include "tools/show/play.h"

namespace {

namespace fs = std::filesystem;

// Commands the stream never sends: they end the show, move its clock back
// (so it would never end) or start saving video frames to disk.
constexpr const char* held_back[] = {"end", "goto", "record", "timeline_delete_up", nullptr};

// Input commands beside the scene lines.
constexpr const char* input_lines[] = {
    "key_down,down,a",       "key_up,down,a",  "key_down,up,space", "key_up,right,1", "mouse_position,320,240",
    "mouse_buttons,1",       "mouse_buttons,0", "mouse_wheel,3",   "mouse_wheel_button,1",
    "mixer,fader1,{for,0,255,5,2000}", "log,{rnd,1,6}", "preset,1", "blur,3", "value,cross_fade,128",
    nullptr};

constexpr size_t LOG_KINDS = 2000;  // distinct log kinds tallied one by one

struct soak_state {
  std::mt19937 rng;
  std::vector<std::string> vocabulary;
  int64_t frames = 0, commands = 0, broken = 0;
  std::vector<std::pair<int32_t, int64_t>> memory;  // (show minute, resident bytes)
  std::vector<int64_t> records;                     // records in the list at each sample
  std::vector<int64_t> record_bytes;                // heap blocks those records and their index hold
  int64_t index_entry_bytes = 0;                    // heap block of one index entry
  std::atomic<int64_t> last_frame_ms{0};            // wall clock of the last frame; 0 before the first
  std::mutex log_mu;
  std::map<std::string, int64_t> log_kinds;  // log text without its digits, by count
  int32_t end_ms = 60000;
  std::atomic<bool> refused{false};  // a refusal was logged since it was cleared
  int64_t snap_checks = 0;           // refused commands run between two snapshots
  std::vector<std::string> changed;  // refused commands after which the snapshots differ
};
soak_state soak;

// Allocates as std::allocator does and keeps the size of the last request:
// a map built on it tells the size of its tree nodes.
size_t probed_bytes = 0;
template <class T>
struct size_probe {
  using value_type = T;
  size_probe() = default;
  template <class U>
  size_probe(const size_probe<U>&) {}
  T* allocate(size_t n) {
    probed_bytes = n * sizeof(T);
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
  template <class U>
  bool operator==(const size_probe<U>&) const { return true; }
};

// The heap block of one entry of the records' placement index (a map from
// time to record): the node's usable size plus the allocator's header.
int64_t index_entry_bytes() {
  {
    using entry = std::pair<const int32_t, event_record*>;
    std::map<int32_t, event_record*, std::less<int32_t>, size_probe<entry>> probe;
    probe.emplace(0, nullptr);
  }
  void* p = std::malloc(probed_bytes);
  const int64_t bytes = int64_t(malloc_usable_size(p)) + 8;
  std::free(p);
  return bytes;
}

int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t resident_bytes() {
  std::ifstream f("/proc/self/statm");
  int64_t size = 0, resident = 0;
  f >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

bool held(const std::string& line) {
  const std::string word = line.substr(0, line.find(','));
  for (const char* const* h = held_back; *h; ++h)
    if (word == *h) return true;
  return false;
}

void load_vocabulary(const char* scenes) {
  std::error_code e;
  for (const auto& entry : fs::directory_iterator(scenes, e)) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#' && !held(line)) soak.vocabulary.push_back(line);
  }
  for (const char* const* l = input_lines; *l; ++l) soak.vocabulary.emplace_back(*l);
}

// A whole line, or one broken after its command word.
std::string next_command() {
  std::string line = soak.vocabulary[soak.rng() % soak.vocabulary.size()];
  const size_t comma = line.find(',');
  if (comma == std::string::npos || soak.rng() % 4 != 0) return line;
  ++soak.broken;
  static constexpr const char* extremes[] = {"-2147483648", "2147483647", "-1", "0", "99999999999", "", "nan"};
  switch (soak.rng() % 3) {
    case 0:  // cut anywhere after the command word
      line.resize(comma + 1 + soak.rng() % (line.size() - comma));
      break;
    case 1: {  // a field after the command word becomes an extreme number
      size_t at = comma;
      for (int skip = int(soak.rng() % 4); skip > 0; --skip) {
        const size_t next = line.find(',', at + 1);
        if (next == std::string::npos) break;
        at = next;
      }
      const size_t end = line.find(',', at + 1);
      line.replace(at + 1, end == std::string::npos ? std::string::npos : end - at - 1,
                   extremes[soak.rng() % (sizeof extremes / sizeof *extremes)]);
      break;
    }
    default:  // garbage appended
      for (int n = 1 + int(soak.rng() % 40); n > 0; --n) line += char(32 + soak.rng() % 95);
  }
  return line;
}

// Log texts that say a command was refused.
constexpr const char* refusal_words[] = {"can't", "cannot", "unknown", "error", "invalid", "not found", nullptr};

bool is_refusal(const char* message) {
  std::string low(message);
  for (char& c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* const* w = refusal_words; *w; ++w)
    if (low.find(*w) != std::string::npos) return true;
  return false;
}

std::string file_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The whole live state as a state script; the snapshot's hand-over to the
// launcher and the presets is left out, so that taking it changes nothing.
std::string snapshot(const char* path) {
  const state_services saved = state_svc;
  state_svc.launcher_records_reload = [](const char*) {};
  state_svc.launcher_records_add = [](const char*) {};
  state_svc.launcher_add_preset = [](const char*, uint8_t) -> int32_t { return 0; };
  state_svc.scene_fade_gui_refresh = [] {};
  const std::vector<uint32_t> thumb(size_t(gfx_frame_width) * size_t(gfx_frame_height));
  state_snap(thumb.data(), path);
  state_svc = saved;
  return file_text(path);
}

// Refusals the command language lets change one thing: a source the
// registry lacks empties the deck it was meant for; a fader map the list
// lacks selects map 0. now is the first line of the snapshot after the
// command that differs from the one before.
bool refused_by_design(const std::string& line, const std::string& now) {
  auto starts = [](const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; };
  auto ends = [](const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
  };
  if (starts(line, "source,")) return starts(now, "source,") && ends(now, ",<none>");
  if (starts(line, "mixer,") || starts(line, "value,")) {
    const size_t from = line.find(',') + 1, to = line.find(',', from);
    const std::string param = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
    return ends(param, "_map") && starts(now, "value," + param + ",");
  }
  return false;
}

// Runs the line now, as the frame's tick would run it, between two
// snapshots; a refused line must leave them the same.
void run_between_snapshots(const std::string& line) {
  const std::string before = snapshot("soak-before.lvs");
  soak.refused = false;
  std::vector<char> text(line.begin(), line.end());
  text.push_back(0);
  int32_t t = rec_clock;
  rec_queue_line(&t, text.data(), 0);
  records_play(rec_clock, engine_svc.trigger_cmd, engine_svc.exec_record);
  const bool refused = soak.refused;
  if (!refused) return;
  ++soak.snap_checks;
  const std::string after = snapshot("soak-after.lvs");
  if (after == before) return;
  // The command, and the first line where the snapshots part.
  size_t at = 0;
  while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
  const size_t from = before.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t start = from == std::string::npos ? 0 : from + 1;
  auto line_at = [start](const std::string& s) { return s.substr(start, s.find('\r', start) - start); };
  const std::string was = line_at(before), now = line_at(after);
  if (refused_by_design(line, now)) return;
  soak.changed.push_back(line + "  (" + was + " -> " + now + ")");
}

void frame() {
  ++soak.frames;
  // The show's own ending after its last frame (threads stopped, buffers
  // freed) is no frame: the watchdog rests from then on, and the test's
  // time limit covers a hang there.
  soak.last_frame_ms = rec_clock >= soak.end_ms ? 0 : wall_ms();
  const int32_t minute = rec_clock / 60000;
  if (soak.memory.empty() || soak.memory.back().first < minute) {
    soak.memory.push_back({minute, resident_bytes()});
    // Every command played stays in the records list, the show's recording:
    // the list grows with the commands by design, so the growth rule leaves
    // out the heap blocks the records hold (each block's usable size plus
    // the allocator's 8-byte header), and the entries of the list's
    // placement index, about one a record.
    int64_t n = 0, bytes = 0;
    auto block = [](const void* p) -> int64_t { return p ? int64_t(malloc_usable_size(const_cast<void*>(p))) + 8 : 0; };
    for (const event_record* r = &rec_first; r != rec_head;) {
      r = r->next;
      ++n;
      bytes += block(r) + block(r->cmd) + block(r->args);
    }
    bytes += records_index_entries() * soak.index_entry_bytes;
    soak.records.push_back(n);
    soak.record_bytes.push_back(bytes);
  }
  std::string line = next_command();
  ++soak.commands;
  if (soak.frames % 10 == 0) {
    run_between_snapshots(line);
    return;
  }
  std::vector<char> text(line.begin(), line.end());
  text.push_back(0);
  int32_t t = rec_clock;
  rec_queue_line(&t, text.data(), 0);
}

void log_seen(const char* message) {
  if (std::strncmp(message, "> STATE UPDATE < soak-", 22) == 0) return;  // the check's own snapshots
  if (is_refusal(message)) soak.refused = true;
  std::string kind;
  for (const char* p = message; *p && kind.size() < 48; ++p)
    if (*p < '0' || *p > '9') kind += *p;
  std::lock_guard<std::mutex> hold(soak.log_mu);
  // Broken commands echo their garbage into the log, a new kind nearly every
  // time: past LOG_KINDS kinds the new ones are counted together, so the
  // player's own tally does not grow the memory it measures.
  auto it = soak.log_kinds.find(kind);
  if (it == soak.log_kinds.end() && soak.log_kinds.size() >= LOG_KINDS) it = soak.log_kinds.try_emplace("(other kinds)").first;
  if (it == soak.log_kinds.end()) it = soak.log_kinds.try_emplace(kind).first;
  ++it->second;
}

// Ends the process when a frame has not come for 5 s while the show runs.
void watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const int64_t last = soak.last_frame_ms;
    if (last != 0 && wall_ms() - last > 5000) {
      std::fprintf(stderr, "soak: no frame for 5 s after frame %lld (show time %d ms)\n",
                   static_cast<long long>(soak.frames), rec_clock);
      std::_Exit(3);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int64_t seconds = 60;
  uint32_t seed = 1;
  std::string run_dir = LV_RUN_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoll(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seed")) seed = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
    else if (!std::strcmp(argv[i], "--run-dir")) run_dir = argv[i + 1];
  }
  if (seconds < 1 || seconds > 24 * 3600) {
    std::fprintf(stderr, "usage: lv_soak --seconds N (1..86400) --seed S [--run-dir DIR]\n");
    return 2;
  }
  soak.rng.seed(seed);
  soak.index_entry_bytes = index_entry_bytes();
  soak.end_ms = int32_t(seconds * 1000);
  load_vocabulary(LV_SHOW_SCENES);
  if (soak.vocabulary.empty()) {
    std::fprintf(stderr, "soak: no scene lines in %s\n", LV_SHOW_SCENES);
    return 1;
  }

  // The show runs in a copy of the run folder: commands may write files.
  char tmpl[] = "/tmp/lv-soak-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path work = tmpl;
  std::error_code e;
  for (const auto& entry : fs::directory_iterator(run_dir, e))
    if (entry.path().filename() != "lumenvortex")
      fs::copy(entry.path(), work / entry.path().filename(), fs::copy_options::recursive, e);
  if (e) {
    std::fprintf(stderr, "soak: cannot copy the run folder %s\n", run_dir.c_str());
    return 1;
  }

  std::thread(watchdog).detach();
  const std::string work_dir = work.string();
  // 640 x 480 as the sanitizer play of the show: an hour stays affordable
  // under the sanitizers.
  const char* const rows[] = {"fps25", "resolution_x=640", "resolution_y=480", nullptr};
  const int code = show_play({work_dir.c_str(), rows, soak.end_ms, frame, log_seen});
  fs::remove_all(work, e);

  std::printf("soak: seed %u, %lld s of show time: exit code %d\n", seed, static_cast<long long>(seconds), code);
  std::printf("frames %lld, commands %lld (%lld broken)\n", static_cast<long long>(soak.frames),
              static_cast<long long>(soak.commands), static_cast<long long>(soak.broken));
  std::vector<std::pair<int64_t, std::string>> kinds;
  for (const auto& [kind, n] : soak.log_kinds) kinds.push_back({n, kind});
  std::sort(kinds.rbegin(), kinds.rend());
  std::printf("log lines by kind (%zu kinds, first 20):\n", kinds.size());
  for (size_t i = 0; i < kinds.size() && i < 20; ++i)
    std::printf("%10lld  %s\n", static_cast<long long>(kinds[i].first), kinds[i].second.c_str());
  std::printf("refused commands run between two state snapshots: %lld, state changed by %zu\n",
              static_cast<long long>(soak.snap_checks), soak.changed.size());
  for (size_t i = 0; i < soak.changed.size() && i < 20; ++i) std::printf("  changed by: %s\n", soak.changed[i].c_str());
  std::printf("resident memory, records held and the rest by show minute:\n");
  for (size_t i = 0; i < soak.memory.size(); ++i)
    std::printf("%6d min  %8.1f MB  %9lld records in %8.1f MB  rest %8.1f MB\n", soak.memory[i].first,
                double(soak.memory[i].second) / 1048576.0, static_cast<long long>(soak.records[i]),
                double(soak.record_bytes[i]) / 1048576.0,
                double(soak.memory[i].second - soak.record_bytes[i]) / 1048576.0);

  bool ok = code == 0 && soak.frames > 0 && soak.changed.empty();
  // Growth is judged from the end of the second minute on, leaving out what
  // the records list holds.
  const auto rest = [](size_t i) { return soak.memory[i].second - soak.record_bytes[i]; };
  size_t base = soak.memory.size();
  for (size_t i = 0; i < soak.memory.size(); ++i)
    if (soak.memory[i].first == 2) base = i;
  const size_t last = soak.memory.size() - 1;
  if (base < soak.memory.size() && rest(last) > rest(base) + rest(base) / 50) {
    std::printf("soak: resident memory grew by more than 2 %% after the second minute\n");
    ok = false;
  }
  std::printf("soak: %s\n", ok ? "passed" : "FAILED");
  return ok ? 0 : 1;
}
