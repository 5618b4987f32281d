// The full-screen window behind the wizard: a gradient, the title and the
// copyright line. It owns every page and box of the installation.
#include "ui/background_window.h"

#include <windows.h>

#include "common/package_format.h"
#include "core/fatal.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "ui/picture_layout.h"

namespace {

// The 8-bit fallback in CreateBackground spells this name again as a narrow literal, so the two
// must change together.
const wchar_t kClassName[] = L"VOZ Window Class";

typedef BOOL(WINAPI* GradientFillFn)(HDC, TRIVERTEX*, ULONG, void*, ULONG, ULONG);

// gdi32's own: msimg32's GradientFill hands the call on to it (on Windows
// 2000 and later, the systems whose LoadLibraryW loads msimg32), and gdi32 is
// loaded already, where msimg32 would be one more library to load before the
// window's first picture. Without it the window draws bands.
GradientFillFn GradientFillFunction() {
  static GradientFillFn function;
  static bool looked;
  if (!looked) {
    looked = true;
    function = reinterpret_cast<GradientFillFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "GdiGradientFill")));
  }
  return function;
}

// Moves one 8-bit channel of a colour (red at shift 0, green at 8, blue at 16) into the high byte
// of the 16-bit channel that TRIVERTEX wants: 0x80 becomes 0x8000.
COLOR16 Channel(uint32_t colour, int shift) { return COLOR16(((colour >> shift) & 0xFF) << 8); }

// Without GradientFill: bands of 1 to 3 pixels, each channel stepping by an
// exact share of the difference per band.
void FillBands(HDC dc, const RECT& client, uint32_t top, uint32_t bottom) {
  const int height = client.bottom - client.top;
  int band = height / 224;
  band = band < 1 ? 1 : band > 3 ? 3 : band;
  const int count = (height + band - 1) / band;
  for (int i = 0; i < count; ++i) {
    uint32_t colour = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int from = (top >> shift) & 0xFF, to = (bottom >> shift) & 0xFF;
      colour |= uint32_t(from + (to - from) * i / (count > 1 ? count - 1 : 1)) << shift;
    }
    RECT r = {client.left, client.top + i * band, client.right, client.top + (i + 1) * band};
    SetDCBrushColor(dc, colour);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }
}

// The stored picture: a device-independent bitmap (header, palette, pixels)
// as the package carries it. It is outside input, so the drawing functions
// are handed it only when the header's own sizes fit in the bytes.
struct Picture {
  BITMAPINFOHEADER header;
  // Both pointers lead into the string given to ReadPicture, so a Picture must not be used after
  // that string changes or goes away.
  const BYTE* palette;  // colour table, `colours` entries
  const BYTE* bits;
  int32_t colours;
  int32_t infoSize;     // header and colour table
};

// Copies the header out, then checks it field by field before any size is computed from it; the
// later sums rely on the earlier limits. On false, `picture` may be partly filled and must not be
// used.
bool ReadPicture(const String& dib, Picture& picture) {
  const uint32_t length = uint32_t(dib.Length());
  BITMAPINFOHEADER& h = picture.header;
  if (length < sizeof h) return false;
  CopyMemory(&h, dib.Data(), sizeof h);
  const uint32_t bpp = h.biBitCount;
  // The limits keep the later arithmetic in range: the widest row, 0x8000 pixels of 32 bits, is
  // 131072 bytes. A negative height means rows stored from the top down; it is bounded here,
  // before it is negated. A header size divisible by 4 keeps the colour table at a multiple of 4
  // from the start.
  if (h.biSize < sizeof h || h.biSize % 4 || h.biSize > length || h.biWidth <= 0 || h.biWidth > 0x8000 || h.biHeight == 0 ||
      h.biHeight > 0x8000 || h.biHeight < -0x8000 || h.biPlanes != 1 ||
      !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) ||
      !(h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))))
    return false;
  // A zero count means the full table for indexed pictures, 16 entries at 4 bits, and no table
  // above 8 bits.
  uint32_t colours = h.biClrUsed ? h.biClrUsed : bpp <= 8 ? 1u << bpp : 0;
  if (colours > 256) return false;
  // Three masks follow a plain header with bit fields.
  const uint32_t masks = h.biCompression == BI_BITFIELDS && h.biSize == sizeof h ? 12 : 0;
  const uint32_t info = h.biSize + masks + colours * 4;
  const uint32_t rows = uint32_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits and take 32 bytes. The product
  // needs 64 bits, since 131072 bytes times 32768 rows would wrap to 0 in 32.
  const uint64_t pixels = uint64_t((uint32_t(h.biWidth) * bpp + 31) / 32 * 4) * rows;
  // The first test must come first: it keeps the unsigned subtraction in the second from wrapping.
  if (info > length || pixels > length - info) return false;
  picture.palette = reinterpret_cast<const BYTE*>(dib.Data()) + h.biSize + masks;
  picture.bits = reinterpret_cast<const BYTE*>(dib.Data()) + info;
  picture.colours = int32_t(colours);
  picture.infoSize = int32_t(info);
  return true;
}

