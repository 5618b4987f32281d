// The client's transport over the system's stream sockets.
#include "net/http_client.h"
#include "net/http_transport.h"
#include "net/socket_api.h"

namespace {

// Holds at most one connection at a time and turns the socket functions' results into HTTP client
// codes, with the reason for a failure kept in error_ until the next one replaces it. Open sets
// this timeout in milliseconds, which covers sending the request; ReadHttpResponse then replaces
// it with its short poll timeout through SetTimeout.
const uint32_t kSocketTimeout = 30000;

class SocketTransport : public HttpTransport {
 public:
  ~SocketTransport() override { Close(); }

  int32_t Open(uint32_t address, uint16_t port, const uint32_t* localAddress) override {
    Close();
    socket_ = OpenStreamSocket();
    if (socket_ == kNoSocket) {
      error_ = LastSocketError();
      return kHttpNoSocket;
    }
    SetSocketTimeout(socket_, kSocketTimeout);
    // A null or zero local address skips the bind and leaves the choice to the system. A failed
    // bind also skips the connect.
    if ((localAddress && *localAddress && !BindSocket(socket_, *localAddress)) ||
        !ConnectSocket(socket_, address, port)) {
      // Saved before Close, whose own system calls could replace the last error.
      error_ = LastSocketError();
      Close();
      return kHttpNotConnected;
    }
    return 200;
  }
  bool IsOpen() const override { return socket_ != kNoSocket; }
  int32_t AfterConnect(uint32_t flags) override { return (flags & kHttpSecure) ? kHttpSecureUnsupported : 200; }

  bool Send(const char* bytes, int32_t length) override {
    while (length > 0) {
      const int32_t sent = SendOnSocket(socket_, bytes, length);
      // A send may take only part: of 5000 bytes, 3000 now and 2000 on the next pass. Zero counts
      // as failure, or the loop might never end.
      if (sent <= 0) {
        error_ = LastSocketError();
        return false;
      }
      bytes += sent;
      length -= sent;
    }
    return true;
  }

  int32_t Receive(String& buffer, int32_t maximum) override {
    const int32_t before = buffer.Length();
    char* space = buffer.AppendSpace(maximum);
    const int32_t got = ReceiveOnSocket(socket_, space, maximum);
    // Cuts the unused space off again: 100 bytes held and 500 received leave 600, while a close or
    // an error leaves the 100 as they were.
    buffer.SetLength(before + (got > 0 ? got : 0));
    if (got < 0) error_ = LastSocketError();
    return got;
  }

  void SetTimeout(uint32_t milliseconds) override { SetSocketTimeout(socket_, milliseconds); }
  void Close() override {
    if (socket_ == kNoSocket) return;
    CloseSocket(socket_);
    socket_ = kNoSocket;
  }
  int32_t Error() const override { return error_; }
  void SetError(int32_t error) override { error_ = error; }
  bool SystemResolve(const char* name, uint32_t& address) override { return ResolveWithSystem(name, address); }
  uint32_t Ticks() override { return MillisecondTicks(); }
  void Sleep(uint32_t milliseconds) override { SleepMilliseconds(milliseconds); }

 private:
  SocketHandle socket_ = kNoSocket;
  int32_t error_ = 0;
};

}  // namespace

HttpTransport* NewSocketTransport() { return new SocketTransport; }
