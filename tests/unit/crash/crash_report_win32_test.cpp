// The report's system parts, asked about this very process.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "crash/crash_report_system.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string OwnName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(p.find_last_of("\\/") + 1);
}

TEST(CrashReportSystem, ListsTheModulesOfThisProcess) {
  Vector<ProcessModule> modules;
  ASSERT_TRUE(ListProcessModules(modules, nullptr));
  HMODULE self = GetModuleHandleW(nullptr);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  bool sawSelf = false, sawKernel = false;
  for (const ProcessModule& m : modules) {
    EXPECT_GT(m.size, 0u) << m.path.Text();
    if (m.base == uint32_t(uintptr_t(self))) {
      sawSelf = true;
      EXPECT_EQ(Upper(m.name.Text()), Upper(OwnName()));
      EXPECT_EQ(Upper(std::string(m.path.Text())).find(Upper(OwnName())), m.path.Length() - OwnName().size());
    }
    if (m.base == uint32_t(uintptr_t(kernel))) {
      sawKernel = true;
      EXPECT_EQ(Upper(m.name.Text()), "KERNEL32.DLL");
    }
  }
  EXPECT_TRUE(sawSelf);
  EXPECT_TRUE(sawKernel);
}

__attribute__((noinline)) std::string StackHere() {
  String out;
  WriteCallStack(uint32_t(uintptr_t(__builtin_frame_address(0))), uint32_t(uintptr_t(&StackHere)), out);
  return std::string(out.Data(), size_t(out.Length()));
}

// The walk names this program in upper case and goes up through the test
// framework to the system's thread start. (Wine's debug-help library finds
// no symbols, so names are not asked for here.)
TEST(CrashReportSystem, WalksThisThreadsFrames) {
  std::string stack = StackHere();
  const std::string self = " " + Upper(OwnName());
  EXPECT_NE(stack.find(self), std::string::npos) << stack;
  EXPECT_NE(stack.find("KERNEL32.DLL"), std::string::npos) << stack;
  int lines = 0;
  for (size_t at = 0; (at = stack.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_GE(lines, 3) << stack;
  EXPECT_LE(lines, 128) << stack;
}

}  // namespace
