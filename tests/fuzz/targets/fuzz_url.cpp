// A URL of the package (the completion notification) and the redirects a
// server answers with: the first line is the URL, the rest the answer given
// to every connection, so that a Location header is followed as far as the
// client lets it.
#include <cstdint>

#include "net/http_session.h"

namespace {

class Replay : public HttpTransport {
 public:
  Replay(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int32_t Open(uint32_t, uint16_t, const uint32_t*) override {
    at_ = 0;
    open_ = true;
    return 200;
  }
  bool IsOpen() const override { return open_; }
  int32_t AfterConnect(uint32_t) override { return 200; }
  bool Send(const char*, int32_t) override { return true; }
  int32_t Receive(String& buffer, int32_t maximum) override {
    if (at_ == size_) return 0;
    int32_t n = maximum;
    if (size_t(n) > size_ - at_) n = int32_t(size_ - at_);
    buffer.Append(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += size_t(n);
    return n;
  }
  void SetTimeout(uint32_t) override {}
  void Close() override { open_ = false; }
  int32_t Error() const override { return error_; }
  void SetError(int32_t error) override { error_ = error; }
  bool SystemResolve(const char*, uint32_t& address) override {
    address = 0x0100007Fu;  // 127.0.0.1: nothing leaves the machine
    return true;
  }
  uint32_t Ticks() override { return ticks_ += 10; }
  void Sleep(uint32_t) override {}

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool open_ = false;
  int32_t error_ = 0;
  uint32_t ticks_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  size_t line = 0;
  while (line < size && data[line] != '\n') ++line;
  const size_t rest = line < size ? line + 1 : size;
  Replay transport(data + rest, size - rest);
  HttpRequest request;
  request.url.Assign(reinterpret_cast<const char*>(data), int32_t(line));
  String body;
  request.body = &body;
  RunHttpRequest(transport, request);
  return 0;
}
