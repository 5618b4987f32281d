// The response half of the client: one reading primitive for every phase,
// then the status line, the headers and the body in its framing.
#include "core/string.h"
#include "net/http_session.h"

namespace {

const int32_t kUnlimited = 0x7FFFFFFF;
const uint32_t kScale = 10000;

enum : uint32_t {
  kReadLine = 0x1,     // stop once the buffer holds a line break
  kCloseEnds = 0x2,    // the peer closing or resetting ends the read well
};

// Where the buffer's first line break is, or -1. Only the bytes that came
// since the last look are searched (one back, for a CR at the old end), so a
// long line costs its length once, not once per receive.
int32_t LineEnd(HttpSession& s) {
  const int32_t from = s.searched > 0 ? s.searched - 1 : 0;
  const int32_t end = s.buffer.Find("\r\n", from);
  s.searched = end >= 0 ? 0 : s.buffer.Length();
  return end;
}

void StartPhase(HttpSession& s, const char* phase) {
  s.phase = phase;
  s.phaseStart = s.transport.Ticks();
}

// Fills the buffer until it holds `minimum` bytes (and a line, with
// kReadLine) or, for a read without a known end, until the peer closes.
int32_t ReadInto(HttpSession& s, uint32_t base, uint32_t span, int32_t minimum, int32_t maximum, uint32_t mode) {
  HttpTransport& t = s.transport;
  for (;;) {
    const int32_t held = s.buffer.Length();
    if (held >= minimum && (!(mode & kReadLine) || LineEnd(s) >= 0)) return 200;
    const uint32_t now = t.Ticks();
    if (now - s.lastDataTick >= s.inactivityLimit) return kHttpInactive;
    if (s.phaseLimit && now - s.phaseStart >= s.phaseLimit) return kHttpInactive;
    uint64_t done, whole;
    if (maximum != kUnlimited) {
      done = uint64_t(held);
      whole = uint64_t(maximum);
    } else {
      done = now - s.startTick;
      whole = s.inactivityLimit ? s.inactivityLimit : 1;
    }
    if (done > whole) done = whole;
    if (s.Report(base + uint32_t(span * done / (whole ? whole : 1)), kScale, s.phase)) return kHttpStopped;
    const int32_t room = maximum - held;
    const int32_t want = room < 4096 ? room : 4096;
    if (want <= 0) return 200;
    const int32_t got = t.Receive(s.buffer, want);
    if (got > 0) {
      s.lastDataTick = t.Ticks();
      // A body that nobody keeps and whose end only the close tells need
      // not fill the memory of a long-running installer.
      if ((mode & kCloseEnds) && s.discardBody) s.buffer.Clear();
      s.searched = s.searched > s.buffer.Length() ? 0 : s.searched;
      continue;
    }
    // An orderly close is the end of a body read until the close; in the
    // middle of anything else it is as fatal as a reset.
    const int32_t error = got == 0 ? kSocketReset : t.Error();
    if (error == 0 || error == kSocketTimedOut) {
      t.Sleep(20);
      continue;
    }
    if (error == kSocketReset) return (mode & kCloseEnds) ? 200 : kHttpResetDuringRead;
    return kHttpReceiveFailed;
  }
}

// Moves the first line out of the buffer, without its line break.
void TakeLine(HttpSession& s, int32_t end, String& line) {
  line.Assign(s.buffer.Data(), end);
  s.buffer.Erase(0, end + 2);
  s.searched = 0;
}

// One line of at most `cap` bytes; a longer one is a bad response, found
// without holding more of it than the cap.
int32_t ReadLine(HttpSession& s, uint32_t base, uint32_t span, String& line, int32_t cap) {
  const int32_t r = ReadInto(s, base, span, 2, cap + 2, kReadLine);
  if (r != 200) return r;
  const int32_t end = LineEnd(s);
  if (end < 0 || end > cap) return kHttpBadResponse;
  TakeLine(s, end, line);
  return 200;
}

// Reads exactly `count` bytes into `body`, or drops them as they arrive
// when nobody keeps them: a huge body costs time, never memory.
int32_t ReadCounted(HttpSession& s, int64_t count, String* body) {
  const int32_t kPiece = 1 << 16;
  for (int64_t left = count; left > 0;) {
    if (s.buffer.IsEmpty()) {
      const int32_t want = left < kPiece ? int32_t(left) : kPiece;
      const int32_t r = ReadInto(s, 1250, 8750, 1, want, 0);
      if (r != 200) return r;
    }
    const int32_t take = s.buffer.Length() < left ? s.buffer.Length() : int32_t(left);
    if (body) body->Append(s.buffer.Data(), take);
    s.buffer.Erase(0, take);
    s.searched = 0;
    left -= take;
  }
  return 200;
}

// A decimal number of at most `maximum`; -1 when the text holds none or a
// larger one (a length that wraps must not pass for a small one).
int64_t BoundedDecimal(const char* p, int64_t maximum) {
  if (*p < '0' || *p > '9') return -1;
  int64_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    if (n > maximum) return -1;
  }
  return n;
}

// A chunk size: hexadecimal digits; -1 without one, -2 for a size that no
// 32-bit program could hold.
int32_t ChunkSize(const String& line) {
  const char* p = line.Text();
  while (*p == ' ' || *p == '\t') ++p;
  int64_t size = -1;
  for (;; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else break;
    size = (size < 0 ? 0 : size) * 16 + digit;
    if (size > 0x7FFF0000) return -2;
  }
  return int32_t(size);
}

int32_t ReadChunked(HttpSession& s, String* body) {
  String line;
  for (;;) {
    int32_t r = ReadLine(s, 1250, 8750, line, kHttpMaxHeaderLine);
    if (r != 200) return r;
    const int32_t size = ChunkSize(line);
    if (size == -2) return kHttpBadResponse;
    if (size <= 0) return 200;
    if ((r = ReadCounted(s, size, body)) != 200) return r;
    if ((r = ReadInto(s, 1250, 8750, 2, kUnlimited, 0)) != 200) return r;
    if (s.buffer.StartsWith("\r\n")) s.buffer.Erase(0, 2);
  }
}

const String* Header(HttpSession& s, const char* name) { return s.headers.FindValue(String(name)); }

void TrimInPlace(String& text) {
  int32_t start = 0, end = text.Length();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  text.Assign(String(text.Data() + start, end - start));
}

// `type/subtype; charset=value`, all lower-cased; quotes around the charset
// are dropped.
void ParseContentType(HttpSession& s) {
  const String* value = Header(s, "content-type");
  if (!value) return;
  const char* p = value->Text();
  for (bool first = true; *p; first = false) {
    const char* end = p;
    while (*end && *end != ';') ++end;
    String part(p, int32_t(end - p));
    TrimInPlace(part);
    p = *end ? end + 1 : end;
    if (first) {
      const int32_t slash = part.Find("/");
      s.contentType.Assign(part.Data(), slash < 0 ? part.Length() : slash);
      if (slash >= 0) s.contentSubtype.Assign(part.Data() + slash + 1);
      s.contentType.MakeLower();
      s.contentSubtype.MakeLower();
      continue;
    }
    const int32_t equals = part.Find("=");
    if (equals < 0) continue;
    String name(part.Data(), equals), setting(part.Data() + equals + 1);
    TrimInPlace(name);
    TrimInPlace(setting);
    if (!name.EqualsI("charset")) continue;
    if (setting.Length() >= 2 && setting[0] == '"' && setting[setting.Length() - 1] == '"')
      setting.Assign(String(setting.Data() + 1, setting.Length() - 2));
    setting.MakeLower();
    s.charset = setting;
  }
}

void ConvertUtf8Body(String& body) {
  String wide;
  if (!ToWide(body.Data(), body.Length(), wide, kCodePageUtf8)) return;
  String narrow;
  if (FromWide(wide.TextW(), wide.LengthW(), narrow, kCodePageAnsi, true)) body = static_cast<String&&>(narrow);
}

}  // namespace

bool HttpSession::Report(uint32_t position, uint32_t scale, const char* text) {
  lastPosition = position;
  lastScale = scale;
  return progress && progress(position, scale, text, userData) != 0;
}

int32_t ReadHttpResponse(HttpSession& s, String* body, bool statusOnly) {
  HttpTransport& t = s.transport;
  t.SetTimeout(s.pollTimeout);
  s.startTick = s.lastDataTick = t.Ticks();
  // The body is the last answer's: a retried or redirected request's earlier
  // bodies are dropped.
  if (body) body->Clear();
  s.headers.Clear();
  s.buffer.Clear();
  s.contentType.Clear();
  s.contentSubtype.Clear();
  s.charset.Clear();

  s.searched = 0;

  StartPhase(s, "Receiving status...");
  if (s.Report(750, kScale, s.phase)) return kHttpStopped;
  String line;
  int32_t r = ReadLine(s, 750, 250, line, kHttpMaxStatusLine);
  if (r != 200) return r;
  const int32_t space = line.Find(" ");
  if (space < 0) return kHttpNoStatusLine;
  const int64_t number = BoundedDecimal(line.Text() + space + 1, 999);
  if (number < 0) return kHttpBadResponse;
  const int32_t status = int32_t(number);

  StartPhase(s, "Receiving headers...");
  if (s.Report(1000, kScale, s.phase)) return kHttpStopped;
  for (int32_t count = 0;; ++count) {
    if ((r = ReadLine(s, 1000, 250, line, kHttpMaxHeaderLine)) != 200) return statusOnly ? status : r;
    if (line.IsEmpty()) break;
    if (count == kHttpMaxHeaders) return statusOnly ? status : kHttpBadResponse;
    const int32_t colon = line.Find(":");
    String name(line.Data(), colon < 0 ? line.Length() : colon);
    String value(colon < 0 ? "" : line.Text() + colon + 1);
    TrimInPlace(name);
    TrimInPlace(value);
    name.MakeLower();
    s.headers.Set(name, value);
  }
  if (statusOnly) return status;

  StartPhase(s, "Downloading...");
  if (s.Report(1250, kScale, s.phase)) return kHttpStopped;
  int32_t result = status;
  const String* encoding = Header(s, "transfer-encoding");
  const String* length = Header(s, "content-length");
  if (encoding && encoding->Find("chunked", 0, kFindIgnoreCase) >= 0) {
    if ((r = ReadChunked(s, body)) != 200) return r;
  } else if (length && length->At(0) >= '0' && length->At(0) <= '9') {
    // A body that is kept must fit the 32-bit program; one that is
    // dropped may be as long as a 64-bit count says.
    const int64_t count = BoundedDecimal(length->Text(), body ? 0x7FFF0000 : 0x7FFFFFFFFFFFFFFF / 10);
    if (count < 0) return kHttpBadResponse;
    if ((r = ReadCounted(s, count, body)) != 200) return r;
  } else {
    s.discardBody = body == nullptr;
    r = ReadInto(s, 1250, 8750, kUnlimited, kUnlimited, kCloseEnds);
    if (body) body->Append(s.buffer);
    s.buffer.Clear();
    if (r != 200 && status == 200) result = r;
  }

  ParseContentType(s);
  if (body && s.contentType.Equals("text") && s.charset.Equals("utf-8")) ConvertUtf8Body(*body);
  return result;
}
