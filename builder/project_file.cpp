#include "project_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

#include "build_error.h"
#include "common/package_format.h"
#include "file_time.h"
#include "glob.h"
#include "messages.h"
#include "names.h"
#include "pe_version.h"
#include "text_encoding.h"

namespace fs = std::filesystem;

BuildError FieldError(const std::string& file, long line, const std::string& field, const std::string& what) {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  s += ": ";
  if (!field.empty()) s += field + ": ";
  return BuildError(s + what);
}

bool IsVersionText(const std::string& t) {
  size_t i = 0;
  bool digits = false;
  while (i < t.size()) {
    if (!std::isdigit(uint8_t(t[i]))) return false;
    while (i < t.size() && std::isdigit(uint8_t(t[i]))) ++i;
    digits = true;
    if (i == t.size()) return true;
    if (t[i] == '.') {
      ++i;
      if (i == t.size()) return false;
      continue;
    }
    return std::isalpha(uint8_t(t[i])) && i + 1 == t.size();
  }
  return digits;
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

long LineOf(const toml::node* n) { return n ? long(n->source().begin.line) : 0; }

struct Loader;

// Reads the keys of one table; refuses keys it was not asked for, so a typo
// in a key name is an error rather than a silently ignored setting.
class Table {
 public:
  Table(Loader& l, const toml::table& t, std::string path) : l_(l), t_(t), path_(std::move(path)) {}
  ~Table() noexcept(false);

  const toml::node* Node(const char* key) {
    seen_.insert(key);
    return t_.get(key);
  }
  std::string Field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  [[noreturn]] void Fail(const char* key, const std::string& what);
  [[noreturn]] void FailAt(const toml::node* n, const std::string& field, const std::string& what);
  long Line() const { return LineOf(&t_); }
  const std::string& path() const { return path_; }
  bool Has(const char* key) { return Node(key) != nullptr; }

  std::string Utf8(const char* key, const std::string& def = "");
  std::string Text(const char* key, const std::string& def = "");    // code page 1252
  std::string PathT(const char* key, const std::string& def = "");   // "|"+UTF-8 when needed
  std::string RawUtf8(const char* key) { return Utf8(key); }          // shortcut names etc.
  int64_t Int(const char* key, int64_t def, int64_t lo, int64_t hi);
  bool Bool(const char* key, bool def);
  double Double(const char* key, double def);
  uint32_t Color(const char* key, uint32_t def);
  int Enum(const char* key, const NameTable& names, int def, bool allowNumber = true);
  std::vector<std::string> StringList(const char* key);
  Bytes FileBytes(const char* key);  // a file named relative to the project
  FileDate Date(const char* key, bool* given);
  const toml::table* SubTable(const char* key);
  std::vector<const toml::table*> TableArray(const char* key);
  std::string Version(const char* key);

 private:
  std::string NoNul(const char* key, const std::string& s);
  Loader& l_;
  const toml::table& t_;
  std::string path_;
  std::set<std::string> seen_;
};

struct Loader {
  std::string file;  // as shown in messages
  fs::path dir;
  LoadOptions options;
  Project project;
  std::vector<std::string> pending;  // unknown-key errors found in destructors

  fs::path Resolve(const std::string& p) const {
    fs::path q = fs::u8path(p);
    return q.is_absolute() ? q : dir / q;
  }
};

Table::~Table() noexcept(false) {
  if (std::uncaught_exceptions()) return;
  for (const auto& [k, v] : t_) {
    std::string key(k.str());
    if (!seen_.count(key)) {
      throw FieldError(l_.file, LineOf(&v), Field(key), "unknown setting; check its spelling");
    }
  }
}

void Table::Fail(const char* key, const std::string& what) {
  const toml::node* n = t_.get(key);
  throw FieldError(l_.file, n ? LineOf(n) : Line(), Field(key), what);
}

void Table::FailAt(const toml::node* n, const std::string& field, const std::string& what) {
  throw FieldError(l_.file, n ? LineOf(n) : Line(), field, what);
}

std::string Table::NoNul(const char* key, const std::string& s) {
  if (s.find('\0') != std::string::npos) Fail(key, "a text cannot hold a NUL character");
  return s;
}

std::string Table::Utf8(const char* key, const std::string& def) {
  const toml::node* n = Node(key);
  if (!n) return def;
  auto v = n->value<std::string>();
  if (!n->is_string() || !v) Fail(key, "must be a text in quotes");
  return NoNul(key, *v);
}

std::string Table::Text(const char* key, const std::string& def) {
  std::string u = Utf8(key, def);
  auto t = Utf8ToCp1252(u);
  if (!t) Fail(key, "holds a character that the installer's 8-bit texts (code page 1252) cannot show");
  return *t;
}

std::string Table::PathT(const char* key, const std::string& def) { return PathText(Utf8(key, def)); }

int64_t Table::Int(const char* key, int64_t def, int64_t lo, int64_t hi) {
  const toml::node* n = Node(key);
  if (!n) return def;
  if (!n->is_integer()) Fail(key, "must be a whole number");
  int64_t v = *n->value<int64_t>();
  if (v < lo || v > hi) {
    Fail(key, std::to_string(v) + " is out of range; allowed are " + std::to_string(lo) + " to " + std::to_string(hi));
  }
  return v;
}

bool Table::Bool(const char* key, bool def) {
  const toml::node* n = Node(key);
  if (!n) return def;
  if (!n->is_boolean()) Fail(key, "must be true or false");
  return *n->value<bool>();
}

double Table::Double(const char* key, double def) {
  const toml::node* n = Node(key);
  if (!n) return def;
  if (!n->is_number()) Fail(key, "must be a number");
  return *n->value<double>();
}

uint32_t Table::Color(const char* key, uint32_t def) {
  const toml::node* n = Node(key);
  if (!n) return def;
  if (n->is_integer()) {
    int64_t v = *n->value<int64_t>();
    if (v < 0 || v > 0xFFFFFF) Fail(key, "a colour number is 0x00BBGGRR, at most 0xFFFFFF");
    return uint32_t(v);
  }
  auto s = n->value<std::string>();
  if (!s || s->size() != 7 || (*s)[0] != '#' ||
      !std::all_of(s->begin() + 1, s->end(), [](char c) { return std::isxdigit(uint8_t(c)); })) {
    Fail(key, "a colour is written \"#RRGGBB\", for example \"#003366\"");
  }
  uint32_t rgb = uint32_t(std::stoul(s->substr(1), nullptr, 16));
  // The engine draws with 0x00BBGGRR.
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

int Table::Enum(const char* key, const NameTable& names, int def, bool allowNumber) {
  const toml::node* n = Node(key);
  if (!n) return def;
  if (allowNumber && n->is_integer()) {
    int64_t v = *n->value<int64_t>();
    if (v < -0x80000000LL || v > 0x7FFFFFFF) Fail(key, "number out of range");
    return int(v);
  }
  auto s = n->value<std::string>();
  if (!s) Fail(key, "must be one of: " + NameList(names));
  int v = FindName(names, *s);
  if (v < 0) Fail(key, "\"" + *s + "\" is not known; use one of: " + NameList(names));
  return v;
}

std::vector<std::string> Table::StringList(const char* key) {
  const toml::node* n = Node(key);
  std::vector<std::string> out;
  if (!n) return out;
  if (n->is_string()) return {*n->value<std::string>()};
  const toml::array* a = n->as_array();
  if (!a) Fail(key, "must be a list of texts");
  for (const auto& e : *a) {
    auto s = e.value<std::string>();
    if (!e.is_string() || !s) FailAt(&e, Field(key), "every entry must be a text in quotes");
    out.push_back(*s);
  }
  return out;
}

Bytes Table::FileBytes(const char* key) {
  std::string p = Utf8(key);
  if (p.empty()) return Bytes();
  fs::path full = l_.Resolve(p);
  std::ifstream in(full, std::ios::binary);
  if (!in) Fail(key, "cannot read the file \"" + full.u8string() + "\"");
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

FileDate Table::Date(const char* key, bool* given) {
  const toml::node* n = Node(key);
  *given = n != nullptr;
  if (!n) return FileDate::None();
  FileDate d;
  auto setDate = [&](const toml::date& x) {
    d.year = x.year;
    d.month = x.month;
    d.day = x.day;
  };
  auto setTime = [&](const toml::time& x) {
    d.hour = x.hour;
    d.minute = x.minute;
    d.second = x.second;
  };
  if (auto s = n->value<std::string>(); n->is_string()) {
    if (*s == "none") return FileDate::None();
    Fail(key, "must be a date such as 2024-05-01T12:00:00Z, a day such as 2024-05-01, or \"none\"");
  }
  if (n->is_date()) {
    setDate(*n->value<toml::date>());
    return d;
  }
  if (n->is_date_time()) {
    toml::date_time dt = *n->value<toml::date_time>();
    if (dt.offset) {
      // Package dates are universal time: fold the offset in.
      int64_t days = 0;
      {
        int y = dt.date.year, m = dt.date.month, dd = dt.date.day;
        y -= m <= 2;
        int64_t era = (y >= 0 ? y : y - 399) / 400;
        int64_t yoe = y - era * 400;
        int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        days = era * 146097 + doe - 719468;
      }
      int64_t secs = days * 86400 + dt.time.hour * 3600 + dt.time.minute * 60 + dt.time.second -
                     int64_t(dt.offset->minutes) * 60;
      return FileDate::FromUnix(secs);
    }
    setDate(dt.date);
    setTime(dt.time);
    return d;
  }
  Fail(key, "must be a date such as 2024-05-01T12:00:00Z, a day such as 2024-05-01, or \"none\"");
}

const toml::table* Table::SubTable(const char* key) {
  const toml::node* n = Node(key);
  if (!n) return nullptr;
  if (!n->is_table()) Fail(key, "must be a table");
  return n->as_table();
}

std::vector<const toml::table*> Table::TableArray(const char* key) {
  const toml::node* n = Node(key);
  std::vector<const toml::table*> out;
  if (!n) return out;
  const toml::array* a = n->as_array();
  if (!a) Fail(key, std::string("must be written as [[") + key + "]] entries");
  for (const auto& e : *a) {
    if (!e.is_table()) FailAt(&e, Field(key), std::string("must be written as [[") + key + "]] entries");
    out.push_back(e.as_table());
  }
  return out;
}

std::string Table::Version(const char* key) {
  std::string v = Text(key);
  if (!v.empty() && !IsVersionText(v)) {
    Fail(key, "\"" + v + "\" is not a version; write numbers separated by dots, such as 1.2.3 (one letter may follow)");
  }
  return v;
}

std::string Index(const std::string& what, size_t i) { return what + "[" + std::to_string(i + 1) + "]"; }

// A text that becomes one field of a ";"- or ","-separated line must keep the
// line's field count.
void NoSeparator(Table& t, const char* key, const std::string& v, const char* sep) {
  for (const char* s = sep; *s; ++s) {
    if (v.find(*s) != std::string::npos) {
      t.Fail(key, std::string("cannot hold \"") + (*s == '\n' ? "\\n" : *s == '\r' ? "\\r" : std::string(1, *s)) +
                      "\": it would split the firewall line");
    }
  }
}

// A registry field, quoted when it holds what the line syntax would take apart.
std::string RegistryField(const std::string& v) {
  bool quote = v.find_first_of(",\"\r\n") != std::string::npos ||
               (!v.empty() && (v.front() == ' ' || v.back() == ' ' || v.front() == '\t' || v.back() == '\t'));
  if (!quote) return v;
  std::string q = "\"";
  for (char c : v) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

bool KnownRegistryRoot(const std::string& key) {
  static const char* roots[] = {"\\HKLM", "\\HKCU", "\\HKCR", "\\HKU", "\\HKCC", "\\HKDD"};
  std::string up;
  for (char c : key) up += char(std::toupper(uint8_t(c)));
  if (key.rfind("\\HKAU\\", 0) == 0) return true;
  for (const char* r : roots) {
    std::string p = r;
    if (up == p || up.rfind(p + "\\", 0) == 0) return true;
  }
  return false;
}

void LoadProduct(Loader& l, Table& t) {
  Settings& s = l.project.settings;
  s.productName = t.Text("name");
  if (s.productName.empty()) t.Fail("name", "the product needs a name");
  s.publisher = t.Text("publisher");
  s.displayVersion = t.Version("version");
  s.productDescription = t.Text("description");
  s.defaultInstallDir = t.PathT("install_dir");
  s.sharedPath = t.PathT("shared_folder");
  static const NameTable sharedBases = {{"common-files", 0, ""}, {"common-appdata", 1, ""}};
  s.sharedBase = uint8_t(t.Enum("shared_base", sharedBases, 0, false));
  s.startMenu = t.Text("start_menu_group");
  s.productRegistry = t.Text("registry_key");
  s.uninstallKeyName = t.Text("uninstall_key");
  s.uninstallSubdir = t.PathT("uninstall_subdir");
  s.uninstallerName = t.PathT("uninstaller_name", "uninstall.exe");
  s.installLocationValue = t.Text("install_location_value");
  static const NameTable bitness = {{"any", 0, ""}, {"64-bit", 1, ""}, {"32-bit", 2, ""}};
  s.bitness = uint8_t(t.Enum("bitness", bitness, 0, false));
  static const NameTable admin = {{"none", 0, ""}, {"required", 1, ""}, {"warn", 2, ""}};
  s.adminRequirement = uint8_t(t.Enum("admin", admin, 0, false));
  static const NameTable automatic = {{"command-line", 0, ""}, {"on", 1, ""}, {"off", 2, ""}};
  s.automaticOverride = uint8_t(t.Enum("automatic_mode", automatic, 0, false));
  static const NameTable mode = {{"current-user", 0, ""}, {"all-users", 1, ""}};
  s.shortcutMode = uint8_t(t.Enum("shortcuts_for", mode, 0, false));
  s.password = t.Text("password");
  if (s.password.size() > 64) t.Fail("password", "is longer than the 64 characters the password prompt accepts");
  s.upgradeWarningVersion = t.Version("upgrade_warning_version");
  s.uninstallFirstVersion = t.Version("uninstall_first_version");
  s.openOnExit1 = t.PathT("open_on_exit");
  s.launchOnExit = t.PathT("launch_on_exit");
  s.openOnExit2 = t.PathT("open_on_exit_2");
  s.productIcon = t.FileBytes("icon");
  s.uninstallerIcon = t.FileBytes("uninstaller_icon");
  bool given = false;
  s.uninstallerFileDate = t.Date("uninstaller_date", &given);
  l.project.uninstallerDateGiven = given;
  s.stageMinimumTime = uint16_t(t.Int("stage_minimum_time", 0, 0, kMaxStageMinimumTime - 1));
  s.desktopFolderName = t.PathT("desktop_folder");
  s.desktopFolderIcon = t.FileBytes("desktop_folder_icon");

  for (const std::string& name : t.StringList("flags")) {
    int bit = FindName(ProductFlagNames(), name);
    int bit2 = FindName(ProductFlag2Names(), name);
    if (bit >= 0) {
      s.productFlags |= uint64_t(1) << bit;
    } else if (bit2 >= 0) {
      l.project.productFlags2 |= 1u << bit2;
    } else {
      t.Fail("flags", "\"" + name + "\" is not a flag; psbuild names lists them");
    }
  }
  for (const std::string& name : t.StringList("excluded_systems")) {
    int m = FindName(ExcludedSystemNames(), name);
    if (m < 0) t.Fail("excluded_systems", "\"" + name + "\" is not known; use one of: " + NameList(ExcludedSystemNames()));
    s.excludedSystems |= uint32_t(m);
  }
  if (const toml::table* rs = t.SubTable("root_shortcut")) {
    Table r(l, *rs, t.Field("root_shortcut"));
    s.rootShortcutTarget = r.PathT("target");
    s.rootShortcutName = r.Text("name");
  }
}

void LoadWizard(Loader& l, Table& t) {
  Settings& s = l.project.settings;
  s.headerTitle = t.Text("header_title");
  static const NameTable frames = {{"none", 0, ""}, {"sunken", 1, ""}, {"border", 2, ""}};
  s.pictureFrame = uint8_t(t.Enum("picture_frame", frames, 0, false));
  s.pageSettings[0] = int32_t(t.Int("extra_space", 0, 0, 0x7FFFFFFF));
  auto texts = [&](const char* key, std::vector<Bytes>& out, int32_t max) {
    const toml::node* n = t.Node(key);
    if (!n) return;
    const toml::array* a = n->as_array();
    if (!a) t.Fail(key, "must be a list: file names in quotes, or { text = \"...\" }");
    for (size_t i = 0; i < a->size(); ++i) {
      const toml::node& e = *a->get(i);
      std::string field = t.Field(key) + "[" + std::to_string(i + 1) + "]";
      std::string text;
      if (auto f = e.value<std::string>(); e.is_string()) {
        fs::path p = l.Resolve(*f);
        std::ifstream in(p, std::ios::binary);
        if (!in) t.FailAt(&e, field, "cannot read the file \"" + p.u8string() + "\"");
        text.assign(std::istreambuf_iterator<char>(in), {});
        // Files are read as UTF-8 (a byte-order mark is dropped).
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
      } else if (const toml::table* tt = e.as_table()) {
        Table inner(l, *tt, field);
        text = inner.Utf8("text");
      } else {
        t.FailAt(&e, field, "must be a file name in quotes or { text = \"...\" }");
      }
      auto cp = Utf8ToCp1252(text);
      if (!cp) t.FailAt(&e, field, "holds a character that code page 1252 cannot show (or is not UTF-8)");
      out.push_back(Bytes(cp->begin(), cp->end()));
    }
    if (int32_t(out.size()) > max) {
      t.Fail(key, std::to_string(out.size()) + " texts are more than the " + std::to_string(max) + " the installer accepts");
    }
  };
  texts("licenses", s.licenseTexts, kMaxLicenseTexts);
  texts("readmes", s.readmeTexts, kMaxReadmeTexts);
  if (const toml::table* lt = t.SubTable("layouts")) {
    Table lay(l, *lt, t.Field("layouts"));
    const char* pages[8] = {"greeting", "language", "license", "readme", "choose_dir", "start_menu", "progress", "summary"};
    for (int i = 0; i < 8; ++i) s.pageSettings[i + 1] = lay.Enum(pages[i], LayoutNames(), s.pageSettings[i + 1]);
  }
}

void LoadBackground(Loader& l, Table& t) {
  Settings& s = l.project.settings;
  s.taskbarText = t.Text("taskbar_text");
  s.displayTitle = t.Text("title");
  s.titleSize = t.Double("title_size", 0);
  s.titleColor = t.Color("title_color", s.titleColor);
  s.titleShadow = uint8_t(t.Int("title_shadow", 0, 0, 255));
  s.titlePosition = uint8_t(t.Int("title_position", 0, 0, 255));
  s.titleFont = t.Text("title_font");
  s.topColor = t.Color("top_color", s.topColor);
  s.bottomColor = t.Color("bottom_color", s.bottomColor);
  s.backgroundBitmap = t.FileBytes("bitmap");
  s.bitmapSize = int32_t(t.Int("bitmap_size", 100, 0, kMaxBitmapSize));
  s.stretchMode = int32_t(t.Int("stretch_mode", 0, -0x80000000LL, 0x7FFFFFFF));
  s.bitmapTransparentIndex = int32_t(t.Int("transparent_index", -1, -1, 255));
  s.progressPosition = uint32_t(t.Int("progress_position", 0, 0, 0xFFFFFFFFLL));
  if (!s.backgroundBitmap.empty()) s.productFlags |= FlagMask(kFlagBackgroundBitmap);
  if (const toml::table* ct = t.SubTable("copyright")) {
    Table c(l, *ct, t.Field("copyright"));
    s.copyrightPos = uint8_t(c.Int("position", 1, 0, 255));
    s.copyrightColor = c.Color("color", 0xFFFFFF);
    s.copyrightSize = c.Double("size", 0);
    s.copyrightText = c.Text("text");
    s.copyrightFont = c.Text("font");
  }
}

void LoadBatches(Loader& l, Table& t) {
  Settings& s = l.project.settings;
  s.preBatch = t.Text("pre_install");
  s.postBatch = t.Text("post_install");
  s.exitBatch = t.Text("install_exit");
  s.uninstallBatch1 = t.Text("uninstall_1");
  s.uninstallBatch2 = t.Text("uninstall_2");
  s.upgradeBatch = t.Text("upgrade");
  s.reinstallBatch = t.Text("reinstall");
}

void LoadRegistry(Loader& l, Table& top) {
  Settings& s = l.project.settings;
  auto entries = top.TableArray("registry");
  for (size_t i = 0; i < entries.size(); ++i) {
    Table t(l, *entries[i], Index("registry", i));
    std::string key = t.Text("key");
    if (key.empty()) t.Fail("key", "a registry line needs a key");
    if (!KnownRegistryRoot(key)) {
      t.Fail("key", "\"" + key + "\" must begin with a root: \\HKLM\\, \\HKCU\\, \\HKCR\\, \\HKU\\, \\HKCC\\, \\HKDD\\ or \\HKAU\\");
    }
    if (!t.Has("value") && !t.Has("type") && !t.Has("data")) {
      t.Bool("install", true);
      t.Bool("keep", false);
      s.registryLines += RegistryField(key) + "\r\n";
      continue;
    }
    std::string name = t.Text("value");
    int type = t.Enum("type", RegistryTypeNames(), 1);
    std::string data = t.Text("data");
    if (type == 4 || type == 11) {
      bool ok = !data.empty();
      for (size_t k = 0; k < data.size(); ++k) {
        if (!std::isdigit(uint8_t(data[k])) && !(k == 0 && data[k] == '-' && type == 4 && data.size() > 1)) ok = false;
      }
      if (!ok) t.Fail("data", "a " + std::string(type == 4 ? "dword" : "qword") + " value is a decimal number");
    }
    if (type == 3) {
      std::string hex;
      for (char c : data) {
        if (c != ' ') hex += c;
      }
      if (hex.size() % 2 || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uint8_t(c)); })) {
        t.Fail("data", "binary data is an even number of hexadecimal digits (blanks allowed)");
      }
    }
    bool install = t.Bool("install", true);
    bool keep = t.Bool("keep", false);
    s.registryLines += RegistryField(key) + "," + RegistryField(name) + "," + std::to_string(type) + "," +
                       RegistryField(data) + "," + (install ? "1" : "0") + "," + (keep ? "1" : "0") + "\r\n";
  }
  if (top.Has("registry_text")) s.registryLines += top.Text("registry_text");
}

void LoadLists(Loader& l, Table& top) {
  Settings& s = l.project.settings;
  auto uv = top.TableArray("uninstall_value");
  for (size_t i = 0; i < uv.size(); ++i) {
    Table t(l, *uv[i], Index("uninstall_value", i));
    UninstallValue v;
    v.name = t.Text("name");
    if (v.name.empty()) t.Fail("name", "an uninstall-key value needs a name");
    v.type = uint8_t(t.Enum("type", RegistryTypeNames(), 1));
    v.data = t.Text("data");
    s.uninstallValues.push_back(v);
  }
  if (s.uninstallValues.size() > size_t(kMaxUninstallValues)) {
    top.Fail("uninstall_value", std::to_string(s.uninstallValues.size()) + " entries are more than the 1000 the installer accepts");
  }

  auto sc = top.TableArray("shortcut");
  for (size_t i = 0; i < sc.size(); ++i) {
    Table t(l, *sc[i], Index("shortcut", i));
    Shortcut c;
    c.target = t.PathT("target");
    if (c.target.empty()) t.Fail("target", "a shortcut needs a target");
    c.name = t.Utf8("name");  // stored as UTF-8
    c.icon = t.PathT("icon");
    c.arguments = t.Text("arguments");
    c.workingDir = t.PathT("working_dir");
    c.desktop = t.Bool("desktop", false);
    c.startMenu = t.Bool("start_menu", false);
    c.startup = t.Bool("startup", false);
    c.extraFolder = t.PathT("folder");
    static const NameTable states = {{"normal", 0, ""}, {"minimized", 1, ""}, {"maximized", 2, ""}};
    c.windowState = uint8_t(t.Enum("window", states, 0, false));
    c.keep = t.Bool("keep", false);
    s.shortcuts.push_back(c);
  }
  if (s.shortcuts.size() > size_t(kMaxShortcuts)) {
    top.Fail("shortcut", std::to_string(s.shortcuts.size()) + " shortcuts are more than the 1000 the installer accepts");
  }

  auto as = top.TableArray("association");
  for (size_t i = 0; i < as.size(); ++i) {
    Table t(l, *as[i], Index("association", i));
    Association a;
    a.flags = t.Bool("default_verb", false) ? 1 : 0;
    a.extension = t.Text("extension");
    if (a.extension.empty()) t.Fail("extension", "an association needs an extension");
    a.fileType = t.Text("file_type");
    a.description = t.Text("description");
    a.verb = t.Text("verb", "open");
    a.verbLabel = t.Text("verb_label");
    a.command = t.Text("command");
    a.language = t.Text("language");
    a.defaultIcon = t.Text("icon");
    s.associations.push_back(a);
  }
  if (s.associations.size() > size_t(kMaxAssociations)) {
    top.Fail("association", std::to_string(s.associations.size()) + " associations are more than the 1000 the installer accepts");
  }

  auto ds = top.TableArray("delete");
  for (size_t i = 0; i < ds.size(); ++i) {
    Table t(l, *ds[i], Index("delete", i));
    Deletion d;
    d.path = t.PathT("path");
    if (d.path.empty()) t.Fail("path", "a deletion needs a path");
    if (d.path == kDeletionListEnd) t.Fail("path", "this path is the list's end mark and cannot be a deletion");
    static const NameTable conds = {{"always", 0, ""},    {"date-is", 1, ""},     {"date-from", 2, ""},
                                    {"date-until", 3, ""}, {"size-is", 4, ""},     {"size-at-least", 5, ""},
                                    {"size-at-most", 6, ""}};
    d.condition = uint8_t(t.Enum("condition", conds, 0, false));
    if (d.condition >= 1 && d.condition <= 3) {
      bool given = false;
      FileDate v = t.Date("value", &given);
      if (!given || !v.HasDate()) t.Fail("value", "a date condition needs a date, such as 2024-05-01 or 2024-05-01T12:00:00");
      char buf[64];
      // Year first, so the engine reads it the same way in every locale.
      if (v.HasTime()) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", int(v.year), int(v.month), int(v.day),
                      int(v.hour), int(v.minute), int(v.second));
      } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", int(v.year), int(v.month), int(v.day));
      }
      if (v.year < 1001) t.Fail("value", "the year must be written with four digits");
      d.value = buf;
    } else if (d.condition >= 4) {
      d.value = std::to_string(t.Int("value", 0, -0x80000000LL, 0x7FFFFFFF));
      if (!t.Has("value")) t.Fail("value", "a size condition needs a size in bytes");
    } else if (t.Has("value")) {
      t.Fail("value", "the condition \"always\" takes no value");
    }
    std::vector<std::string> when = t.StringList("when");
    if (when.empty()) when = {"install"};
    for (const std::string& w : when) {
      if (w == "install") d.flags |= 4;
      else if (w == "uninstall") d.flags |= 8;
      else t.Fail("when", "\"" + w + "\" is not known; use install, uninstall or both");
    }
    if (t.Bool("at_restart", false)) d.flags |= 1;
    if (t.Bool("at_restart_on_failure", false)) d.flags |= 2;
    s.deletions.push_back(d);
  }
  if (s.deletions.size() > size_t(kMaxDeletions)) {
    top.Fail("delete", std::to_string(s.deletions.size()) + " deletions are more than the 1001 the installer accepts");
  }

  auto cs = top.TableArray("close");
  for (size_t i = 0; i < cs.size(); ++i) {
    Table t(l, *cs[i], Index("close", i));
    ClosingProgram p;
    p.windowClass = t.Text("class");
    if (p.windowClass == kProgramListEnd) t.Fail("class", "this class is the list's end mark and cannot be used");
    p.windowTitle = t.Text("title");
    p.displayName = t.Text("name");
    static const NameTable actions = {{"close", 0, ""}, {"quit", 1, ""}, {"ask", 2, ""}};
    p.action = uint8_t(t.Enum("action", actions, 0, false));
    std::vector<std::string> when = t.StringList("when");
    if (when.empty()) when = {"install"};
    p.when = 0;
    for (const std::string& w : when) {
      if (w == "install") p.when |= 1;
      else if (w == "uninstall") p.when |= 2;
      else t.Fail("when", "\"" + w + "\" is not known; use install, uninstall or both");
    }
    s.programsToClose.push_back(p);
  }
  if (s.programsToClose.size() > size_t(kMaxProgramsToClose)) {
    top.Fail("close", std::to_string(s.programsToClose.size()) + " programs to close are more than the 1000 the installer accepts");
  }

  auto fw = top.TableArray("firewall");
  for (size_t i = 0; i < fw.size(); ++i) {
    Table t(l, *fw[i], Index("firewall", i));
    std::string target = t.PathT("target");
    if (target.empty()) t.Fail("target", "a firewall exception needs a port number or a program path");
    NoSeparator(t, "target", target, ";\r\n");
    std::string name = t.Text("name");
    NoSeparator(t, "name", name, ";\r\n");
    bool port = std::all_of(target.begin(), target.end(), [](char c) { return std::isdigit(uint8_t(c)); });
    uint32_t proto = 0;
    for (const std::string& p : t.StringList("protocols")) {
      if (p == "tcp") proto |= 1;
      else if (p == "udp") proto |= 2;
      else t.Fail("protocols", "\"" + p + "\" is not known; use tcp, udp or both");
    }
    if (port && proto == 0) t.Fail("protocols", "a port exception needs protocols = [\"tcp\"], [\"udp\"] or both");
    if (!port && proto != 0) t.Fail("protocols", "protocols apply to ports only, not to programs");
    bool keep = t.Bool("keep", false);
    if (!s.firewallEntries.empty()) s.firewallEntries += "\r\n";
    s.firewallEntries += target + ";" + name + ";" + (port ? std::to_string(proto) : "") + ";" + (keep ? "1" : "0");
  }
}

