// The snapshot from the system. Newer Windows tell a program without a
// compatibility manifest an older version through GetVersionEx; ntdll's
// RtlGetVersion tells the truth, so it has the last word when it exists.
#include <windows.h>

#include "platform/os_version.h"

namespace {

typedef LONG(WINAPI* RtlGetVersionFn)(OSVERSIONINFOEXW*);
typedef BOOL(WINAPI* GetProductInfoFn)(DWORD, DWORD, DWORD, DWORD, DWORD*);
typedef void(WINAPI* GetNativeSystemInfoFn)(SYSTEM_INFO*);

template <typename T>
T Lookup(const wchar_t* module, const char* name) {
  HMODULE m = GetModuleHandleW(module);
  return reinterpret_cast<T>(m ? reinterpret_cast<void*>(GetProcAddress(m, name)) : nullptr);
}

String Narrow(const wchar_t* text) {
  String out;
  FromWide(reinterpret_cast<const wchar16*>(text), kToEnd, out, kCodePageAnsi, true);
  return out;
}

// Fills version, platform and service pack; true when the extended fields
// (suite, product type, service-pack numbers) were read too.
bool ReadVersion(OsSnapshot& os, DWORD& packMajor, DWORD& packMinor) {
  OSVERSIONINFOEXW ex = {};
  ex.dwOSVersionInfoSize = sizeof(ex);
  bool extended = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)) != 0;
  if (extended) {
    auto real = Lookup<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
    OSVERSIONINFOEXW truth = {};
    truth.dwOSVersionInfoSize = sizeof(truth);
    if (real && real(&truth) == 0) ex = truth;
  } else {
    ex = {};
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex))) {
      // The 9x family without a wide layer answers only in 8 bits.
      OSVERSIONINFOA a = {};
      a.dwOSVersionInfoSize = sizeof(a);
      if (!GetVersionExA(&a)) return false;
      os.major = a.dwMajorVersion;
      os.minor = a.dwMinorVersion;
      os.build = a.dwBuildNumber;
      os.platform = int(a.dwPlatformId);
      os.servicePack.Assign(a.szCSDVersion);
      if (os.platform == kPlatform9x) os.build &= 0xFFFF;
      return false;
    }
  }
  os.major = ex.dwMajorVersion;
  os.minor = ex.dwMinorVersion;
  os.build = ex.dwBuildNumber;
  os.platform = int(ex.dwPlatformId);
  os.servicePack = Narrow(ex.szCSDVersion);
  // The 9x family keeps major and minor in the build's high word.
  if (os.platform == kPlatform9x) os.build &= 0xFFFF;
  if (extended) {
    os.suiteMask = ex.wSuiteMask;
    os.productType = ex.wProductType;
    packMajor = ex.wServicePackMajor;
    packMinor = ex.wServicePackMinor;
  }
  return extended;
}

}  // namespace

OsSnapshot ReadOsSnapshot() {
  OsSnapshot os;
  DWORD packMajor = 0, packMinor = 0;
  bool extended = ReadVersion(os, packMajor, packMinor);
  if (extended && os.major > 5) {
    auto info = Lookup<GetProductInfoFn>(L"kernel32.dll", "GetProductInfo");
    DWORD type = 0;
    if (info && info(os.major, os.minor, packMajor, packMinor, &type)) os.edition = type;
  }
  if (os.major > 4) {
    auto native = Lookup<GetNativeSystemInfoFn>(L"kernel32.dll", "GetNativeSystemInfo");
    if (native) {
      SYSTEM_INFO si = {};
      native(&si);
      os.native64 = si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                    si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
    }
  }
  os.mediaCenter = GetSystemMetrics(SM_MEDIACENTER) != 0;
  os.tabletPc = GetSystemMetrics(SM_TABLETPC) != 0;
  os.starter = GetSystemMetrics(SM_STARTER) != 0;
  os.serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;
  return os;
}
