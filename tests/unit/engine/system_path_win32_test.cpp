// The machine's Path value itself: written back whole and expandable, never
// made when it is missing or empty. The test puts the value back as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/system_integration.h"
#include "engine/system_path.h"

namespace {

const wchar_t kKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// A snapshot of the Path value. The default, with present false, stands for a missing value, and
// Write turns it into a deletion.
struct Value {
  bool present = false;
  DWORD type = 0;
  std::wstring text;
};

Value Read() {
  Value v;
  DWORD size = 0;
  // The first call has no buffer and asks only for type and size. RRF_NOEXPAND keeps names such as
  // %SystemRoot% as stored; without it the restored value would hold their expansion.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"Path", RRF_RT_ANY | RRF_NOEXPAND, &v.type, nullptr, &size) !=
      ERROR_SUCCESS)
    return v;
  v.present = true;
  // The size is in bytes and a character takes two; the extra one guarantees a terminator.
  std::wstring buffer(size / 2 + 1, L'\0');
  RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"Path", RRF_RT_ANY | RRF_NOEXPAND, &v.type, &buffer[0], &size);
  // Assigning from c_str() stops at the first terminator, so the spare characters do not count as
  // text.
  v.text = buffer.c_str();
  return v;
}

void Write(const Value& v) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  if (v.present) {
    // The size given to the registry is in bytes and includes the terminator.
    RegSetValueExW(key, L"Path", 0, v.type, reinterpret_cast<const BYTE*>(v.text.c_str()),
                   DWORD(v.text.size() + 1) * 2);
  } else {
    RegDeleteValueW(key, L"Path");
  }
  RegCloseKey(key);
}

Value Text(const std::wstring& text, DWORD type = REG_SZ) {
  Value v;
  v.present = true;
  v.type = type;
  v.text = text;
  return v;
}

String W(const std::wstring& text) {
  String s;
  s.AssignW(reinterpret_cast<const wchar16*>(text.c_str()), int32_t(text.size()));
  return s;
}

// Saves the real Path before each test and writes it back afterwards, even when an expectation
// failed. It needs write access to the machine's registry key.
class SystemPathValue : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Read(); }
  void TearDown() override { Write(saved_); }
  Value saved_;
};

TEST_F(SystemPathValue, AddingWritesTheWholeValueAsExpandableText) {
  const std::wstring folder = L"C:\\Program Files\\Path Tool";
  const std::wstring longer = L"C:\\" + std::wstring(4000, L'p') + L";%SystemRoot%\\system32";
  // Stored as REG_SZ, so the REG_EXPAND_SZ read below can only come from AddToPath.
  Write(Text(longer));
  AddToPath(W(folder));
  Value after = Read();
  EXPECT_EQ(after.type, DWORD(REG_EXPAND_SZ));
  EXPECT_EQ(after.text, longer + L";" + folder);

  // A second installation finds it there; the uninstallation takes it out.
  AddToPath(W(folder));
  EXPECT_EQ(Read().text, longer + L";" + folder);
  RemoveFromPathW(W(folder));
  EXPECT_EQ(Read().text, longer);
}

TEST_F(SystemPathValue, AMissingOrEmptyPathIsNotMade) {
  Write(Value());
  AddToPath(W(L"C:\\Tool"));
  EXPECT_FALSE(Read().present);

  Write(Text(L""));
  AddToPath(W(L"C:\\Tool"));
  Value after = Read();
  EXPECT_TRUE(after.present);
  EXPECT_EQ(after.text, L"");
  // The type is still REG_SZ, which shows the empty value was not rewritten.
  EXPECT_EQ(after.type, DWORD(REG_SZ));
}

TEST_F(SystemPathValue, RemovalTakesTheEightBitFolderInEitherForm) {
  Write(Text(L"C:\\Windows;C:\\Pr\u00f6gram\\Tool;D:\\Other\\Tool", REG_EXPAND_SZ));
  // The leading bar marks UTF-8, where C3 B6 is the letter written as U+00F6 above. The plain form
  // follows.
  RemoveFromPath(String("|C:\\Pr\xC3\xB6gram\\Tool"));
  EXPECT_EQ(Read().text, L"C:\\Windows;D:\\Other\\Tool");
  RemoveFromPath(String("D:\\Other\\Tool"));
  EXPECT_EQ(Read().text, L"C:\\Windows");
}

}  // namespace
