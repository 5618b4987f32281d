// The HTTP client against servers of the test's own on 127.0.0.1: redirects,
// retries, the three body framings, early ends, slow servers and a callback
// that stops, each checked by the result and by what the server was sent.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "net/http_session.h"
#include "script_server.h"

namespace {

// Every header passed in has to bring its own line break; the one added here is the blank line
// that ends the header block.
std::string Response(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n" + body;
}
// The length is counted from the body, so a test that wants a mismatch cuts or extends the
// finished text afterwards.
std::string Counted(const std::string& status, const std::string& body, const std::string& headers = "") {
  return Response(status, headers + "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}
// The empty body is announced with a length of 0, so the client need not wait for the connection
// to close before it moves on.
std::string Redirect(int code, const std::string& location) {
  return Counted(std::to_string(code) + " Moved", "", "Location: " + location + "\r\n");
}

struct Outcome {
  int32_t result;
  std::string body;
  int32_t socketError;
};

// Runs one request through the public entry point and gathers all that the tests compare. The
// limit is in milliseconds, and its default of a minute keeps it out of the way in tests that are
// not about silence.
Outcome Fetch(const std::string& url, uint32_t flags = 0, const std::string& extra = "", uint32_t limit = 60000) {
  HttpRequest request;
  request.url = String(url.c_str());
  String body;
  request.body = &body;
  request.flags = flags;
  request.extraHeaders = String(extra.c_str(), int32_t(extra.size()));
  request.inactivityLimit = limit;
  int32_t error = 0;
  const int32_t result = SendHttpRequest(request, &error);
  // Data may be null when nothing was received, and a std::string must not be built from a null
  // pointer.
  return {result, std::string(body.Data() ? body.Data() : "", size_t(body.Length())), error};
}

// The start page is /dir/start, so a bare "final" must resolve to /dir/final, a leading slash
// replaces the whole path, and a host with a port but no scheme is taken as a full address. $PORT
// stands for the server's port, which is not known when the table is written.
TEST(HttpRedirect, EveryKindAndEveryFormOfLocation) {
  struct Case {
    int code;
    const char* location;
    const char* finalLine;
  } cases[] = {
      {301, "http://127.0.0.1:$PORT/final", "GET /final HTTP/1.1"},
      {302, "/elsewhere/final", "GET /elsewhere/final HTTP/1.1"},
      {303, "final", "GET /dir/final HTTP/1.1"},
      {307, "127.0.0.1:$PORT/x/y", "GET /x/y HTTP/1.1"},
      {308, "final?a=1", "GET /dir/final?a=1 HTTP/1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ScriptServer server({Answer(Redirect(c.code, c.location)), Answer(Counted("200 OK", "arrived"))});
    const Outcome o = Fetch(server.Url("/dir/start"));
    EXPECT_EQ(o.result, 200);
    EXPECT_EQ(o.body, "arrived");
    EXPECT_EQ(server.RequestLines(), (std::vector<std::string>{"GET /dir/start HTTP/1.1", c.finalLine}));
  }
}

// One flag covers 301 and 308, the other 302, 303 and 307. A kept redirect is itself the result
// after one connection; the last two rows cross flag and kind to show that the other kind is still
// followed, with two connections.
TEST(HttpRedirect, FlagsKeepTheirKindOfRedirect) {
  struct Case {
    int code;
    uint32_t flags;
    int32_t result;
    int requests;
  } cases[] = {
      {301, kHttpKeepPermanentRedirect, 301, 1}, {308, kHttpKeepPermanentRedirect, 308, 1},
      {302, kHttpKeepTemporaryRedirect, 302, 1}, {303, kHttpKeepTemporaryRedirect, 303, 1},
      {307, kHttpKeepTemporaryRedirect, 307, 1}, {302, kHttpKeepPermanentRedirect, 200, 2},
      {301, kHttpKeepTemporaryRedirect, 200, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ScriptServer server({Answer(Redirect(c.code, "/next")), Answer(Counted("200 OK", "x"))});
    EXPECT_EQ(Fetch(server.Url("/"), c.flags).result, c.result);
    EXPECT_EQ(server.Connections(), c.requests);
  }
}

TEST(HttpRedirect, SeeOtherTurnsAPostIntoAGetAndTemporaryKeepsIt) {
  String form;
  // The list has no count: a field with an empty name ends it here, one with a null name in the
  // form test below.
  const FormField fields[] = {{"a", "1"}, {"", nullptr}};
  BuildFormBody(form, fields);
  for (int code : {303, 307}) {
    ScriptServer server({Answer(Redirect(code, "/after")), Answer(Counted("200 OK", "done"))});
    // The built text holds the form's headers, the blank line and the body in one piece, so it
    // travels as the extra headers.
    EXPECT_EQ(Fetch(server.Url("/form"), kHttpPost, form.Text()).result, 200);
    const std::vector<std::string> lines = server.RequestLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "POST /form HTTP/1.1");
    // Only 303 changes the method; after 307 the second request must be a POST again.
    EXPECT_EQ(lines[1], code == 303 ? "GET /after HTTP/1.1" : "POST /after HTTP/1.1");
  }
}

TEST(HttpRedirect, TheTenthRequestIsTheLast) {
  // The single answer serves every connection, so the redirects would never end by themselves.
  ScriptServer server({Answer(Redirect(302, "/again"))});
  EXPECT_EQ(Fetch(server.Url("/")).result, 302);
  // The first request and nine followed redirects make ten; the tenth answer is returned as it
  // stands, a 302 and not an error code.
  EXPECT_EQ(server.Connections(), 10);
}

TEST(HttpRedirect, WithoutALocationTheRedirectIsTheAnswer) {
  ScriptServer server({Answer(Counted("302 Found", ""))});
  EXPECT_EQ(Fetch(server.Url("/")).result, 302);
  EXPECT_EQ(server.Connections(), 1);
}

TEST(HttpRetry, AServerErrorIsAskedOnceMore) {
  {
    ScriptServer server({Answer(Counted("500 Oops", "no"))});
    EXPECT_EQ(Fetch(server.Url("/")).result, 500);
    // The first try and one repeat. When the second fails as well, its status is the result.
    EXPECT_EQ(server.Connections(), 2);
  }
  {
    ScriptServer server({Answer(Counted("500 Oops", "no")), Answer(Counted("200 OK", "yes"))});
    const Outcome o = Fetch(server.Url("/"));
    EXPECT_EQ(o.result, 200);
    // Nothing of the first answer's "no" may be left in the body after the repeat.
    EXPECT_EQ(o.body, "yes");
  }
}

// The client's own agent line gives way only to an extra header spelt exactly "User-Agent"; the
// lower-case one is sent in addition, after it.
TEST(HttpRequestText, UserAgentRule) {
  struct Case {
    const char* extra;
    const char* expected;
  } cases[] = {
      {"", "GET /p?q HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Vantor-K 13.1\r\n\r\n"},
      {"User-Agent: Mine\r\n", "GET /p?q HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mine\r\n\r\n"},
      {"user-agent: low\r\n", "GET /p?q HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Vantor-K 13.1\r\nuser-agent: low\r\n\r\n"},
  };
  for (const Case& c : cases) {
    ScriptServer server({Answer(Counted("200 OK", ""))});
    EXPECT_EQ(Fetch(server.Url("/p?q"), 0, c.extra).result, 200);
    ASSERT_EQ(server.Requests().size(), 1u);
    // Compares the whole request, so an added header or a changed order fails here too.
    EXPECT_EQ(server.Requests()[0], c.expected);
  }
}

TEST(HttpRequestText, SchemeIsOptionalAndHeadAsksForTheStatusOnly) {
  ScriptServer server({Answer(Counted("204 Empty", "")), Answer("HTTP/1.1 404 Gone\r\nX: y\r\n", 0, true)});
  // Blanks before the URL, and the blank and line break after it, must be stripped, or they would
  // end up in the host or the request line.
  EXPECT_EQ(Fetch("  127.0.0.1:" + std::to_string(server.Port()) + "/plain \r\n").result, 204);
  // Headers cut short by a reset: the status still stands in status-only mode.
  EXPECT_EQ(Fetch(server.Url("/head"), kHttpStatusOnly).result, 404);
  // The status-only flag is what turns the second request into a HEAD.
  EXPECT_EQ(server.RequestLines(), (std::vector<std::string>{"GET /plain HTTP/1.1", "HEAD /head HTTP/1.1"}));
}

TEST(HttpForm, BodyAndHeadersArriveAsBuilt) {
  String form;
  // The line break inside the second value must arrive unchanged, as part of the content and not
  // as the end of the field.
  const FormField fields[] = {{"email", "a@b.c"}, {"comments", "line 1\r\nline 2"}, {nullptr, nullptr}};
  BuildFormBody(form, fields);
  const std::string body =
      "--AaB03x\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\na@b.c\r\n"
      "--AaB03x\r\nContent-Disposition: form-data; name=\"comments\"\r\n\r\nline 1\r\nline 2\r\n--AaB03x--\r\n";
  // The announced length counts the body alone, from the first boundary to the line break after
  // the closing one, without the two headers in front.
  EXPECT_EQ(std::string(form.Text()), "Content-Type: multipart/form-data; boundary=AaB03x\r\nContent-Length: " +
                                          std::to_string(body.size()) + "\r\n\r\n" + body);
  ScriptServer server({Answer(Counted("200 OK", "thanks"))});
  EXPECT_EQ(Fetch(server.Url("/mail"), kHttpPost, form.Text()).result, 200);
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string got = server.Requests()[0];
  EXPECT_EQ(got.substr(0, got.find("\r\n")), "POST /mail HTTP/1.1");
  EXPECT_NE(got.find("\r\n\r\n" + body), std::string::npos);
}

// The counted case stops after 10 bytes and leaves "junk" unread. In the chunked case the sizes
// are hexadecimal and ";ext=1" is skipped, so chunks of 5 and 7 bytes join to the 12 of "hello,
// world".
TEST(HttpBody, EveryFraming) {
  struct Case {
    const char* name;
    Reply reply;
    int32_t result;
    // Only a text type in UTF-8 is converted: C3 A9 becomes E9, E2 82 AC becomes 80, and the
    // Chinese character, which the 8-bit page lacks, becomes a question mark. Any other type keeps
    // its bytes.
    const char* body;
  } cases[] = {
      {"counted, extra bytes ignored", Answer(Counted("200 OK", "0123456789") + "junk"), 200, "0123456789"},
      {"chunked", Answer(Response("200 OK", "Transfer-Encoding: chunked\r\n", "5;ext=1\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n")),
       200, "hello, world"},
      {"until close", Answer(Response("200 OK", "", "to the end")), 200, "to the end"},
      {"until a reset", Answer(Response("200 OK", "", "reset ends it"), 100, true), 200, "reset ends it"},
      {"utf-8 text to the 8-bit page",
       Answer(Counted("200 OK", "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD", "Content-Type: Text/Plain; charset=\"UTF-8\"\r\n")), 200,
       "caf\xE9 \x80 ?"},
      {"utf-8 but not text", Answer(Counted("200 OK", "caf\xC3\xA9", "Content-Type: application/x; charset=utf-8\r\n")),
       200, "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptServer server({c.reply});
    const Outcome o = Fetch(server.Url("/"));
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.body, c.body);
  }
}

TEST(HttpBody, NobodyKeepsItAndEveryFramingStillEnds) {
  // Long enough that the body will not come in one read; the chunk size 186a0 below is 100000 in
  // hexadecimal.
  const std::string big(100000, 'b');
  for (const std::string& answer :
       {Counted("200 OK", big), Response("200 OK", "Transfer-Encoding: chunked\r\n", "186a0\r\n" + big + "\r\n0\r\n\r\n"),
        Response("200 OK", "", big)}) {
    ScriptServer server({Answer(answer)});
    HttpRequest request;
    request.url = String(server.Url("/").c_str());
    // With no body string set the client still has to read each framing to its end and report the
    // status. The error argument may be left out.
    EXPECT_EQ(SendHttpRequest(request), 200);
  }
}

// The cut at 60 bytes leaves 40 of status line and headers and 20 of the 100 body bytes. The chunk
// announces hexadecimal 10, that is 16 bytes, and brings 3. Where silence is meant, the server's
// 1000 ms exceed the limit of 300.
TEST(HttpBody, EarlyEndsAndSilence) {
  struct Case {
    const char* name;
    Reply reply;
    uint32_t limit;
    int32_t result;
  } cases[] = {
      {"counted body cut by a reset", Answer(Counted("200 OK", std::string(100, 'x')).substr(0, 60), 100, true), 60000,
       kHttpResetDuringRead},
      {"counted body cut by a close", Answer(Counted("200 OK", std::string(100, 'x')).substr(0, 60)), 60000,
       kHttpResetDuringRead},
      {"chunk cut short", Answer(Response("200 OK", "Transfer-Encoding: chunked\r\n", "10\r\nabc"), 100, true), 60000,
       kHttpResetDuringRead},
      {"slow server", Answer(Counted("200 OK", std::string(100, 'x')).substr(0, 60), 1000), 300, kHttpInactive},
      {"silent server", Answer("", 1000), 300, kHttpInactive},
      {"silence after a 200 read until the close", Answer(Response("200 OK", "", "part"), 1000), 300, kHttpInactive},
      {"silence after a 404 read until the close", Answer(Response("404 Gone", "", "part"), 1000), 300, 404},
      {"status line without a space", Answer("HTTP/1.1-200\r\n\r\n"), 60000, kHttpNoStatusLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptServer server({c.reply});
    EXPECT_EQ(Fetch(server.Url("/"), 0, "", c.limit).result, c.result);
    // None of these failures is tried again, unlike a status of 500.
    EXPECT_EQ(server.Connections(), 1);
  }
}

// Whatever a server sends, the client holds little of it, ends in bounded
// time and never takes a number that does not fit for a smaller one.
TEST(HttpBody, HostileAnswersAreCappedAndRefused) {
  Reply trickle = Answer(Counted("200 OK", std::string(40, 't')));
  trickle.trickleMs = 40;
  Reply flood = Answer("HTTP/1.1 200 OK\r\n");
  flood.fill = "X-Flood: 1\r\n";
  flood.fillBytes = 8 << 20;
  Reply longLine = Answer("HTTP/1.1 200 OK\r\nX-Long: ");
  longLine.fill = "y";
  longLine.fillBytes = 16 << 20;
  Reply longStatus = Answer("HTTP/1.1 200 ");
  longStatus.fill = "z";
  longStatus.fillBytes = 1 << 20;
  struct Case {
    const char* name;
    Reply reply;
    int32_t result;
  } cases[] = {
      {"a status that wraps", Answer(Counted("4294967496 OK", "x")), kHttpBadResponse},
      {"a length that wraps", Answer(Response("200 OK", "Content-Length: 18446744073709551617\r\n", "x")),
       kHttpBadResponse},
      {"a chunk size that does not fit", Answer(Response("200 OK", "Transfer-Encoding: chunked\r\n", "1FFFFFFFF\r\nx")),
       kHttpBadResponse},
      {"a trickle beyond the phase's time", trickle, kHttpInactive},
      {"headers without end", flood, kHttpBadResponse},
      {"a header line without end", longLine, kHttpBadResponse},
      {"a status line without end", longStatus, kHttpBadResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptServer server({c.reply});
    HttpRequest request;
    request.url = String(server.Url("/").c_str());
    String body;
    request.body = &body;
    request.phaseLimit = 500;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendHttpRequest(request), c.result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(body.IsEmpty());
  }
}

// A counted body that nobody keeps is dropped as it arrives, however long:
// the client's memory stays flat (a buffer grown by doubling would not fit
// the 32-bit builds).
TEST(HttpBody, AHugeBodyNobodyKeepsIsReadToItsEnd) {
  const long long size = 1LL << 30;
  Reply huge = Answer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n");
  huge.fill = std::string(4096, 'h');
  huge.fillBytes = size;
  ScriptServer server({huge});
  HttpRequest request;
  request.url = String(server.Url("/").c_str());
  EXPECT_EQ(SendHttpRequest(request), 200);
}

// What the callback saw. The phases hold each text once per run of equal reports, and ordered
// stays false after a single bad position.
struct Progress {
  std::vector<std::string> phases;
  uint32_t last = 0;
  bool ordered = true;
  std::string stopAt;
};

// The callback's user data is 32 bits wide, too narrow for a pointer on the
// 64-bit host: the record is reached through a global.
Progress* gProgress;

int32_t FetchWithProgress(const std::string& url, Progress& progress, String& body) {
  // Has to be set before the request starts, because the callback finds its record only here. One
  // request at a time can be followed this way.
  gProgress = &progress;
  HttpRequest request;
  request.url = String(url.c_str());
  request.body = &body;
  request.progress = [](uint32_t position, uint32_t scale, const char* text, uint32_t) -> uint8_t {
    Progress& p = *gProgress;
    // Positions are parts of 10000; they may stand still but must not go back, even when the phase
    // changes.
    if (scale != 10000 || position > scale || position < p.last) p.ordered = false;
    p.last = position;
    if (p.phases.empty() || p.phases.back() != text) p.phases.push_back(text);
    // A result other than 0 tells the client to stop, which it reports as kHttpStopped.
    return p.stopAt == text ? 1 : 0;
  };
  return SendHttpRequest(request);
}

TEST(HttpProgress, PhasesInOrderAndAStopAtAnyOfThem) {
  const std::string page = Counted("200 OK", std::string(20000, 'p'));
  {
    ScriptServer server({Answer(page)});
    Progress p;
    String body;
    EXPECT_EQ(FetchWithProgress(server.Url("/"), p, body), 200);
    EXPECT_EQ(body.Length(), 20000);
    EXPECT_TRUE(p.ordered);
    EXPECT_EQ(p.phases, (std::vector<std::string>{"Connecting...", "Querying...", "Receiving status...",
                                                  "Receiving headers...", "Downloading..."}));
  }
  for (const char* phase : {"Connecting...", "Querying...", "Receiving status...", "Downloading..."}) {
    SCOPED_TRACE(phase);
    ScriptServer server({Answer(page)});
    Progress p;
    p.stopAt = phase;
    String body;
    EXPECT_EQ(FetchWithProgress(server.Url("/"), p, body), kHttpStopped);
    // The stop takes effect at once: no report of a later phase may follow.
    EXPECT_EQ(p.phases.back(), phase);
    // Even a stop during the download must come before the whole page has been stored.
    EXPECT_LT(body.Length(), 20000);
  }
}

TEST(HttpFailure, UrlsThatCannotBeAskedFor) {
  // The https case points at this live server, so a request sent there by mistake would be
  // recorded.
  ScriptServer server({Answer(Counted("200 OK", "never"))});
  struct Case {
    std::string url;
    int32_t result;
  } cases[] = {
      {"", kHttpBadUrl},
      {" http:// ", kHttpBadUrl},
      {"https://127.0.0.1:" + std::to_string(server.Port()) + "/secret", kHttpSecureUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Fetch(c.url).result, c.result);
  }
  // Not a byte of the secure request went out in clear.
  for (const std::string& r : server.Requests()) EXPECT_EQ(r, "");
}

TEST(HttpFailure, ARedirectToHttpsIsNotFollowedInClear) {
  ScriptServer server({Answer(Redirect(302, "https://127.0.0.1:$PORT/secure"))});
  EXPECT_EQ(Fetch(server.Url("/")).result, kHttpSecureUnsupported);
  const std::vector<std::string> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  // Entry 0 is the plain request that drew the redirect. A later connection may exist, but it must
  // not have carried any text.
  for (size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i], "");
}

TEST(HttpFailure, RefusedConnectionKeepsTheSocketError) {
  // A server is started only to obtain a free port and is gone before the request, so nothing
  // listens there.
  int port;
  { ScriptServer gone({Answer("")}); port = gone.Port(); }
  const Outcome o = Fetch("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(o.result, kHttpNotConnected);
  EXPECT_EQ(o.socketError, 10061);  // connection refused
}

// Name resolution over a transport whose system resolver is scripted.
class ResolverTransport : public HttpTransport {
 public:
  // Refuses every connection, so a request that got past name resolution would end as
  // kHttpNotConnected and not as kHttpUnresolved.
  int32_t Open(uint32_t, uint16_t, const uint32_t*) override { return kHttpNotConnected; }
  bool IsOpen() const override { return false; }
  int32_t AfterConnect(uint32_t) override { return 200; }
  bool Send(const char*, int32_t) override { return false; }
  int32_t Receive(String&, int32_t) override { return -1; }
  void SetTimeout(uint32_t) override {}
  void Close() override {}
  int32_t Error() const override { return 0; }
  void SetError(int32_t) override {}
  bool SystemResolve(const char* name, uint32_t& address) override {
    asked.push_back(name);
    // Set even when the call reports failure, so the resolver has to go by the returned flag and
    // not by the address.
    address = answer;
    return works;
  }
  uint32_t Ticks() override { return 0; }
  void Sleep(uint32_t) override {}

  bool works = true;
  uint32_t answer = 0;
  std::vector<std::string> asked;
};

uint32_t Ip(int a, int b, int c, int d) { return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24; }

TEST(HttpResolve, FixedFormsThenTheSystemWithItsAnswersKept) {
  ResolverTransport t;
  uint32_t address = 0;
  EXPECT_TRUE(ResolveHostName(t, String("LocalHost"), address));
  EXPECT_EQ(address, Ip(127, 0, 0, 1));
  EXPECT_TRUE(ResolveHostName(t, String("10.20.30.40"), address));
  EXPECT_EQ(address, Ip(10, 20, 30, 40));
  EXPECT_TRUE(t.asked.empty());

  // Not dotted forms: the system is asked.
  for (const char* name : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3"}) {
    t.works = false;
    EXPECT_FALSE(ResolveHostName(t, String(name), address)) << name;
  }
  // Too few parts, too many, a part above 255 and an empty part: each name was passed on to the
  // system once.
  EXPECT_EQ(t.asked.size(), 4u);

  t.works = true;
  t.answer = Ip(192, 0, 2, 7);
  EXPECT_TRUE(ResolveHostName(t, String("cached.example"), address));
  // The system now fails, so the next success can only come from the kept answer; clearing the
  // address shows that it is really filled in again.
  t.works = false;
  address = 0;
  EXPECT_TRUE(ResolveHostName(t, String("cached.example"), address));
  EXPECT_EQ(address, Ip(192, 0, 2, 7));
  // A name not asked for before gains nothing from the kept answers and fails with the system.
  EXPECT_FALSE(ResolveHostName(t, String("never.example"), address));
  // An all-zero answer is no answer.
  t.works = true;
  t.answer = 0;
  EXPECT_FALSE(ResolveHostName(t, String("zero.example"), address));

  HttpRequest request;
  request.url = String("http://nowhere.example/x");
  // The system still answers with zero here, so the request ends before a connection is tried.
  EXPECT_EQ(RunHttpRequest(t, request), kHttpUnresolved);
}

}  // namespace
