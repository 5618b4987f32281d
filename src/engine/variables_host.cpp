// The host's stand-in: the program's own path and an expansion of %NAME% from
// the process environment, with Windows' rules (an unknown name stays as
// written, its closing percent sign may open the next name) and its limit.
#include <stdlib.h>
#include <unistd.h>

#include "engine/variables.h"

namespace {

bool ExpandPercentNames(const String& text, String& out) {
  out.Clear();
  if (text.Length() >= kEnvironmentLimit) return false;
  const char* t = text.Text();
  int32_t n = text.Length(), i = 0;
  while (i < n) {
    int32_t open = text.Find("%", i);
    int32_t close = open < 0 ? -1 : text.Find("%", open + 1);
    if (close < 0) {
      out.Append(t + i, n - i);
      break;
    }
    out.Append(t + i, open - i);
    String name(t + open + 1, close - open - 1);
    const char* value = name.IsEmpty() ? nullptr : getenv(name.Text());
    if (value) {
      out.Append(value);
      i = close + 1;
    } else {
      out.Append(t + open, close - open);
      i = close;
    }
  }
  return out.Length() + 1 <= kEnvironmentLimit;
}

class HostVariableSystem : public VariableSystem {
 public:
  String InstallerPath() override {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return n > 0 && size_t(n) < sizeof path ? String(path, int32_t(n)) : String();
  }

  String InstallerPathW() override {
    String path = InstallerPath(), wide;
    ToWide(path.Text(), path.Length(), wide, kCodePageUtf8);
    return wide;
  }

  bool ExpandEnvironment(String& text) override {
    String out;
    if (!ExpandPercentNames(text, out)) return false;
    text = static_cast<String&&>(out);
    return true;
  }

  // Environment names and values are taken as UTF-8.
  bool ExpandEnvironmentW(String& text) override {
    String utf8, out, wide;
    if (!FromWide(text.TextW(), text.LengthW(), utf8, kCodePageUtf8)) return false;
    if (!ExpandPercentNames(utf8, out)) return false;
    if (!ToWide(out.Text(), out.Length(), wide, kCodePageUtf8)) return false;
    if (wide.LengthW() + 1 > kEnvironmentLimit) return false;
    text = static_cast<String&&>(wide);
    return true;
  }
};

}  // namespace

VariableSystem& SystemVariableSystem() {
  static HostVariableSystem system;
  return system;
}
