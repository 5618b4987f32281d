// A server's answer as the client reads it: the first byte chooses
// status-only mode, how the connection ends (close or reset), whether the
// body is kept and the size of the pieces in which the rest arrives; the
// rest is the answer.
#include <cstdint>

#include "net/http_session.h"

namespace {

class BytesTransport : public HttpTransport {
 public:
  BytesTransport(const uint8_t* data, size_t size, int32_t piece, bool reset)
      : data_(data), size_(size), piece_(piece), reset_(reset) {}
  int32_t Open(uint32_t, uint16_t, const uint32_t*) override { return 200; }
  bool IsOpen() const override { return true; }
  int32_t AfterConnect(uint32_t) override { return 200; }
  bool Send(const char*, int32_t) override { return true; }
  int32_t Receive(String& buffer, int32_t maximum) override {
    if (at_ == size_) {
      error_ = 10054;
      return reset_ ? -1 : 0;
    }
    int32_t n = piece_ < maximum ? piece_ : maximum;
    if (size_t(n) > size_ - at_) n = int32_t(size_ - at_);
    buffer.Append(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += size_t(n);
    return n;
  }
  void SetTimeout(uint32_t) override {}
  void Close() override {}
  int32_t Error() const override { return error_; }
  void SetError(int32_t error) override { error_ = error; }
  bool SystemResolve(const char*, uint32_t&) override { return false; }
  uint32_t Ticks() override { return ++ticks_; }
  void Sleep(uint32_t) override {}

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  int32_t piece_;
  bool reset_;
  int32_t error_ = 0;
  uint32_t ticks_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  BytesTransport transport(data + 1, size - 1, (mode >> 2) * 37 + 1, (mode & 2) != 0);
  HttpSession session(transport);
  String body;
  ReadHttpResponse(session, (mode & 0x80) ? nullptr : &body, (mode & 1) != 0);
  return 0;
}
