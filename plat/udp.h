#pragma once
// UDP datagram sockets over IPv4 (POSIX sockets). The engine opens none in
// this build; the receiver's record takes a descriptor that a caller opened.
#include <cstdint>

// A sender's socket address as the system reports it (an IPv4 address
// takes all 16 bytes).
constexpr int32_t UDP_ADDR_SIZE = 16;
struct udp_addr {
  uint8_t bytes[UDP_ADDR_SIZE];
};

// A socket bound to ip:port (port 0: any free one), receiving with a
// timeout in milliseconds (0: wait for ever). Descriptor, or -1.
int udp_bind(const char* ip, uint16_t port, uint32_t timeout_ms);
// The port a bound socket listens on, 0 on failure.
uint16_t udp_local_port(int fd);
// Sends len bytes to ip:port; the byte count sent, or -1.
int32_t udp_send_to(int fd, const char* ip, uint16_t port, const void* data, int32_t len);
// Receives one datagram (at most len bytes); *from_len holds the room of
// from on entry and the sender address's length on return. The byte count
// (0 for an empty datagram), or -1 on an error or a timeout.
int32_t udp_recv_from(int fd, void* buf, int32_t len, udp_addr* from, int32_t* from_len);
// The address as dotted IPv4 text into out (cap bytes with the terminator).
void udp_addr_text(const udp_addr* addr, char* out, int32_t cap);
int udp_close_socket(int fd);
