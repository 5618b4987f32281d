// The request half of the client: the redirect loop, connecting and the
// request text.
#include "net/http_client.h"

#include "net/http_session.h"

namespace {

// Counts every request sent, the repeat after a 500 included.
const int32_t kMostRequests = 10;

// Answers -1 when the character does not occur.
int32_t LastIndexOf(const String& text, char c) {
  int32_t i = text.Length();
  while (--i >= 0 && text[i] != c) {
  }
  return i;
}

bool IsUrlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void TrimUrl(String& text) {
  int32_t start = 0, end = text.Length();
  while (start < end && IsUrlSpace(text[start])) ++start;
  while (end > start && IsUrlSpace(text[end - 1])) --end;
  // Goes through a temporary String because the source lies in the buffer being assigned.
  text.Assign(String(text.Data() + start, end - start));
}

struct Target {
  String host;
  String path;
  uint16_t port = 80;
};

// Scheme, host and path of a URL; false when nothing is left to ask for.
bool SplitUrl(const String& url, uint32_t& flags, Target& target) {
  // A URL without a scheme is treated as plain HTTP on port 80.
  String rest(url);
  if (rest.StartsWith("http:", true)) {
    rest.Erase(0, 5);
  } else if (rest.StartsWith("https:", true)) {
    rest.Erase(0, 6);
    target.port = 443;
    flags |= kHttpSecure;
  }
  int32_t slashes = 0;
  while (slashes < rest.Length() && rest[slashes] == '/') ++slashes;
  rest.Erase(0, slashes);
  TrimUrl(rest);
  if (rest.IsEmpty()) return false;
  // "host/a/b" splits into host "host" and path "/a/b"; "host" alone gets the path "/".
  const int32_t slash = rest.Find("/");
  target.host.Assign(rest.Data(), slash < 0 ? rest.Length() : slash);
  target.path.Assign("/");
  if (slash >= 0) target.path.Append(rest.Data() + slash + 1, rest.Length() - slash - 1);
  return true;
}

// A trailing ":number" is the port.
void TakePortSuffix(Target& target) {
  // "host:8080" becomes host "host" and port 8080. With a non-digit, or nothing, after the colon,
  // the text stays whole as the host name.
  const int32_t colon = LastIndexOf(target.host, ':');
  if (colon < 0 || colon + 1 == target.host.Length()) return;
  uint32_t port = 0;
  for (int32_t i = colon + 1; i < target.host.Length(); ++i) {
    const char c = target.host[i];
    if (c < '0' || c > '9') return;
    port = port * 10 + uint32_t(c - '0');
    // Tested after each digit, so a long run of digits cannot overflow the sum.
    if (port > 65535) return;
  }
  target.port = uint16_t(port);
  target.host.SetLength(colon);
}

int32_t Connect(HttpSession& s, Target& target, uint32_t flags, const uint32_t* resolved,
                const uint32_t* localAddress) {
  if (s.Report(0, 10000, "Connecting...")) return kHttpStopped;
  // Must come before resolution, which needs the name without its port.
  TakePortSuffix(target);
  uint32_t address;
  if (resolved) address = *resolved;
  else if (!ResolveHostName(s.transport, target.host, address)) return kHttpUnresolved;
  // Here 200 means the connection is open; it is not a server's answer.
  const int32_t r = s.transport.Open(address, target.port, localAddress);
  if (r != 200) return r;
  s.host = target.host;
  return s.transport.AfterConnect(flags);
}

int32_t SendRequest(HttpSession& s, String path, uint32_t flags, const HttpRequest& request) {
  if (!s.transport.IsOpen()) {
    s.transport.SetError(kSocketNotConnected);
    return kHttpNotConnected;
  }
  TrimUrl(path);
  if (path.IsEmpty()) return kHttpBadUrl;
  if (s.Report(500, 10000, "Querying...")) return kHttpStopped;
  String text((flags & kHttpPost) ? "POST" : (flags & kHttpStatusOnly) ? "HEAD" : "GET");
  text.AppendFormat(" %s HTTP/1.1\r\nHost: %s\r\n", path.Text(), s.host.Text());
  // A caller's own User-Agent in the extra headers takes the place of this one.
  if (request.extraHeaders.Find("User-Agent:") < 0) text.Append("User-Agent: Vantor-K 13.1\r\n");
  text.Append(request.extraHeaders);
  text.Append("\r\n");
  if (!s.transport.Send(text.Data(), text.Length())) return kHttpSendFailed;
  return ReadHttpResponse(s, request.body, (flags & kHttpStatusOnly) != 0);
}

// Takes the target by value: Connect strips the port from this copy, while RunHttpRequest keeps
// "host:8080" for a repeat or a relative redirect. The connection is closed whatever the result,
// so each exchange opens a new one.
int32_t Exchange(HttpSession& s, Target target, uint32_t flags, const uint32_t* resolved,
                 const HttpRequest& request) {
  int32_t r = Connect(s, target, flags, resolved, request.localAddress);
  if (r == 200) r = SendRequest(s, target.path, flags, request);
  s.transport.Close();
  return r;
}

// The URL a redirect leads to, from its `location`.
bool RedirectTarget(HttpSession& s, const Target& target, String& url) {
  const String* location = s.headers.FindValue(String("location"));
  if (!location) return false;
  if (location->Contains('/')) {
    if (location->At(0) == '/') {
      // With host "host:8080" and location "/new" the next URL is "host:8080/new".
      url = target.host;
      url.Append(*location);
    } else {
      url = *location;
    }
    return true;
  }
  // A bare name replaces the last segment of the current path.
  url = target.host;
  // For path "/a/b.txt" the last slash is at 2, so 3 characters, "/a/", are kept; location "c.txt"
  // then gives "host/a/c.txt". SplitUrl starts every path with a slash, so one is always found.
  url.Append(target.path.Data(), LastIndexOf(target.path, '/') + 1);
  url.Append(*location);
  return true;
}

}  // namespace

