/*
 * Turns received datagrams into queued command lines. The receive loop passes each non-empty
 * datagram to the handler as two pointers into the receiver's own buffer, so both texts last only
 * until the next receive clears it. The handler edits them in place and keeps the sequence time in
 * the shared module state between datagrams. A separate helper reads a text file into a string.
 */
#include "core/osc/osc.h"

#include <cstdio>
#include <cstring>

#include "core/base/text.h"
#include "core/script/cmdline.h"
#include "core/startup/clock.h"
#include "plat/fs.h"
#include "plat/timer.h"

namespace {

constexpr udp_socket closed_socket = {-1, 0, 0, nullptr, {}, 0, 0, {}};
constexpr char osc_address[] = "/lumenvortex";
constexpr int32_t FILE_BLOCK = 4096;

void lower_in_place(char* s) {
  for (; *s; ++s) *s = static_cast<char>(char_lower(*s));
}

}  // namespace

osc_module osc = {closed_socket, 0, -1};

void osc_reset() { osc = osc_module{closed_socket, 0, -1}; }

int32_t udp_receive(udp_socket* s, udp_callback callback) {
  // The terminator's byte is cleared too, so the text ends within the buffer
  // whatever the datagram's length.
  std::memset(s->buffer, 0, static_cast<size_t>(s->buffer_size) + 1);
  // The receive call overwrites this length, so it is set back to the full address size before
  // each call.
  s->sender_length = UDP_ADDR_SIZE;
  s->received = udp_recv_from(s->socket, s->buffer, s->buffer_size, &s->sender, &s->sender_length);
  if (s->received < 0) {
    s->running = 0;
    return 0;
  }
  if (s->received > 0) {
    s->buffer[s->received] = 0;
    udp_addr_text(&s->sender, s->sender_text, sizeof s->sender_text);
    if (callback) {
      char* text = reinterpret_cast<char*>(s->buffer);
      const int32_t at = s->sender_length < s->buffer_size ? s->sender_length : s->buffer_size;
      callback(text, text + at);
    }
  }
  return 1;
}

int32_t udp_close(udp_socket* s) {
  s->running = 0;
  if (s->socket >= 0) {
    sleep_ms(1000);
    udp_close_socket(s->socket);
    // With -1 stored, a second close skips both the wait and the socket call.
    s->socket = -1;
  }
  return 0;
}

int32_t osc_receive_loop() {
  if (osc.osc_enabled)
    while (udp_receive(&osc.receiver, osc_handler)) {
    }
  return 0;
}

void osc_handler(char* address, char* argument) {
  lower_in_place(address);
  lower_in_place(argument);
  if (std::strcmp(address, osc_address) != 0) return;
  if (std::strcmp(argument, "osc_seq_start") == 0) {
    // A repeated start while a sequence is open restarts it at the current clock.
    osc.osc_seq_time = rec_clock;
    return;
  }
  if (std::strcmp(argument, "osc_seq_end") == 0) {
    osc.osc_seq_time = -1;
    return;
  }
  if (osc.osc_seq_time != -1) {
    rec_queue_line(&osc.osc_seq_time, argument, 0);
    return;
  }
  // A copy, because queueing may move the time it is given and must not move the record clock.
  int32_t t = rec_clock;
  rec_queue_line(&t, argument, 0);
}

void osc_shutdown() { udp_close(&osc.receiver); }

int32_t get_file_content(const char* path, std::string& out) {
  out.clear();
  FILE* f = fs_fopen(path, "r");
  if (!f) return -1;
  char block[FILE_BLOCK + 1];
  // A 5,000-byte file takes two passes, 4,096 and then 904 bytes; the short read sets end-of-file.
  while (!std::feof(f) && !std::ferror(f)) {
    const size_t n = std::fread(block, 1, FILE_BLOCK, f);
    block[n] = '\0';
    out.append(block);
  }
  std::fclose(f);
  if (!out.empty()) return 0;
  std::fputs("get_file_content: No buffer\n", stderr);
  return -1;
}
