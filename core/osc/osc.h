#pragma once
// OSC reception: command-language lines from UDP datagrams. A datagram
// whose address text is "/lumenvortex" (any letter case) carries one line,
// which starts 16 bytes in: where an OSC message without a type-tag string
// puts its string argument after the zero-padded 12-character address. The
// line is queued as records at the record clock, or at the time of an open
// sequence ("osc_seq_start" ... "osc_seq_end"), which the lines' time stamps
// and "+" steps move on.
//
// The engine opens no socket, starts no receive loop and reads no "osc_*"
// key, so nothing arrives. Whoever opens one must bind 127.0.0.1 by default,
// check senders against an allow-list and cut lines at 127 characters: any
// sender can otherwise queue any command.
#include <cstdint>
#include <string>

#include "plat/udp.h"

struct udp_socket {
  int32_t socket;         // descriptor, -1 while not opened
  int32_t buffer_size;    // bytes read per datagram at most
  uint8_t running;        // 1 while receiving; cleared by an error and by closing
  uint8_t* buffer;        // room for buffer_size bytes and a terminating zero
  char sender_text[40];   // the sender's IPv4 address, dotted
  int32_t received;       // bytes of the latest datagram, -1 after an error
  int32_t sender_length;  // length of sender as the receive call reports it
  udp_addr sender;
};

using udp_callback = void (*)(char* address, char* argument);

// Receives one datagram and hands it to the callback (when given and when
// the datagram holds bytes) as the address text at its start and the
// argument text sender_length bytes in (empty when that lies beyond the
// buffer). 1 after a datagram, also an empty one; 0 after a receive error,
// which clears running.
int32_t udp_receive(udp_socket* s, udp_callback callback);
// Clears running; an open socket gets one second for a receive loop to see
// that, then is closed. Returns 0.
int32_t udp_close(udp_socket* s);

struct osc_module {
  udp_socket receiver;   // the OSC receiver; never opened by the engine
  uint8_t osc_enabled;   // the receive loop runs only when set; nothing sets it
  int32_t osc_seq_time;  // record-clock time of the open sequence, -1 none
};
extern osc_module osc;

// While osc_enabled (looked at once), receives into osc_handler until a
// receive fails. Returns 0.
int32_t osc_receive_loop();
// Lower-cases both texts in place; queues the argument of an engine
// datagram, or opens or closes the sequence.
void osc_handler(char* address, char* argument);
// The engine's shut-down: closes the receiver.
void osc_shutdown();

// Reads a text file in 4,096-byte blocks, each contributing its text up to
// its first zero byte. 0 when text was read, else -1 (a file without text
// also reports "get_file_content: No buffer" on stderr).
int32_t get_file_content(const char* path, std::string& out);

// Tests: the receiver not opened, no sequence, the loop disabled.
void osc_reset();
