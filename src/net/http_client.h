// The engine's own HTTP/1.1 client: one URL fetched or posted per call, with
// redirects followed, the body read in any framing and progress reported on a
// scale of 0 to 10000. It speaks plain HTTP only; an `https:` URL fails with
// kHttpSecureUnsupported before anything is sent, so a request meant for a
// secure channel never travels in clear text.
#pragma once
#include "core/string.h"
#include "core/types.h"

// Results besides the HTTP statuses, which come back unchanged.
enum : int32_t {
  kHttpReceiveFailed = 1001,   // a socket error other than time-out or reset
  kHttpNoStatusLine = 1002,    // the status line holds no space
  kHttpBadUrl = 1004,          // empty URL, host or path
  kHttpNotConnected = 1005,    // connect failed, or the socket is not connected
  kHttpStopped = 1006,         // the progress callback asked to stop
  kHttpInactive = 1007,        // no data for the inactivity limit
  kHttpUnresolved = 1008,      // the host name did not resolve
  kHttpNoSocket = 1009,        // the socket could not be created
  kHttpSendFailed = 1012,
  kHttpResetDuringRead = 1014,  // the peer ended the connection during a counted read
  kHttpSecureUnsupported = 1015,  // `https:`: this client has no TLS
  // A status line, header line or header count beyond the client's caps, or
  // a status, length or chunk size that does not fit.
  kHttpBadResponse = 1016,
};

// What the client holds of an answer at most, whoever sends it.
const int32_t kHttpMaxStatusLine = 8192;
const int32_t kHttpMaxHeaderLine = 65536;
const int32_t kHttpMaxHeaders = 256;

// Request flags.
enum : uint32_t {
  kHttpPost = 0x1,                 // else GET
  kHttpKeepTemporaryRedirect = 0x2,  // 302, 303 and 307 are returned, not followed
  kHttpKeepPermanentRedirect = 0x4,  // 301 and 308 likewise
  kHttpSecure = 0x8,               // set for `https:`
  kHttpDirect = 0x10,              // no proxy; every connection is direct anyway
  kHttpStatusOnly = 0x20,          // HEAD, and no body is read
};

// Progress on the scale given; a non-zero answer stops the request.
typedef uint8_t (*HttpProgress)(uint32_t position, uint32_t scale, const char* text, uint32_t userData);

// IPv4 addresses in network byte order, as they go into a socket address.
struct HttpRequest {
  String url;                       // with or without `http:`
  String* body = nullptr;           // receives the response body when given
  uint32_t flags = 0;
  // Appended as it stands after the generated headers; for a POST it carries
  // the body's own headers, the blank line and the body (see BuildFormBody).
  String extraHeaders;
  const uint32_t* resolvedAddress = nullptr;  // replaces resolution of the first host
  HttpProgress progress = nullptr;
  uint32_t userData = 0;
  const uint32_t* localAddress = nullptr;  // bound before connecting unless all-zero
  uint32_t inactivityLimit = 60000;  // milliseconds without data before a read fails
  // Milliseconds that the status line, the headers and the body may each
  // take, however the data trickles in; 0 for no limit.
  uint32_t phaseLimit = 0;
};

// Runs the request with its redirects and answers the last status or a
// kHttp* result. The socket's last error is left in *socketError when given.
int32_t SendHttpRequest(const HttpRequest& request, int32_t* socketError = nullptr);

inline bool HttpSucceeded(int32_t result) { return result >= 200 && result <= 299; }

// The extra header text of a multipart form POST: the content type with the
// fixed boundary "AaB03x", the length, the blank line and the body. The list
// ends with a field whose name is empty (or null).
struct FormField {
  const char* name;
  const char* value;
};
void BuildFormBody(String& out, const FormField* fields);

// Starts the system's socket library once per process; false when it cannot.
bool StartSockets();
