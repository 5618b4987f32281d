// user32's case and class functions, looked up by name so that the core
// library imports nothing from user32 and runs where one of them is missing.
#include <windows.h>

#include "core/char_class.h"

namespace {

typedef LPWSTR(WINAPI* CaseFunction)(LPWSTR);
typedef BOOL(WINAPI* ClassFunction)(WCHAR);

CaseFunction g_charUpper;
CaseFunction g_charLower;
ClassFunction g_isAlpha;
ClassFunction g_isUpper;
ClassFunction g_isLower;

// CharUpperW/CharLowerW map a single character when the high word of the
// "pointer" is zero, and answer it in the low word.
LPWSTR AsCharArgument(wchar16 c) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)); }
wchar16 FromCharResult(LPWSTR r) { return wchar16(reinterpret_cast<ULONG_PTR>(r) & 0xFFFF); }

wchar16 SystemUpper(wchar16 c) { return FromCharResult(g_charUpper(AsCharArgument(c))); }
wchar16 SystemLower(wchar16 c) { return FromCharResult(g_charLower(AsCharArgument(c))); }
bool SystemIsAlpha(wchar16 c) { return g_isAlpha(c) != FALSE; }
bool SystemIsUpper(wchar16 c) { return g_isUpper(c) != FALSE; }
bool SystemIsLower(wchar16 c) { return g_isLower(c) != FALSE; }

template <typename T>
T Lookup(HMODULE user32, const char* name) {
  return user32 ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

void InitCharFunctions() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  g_charUpper = Lookup<CaseFunction>(user32, "CharUpperW");
  g_charLower = Lookup<CaseFunction>(user32, "CharLowerW");
  g_isAlpha = Lookup<ClassFunction>(user32, "IsCharAlphaW");
  g_isUpper = Lookup<ClassFunction>(user32, "IsCharUpperW");
  g_isLower = Lookup<ClassFunction>(user32, "IsCharLowerW");
  g_systemChar.toUpper = g_charUpper ? SystemUpper : nullptr;
  g_systemChar.toLower = g_charLower ? SystemLower : nullptr;
  g_systemChar.isAlpha = g_isAlpha ? SystemIsAlpha : nullptr;
  g_systemChar.isUpper = g_isUpper ? SystemIsUpper : nullptr;
  g_systemChar.isLower = g_isLower ? SystemIsLower : nullptr;
}

bool EqualIgnoreCaseW(const wchar16* a, int32_t aUnits, const wchar16* b, int32_t bUnits) {
  if (aUnits <= 0 || bUnits <= 0) return aUnits <= 0 && bUnits <= 0;
  return CompareStringW(0x7F, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(a), aUnits,
                        reinterpret_cast<const wchar_t*>(b), bUnits) == CSTR_EQUAL;
}
