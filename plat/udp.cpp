/*
 * Wraps IPv4 datagram sockets in plain functions that pass descriptors, address text and raw
 * address bytes. Binding and sending build their socket address through one helper, while
 * receiving hands back the sender's address as bytes that udp_addr_text() can turn into text. No
 * state is kept here, so the caller owns the descriptor from udp_bind() until it closes it.
 */
#include "plat/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

static_assert(sizeof(sockaddr_in) == UDP_ADDR_SIZE, "an IPv4 socket address fills udp_addr");

namespace {

bool make_addr(const char* ip, uint16_t port, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  // inet_pton returns 1 only for a valid dotted address, so host names are refused.
  return inet_pton(AF_INET, ip, &out->sin_addr) == 1;
}

}  // namespace

int udp_bind(const char* ip, uint16_t port, uint32_t timeout_ms) {
  sockaddr_in a;
  if (!make_addr(ip, port, &a)) return -1;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  if (timeout_ms) {
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
    timeval tv{static_cast<time_t>(timeout_ms / 1000), static_cast<suseconds_t>((timeout_ms % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t udp_local_port(int fd) {
  sockaddr_in a;
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

int32_t udp_send_to(int fd, const char* ip, uint16_t port, const void* data, int32_t len) {
  sockaddr_in a;
  if (!make_addr(ip, port, &a) || len < 0) return -1;
  return static_cast<int32_t>(sendto(fd, data, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int32_t udp_recv_from(int fd, void* buf, int32_t len, udp_addr* from, int32_t* from_len) {
  // Checked before the casts to unsigned types, where a negative length would become a huge one.
  if (len < 0 || *from_len < 0) return -1;
  sockaddr_storage a;
  socklen_t alen = sizeof a;
  const ssize_t n = recvfrom(fd, buf, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&a), &alen);
  if (n < 0) return -1;
  // The copy is bounded by the caller's room, the address length and the 16 bytes of udp_addr.
  // With room 8, 8 bytes are copied, yet *from_len returns the full length, 16 for IPv4.
  const socklen_t room = static_cast<socklen_t>(*from_len) < alen ? static_cast<socklen_t>(*from_len) : alen;
  std::memcpy(from->bytes, &a, room < UDP_ADDR_SIZE ? room : UDP_ADDR_SIZE);
  *from_len = static_cast<int32_t>(alen);
  return static_cast<int32_t>(n);
}

void udp_addr_text(const udp_addr* addr, char* out, int32_t cap) {
  if (cap <= 0) return;
  sockaddr_in a;
  std::memcpy(&a, addr->bytes, sizeof a);
  // A cap of 16 holds the longest address with its terminator; when the text does not fit, out
  // becomes empty.
  if (!inet_ntop(AF_INET, &a.sin_addr, out, static_cast<socklen_t>(cap))) out[0] = '\0';
}

int udp_close_socket(int fd) { return close(fd); }
