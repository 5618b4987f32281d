// One request's client state, shared by the request and response halves.
#pragma once
#include "core/hash_map.h"
#include "core/string.h"
#include "core/string_key.h"
#include "net/http_client.h"
#include "net/http_transport.h"

struct HttpSession {
  explicit HttpSession(HttpTransport& t) : transport(t), headers(20) {}

  // True when the callback asks to stop.
  bool Report(uint32_t position, uint32_t scale, const char* text);

  HttpTransport& transport;
  HttpProgress progress = nullptr;
  uint32_t userData = 0;
  uint32_t lastPosition = 0;
  uint32_t lastScale = 0;
  const char* phase = "";
  uint32_t pollTimeout = 20;
  uint32_t inactivityLimit = 60000;
  uint32_t startTick = 0;
  uint32_t lastDataTick = 0;
  uint32_t phaseLimit = 0;  // 0: none
  uint32_t phaseStart = 0;
  int32_t searched = 0;  // bytes at the buffer's front known to hold no line break
  bool discardBody = false;  // read until the close, kept by nobody
  String host;
  String currentUrl;
  HashMap<String, String> headers;
  String contentType;
  String contentSubtype;
  String charset;
  String buffer;  // received and not yet consumed
};

// Reads the status line, the headers and (unless statusOnly) the body into
// `body`; answers the status or a kHttp* failure.
int32_t ReadHttpResponse(HttpSession& session, String* body, bool statusOnly);

// Runs a request with its redirects over `transport`.
int32_t RunHttpRequest(HttpTransport& transport, const HttpRequest& request);

// Host-name rules: "localhost", dotted IPv4, then the system resolver, whose
// answers are remembered for the times it fails later.
bool ResolveHostName(HttpTransport& transport, const String& name, uint32_t& address);