void LoadNotify(Loader& l, Table& t) {
  Settings& s = l.project.settings;
  s.notifyInstall = t.Text("install");
  s.notifyUpgrade = t.Text("upgrade");
  s.notifyDowngrade = t.Text("downgrade");
  s.notifyReinstall = t.Text("reinstall");
  s.notifyUninstall = t.Text("uninstall");
}

void LoadLanguages(Loader& l, Table& top) {
  auto langs = top.TableArray("language");
  std::vector<std::string> english(static_cast<size_t>(EnglishMessageCount()));
  for (const auto& m : EnglishMessages()) english[size_t(m.number)] = m.text;
  if (langs.empty()) {
    l.project.languages.push_back({"English", english});
    return;
  }
  if (langs.size() > size_t(kMaxLanguages)) {
    top.Fail("language", std::to_string(langs.size()) + " languages are more than the 200 the installer accepts");
  }
  for (size_t i = 0; i < langs.size(); ++i) {
    Table t(l, *langs[i], Index("language", i));
    Language lang;
    lang.name = t.Text("name");
    if (lang.name.empty()) t.Fail("name", "a language needs a name, for example \"English\" or \"Deutsch\"");
    bool fallback = t.Bool("english_fallback", true);
    lang.messages = fallback ? english : std::vector<std::string>(english.size());
    if (const toml::table* mt = t.SubTable("messages")) {
      std::string field = t.Field("messages");
      for (const auto& [k, v] : *mt) {
        std::string key(k.str());
        int n = -1;
        if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return std::isdigit(uint8_t(c)); })) {
          n = key.size() > 5 ? kMaxMessages : std::stoi(key);
          if (n >= kMaxMessages) t.FailAt(&v, field + "." + key, "message numbers go from 0 to 9999");
        } else {
          n = MessageNumberOfId(key);
          if (n < 0) t.FailAt(&v, field + "." + key, "is not a message name; psbuild names lists them");
        }
        auto text = v.value<std::string>();
        if (!v.is_string() || !text) t.FailAt(&v, field + "." + key, "must be a text in quotes");
        if (text->find('\0') != std::string::npos) t.FailAt(&v, field + "." + key, "a text cannot hold a NUL character");
        auto cp = Utf8ToCp1252(*text);
        if (!cp) t.FailAt(&v, field + "." + key, "holds a character that code page 1252 cannot show");
        if (const MessageInfo* info = MessageByNumber(n)) {
          std::string want = FormatSignature(info->text);
          if (!want.empty() && FormatSignature(*cp) != want) {
            t.FailAt(&v, field + "." + key, "the installer fills this message with \"" + want +
                                                 "\"; the text must use exactly these conversions, in this order");
          }
        }
        if (size_t(n) >= lang.messages.size()) lang.messages.resize(size_t(n) + 1);
        lang.messages[size_t(n)] = *cp;
      }
    }
    l.project.languages.push_back(std::move(lang));
  }
  size_t m = 0;
  for (const auto& lang : l.project.languages) m = std::max(m, lang.messages.size());
  for (auto& lang : l.project.languages) lang.messages.resize(m);
}

