// The values of the product's uninstall entry, as an installation writes
// them: order, kinds, text forms and the values deleted when empty.
#include "uninstall/uninstall_key.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/package_format.h"
#include "engine/setup_state.h"

namespace {

// Characters outside ASCII turn into '?', so a failed comparison stays readable.
std::string Narrow(const String& wide) {
  std::string out;
  for (int32_t i = 0; i < wide.LengthW(); ++i) out += char(wide.TextW()[i] < 0x80 ? wide.TextW()[i] : '?');
  return out;
}

// name -> "text:...", "expand:...", "number:N" or "delete".
std::map<std::string, std::string> Shown(const Vector<UninstallKeyValue>& values, std::vector<std::string>* order = nullptr) {
  // A name that occurs twice keeps its last value here, while the order list records both.
  std::map<std::string, std::string> out;
  for (int32_t i = 0; i < values.Count(); ++i) {
    const UninstallKeyValue& v = values[i];
    std::string name = Narrow(v.nameW);
    // Values outside the uninstall key carry their key path, which keeps them apart from values of
    // the same name inside it. The root is not part of the shown name.
    if (v.root != UninstallValueRoot::kUninstallKey) name = Narrow(v.keyW) + "\\" + name;
    std::string shown;
    switch (v.kind) {
      case UninstallKeyValue::kText: shown = "text:" + Narrow(v.textW); break;
      case UninstallKeyValue::kExpandText: shown = "expand:" + Narrow(v.textW); break;
      case UninstallKeyValue::kNumber: shown = "number:" + std::to_string(v.number); break;
      case UninstallKeyValue::kDelete: shown = "delete"; break;
    }
    out[name] = shown;
    if (order) order->push_back(name);
  }
  return out;
}

// A small product as the common starting point; a test changes st before it calls Values().
// st.fileSizes points into this object's own array, so a copy of a Product would still refer to
// the sizes of the first one.
struct Product {
  SetupState st;
  uint8_t sizes[8] = {0x00, 0x08, 0, 0, 0x00, 0x04, 0, 0};  // 2048 and 1024 bytes
  Product() {
    st.productName = "Tool";
    st.uninstallKeyName = "Tool Key";
    st.DisplayVersion = "2.10.3";
    st.installDirWide = String::FromW(u"C:\\Tool");
    st.ProductFlags = FlagMask(kFlagMakeUninstaller);
    st.fileCount = 2;
    st.fileSizes = sizes;
    // Together with the two files this makes 2048 + 1024 + 1024 = 4096 bytes, the 4 KiB expected
    // as EstimatedSize.
    st.uninstallerImageSize = 1024;
    st.TitleSize = 1.5;
    st.CopyrightColor = 0x00336699;  // COLORREF: blue 0x33, green 0x66, red 0x99
    st.MonoColor = true;
    st.DisplayTitle = "Tool Setup";
  }
  // The moment is fixed, so InstallDate can be compared as text. The empty third argument is the
  // product icon.
  Vector<UninstallKeyValue> Values() {
    DateTime when;
    when.SetDate(7, 9, 2024);
    when.SetTime(15, 4, 5);
    return UninstallKeyValuesOf(st, String("C:\\Tool\\un.exe"), String(), when);
  }
};

}  // namespace

TEST(UninstallKey, ValuesInTheirOrderAndForms) {
  Product p;
  std::vector<std::string> order;
  std::map<std::string, std::string> v = Shown(p.Values(), &order);
  EXPECT_EQ(v["UninstallString"], "text:\"C:\\Tool\\un.exe\" /u:\"Tool Key\"");
  EXPECT_EQ(v["QuietUninstallString"], "text:\"C:\\Tool\\un.exe\" /a /u:\"Tool Key\"");
  EXPECT_EQ(v["DisplayName"], "text:Tool");
  EXPECT_EQ(v["VersionMajor"], "number:2");
  EXPECT_EQ(v["VersionMinor"], "number:10");
  // A value without content is listed as a deletion, which is different from not being listed.
  EXPECT_EQ(v["Publisher"], "delete");
  EXPECT_EQ(v["ProductFlags"], "text:4");
  EXPECT_EQ(v["EstimatedSize"], "number:4");
  EXPECT_EQ(v["TitleSize"], "text:1.5");
  EXPECT_EQ(v["CopyrightSize"], "text:0");
  // The text has red first, the COLORREF has it in the lowest byte: 0x00336699 becomes 99, 66, 33.
  EXPECT_EQ(v["CopyrightColor"], "text:996633");
  EXPECT_EQ(v["BottomColor"], "delete");
  EXPECT_EQ(v["MonoColor"], "number:1");
  // For a missing name the map's [] gives an empty string, whereas a listed deletion would show
  // "delete".
  EXPECT_EQ(v["DisplayIcon"], "");  // not written: no product icon
  EXPECT_EQ(v["BitmapTPI"], "delete");
  EXPECT_EQ(v["InstallLocation"], "text:C:\\Tool");
  // The date is month first, and 15:04:05 turns into 3:04:05 with a p.
  EXPECT_EQ(v["InstallDate"], "text:7/9/24 3:04:05p");  // the date library's "m/d/y h:ii:ssap"
  // Guards the indexes below: size() - 2 would wrap around on a list that is too short.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], "UninstallString");
  EXPECT_EQ(order[1], "QuietUninstallString");
  EXPECT_EQ(order[order.size() - 2], "InstallLocation");
  EXPECT_EQ(order.back(), "InstallDate");
}