// Stretches the whole picture into `box`. The height is passed as a positive number, as the sign
// in the header already tells the row order. `info` supplies the colour table, so the same pixels
// can be drawn with different colours.
void Blit(HDC dc, const PictureBox& box, const Picture& picture, const BITMAPINFO* info, DWORD operation) {
  StretchDIBits(dc, box.left, box.top, box.width, box.height, 0, 0, picture.header.biWidth,
                picture.header.biHeight < 0 ? -picture.header.biHeight : picture.header.biHeight, picture.bits, info,
                DIB_RGB_COLORS, operation);
}

// Draws the picture into `box`. With a transparent palette index the index's
// pixels are first kept by an AND mask (that entry white, all others black),
// then the picture goes over with OR, that entry black, so the background
// shows through them.
void DrawPictureAt(HDC dc, const PictureBox& box, const Picture& picture, const BYTE* mask, const BYTE* opaque) {
  if (!mask) {
    Blit(dc, box, picture, reinterpret_cast<const BITMAPINFO*>(opaque), SRCCOPY);
    return;
  }
  // The AND pass has to come first. Over a background of 0x123456, a transparent pixel is ANDed
  // with white and ORed with black and stays 0x123456; any other pixel is cleared to 0 and then
  // takes the picture's colour.
  Blit(dc, box, picture, reinterpret_cast<const BITMAPINFO*>(mask), SRCAND);
  Blit(dc, box, picture, reinterpret_cast<const BITMAPINFO*>(opaque), SRCPAINT);
}

// Draws over the colours that Erase has just put down. A size of zero or less, or a bitmap that
// ReadPicture turns down, leaves those colours as they are.
void DrawPicture(const SetupState& state, HDC dc, const RECT& client) {
  Picture picture;
  if (state.BitmapSize <= 0 || !ReadPicture(state.backgroundBitmap, picture)) return;
  // Two private copies of the header and colour table: the bits are shared.
  const int32_t transparent = state.BitmapTPI;
  // Only indexed pictures have an entry to make transparent, and a negative index means none. The
  // upper limit keeps the writes below inside the colour table.
  const bool masked = transparent >= 0 && picture.header.biBitCount <= 8 && transparent < picture.colours;
  // Holds one copy, or two in a row when masked: with a 40-byte header and 256 colours infoSize is
  // 1064, so the mask copy starts at byte 1064. The pointers are taken after Append, because
  // growing a string can move its bytes.
  String infos(state.backgroundBitmap.Data(), picture.infoSize);
  if (masked) infos.Append(state.backgroundBitmap.Data(), picture.infoSize);
  BYTE* opaque = reinterpret_cast<BYTE*>(const_cast<char*>(infos.Data()));
  BYTE* mask = masked ? opaque + picture.infoSize : nullptr;
  if (masked) {
    // The colour table's distance from the start of the bitmap, which is the same in both copies.
    const int32_t table = int32_t(picture.palette - reinterpret_cast<const BYTE*>(state.backgroundBitmap.Data()));
    uint32_t* maskColours = reinterpret_cast<uint32_t*>(mask + table);
    for (int32_t i = 0; i < picture.colours; ++i) maskColours[i] = i == transparent ? 0x00FFFFFF : 0;
    reinterpret_cast<uint32_t*>(opaque + table)[transparent] = 0;
  }
  SetStretchBltMode(dc, COLORONCOLOR);
  const int32_t width = picture.header.biWidth;
  const int32_t height = picture.header.biHeight < 0 ? -picture.header.biHeight : picture.header.biHeight;
  // Tiles start at the top left corner and are clipped at the right and bottom edges. ReadPicture
  // guarantees a width and height of at least 1, so both loops advance.
  if (state.StretchMode == kStretchTile) {
    for (int32_t y = 0; y < client.bottom; y += height)
      for (int32_t x = 0; x < client.right; x += width) {
        const PictureBox box = {x, y, width, height};
        DrawPictureAt(dc, box, picture, mask, opaque);
      }
    return;
  }
  const PictureBox box = PicturePlacement(client.right, client.bottom, width, height, state.StretchMode, state.BitmapSize);
  DrawPictureAt(dc, box, picture, mask, opaque);
}

// Covers the whole client area first, with one colour or a gradient, and then lays the picture
// over it. The texts are not drawn here but on WM_PAINT.
void Erase(const SetupState& state, HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  if (state.MonoColor || state.TopColor == state.BottomColor) {
    HBRUSH brush = CreateSolidBrush(state.TopColor);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  } else {
    TRIVERTEX vertices[2] = {
        {client.left, client.top, Channel(state.TopColor, 0), Channel(state.TopColor, 8), Channel(state.TopColor, 16), 0},
        {client.right, client.bottom, Channel(state.BottomColor, 0), Channel(state.BottomColor, 8),
         Channel(state.BottomColor, 16), 0}};
    GRADIENT_RECT rect = {0, 1};
    GradientFillFn fill = GradientFillFunction();
    // A missing GradientFill and a failing one both end in the bands.
    if (!fill || !fill(dc, vertices, 2, &rect, 1, GRADIENT_FILL_RECT_V))
      FillBands(dc, client, state.TopColor, state.BottomColor);
  }
  DrawPicture(state, dc, client);
}

// The first installed face of a comma-separated list, else Arial.
int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero stops the enumeration, as one match is enough.
  return 0;
}

// The font of a line at `points`, its face already chosen.
HFONT MakeFont(HDC dc, LOGFONTW font, int points) {
  font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  return CreateFontIndirectW(&font);
}

LOGFONTW LineFace(HDC dc, const String& faces) {
  LOGFONTW font = {};
  font.lfWeight = 900;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_TT_PRECIS;
  font.lfQuality = ANTIALIASED_QUALITY;
  lstrcpyW(font.lfFaceName, L"Arial");
  String facesW;
  ToWide(faces.Text(), faces.Length(), facesW, kCodePageWindows1252);
  for (int32_t start = 0; start < facesW.LengthW();) {
    int32_t end = facesW.FindW(u",", start);
    if (end < 0) end = facesW.LengthW();
    String faceW = String::FromW(facesW.TextW() + start, end - start);
    faceW.TrimW();
    start = end + 1;
    if (faceW.IsEmpty() || faceW.LengthW() >= LF_FACESIZE) continue;
    LOGFONTW probe = {};
    probe.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(probe.lfFaceName, reinterpret_cast<const wchar_t*>(faceW.TextW()));
    bool found = false;
    EnumFontFamiliesExW(dc, &probe, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
    if (found) {
      lstrcpyW(font.lfFaceName, probe.lfFaceName);
      break;
    }
  }
  return font;
}

// A line's font fitted to the window. Measuring costs a font and a layout
// of the text for every size tried, so it is done when the window's size,
// the text or its look changed (told apart by their sum), and the paints in
// between reuse it.
struct FittedLine {
  uint32_t key;
  LONG width, height;
  HFONT font;
  SIZE extent;  // the text's size in that font
};

FittedLine gTitleLine, gCopyrightLine;
const int kLargestPoints = 16384;

// The size is lowered while the text does not fit, down to 6 points. A
// text's width grows with its size, so each step goes straight to the size
// the last measure points at (a point lower at least) instead of a point at
// a time, which from a size far above the window costs thousands of measures.
void Fit(HDC dc, FittedLine& line, const String& textW, const RECT& client, const LOGFONTW& face, int points,
         int marginX, int marginY, int shadow) {
  const int roomX = client.right - marginX - shadow, roomY = client.bottom - 2 * marginY - shadow;
  for (;;) {
    if (line.font) DeleteObject(line.font);
    line.font = MakeFont(dc, face, points);
    SelectObject(dc, line.font);
    RECT r = {0, 0, 0, 0};
    DrawTextW(dc, reinterpret_cast<const wchar_t*>(textW.TextW()), -1, &r, DT_CALCRECT | DT_NOPREFIX);
    line.extent = SIZE{r.right, r.bottom};
    // Within the window both ways: a short title that fits across can still
    // be taller than the window at a large size.
    if (points <= 6 || (r.right < roomX && r.bottom < roomY)) return;
    int next = points - 1;
    if (r.right >= roomX && points * roomX / r.right < next) next = points * roomX / r.right;
    if (r.bottom >= roomY && points * roomY / r.bottom < next) next = points * roomY / r.bottom;
    points = next;
  }
}

void DrawLines(HDC dc, const RECT& client, FittedLine& line, const String& text8, const String& faces, double size,
               int base, int position, uint32_t colour, int shadow) {
  if (text8.IsEmpty() || position < 1 || position > 6) return;
  String textW;
  ToWide(text8.Text(), text8.Length(), textW, kCodePageWindows1252);
  const int width = client.right, marginX = width / 200, marginY = client.bottom / 400;
  // A size from outside the engine is kept to what a font can be.
  const double start = size * base;
  const int points = start > kLargestPoints ? kLargestPoints : start > 0 ? int(start) : 0;
  const uint32_t key = textW.Hash() ^ faces.Hash() * 31 ^ uint32_t(points);
  if (!line.font || line.key != key || line.width != client.right || line.height != client.bottom) {
    line.key = key;
    line.width = client.right;
    line.height = client.bottom;
    Fit(dc, line, textW, client, LineFace(dc, faces), points, marginX, marginY, shadow);
  }
  SelectObject(dc, line.font);
  const int height = line.extent.cy;
  RECT box = {marginX, marginY, width - marginX - shadow, marginY + height};
  if (position >= 4) OffsetRect(&box, 0, client.bottom - marginY - shadow - height - marginY);
  const UINT align = (position - 1) % 3 == 0 ? DT_LEFT : (position - 1) % 3 == 1 ? DT_CENTER : DT_RIGHT;
  SetBkMode(dc, TRANSPARENT);
  for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
    RECT at = box;
    if (pass == 0) OffsetRect(&at, shadow, shadow);
    SetTextColor(dc, pass == 0 ? RGB(0, 0, 0) : colour);
    DrawTextW(dc, reinterpret_cast<const wchar_t*>(textW.TextW()), -1, &at, align | DT_NOPREFIX);
  }
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

LRESULT CALLBACK BackgroundProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SetupState& state = gSetup;
  switch (message) {
    case WM_ERASEBKGND:
      Erase(state, window, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      const String& title = state.DisplayTitle.IsEmpty() ? Message(state, kMsgProductTitle) : state.DisplayTitle;
      DrawLines(dc, client, gTitleLine, title, state.TitleFont, state.TitleSize, 26, state.TitlePosition,
                state.TitleColor, state.TitleShadow);
      DrawLines(dc, client, gCopyrightLine, state.CopyrightText, state.CopyrightFont, state.CopyrightSize, 16,
                state.CopyrightPos, state.CopyrightColor, 0);
      EndPaint(window, &paint);
      return 0;
    }
  }
  return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                 : DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void CreateBackground(SetupState& state) {
  if (HasFlag(state.ProductFlags, kFlagNoBackgroundWindow) || state.backgroundWindow) return;
  HINSTANCE instance = static_cast<HINSTANCE>(state.instance);
  bool maximized = HasFlag(state.ProductFlags, kFlagBackgroundMaximized);
  RECT area = {0, 0, 0, 0};
  if (!maximized && !SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) maximized = true;
  const DWORD style = WS_POPUP | (state.minimizedBackground ? WS_MINIMIZE : 0);
  state.MonoColor = state.MonoColor || state.TopColor == state.BottomColor;

  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = BackgroundProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  String textW;
  ToWide(state.TaskbarText.Text(), state.TaskbarText.Length(), textW, kCodePageWindows1252);
  HWND window = nullptr;
  // The class is registered once per process; a second window reuses it.
  if (RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
    window = CreateWindowExW(0, kClassName, reinterpret_cast<const wchar_t*>(textW.TextW()), style, area.left, area.top,
                             area.right - area.left, area.bottom - area.top, nullptr, nullptr, instance, nullptr);
  if (!window) {
    // The same class in 8-bit form: the two structures differ only in the
    // type of their texts.
    wc.lpszClassName = reinterpret_cast<LPCWSTR>("VOZ Window Class");
    if ((!RegisterClassA(reinterpret_cast<const WNDCLASSA*>(&wc)) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) ||
        !(window = CreateWindowExA(0, "VOZ Window Class", state.TaskbarText.Text(), style, area.left, area.top,
                                   area.right - area.left, area.bottom - area.top, nullptr, nullptr, instance, nullptr))) {
      const DWORD error = GetLastError();
      // Unattended, a window is no reason to stop: without a display (a
      // container's Wine, a service session) the installation goes on
      // without one and says so in its log.
      if (state.automaticMode) {
        state.backgroundWindowError = error ? error : ERROR_INVALID_WINDOW_HANDLE;
        return;
      }
      Fatal("Failed to create the installer's window.  Please reboot your machine and try again.\r\n\r\nError code %d: %s",
            int(error), SystemErrorText(error).Text());
    }
  }
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.largeIcon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.smallIcon));
  state.backgroundWindow = window;
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  if (state.minimizedBackground) ShowWindow(window, SW_MINIMIZE);
  SetForegroundWindow(window);
  SetActiveWindow(window);
  InvalidateRect(window, nullptr, TRUE);
}

bool DrawnTitle(LOGFONTW& font, SIZE& extent) {
  if (!gTitleLine.font || !GetObjectW(gTitleLine.font, sizeof font, &font)) return false;
  extent = gTitleLine.extent;
  return true;
}
