// Windows as the programs-to-close records see them: class names and titles
// read whole, up to the longest a window can have.
#include "engine/programs_to_close.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "package/settings_records.h"

namespace {

TEST(ProgramsToClose, WindowClassAndTitleAreReadWhole) {
  // A window class name has at most 255 characters; a title is read into
  // 1024 bytes.
  const struct {
    size_t classLength, titleLength;
  } cases[] = {{1, 0}, {254, 5}, {255, 1023}};
  HINSTANCE instance = GetModuleHandleA(nullptr);
  for (const auto& c : cases) {
    std::string className(c.classLength, 'K'), title(c.titleLength, 't');
    className[0] = char('A' + c.classLength % 26);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = className.c_str();
    ASSERT_NE(0, RegisterClassA(&wc)) << c.classLength;
    // Never shown: the test only reads it.
    HWND window = CreateWindowA(className.c_str(), title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                instance, nullptr);
    ASSERT_NE(nullptr, window) << c.classLength;

    String windowClass, windowTitle;
    ReadWindowClassAndTitle(window, windowClass, windowTitle);
    EXPECT_EQ(int32_t(c.classLength), windowClass.Length());
    EXPECT_TRUE(className == windowClass.Text()) << c.classLength;
    EXPECT_EQ(int32_t(c.titleLength), windowTitle.Length());
    EXPECT_TRUE(title == windowTitle.Text()) << c.titleLength;
    ProgramToClose record;
    record.windowClass = String(className.c_str());
    record.when = 1;
    EXPECT_TRUE(ProgramMatchesWindow(record, windowClass, windowTitle)) << c.classLength;

    DestroyWindow(window);
    UnregisterClassA(className.c_str(), instance);
  }
}

}  // namespace
