/*
 * Checks on real windows what CreateBackground paints: a four-pixel picture goes into the global
 * gSetup, the window is created and repainted, and two of its pixels are compared with the
 * expected colours. The background itself is plain blue, so blue at a probed point means that the
 * picture left it uncovered. Since gSetup outlives a round of the loop, each round sets the fields
 * it relies on again and destroys its window at the end.
 */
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

}  // namespace
