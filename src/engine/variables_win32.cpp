// The installer's own path and the environment expansion, from Windows.
#include <windows.h>

#include "engine/variables.h"

namespace {

const int kBufferUnits = 32000;

class WindowsVariableSystem : public VariableSystem {
 public:
  String InstallerPath() override {
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, path, DWORD(sizeof path));
    if (n == 0 || n >= sizeof path) return String();
    return String(path, int32_t(n));
  }

  String InstallerPathW() override {
    String out;
    out.SetLengthW(32768);
    DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(out.DataW()), 32768);
    if (n == 0 || n >= 32768) n = 0;
    out.SetLengthW(int32_t(n));
    return out;
  }

  // A text longer than the buffer cannot come back whole, and the system
  // misreports such texts (the 8-bit form answers with a short, wrong text).
  bool ExpandEnvironment(String& text) override {
    if (text.Length() >= kEnvironmentLimit) return false;
    String out;
    out.SetLength(kBufferUnits);
    DWORD n = ExpandEnvironmentStringsA(text.Text(), out.Data(), kEnvironmentLimit);
    if (n == 0 || n > DWORD(kEnvironmentLimit)) return false;
    out.SetLength(int32_t(strlen(out.Text())));
    text = static_cast<String&&>(out);
    return true;
  }

  bool ExpandEnvironmentW(String& text) override {
    if (text.LengthW() >= kEnvironmentLimit) return false;
    String out;
    out.SetLengthW(kBufferUnits);
    DWORD n = ExpandEnvironmentStringsW(reinterpret_cast<const wchar_t*>(text.TextW()),
                                        reinterpret_cast<wchar_t*>(out.DataW()), kEnvironmentLimit);
    if (n == 0 || n > DWORD(kEnvironmentLimit)) return false;
    out.SetLengthW(LengthOfW(out.TextW()));
    text = static_cast<String&&>(out);
    return true;
  }
};

}  // namespace

VariableSystem& SystemVariableSystem() {
  static WindowsVariableSystem system;
  return system;
}