void LoadBuild(Loader& l, Table& t) {
  BuildOptions& b = l.project.build;
  b.compress = t.Bool("compression", true);
  b.level = int(t.Int("level", 9, 1, 9));
  b.blowfish = t.Bool("blowfish", false);
  std::string key = t.Utf8("blowfish_key");
  if (!key.empty()) {
    if (key.size() != 16 || !std::all_of(key.begin(), key.end(), [](char c) { return std::isxdigit(uint8_t(c)); })) {
      t.Fail("blowfish_key", "the key is 16 hexadecimal digits (8 bytes)");
    }
    for (int i = 0; i < 8; ++i) b.key[i] = uint8_t(std::stoul(key.substr(size_t(i) * 2, 2), nullptr, 16));
    b.keyGiven = true;
    if (!b.blowfish) t.Fail("blowfish_key", "a key is given but blowfish is not switched on");
  }
  // 2 MiB by measurement: smaller setups than 1 MiB, and still enough blocks
  // to keep every core compressing (tests/bench/bench.py).
  b.blockSize = uint32_t(t.Int("block_size", 2 << 20, 4096, 256 << 20));
  b.archiveAtEnd = t.Bool("archive_at_end", false);
}

void LoadFiles(Loader& l, Table& top) {
  auto entries = top.TableArray("files");
  std::map<std::string, std::string> seen;  // package target -> origin
  for (size_t i = 0; i < entries.size(); ++i) {
    Table t(l, *entries[i], Index("files", i));
    std::string origin = l.file + ":" + std::to_string(t.Line());
    std::vector<std::string> patterns = t.StringList("source");
    if (patterns.empty()) t.Fail("source", "a files entry needs a source: a file name or a pattern such as \"bin/*.dll\"");
    std::string name = t.Utf8("name");
    std::string folder = t.Utf8("folder");
    bool optional = t.Bool("optional", false);
    FileEntry proto;
    proto.kind = uint32_t(t.Enum("kind", FileKindNames(), 0, false));
    for (const std::string& f : t.StringList("flags")) {
      int bit = FindName(FileFlagNames(), f);
      if (bit < 0) t.Fail("flags", "\"" + f + "\" is not a file flag; use: " + NameList(FileFlagNames()));
      proto.flags |= 1u << bit;
    }
    proto.flags |= uint32_t(t.Enum("overwrite", OverwriteRuleNames(), 0, false)) << 2;
    if (t.Has("attributes")) {
      proto.attributes = 0;
      for (const std::string& a : t.StringList("attributes")) {
        int m = FindName(AttributeNames(), a);
        if (m < 0) t.Fail("attributes", "\"" + a + "\" is not an attribute; use: " + NameList(AttributeNames()));
        proto.attributes |= uint32_t(m);
      }
    }
    bool dateGiven = false;
    FileDate date = t.Date("date", &dateGiven);
    proto.destination = t.PathT("destination");
    proto.icon = t.PathT("icon");
    proto.arguments = t.Text("arguments");
    proto.workingDir = t.PathT("working_dir");
    proto.uiLevel = uint32_t(t.Int("ui_level", 5, 0, 0xFFFFFFFFLL));
    std::string shortcutName = t.Utf8("shortcut_name");
    std::string fontName = t.Utf8("font_name");
    std::string appletName = t.Utf8("applet_name");
    std::string version = t.Version("version");
    const uint32_t k = proto.kind;
    bool shortcutKind = k == 0 || k == 5;
    if (!shortcutName.empty() && !shortcutKind) t.Fail("shortcut_name", "only ordinary and startup files have a shortcut name");
    if (!fontName.empty() && k != 4) t.Fail("font_name", "only fonts have a font name");
    if (!appletName.empty() && k != 12) t.Fail("applet_name", "only applets have an applet name");
    if (!version.empty() && !(k >= 6 && k <= 9)) t.Fail("version", "only system, com-server, type-library and versioned files carry a version");
    if ((proto.flags & kFileFlagIconMask) && k != 0) t.Fail("flags", "file shortcuts are made for ordinary files only");
    if (t.Has("ui_level") && k != kFileMsiPackage) t.Fail("ui_level", "only installer packages have a user-interface level");
    if (!proto.icon.empty() && !(proto.flags & kFileFlagIconMask)) {
      t.Fail("icon", "an icon is stored only with the desktop-shortcut or start-menu-shortcut flag");
    }

    std::vector<GlobMatch> matches;
    for (const std::string& p : patterns) {
      std::string err;
      std::vector<GlobMatch> m = ExpandGlob(l.dir, p, &err);
      if (!err.empty()) t.Fail("source", err);
      if (m.empty() && !optional) {
        t.Fail("source", IsGlobPattern(p) ? "no file matches \"" + p + "\" (add optional = true to allow that)"
                                          : "the file \"" + l.Resolve(p).u8string() + "\" does not exist");
      }
      matches.insert(matches.end(), m.begin(), m.end());
    }
    if (!name.empty() && (matches.size() != 1 || IsGlobPattern(patterns[0]))) {
      t.Fail("name", "a name can be given only for a single source file, not for a pattern");
    }
    for (const GlobMatch& m : matches) {
      FileEntry e = proto;
      e.source = m.path;
      e.origin = origin;
      std::string rel = name.empty() ? m.relative : name;
      if (!folder.empty()) rel = folder + "/" + rel;
      std::replace(rel.begin(), rel.end(), '/', '\\');
      while (!rel.empty() && rel.front() == '\\') rel.erase(0, 1);
      if (rel.empty()) t.Fail("name", "the file name in the package is empty");
      e.name = PathText(rel);
      std::error_code ec;
      if (dateGiven) {
        e.date = date;
      } else {
        std::optional<int64_t> unix = FileModifiedUnix(m.path);
        if (!unix) t.Fail("source", "cannot read the date of \"" + m.path.u8string() + "\"");
        int64_t when = *unix;
        if (l.options.sourceDateEpoch && when > *l.options.sourceDateEpoch) when = *l.options.sourceDateEpoch;
        e.date = FileDate::FromUnix(when);
      }
      std::string base = rel.substr(rel.find_last_of('\\') + 1);
      if (shortcutKind) {
        e.description = shortcutName;
      } else if (k == kFileFont) {
        e.description = fontName.empty() ? base.substr(0, base.find_last_of('.')) + " (TrueType)" : fontName;
      } else if (k == kFileApplet) {
        e.description = appletName;
      } else if (k >= kFileSystem && k <= kFileVersioned) {
        e.description = version;
        if (e.description.empty()) {
          std::optional<std::string> v = ReadPeFileVersion(m.path);
          if (v && IsVersionText(*v)) e.description = *v;
        }
      }
      if (e.description.find('\0') != std::string::npos) t.Fail("source", "a text cannot hold a NUL character");
      int folderClass = k == kFileShared ? 1 : k == kFileFont ? 2 : (k >= kFileSystem && k <= kFileTypeLibrary) ? 3 : 0;
      std::string target = std::to_string(folderClass) + "|" + std::to_string(e.flags >> 6 & 1) + "|" +
                           Lower(e.destination) + "|" + Lower(e.name);
      auto [it, fresh] = seen.emplace(target, origin);
      if (!fresh) {
        t.Fail("source", "\"" + PathTextToUtf8(e.name) + "\" is already listed at " + it->second);
      }
      uintmax_t size = fs::file_size(m.path, ec);
      if (ec) t.Fail("source", "cannot read \"" + m.path.u8string() + "\"");
      if (size > kMaxFileSize) {
        t.Fail("source", "\"" + m.path.u8string() + "\" is larger than the 1 GiB a package file may have");
      }
      l.project.files.push_back(std::move(e));
    }
  }
}

