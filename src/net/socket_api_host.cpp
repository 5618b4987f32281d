// BSD sockets, for the host build and its tests.
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "net/http_client.h"
#include "net/http_transport.h"
#include "net/socket_api.h"

namespace {

// Maps the socket interface onto POSIX calls and keeps no state of its own: the handle is the file
// descriptor, and the reason for a failure stays in errno until LastSocketError translates it.
// That has to be asked for right after the failing call, since later calls may overwrite errno.
// Addresses pass through unswapped, while ports arrive in host order and are swapped here.
sockaddr_in Address(uint32_t address, uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = address;
  return a;
}

}  // namespace

bool StartSockets() { return true; }

SocketHandle OpenStreamSocket() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  return s < 0 ? kNoSocket : SocketHandle(s);
}

bool BindSocket(SocketHandle socket, uint32_t address) {
  const sockaddr_in a = Address(address, 0);
  return bind(int(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port) {
  const sockaddr_in a = Address(address, port);
  return connect(int(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

int32_t SendOnSocket(SocketHandle socket, const char* bytes, int32_t length) {
  // Without MSG_NOSIGNAL, sending on a connection the peer has closed would raise SIGPIPE, which
  // by default ends the process; with it the call fails with EPIPE.
  return int32_t(send(int(socket), bytes, size_t(length), MSG_NOSIGNAL));
}

int32_t ReceiveOnSocket(SocketHandle socket, char* bytes, int32_t length) {
  return int32_t(recv(int(socket), bytes, size_t(length), 0));
}

void SetSocketTimeout(SocketHandle socket, uint32_t milliseconds) {
  timeval tv;
  tv.tv_sec = time_t(milliseconds / 1000);
  // 1250 ms becomes 1 s and 250000 us; tv_usec has to stay below one million.
  tv.tv_usec = suseconds_t(milliseconds % 1000) * 1000;
  setsockopt(int(socket), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(int(socket), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void CloseSocket(SocketHandle socket) {
  shutdown(int(socket), SHUT_RDWR);
  close(int(socket));
}

int32_t LastSocketError() {
  switch (errno) {
    case 0: return 0;
    // An expired receive timeout shows up as one of these. Reported as timed out, it makes
    // ReadInto sleep and try again instead of giving up.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETIMEDOUT: return kSocketTimedOut;
    case ECONNRESET:
    case EPIPE: return kSocketReset;
    case ENOTCONN: return kSocketNotConnected;
    case ECONNREFUSED: return 10061;
    default: return 10000 + errno;
  }
}

bool ResolveWithSystem(const char* name, uint32_t& address) {
  const hostent* answer = gethostbyname(name);
  if (!answer || answer->h_addrtype != AF_INET || answer->h_length != 4 || !answer->h_addr_list[0]) return false;
  std::memcpy(&address, answer->h_addr_list[0], 4);
  return true;
}

uint32_t MillisecondTicks() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Cut to 32 bits, the count wraps after about 49.7 days. Unsigned differences survive that: from
  // 0xFFFFFFF0 to 0x10 is 32 ms.
  return uint32_t(uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000);
}

void SleepMilliseconds(uint32_t milliseconds) {
  timespec t = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
  nanosleep(&t, nullptr);
}
