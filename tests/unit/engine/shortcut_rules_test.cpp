/*
 * Checks the text and byte rules behind shortcuts: working directories, link names, targets hidden
 * in arguments, default names, and the file header put before a stored bitmap. Several of the
 * functions edit their String argument in place, so those cases pass a fresh copy and compare it
 * afterwards. The bitmap cases build a small header with InfoHeader, pass it to BitmapFileHeader
 * and read the answer back with At32.
 */
#include "engine/shortcut_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

String W(const char16_t* text) { return String::FromW(reinterpret_cast<const wchar16*>(text)); }

std::u16string U(const String& w) { return std::u16string(reinterpret_cast<const char16_t*>(w.TextW()), w.LengthW()); }

TEST(ShortcutRules, WorkingDirectoryAndLinkName) {
  const struct {
    const char16_t* given;
    const char16_t* stored;
  } dirs[] = {{u"  C:\\Work\\  ", u"C:\\Work"}, {u"D:", u"D:\\"}, {u"D:\\", u"D:\\"}, {u"   ", u""},
              {u"\\\\server\\share\\", u"\\\\server\\share"}};
  // A bare "D:" gains a backslash because Windows reads it as the current folder of that drive,
  // not its root. Other folders lose theirs.
  for (const auto& d : dirs) EXPECT_EQ(U(LinkWorkingDirectoryW(W(d.given))), d.stored) << U(W(d.given)).size();

  const struct {
    const char16_t* given;
    const char16_t* saved;
  } links[] = {{u"C:\\Menu\\App", u"C:\\Menu\\App.LNK"},
               {u"C:\\Menu\\App.lnk", u"C:\\Menu\\App.lnk"},
               {u"C:\\Menu\\My.Lnk tools\\App", u"C:\\Menu\\My.Lnk tools\\App"},
               {u"C:\\Menu\\App.ln", u"C:\\Menu\\App.ln.LNK"}};
  for (const auto& l : links) {
    String path = W(l.given);
    // Only the end of the path counts: ".Lnk" in a folder name does not stop the extension from
    // being added.
    AddLinkExtensionW(path);
    EXPECT_EQ(U(path), l.saved);
  }
}

TEST(ShortcutRules, TargetFromArguments) {
  const struct {
    const char* arguments;
    bool taken;
    const char* target;
    const char* rest;
  } cases[] = {
      {"~\"C:\\Tools\\run.exe\"   -x \"y\"", true, "C:\\Tools\\run.exe", "-x \"y\""},
      {"~\" C:\\Say \"\"hi\"\".exe \"", true, "C:\\Say \"hi\".exe", ""},
      {"~\"C:\\never closed", true, "C:\\never closed", ""},
      {"|~\"C:\\\xc3\xa4.exe\" /q", true, "|C:\\\xc3\xa4.exe", "|/q"},
      {"-x ~\"C:\\a.exe\"", false, "old", "-x ~\"C:\\a.exe\""},
      {"~C:\\a.exe", false, "old", "~C:\\a.exe"},
  };
  for (const auto& c : cases) {
    // The target starts as "old", so a refused text can be seen to leave both strings alone. When
    // a bar-form text is taken, the bar goes to the target and to the remaining arguments.
    String arguments(c.arguments), target("old");
    EXPECT_EQ(TakeTargetFromArguments(arguments, target), c.taken) << c.arguments;
    EXPECT_STREQ(target.Text(), c.target) << c.arguments;
    EXPECT_STREQ(arguments.Text(), c.rest) << c.arguments;
  }
  String dir(" \"C:\\Work dir\" ");
  TrimAndUnquote(dir);
  EXPECT_STREQ(dir.Text(), "C:\\Work dir");
}

TEST(ShortcutRules, NamesOfShortcutsAndDocuments) {
  EXPECT_EQ(U(DefaultShortcutNameW(W(u"Start %s now"), W(u"C:\\App\\hello.exe"))), u"Start hello.exe now");
  EXPECT_EQ(U(DefaultShortcutNameW(W(u"Fixed"), W(u"C:\\App\\hello.exe"))), u"Fixed");
  // With true the number is left out of the name; with false it follows the base name.
  EXPECT_STREQ(DocumentFileName("readme", 1, true).Text(), "readme.txt");
  EXPECT_STREQ(DocumentFileName("readme", 1, false).Text(), "readme1.txt");
  EXPECT_STREQ(DocumentFileName("eula", 12, false).Text(), "eula12.txt");
}

// Little-endian 32-bit value of a header at an offset.
uint32_t At32(const String& s, int offset) {
  // Unsigned bytes keep values of 0x80 and above from being sign-extended when they are combined.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.Data()) + offset;
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

String InfoHeader(uint32_t size, uint16_t bits, uint32_t compression, uint32_t coloursUsed, int32_t total) {
  String dib;
  // At least 40 bytes exist while the fields are written, as the last one ends at offset 36; the
  // cut to the requested total comes afterwards.
  dib.SetLength(total < 40 ? 40 : total);
  for (int i = 0; i < dib.Length(); ++i) dib[i] = 0;
  auto put = [&](int offset, uint32_t value, int n) {
    for (int i = 0; i < n; ++i) dib[offset + i] = char(value >> (8 * i));
  };
  put(0, size, 4);
  // The 12-byte header keeps its bit count at offset 10 and has no compression or colour count
  // fields.
  if (size == 12) {
    put(10, bits, 2);
  } else {
    put(14, bits, 2);
    put(16, compression, 4);
    put(32, coloursUsed, 4);
  }
  dib.SetLength(total);
  return dib;
}

TEST(ShortcutRules, BitmapFileHeaderFindsThePixels) {
  const struct {
    uint32_t infoSize;
    uint16_t bits;
    uint32_t compression;
    uint32_t coloursUsed;
    uint32_t pixelOffset;  // within the stored bitmap
  } cases[] = {
      {40, 24, 0, 0, 40},        // no palette
      {40, 8, 0, 0, 40 + 1024},  // a full palette
      {40, 4, 0, 3, 40 + 12},    // the colours used
      {40, 32, 3, 0, 40 + 12},   // bit-field masks after the header
      {124, 32, 3, 0, 124},      // the masks are in the newer header
      {12, 8, 0, 0, 12 + 768},   // the old header, 3-byte entries
  };
  for (const auto& c : cases) {
    const String dib = InfoHeader(c.infoSize, c.bits, c.compression, c.coloursUsed, 2000);
    const String header = BitmapFileHeader(dib);
    ASSERT_EQ(header.Length(), 14);
    EXPECT_EQ(header.At(0), 'B');
    EXPECT_EQ(header.At(1), 'M');
    // The whole file size: 14 bytes of file header plus the 2000 of the bitmap.
    EXPECT_EQ(At32(header, 2), 2014u);
    EXPECT_EQ(At32(header, 6), 0u);
    // For 8 bits and no colour count, 256 entries of 4 bytes follow the 40-byte header, so the
    // pixels start at 14 + 40 + 1024 = 1078.
    EXPECT_EQ(At32(header, 10), 14 + c.pixelOffset) << c.infoSize << " " << c.bits;
  }
  EXPECT_TRUE(BitmapFileHeader(String("short")).IsEmpty());
  EXPECT_TRUE(BitmapFileHeader(InfoHeader(40, 24, 0, 0, 20)).IsEmpty());  // header longer than the bytes
}

}  // namespace