TEST(UninstallKey, EdgesOfTheNumbersAndTexts) {
  struct Case {
    const char* version;
    int64_t bytes;
    const char* major;
    const char* size;
  } const cases[] = {
      {"7", 4096, "delete", "number:4"},
      {"3.", 1023, "number:3", "delete"},  // below one KiB: no size
      {"", 0, "delete", "delete"},
      {"1.2", int64_t(0x40000000) * 4096 * 2, "number:1", "delete"},  // more KiB than 32 bits hold
  };
  // The major number needs a point behind it: "3." gives 3, but "7" gives none. 1023 bytes round
  // down to 0 KiB, and the last size is 2^43 bytes or 2^33 KiB, beyond a 32-bit number; both end
  // as deletions.
  for (const Case& c : cases) {
    Product p;
    p.st.DisplayVersion = c.version;
    // Without files, the image size alone decides EstimatedSize.
    p.st.fileCount = 0;
    p.st.uninstallerImageSize = c.bytes;
    std::map<std::string, std::string> v = Shown(p.Values());
    EXPECT_EQ(v["VersionMajor"], c.major) << c.version;
    EXPECT_EQ(v["EstimatedSize"], c.size) << c.bytes;
  }
  EXPECT_STREQ(RealText(1.0).Text(), "1");
  EXPECT_STREQ(RealText(2.25).Text(), "2.25");
  // The zero before the point is kept; 1.0 above loses its fraction and the point.
  EXPECT_STREQ(RealText(10.0).Text(), "10");
}

TEST(UninstallKey, PackageValuesWithTheirTypesAndKeys) {
  Product p;
  struct Record {
    const char* name;
    // Registry type numbers: 1 is REG_SZ, 2 is REG_EXPAND_SZ, 4 is REG_DWORD. The data is text for
    // all of them, so "42" has to be converted.
    uint8_t type;
    const char* data;
  } const records[] = {
      {"HelpLink", 1, "http://acme"},   {"Expanding", 2, "%ProgramFiles%\\x"}, {"Count", 4, "42"},
      {"Zero", 4, "0"},                 {"Empty", 1, ""},                      {"\\HKLM\\Software\\Acme\\Dir", 1, "d"},
      {"HKCU\\Software\\Acme\\N", 4, "7"}, {"\\HKXX\\Nowhere\\x", 1, "lost"},
  };
  for (const Record& r : records) {
    UninstallValueRecord& v = p.st.uninstallValues.AppendNew();
    v.name = r.name, v.type = r.type, v.data = r.data;
  }
  std::map<std::string, std::string> v = Shown(p.Values());
  EXPECT_EQ(v["HelpLink"], "text:http://acme");
  // Checks the kind and leaves the text open.
  EXPECT_EQ(v["Expanding"].substr(0, 7), "expand:");
  EXPECT_EQ(v["Count"], "number:42");
  // A number of 0 counts as empty, like an empty text.
  EXPECT_EQ(v["Zero"], "delete");
  EXPECT_EQ(v["Empty"], "delete");
  // A name that starts with a root is split at its last backslash into key and value name; the
  // backslash before the root may be missing, as in the next case.
  EXPECT_EQ(v["Software\\Acme\\Dir"], "text:d");
  EXPECT_EQ(v["Software\\Acme\\N"], "number:7");
  // Uses count because [] would add the name it looks for.
  EXPECT_EQ(v.count("Nowhere\\x"), 0u);  // no known root: a failure line instead
}

// The copyright colour as a hand-edited key may hold it.
TEST(UninstallKey, CopyrightColourTextsReadBack) {
  const struct {
    const char* text;
    uint32_t colour;  // COLORREF: 0x00BBGGRR
  } cases[] = {
      {"#FF0000", 0x000000FF}, {"FF0000", 0x000000FF}, {"12", 0x00120000}, {"#00ff00", 0x0000FF00},
      {"0000FF", 0x00FF0000},  {"", 0xFFFFFFFF},       {"#", 0xFFFFFFFF},   {"red", 0xFFFFFFFF},
      {"ABCDEF99", 0x00EFCDAB},
  };
  // The digits are read as one hexadecimal RRGGBB number, so "12" is a blue of 0x12. Digits after
  // the sixth are ignored, and a text without a usable number gives 0xFFFFFFFF, which no COLORREF
  // of the form above can equal.
  for (const auto& c : cases) EXPECT_EQ(ColourOfText(c.text), c.colour) << c.text;
}

// A folder beyond the ANSI code page: the command is put together in UTF-16,
// each path converted on its own, so no `|` ends up inside the quotes.
TEST(UninstallKey, CommandForAFolderBeyondTheCodePage) {
  const String exe("|C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\Audit P11\\un.exe");
  const String quiet = UninstallCommandW(exe, String("|Caf\xC3\xA9 \xE6\x97\xA5"), true);
  EXPECT_TRUE(quiet.EqualsW(u"\"C:\\\u041f\u0440\u043e\u0433\\Audit P11\\un.exe\" /a /u:\"Caf\u00e9 \u65e5\"")) << Narrow(quiet);
  EXPECT_TRUE(UninstallCommandW(String("C:\\T\\un.exe"), String("T"), false).EqualsW(u"\"C:\\T\\un.exe\" /u:\"T\""));
  EXPECT_TRUE(CommandProgramW(quiet).EqualsW(u"C:\\\u041f\u0440\u043e\u0433\\Audit P11\\un.exe"));
  EXPECT_TRUE(CommandProgramW(String::FromW(u"C:\\un.exe /u:x")).EqualsW(u"C:\\un.exe"));
}
