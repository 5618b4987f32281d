// Winsock.
#include <winsock2.h>
#include <windows.h>

#include <cstring>

#include "core/lock.h"
#include "net/http_client.h"
#include "net/socket_api.h"

namespace {

// Implements the socket functions on Winsock, which has to be started before its other calls work,
// so StartSockets must have succeeded before a socket is opened. The outcome of its single attempt
// stays in gStarted for the life of the process. The other functions keep no state here, and error
// codes pass through unchanged because callers already use the Winsock numbering.
int gStarted = 0;  // 1 started, -1 failed

sockaddr_in Address(uint32_t address, uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = address;
  return a;
}

Lock gStartLock;

}  // namespace

bool StartSockets() {
  // The lock makes the check and the start one step, so a second thread waits and then reads the
  // outcome. A failure is kept as -1: later calls return false without trying again.
  Locked locked(gStartLock);
  if (gStarted == 0) {
    WSADATA data;
    gStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0 ? 1 : -1;
  }
  return gStarted > 0;
}

SocketHandle OpenStreamSocket() {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // SOCKET is unsigned, so a test for less than zero would never hold; failure has to be compared
  // with INVALID_SOCKET.
  return s == INVALID_SOCKET ? kNoSocket : SocketHandle(s);
}

bool BindSocket(SocketHandle socket, uint32_t address) {
  const sockaddr_in a = Address(address, 0);
  return bind(SOCKET(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port) {
  const sockaddr_in a = Address(address, port);
  return connect(SOCKET(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

int32_t SendOnSocket(SocketHandle socket, const char* bytes, int32_t length) {
  return send(SOCKET(socket), bytes, length, 0);
}

int32_t ReceiveOnSocket(SocketHandle socket, char* bytes, int32_t length) {
  return recv(SOCKET(socket), bytes, length, 0);
}

void SetSocketTimeout(SocketHandle socket, uint32_t milliseconds) {
  // Winsock takes this option as a DWORD of milliseconds, not as a timeval.
  const DWORD value = milliseconds;
  setsockopt(SOCKET(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  setsockopt(SOCKET(socket), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}

void CloseSocket(SocketHandle socket) {
  shutdown(SOCKET(socket), SD_BOTH);
  closesocket(SOCKET(socket));
}

int32_t LastSocketError() { return WSAGetLastError(); }

bool ResolveWithSystem(const char* name, uint32_t& address) {
  const hostent* answer = gethostbyname(name);
  if (!answer || answer->h_addrtype != AF_INET || answer->h_length != 4 || !answer->h_addr_list[0]) return false;
  std::memcpy(&address, answer->h_addr_list[0], 4);
  return true;
}

uint32_t MillisecondTicks() { return GetTickCount(); }

void SleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }
