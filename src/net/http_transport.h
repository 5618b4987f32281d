// What the HTTP client needs of a connection: a small table of operations, so
// that the same request and response logic runs over real sockets and over
// the bytes a test or the fuzzer hands it.
#pragma once
#include "core/string.h"
#include "core/types.h"

// Socket errors in the Winsock numbering, on every platform.
enum : int32_t {
  kSocketTimedOut = 10060,
  kSocketReset = 10054,
  kSocketNotConnected = 10057,
};

class HttpTransport {
 public:
  virtual ~HttpTransport() {}
  // 200, kHttpNoSocket or kHttpNotConnected; Error() tells why.
  virtual int32_t Open(uint32_t address, uint16_t port, const uint32_t* localAddress) = 0;
  virtual bool IsOpen() const = 0;
  // Where TLS would start. This client has none: a secure request is refused
  // here, before a byte of it is sent.
  virtual int32_t AfterConnect(uint32_t flags) = 0;
  virtual bool Send(const char* bytes, int32_t length) = 0;
  // Appends up to `maximum` bytes to `buffer`: the count, 0 when the peer
  // has closed, or -1 with Error() set.
  virtual int32_t Receive(String& buffer, int32_t maximum) = 0;
  virtual void SetTimeout(uint32_t milliseconds) = 0;
  // Shuts the connection down in both directions and closes it.
  virtual void Close() = 0;
  virtual int32_t Error() const = 0;
  virtual void SetError(int32_t error) = 0;
  // The system resolver: one IPv4 address (network byte order) for a name.
  virtual bool SystemResolve(const char* name, uint32_t& address) = 0;
  virtual uint32_t Ticks() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// The transport over the system's sockets.
HttpTransport* NewSocketTransport();