Project Load(Loader& l, const toml::table& root) {
  Project& p = l.project;
  {
    Table top(l, root, "");
    const toml::table* product = top.SubTable("product");
    if (!product) throw FieldError(l.file, 0, "product", "the project needs a [product] table with at least the product's name");
    {
      Table t(l, *product, "product");
      LoadProduct(l, t);
    }
    if (const toml::table* m = top.SubTable("master")) {
      Table t(l, *m, "master");
      p.settings.masterKeyName = t.Text("key");
      p.settings.masterDisplayName = t.Text("name");
      p.settings.productFlags |= FlagMask(kFlagMasterProduct);
    }
    if (const toml::table* w = top.SubTable("wizard")) {
      Table t(l, *w, "wizard");
      LoadWizard(l, t);
    }
    if (const toml::table* b = top.SubTable("background")) {
      Table t(l, *b, "background");
      LoadBackground(l, t);
    }
    if (const toml::table* b = top.SubTable("batches")) {
      Table t(l, *b, "batches");
      LoadBatches(l, t);
    }
    if (const toml::table* n = top.SubTable("notify")) {
      Table t(l, *n, "notify");
      LoadNotify(l, t);
    }
    if (const toml::table* b = top.SubTable("build")) {
      Table t(l, *b, "build");
      LoadBuild(l, t);
    }
    LoadRegistry(l, top);
    LoadLists(l, top);
    LoadLanguages(l, top);
    LoadFiles(l, top);
  }
  if (p.settings.uninstallerIcon.size() && !HasFlag(p.settings.productFlags, kFlagMakeUninstaller)) {
    throw FieldError(l.file, 0, "product.uninstaller_icon", "an uninstaller icon needs the flag \"uninstaller\"");
  }
  if (p.build.compress) p.settings.productFlags |= FlagMask(kFlagCompressedBlocks);
  if (p.build.blowfish) p.productFlags2 |= 1u << kFlags2Enciphered;
  p.settings.archiveAtEnd = p.build.archiveAtEnd;
  return p;
}

}  // namespace

Project LoadProjectText(const std::string& text, const fs::path& file, const fs::path& dir, const LoadOptions& options) {
  Loader l;
  l.file = file.u8string();
  l.dir = dir;
  l.options = options;
  l.project.file = file;
  l.project.dir = dir;
  toml::table root;
  try {
    root = toml::parse(text, l.file);
  } catch (const toml::parse_error& e) {
    throw FieldError(l.file, long(e.source().begin.line), "", std::string(e.description()));
  }
  return Load(l, root);
}

Project LoadProject(const fs::path& file, const LoadOptions& options) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BuildError(file.u8string() + ": cannot open the project file");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  fs::path dir = fs::absolute(file).parent_path();
  return LoadProjectText(text, file, dir, options);
}
