// Test helper: a server on 127.0.0.1 that answers each connection with the
// next reply of its script (the last one repeats) and keeps every request it
// was sent. Replies can be slow, stall, close early or end in a reset.
#pragma once
#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
typedef SOCKET ServerSocket;
typedef int socklen_t;
inline void CloseServerSocket(ServerSocket s) { closesocket(s); }
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
typedef int ServerSocket;
inline void CloseServerSocket(ServerSocket s) { close(s); }
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Reply {
  std::string bytes;     // "$PORT" becomes the server's port
  int delayMs = 0;       // before the bytes
  int holdMs = 0;        // after them, before the connection ends
  bool reset = false;    // end with a reset instead of an orderly close
  int trickleMs = 0;     // send the bytes one at a time, this far apart
  std::string fill;      // then this, again and again, for fillBytes bytes
  long long fillBytes = 0;
};

inline Reply Answer(std::string bytes, int holdMs = 0, bool reset = false) {
  Reply r;
  r.bytes = std::move(bytes);
  r.holdMs = holdMs;
  r.reset = reset;
  return r;
}

class ScriptServer {
 public:
  explicit ScriptServer(std::vector<Reply> script) : script_(std::move(script)) {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system picks a free one; getsockname reads it
    // back for Port, Url and $PORT.
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    listen(listener_, 16);
    // Started last, because Serve needs the listener and the port to be set.
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptServer() {
    // Serve looks at stop_ between connections, so a reply being played finishes first, delays
    // included. The join comes before the close so that the thread never selects on a closed
    // socket.
    stop_ = true;
    thread_.join();
    CloseServerSocket(listener_);
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Returns a copy taken under the lock. Play stores a request before it answers, so a client that
  // holds reply bytes finds its request here.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // The request lines ("GET /path HTTP/1.1") in order.
  std::vector<std::string> RequestLines() {
    std::vector<std::string> lines;
    for (const std::string& r : Requests()) lines.push_back(r.substr(0, r.find("\r\n")));
    return lines;
  }
  int Connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(listener_, &set);
      timeval tv = {0, 20000};
      if (select(int(listener_) + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      ServerSocket c = accept(listener_, nullptr, nullptr);
      const int n = connections_++;
      // With two replies, connections 0, 1, 2 and 3 get replies 0, 1, 1 and 1.
      Play(c, script_[size_t(n) < script_.size() ? size_t(n) : script_.size() - 1]);
    }
  }

  static size_t ContentLength(const std::string& head) {
    // The leading line break keeps a name such as X-Content-Length from matching. Only these two
    // spellings are known; without either the body counts as empty.
    for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "}) {
      const size_t at = head.find(name);
      if (at != std::string::npos) return size_t(std::atol(head.c_str() + at + std::string(name).size()));
    }
    return 0;
  }

  void Play(ServerSocket c, const Reply& reply) {
    std::string request;
    char piece[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const size_t end = request.find("\r\n\r\n");
      if (end != std::string::npos && request.size() >= end + 4 + ContentLength(request.substr(0, end + 2))) break;
      if (std::chrono::steady_clock::now() > until) break;
      fd_set set;
      FD_ZERO(&set);
      FD_SET(c, &set);
      timeval tv = {0, 50000};
      if (select(int(c) + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      const int got = int(recv(c, piece, sizeof piece, 0));
      if (got <= 0) break;
      request.append(piece, size_t(got));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    std::string bytes = reply.bytes;
    for (size_t at; (at = bytes.find("$PORT")) != std::string::npos;) bytes.replace(at, 5, std::to_string(port_));
    std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    if (!request.empty()) {
      if (reply.trickleMs) {
        for (size_t i = 0; i < bytes.size() && !stop_ && SendAll(c, bytes.data() + i, 1); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(reply.trickleMs));
      } else if (SendAll(c, bytes.data(), bytes.size())) {
        std::string piece;
        while (!reply.fill.empty() && piece.size() < 65536) piece += reply.fill;
        for (long long left = reply.fillBytes; left > 0 && !stop_; left -= (long long)piece.size())
          if (!SendAll(c, piece.data(), size_t(left < (long long)piece.size() ? left : (long long)piece.size()))) break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(reply.holdMs));
    Drain(c);
    if (reply.reset) {
      linger l = {1, 0};
      setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    }
    CloseServerSocket(c);
  }

  // False once the peer is gone or the server stops; a peer that reads
  // nothing does not hold the server's thread for ever.
  bool SendAll(ServerSocket c, const char* data, size_t size) {
    while (size > 0 && !stop_) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(c, &set);
      timeval tv = {0, 50000};
      if (select(int(c) + 1, nullptr, &set, nullptr, &tv) <= 0) continue;
#ifdef MSG_NOSIGNAL
      const int flags = MSG_NOSIGNAL;  // a peer gone is an answer, not a signal
#else
      const int flags = 0;
#endif
      const int sent = int(send(c, data, int(size < 65536 ? size : 65536), flags));
      if (sent <= 0) return false;
      data += sent;
      size -= size_t(sent);
    }
    return size == 0;
  }

  // Unread input would turn the close into a reset.
  static void Drain(ServerSocket c) {
    char piece[512];
    for (;;) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(c, &set);
      // Draining ends once 10 ms pass without input, or when the client closes.
      timeval tv = {0, 10000};
      if (select(int(c) + 1, &set, nullptr, nullptr, &tv) <= 0 || recv(c, piece, sizeof piece, 0) <= 0) return;
    }
  }

  std::vector<Reply> script_;
  ServerSocket listener_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::string> requests_;
};
