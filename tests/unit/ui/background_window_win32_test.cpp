#include "ui/background_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "engine/setup_state.h"

namespace {

// An 8-bit picture of 2 × 2 pixels: palette red, green; the top row (stored
// last) holds index 0 then 1, the bottom row index 1 then 0.
String TwoColourPicture() {
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof h;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 8;
  // With 0 here an 8-bit DIB counts as having 256 palette entries, and the pixels would be looked
  // for far behind these two.
  h.biClrUsed = 2;
  String dib(reinterpret_cast<const char*>(&h), sizeof h);
  const uint32_t palette[2] = {0x00FF0000, 0x0000FF00};  // RGBQUAD: blue, green, red, 0
  dib.Append(reinterpret_cast<const char*>(palette), sizeof palette);
  const unsigned char rows[8] = {1, 0, 0, 0, 0, 1, 0, 0};  // bottom row first, 4-byte rows
  dib.Append(reinterpret_cast<const char*>(rows), sizeof rows);
  return dib;
}

void Pump() {
  MSG message;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

struct Probe {
  const char* what;
  // Palette index to leave unpainted; -1 for none.
  int32_t tpi;
  String picture;
  COLORREF topLeft, topRight;  // of the client area's quarters
};

TEST(BackgroundWindow, PictureWithAndWithoutTransparentIndex) {
  const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0), green = RGB(0, 255, 0);
  String corrupt = TwoColourPicture();
  // 4000 rows of 4 bytes would need 16000 bytes, but 8 follow the palette.
  reinterpret_cast<BITMAPINFOHEADER*>(const_cast<char*>(corrupt.Data()))->biHeight = 4000;  // more rows than bytes
  const Probe probes[] = {
      {"opaque", -1, TwoColourPicture(), red, green},
      {"green transparent", 1, TwoColourPicture(), red, blue},
      {"an index beyond the palette is opaque", 7, TwoColourPicture(), red, green},
      {"a picture whose sizes lie is not drawn", -1, corrupt, blue, blue},
  };
  for (const Probe& probe : probes) {
    SetupState& st = gSetup;
    st.instance = GetModuleHandleW(nullptr);
    st.backgroundWindow = nullptr;
    st.TopColor = st.BottomColor = blue;
    st.MonoColor = true;
    st.backgroundBitmap = probe.picture;
    st.BitmapTPI = probe.tpi;
    st.BitmapSize = 100;
    st.StretchMode = 0;
    CreateBackground(st);
    HWND window = static_cast<HWND>(st.backgroundWindow);
    ASSERT_NE(window, nullptr) << probe.what;
    // RDW_UPDATENOW has the window painted before the call returns; Pump then handles what is
    // still queued.
    RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    EXPECT_EQ(GetPixel(dc, client.right / 4, client.bottom / 4), probe.topLeft) << probe.what;
    EXPECT_EQ(GetPixel(dc, client.right * 3 / 4, client.bottom / 4), probe.topRight) << probe.what;
    ReleaseDC(window, dc);
    DestroyWindow(window);
    st.backgroundWindow = nullptr;
  }
}

// A window with a white title at `size`, painted once.
HWND TitledWindow(double size, const char* title) {
  SetupState& st = gSetup;
  st.instance = GetModuleHandleW(nullptr);
  st.backgroundWindow = nullptr;
  st.backgroundBitmap = String();
  st.TopColor = st.BottomColor = RGB(0, 0, 64);
  st.MonoColor = true;
  st.DisplayTitle = String(title);
  st.TitleFont = String("Arial");
  st.TitleSize = size;
  st.TitlePosition = 1;
  st.TitleShadow = 2;
  st.TitleColor = RGB(255, 255, 255);
  CreateBackground(st);
  HWND window = static_cast<HWND>(st.backgroundWindow);
  if (window) RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  return window;
}

// The size of `text` in bold Arial at `points`, measured here.
SIZE ExtentAt(HWND window, const wchar_t* text, int points) {
  HDC dc = GetDC(window);
  LOGFONTW face = {};
  face.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  face.lfWeight = 900;
  face.lfCharSet = DEFAULT_CHARSET;
  face.lfOutPrecision = OUT_TT_PRECIS;
  face.lfQuality = ANTIALIASED_QUALITY;
  lstrcpyW(face.lfFaceName, L"Arial");
  HFONT font = CreateFontIndirectW(&face);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r = {0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(window, dc);
  return SIZE{r.right, r.bottom};
}

TEST(BackgroundWindow, TitleAtTheEnginesSizeAndWithinTheWindow) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  struct Case {
    const char* what;
    double size;
    int points;  // 0: as large as fits the window
  } cases[] = {
      {"the engine's size", 1.0, 26},
      {"a factor of it", 1.5, 39},
      {"far too large: as large as fits, across and down", 400.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND window = TitledWindow(c.size, "Hello");
    ASSERT_NE(window, nullptr);
    LOGFONTW font;
    SIZE extent;
    ASSERT_TRUE(DrawnTitle(font, extent));
    EXPECT_STREQ(font.lfFaceName, L"Arial");
    RECT client;
    GetClientRect(window, &client);
    // The window's margins and the shadow of 2 pixels.
    const int roomX = client.right - client.right / 200 - 2, roomY = client.bottom - 2 * (client.bottom / 400) - 2;
    EXPECT_LT(extent.cx, roomX);
    EXPECT_LT(extent.cy, roomY);
    if (c.points) {
      EXPECT_EQ(font.lfHeight, -MulDiv(c.points, dpi, 72));
    } else {
      // As large as fits, give or take a point: two points more do not.
      const int points = MulDiv(-font.lfHeight, 72, dpi);
      const SIZE larger = ExtentAt(window, L"Hello", points + 2);
      EXPECT_TRUE(larger.cx >= roomX || larger.cy >= roomY) << points << " points";
      EXPECT_GT(points, 6);
      // Fitted once for the window's size: the paints after it only draw.
      const DWORD start = GetTickCount();
      for (int i = 0; i < 20; ++i) RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
      EXPECT_LT(GetTickCount() - start, 2000u) << "20 paints";
    }
    DestroyWindow(window);
    gSetup.backgroundWindow = nullptr;
  }
}

}  // namespace