int32_t RunHttpRequest(HttpTransport& transport, const HttpRequest& request) {
  HttpSession s(transport);
  s.progress = request.progress;
  s.userData = request.userData;
  s.inactivityLimit = request.inactivityLimit;
  s.phaseLimit = request.phaseLimit;
  if (request.body) request.body->Clear();
  uint32_t flags = request.flags | kHttpDirect;
  const uint32_t* resolved = request.resolvedAddress;
  String url(request.url);
  int32_t result = kHttpBadUrl;
  for (int32_t sent = 0; sent < kMostRequests;) {
    TrimUrl(url);
    s.currentUrl = url;
    Target target;
    if (!SplitUrl(url, flags, target)) return kHttpBadUrl;
    result = Exchange(s, target, flags, resolved, request);
    ++sent;
    if (result == 500 && sent < kMostRequests) {
      result = Exchange(s, target, flags, resolved, request);
      ++sent;
    }
    uint32_t guard;
    if (result == 301 || result == 308) {
      guard = kHttpKeepPermanentRedirect;
    } else if (result == 302 || result == 307 || result == 303) {
      if (result == 303) flags &= ~kHttpPost;
      guard = kHttpKeepTemporaryRedirect;
    } else {
      break;
    }
    if ((request.flags & guard) || sent >= kMostRequests) break;
    if (!RedirectTarget(s, target, url)) break;
    resolved = nullptr;
  }
  return result;
}

int32_t SendHttpRequest(const HttpRequest& request, int32_t* socketError) {
  StartSockets();
  HttpTransport* transport = NewSocketTransport();
  const int32_t result = RunHttpRequest(*transport, request);
  // Read before the transport that holds it is deleted.
  if (socketError) *socketError = transport->Error();
  delete transport;
  return result;
}
