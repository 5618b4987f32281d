// Host names to IPv4 addresses. The system resolver's answers are kept for
// the rest of the process, so that a name that resolved once still reaches
// its server when the resolver fails later (a dial-up link dropping its name
// server, a flaky network at the end of a long installation).
#include "core/lock.h"
#include "core/string_key.h"
#include "net/http_session.h"

namespace {

Lock gCacheLock;
HashMap<String, uint32_t>* gCache = nullptr;

// Network byte order: the first octet in the lowest byte.
uint32_t Pack(const uint32_t octets[4]) {
  return octets[0] | (octets[1] << 8) | (octets[2] << 16) | (octets[3] << 24);
}

bool ParseDotted(const String& name, uint32_t& address) {
  uint32_t octets[4] = {};
  int32_t part = 0, digits = 0;
  for (int32_t i = 0; i < name.Length(); ++i) {
    const char c = name[i];
    if (c == '.') {
      if (digits == 0 || ++part > 3) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      octets[part] = octets[part] * 10 + uint32_t(c - '0');
      if (++digits > 3 || octets[part] > 255) return false;
    } else {
      return false;
    }
  }
  if (part != 3 || digits == 0) return false;
  address = Pack(octets);
  return true;
}

}  // namespace

bool ResolveHostName(HttpTransport& transport, const String& name, uint32_t& address) {
  if (name.EqualsI("localhost")) {
    const uint32_t loopback[4] = {127, 0, 0, 1};
    address = Pack(loopback);
    return true;
  }
  if (ParseDotted(name, address)) return true;
  if (name.IsEmpty()) return false;
  uint32_t answer = 0;
  const bool resolved = transport.SystemResolve(name.Text(), answer) && answer != 0;
  Locked locked(gCacheLock);
  if (resolved) {
    if (!gCache) gCache = new HashMap<String, uint32_t>(8);
    gCache->Set(name, answer);
    address = answer;
    return true;
  }
  const uint32_t* cached = gCache ? gCache->FindValue(name) : nullptr;
  if (!cached) return false;
  address = *cached;
  return true;
}
