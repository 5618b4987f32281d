#include "project_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <fstream>
#include <set>
#include <sstream>

#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

#include "build_error.h"
#include "common/package_format.h"
#include "common/package_names.h"
#include "common/product_key.h"
#include "file_time.h"
#include "glob.h"
#include "messages.h"
#include "names.h"
#include "pe_version.h"
#include "text_encoding.h"

namespace fs = std::filesystem;

// Gives messages the form "app.toml:12: product.name: what". A line of 0 and an empty field are
// left out together with their colons.
BuildError FieldError(const std::string& file, long line, const std::string& field, const std::string& what) {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  s += ": ";
  if (!field.empty()) s += field + ": ";
  return BuildError(s + what);
}

// Accepts groups of digits with single dots between them and at most one letter at the very end.
// "1.2.3" and "1.2b" pass; "1.", "1..2", "1.b" and "1b2" do not.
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
    // A character that is neither digit nor dot is allowed only as the last one, and only as a
    // letter. Digits stand before it, because the loop demands them at the start of each group.
    return std::isalpha(uint8_t(t[i])) && i + 1 == t.size();
  }
  // Only an empty text gets here, and it is not a version.
  return digits;
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// 0 stands for "no line known"; FieldError then prints none.
long LineOf(const toml::node* n) { return n ? long(n->source().begin.line) : 0; }

struct Loader;

// A mistake already recorded: it ends the reading of the current table or
// entry, and the loader goes on with the next one, so that one run reports
// every mistake of the file.
struct Stop {};

// Reads the keys of one table; keys outside its schema are reported, so a typo
// in a key name is an error rather than a silently ignored setting.
class Table {
 public:
  // `path` is the name shown in messages, such as "registry[2]", while `schema` picks the key
  // list, such as "registry".
  Table(Loader& l, const toml::table& t, std::string path, const char* schema);

  // The readers below fetch their values through Node, so a key that is missing from its list
  // shows up on the first read, even when the project file does not set it.
  const toml::node* Node(const char* key);
  std::string Field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  // Fail records the mistake and stops this table; Report records it and
  // lets the reading go on with the default value.
  [[noreturn]] void Fail(const char* key, const std::string& what);
  void Report(const char* key, const std::string& what);
  void ReportAt(const toml::node* n, const std::string& field, const std::string& what);
  void Warn(const char* key, const std::string& what);
  long Line() const { return LineOf(&t_); }
  // An absent key has no line of its own, so a message about a missing setting points at the start
  // of its table.
  long LineOfKey(const char* key) const {
    const toml::node* n = t_.get(key);
    return n ? LineOf(n) : Line();
  }
  const std::string& path() const { return path_; }
  bool Has(const char* key) { return Node(key) != nullptr; }

  std::string Utf8(const char* key, const std::string& def = "");
  std::string Text(const char* key, const std::string& def = "");    // code page 1252
  std::string PathT(const char* key, const std::string& def = "");   // "|"+UTF-8 when needed
  int64_t Int(const char* key, int64_t def, int64_t lo, int64_t hi);
  bool Bool(const char* key, bool def);
  double Double(const char* key, double def);
  uint32_t Color(const char* key, uint32_t def);
  int Enum(const char* key, const NameTable& names, int def, bool allowNumber = true);
  // A list of texts; `single` also takes one text on its own.
  std::vector<std::string> StringList(const char* key, bool single = false);
  Bytes FileBytes(const char* key);  // a file named relative to the project
  FileDate Date(const char* key, bool* given);
  const toml::table* SubTable(const char* key);
  std::vector<const toml::table*> TableArray(const char* key);
  // `fieldMax`: the largest number a part may hold.
  std::string Version(const char* key, int64_t fieldMax = 0x7FFFFFFF);

 private:
  std::string NoNul(const char* key, const std::string& s);
  // Table keeps references only: the Loader and the parsed document must outlive it.
  Loader& l_;
  const toml::table& t_;
  std::string path_;
  // Points into the static list of ProjectKeys, which lives until the program ends.
  const ProjectTableKeys* schema_;
};

// The line is kept apart from the finished text so that Load can sort the messages by number.
struct Diagnostic {
  long line;
  std::string text;
};

struct Loader {
  std::string file;  // as shown in messages
  fs::path dir;
  LoadOptions options;
  Project project;
  std::vector<Diagnostic> errors, warnings;
  // Translations: where each language's messages table is, and what it sets.
  std::vector<std::tuple<long, std::string, std::set<int>, bool>> translations;
  // Both notes are taken while the product table is read, because Load needs the lines later, when
  // that Table is gone.
  long uninstallerIconLine = 0;
  std::vector<std::pair<long, std::string>> uninstallerSettingsLine;

  // Relative paths start at the project's folder and not at the current directory, so a build
  // gives the same result wherever it is started.
  fs::path Resolve(const std::string& p) const {
    fs::path q = fs::u8path(p);
    return q.is_absolute() ? q : dir / q;
  }
  void Error(long line, const std::string& field, const std::string& what) {
    errors.push_back({line, FieldError(file, line, field, what).what()});
  }
  void Warning(long line, const std::string& field, const std::string& what) {
    warnings.push_back({line, FieldError(file, line, "warning: " + field, what).what()});
  }
  // Runs one table's or entry's reading; a Stop ends only that part.
  template <class F>
  void Part(F f) {
    // Only Stop is caught; a logic_error from a missing key list passes through and ends the run.
    // Values that were stored before the Stop stay in the project, but the error recorded with it
    // keeps Load from returning them.
    try {
      f();
    } catch (const Stop&) {
    }
  }
};

// An unknown table name is a mistake in this program and not in the project file, so it is thrown
// as a logic_error and not recorded as a message.
const ProjectTableKeys& SchemaOf(const char* name) {
  for (const ProjectTableKeys& t : ProjectKeys()) {
    if (std::strcmp(t.table, name) == 0) return t;
  }
  throw std::logic_error(std::string("psbuild: no key list for the table ") + name);
}

// Unknown keys are looked for as soon as a Table is made, before a value is read. They are
// recorded without a Stop, so the known keys of the same table are still checked.
Table::Table(Loader& l, const toml::table& t, std::string path, const char* schema)
    : l_(l), t_(t), path_(std::move(path)), schema_(&SchemaOf(schema)) {
  for (const auto& [k, v] : t_) {
    std::string key(k.str());
    bool known = false;
    for (const ProjectKey& pk : schema_->keys) known = known || key == pk.name;
    if (known) continue;
    // A near match is offered alone: "nmae" brings up "name". Only when nothing is close enough
    // does the message list the whole table's keys.
    std::string nearest = NearestKey(*schema_, key);
    std::string all;
    for (const ProjectKey& pk : schema_->keys) all += std::string(all.empty() ? "" : ", ") + pk.name;
    l_.Error(LineOf(&v), Field(key),
             "unknown setting; " + (nearest.empty() ? "the keys here are: " + all : "did you mean \"" + nearest + "\"?"));
  }
}

const toml::node* Table::Node(const char* key) {
  bool known = false;
  for (const ProjectKey& pk : schema_->keys) known = known || std::strcmp(key, pk.name) == 0;
  // Every key the loader reads is in its table's list: the documentation and
  // `psbuild names` are made from that list.
  if (!known) throw std::logic_error(std::string("psbuild: the key ") + key + " is missing from the key list of " + schema_->table);
  return t_.get(key);
}

// The report comes before the throw, so each Stop has a recorded error behind it and a half-read
// table can never pass as a good project.
void Table::Fail(const char* key, const std::string& what) {
  Report(key, what);
  throw Stop{};
}

void Table::Report(const char* key, const std::string& what) { l_.Error(LineOfKey(key), Field(key), what); }

// For entries inside a list, which have lines of their own; the key's line would point at the
// start of the list.
void Table::ReportAt(const toml::node* n, const std::string& field, const std::string& what) {
  l_.Error(n ? LineOf(n) : Line(), field, what);
}

void Table::Warn(const char* key, const std::string& what) { l_.Warning(LineOfKey(key), Field(key), what); }

// After the report, reading goes on with the part before the NUL, so later checks see a usable
// text.
std::string Table::NoNul(const char* key, const std::string& s) {
  if (s.find('\0') != std::string::npos) {
    Report(key, "a text cannot hold a NUL character; remove it");
    return std::string(s.c_str());
  }
  return s;
}

// The default applies to an absent key and to a wrong type, but not to an empty text:
// uninstaller_name = "" gives "" and not "uninstall.exe".
std::string Table::Utf8(const char* key, const std::string& def) {
  const toml::node* n = Node(key);
  if (!n) return def;
  auto v = n->value<std::string>();
  if (!n->is_string() || !v) {
    Report(key, "must be a text in quotes; write " + std::string(key) + " = \"...\"");
    return def;
  }
  return NoNul(key, *v);
}

std::string Table::Text(const char* key, const std::string& def) {
  // The default goes through the conversion too, so it must be valid UTF-8; the defaults used here
  // are plain ASCII.
  std::string u = Utf8(key, def);
  auto t = Utf8ToCp1252(u);
  if (!t) {
    Report(key, "holds a character that the installer's 8-bit texts (code page 1252) cannot show; use Western European letters only");
    return def;
  }
  return *t;
}

// PathText takes over where Text would report an error: a path outside code page 1252 still has a
// form in the package.
std::string Table::PathT(const char* key, const std::string& def) { return PathText(Utf8(key, def)); }

// Both limits are inclusive. An absent key returns the default unchecked, so a default may lie
// outside the range.
int64_t Table::Int(const char* key, int64_t def, int64_t lo, int64_t hi) {
  const toml::node* n = Node(key);
  if (!n) return def;
  // The type is tested first because toml++'s value() also converts between number types when
  // nothing is lost, which would let 3.0 pass as 3.
  if (!n->is_integer()) {
    Report(key, "must be a whole number, written without quotes");
    return def;
  }
  int64_t v = *n->value<int64_t>();
  if (v < lo || v > hi) {
    Report(key, std::to_string(v) + " is out of range; allowed are " + std::to_string(lo) + " to " + std::to_string(hi));
    return def;
  }
  return v;
}

bool Table::Bool(const char* key, bool def) {
  const toml::node* n = Node(key);
  if (!n) return def;
  if (!n->is_boolean()) {
    Report(key, "must be true or false, written without quotes");
    return def;
  }
  return *n->value<bool>();
}

double Table::Double(const char* key, double def) {
  const toml::node* n = Node(key);
  if (!n) return def;
  // Whole numbers count as well, so 12 and 12.5 are both accepted.
  if (!n->is_number()) {
    Report(key, "must be a number, written without quotes");
    return def;
  }
  return *n->value<double>();
}

uint32_t Table::Color(const char* key, uint32_t def) {
  const toml::node* n = Node(key);
  if (!n) return def;
  // A number is taken as it stands, with blue in the high byte; only the text form has its bytes
  // swapped below.
  if (n->is_integer()) {
    int64_t v = *n->value<int64_t>();
    if (v < 0 || v > 0xFFFFFF) {
      Report(key, "a colour number is 0x00BBGGRR, at most 0xFFFFFF; or write \"#RRGGBB\"");
      return def;
    }
    return uint32_t(v);
  }
  auto s = n->value<std::string>();
  // The length and digit checks leave exactly six hexadecimal digits, so the stoul below can
  // neither throw nor overflow.
  if (!s || s->size() != 7 || (*s)[0] != '#' ||
      !std::all_of(s->begin() + 1, s->end(), [](char c) { return std::isxdigit(uint8_t(c)); })) {
    Report(key, "a colour is written \"#RRGGBB\", for example \"#003366\"");
    return def;
  }
  // "#003366" reads as 0x003366. Red 0x00 stays lowest, green 0x33 keeps its place and blue 0x66
  // moves to the top, which gives 0x663300.
  uint32_t rgb = uint32_t(std::stoul(s->substr(1), nullptr, 16));
  // The engine draws with 0x00BBGGRR.
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

int Table::Enum(const char* key, const NameTable& names, int def, bool allowNumber) {
  const toml::node* n = Node(key);
  if (!n) return def;
  // A number is checked against the 32-bit range only, not against the names, so a value without a
  // name can still be given. Callers that pass allowNumber = false accept names alone.
  if (allowNumber && n->is_integer()) {
    int64_t v = *n->value<int64_t>();
    if (v < -0x80000000LL || v > 0x7FFFFFFF) {
      Report(key, "number out of range; use one of: " + NameList(names));
      return def;
    }
    return int(v);
  }
  auto s = n->value<std::string>();
  if (!s) {
    Report(key, "must be one of: " + NameList(names));
    return def;
  }
  // A negative result means that the name is unknown, so the tables used here cannot hold negative
  // values.
  int v = FindName(names, *s);
  if (v < 0) {
    Report(key, "\"" + *s + "\" is not known; use one of: " + NameList(names));
    return def;
  }
  return v;
}

std::vector<std::string> Table::StringList(const char* key, bool single) {
  const toml::node* n = Node(key);
  std::vector<std::string> out;
  if (!n) return out;
  if (n->is_string()) {
    // With `single`, source = "app.exe" means the same as source = ["app.exe"]. Without it, the
    // message shows the user's own text already put into a list.
    if (single) return {*n->value<std::string>()};
    Report(key, std::string("must be a list; write ") + key + " = [\"" + *n->value<std::string>() + "\"]");
    return out;
  }
  const toml::array* a = n->as_array();
  if (!a) {
    Report(key, std::string("must be a list of texts; write ") + key + " = [\"...\", \"...\"]");
    return out;
  }
  // A wrong entry is reported at its own line and skipped, so one run finds the other wrong
  // entries as well.
  for (const auto& e : *a) {
    auto s = e.value<std::string>();
    if (!e.is_string() || !s) {
      ReportAt(&e, Field(key), "every entry must be a text in quotes");
      continue;
    }
    out.push_back(*s);
  }
  return out;
}

// An absent key, an empty text, an empty file and a failed read all return empty bytes; only the
// failed read is reported. Callers take empty as "not set".
Bytes Table::FileBytes(const char* key) {
  std::string p = Utf8(key);
  if (p.empty()) return Bytes();
  fs::path full = l_.Resolve(p);
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    Report(key, "cannot read the file \"" + full.u8string() + "\"; give a path relative to the project file");
    return Bytes();
  }
  // Noted as an input, so that the output file can be kept from overwriting it.
  l_.project.inputs.push_back(full);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// `given` separates an absent key from the text "none": both return FileDate::None(), but only
// "none" sets it. LoadFiles needs this to choose between an empty date and the file's own.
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
  // A plain day leaves the time untouched, so HasTime can later tell it from a full date.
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
        // Counts the days since 1970-01-01 in the Gregorian calendar with whole-number arithmetic
        // only, so the host's time zone has no part in the result.
        int y = dt.date.year, m = dt.date.month, dd = dt.date.day;
        // The year is made to begin in March, which puts the leap day at its end; January and
        // February therefore belong to the year before.
        y -= m <= 2;
        // The calendar repeats after 400 years, or 146097 days. The correction by 399 makes the
        // division round down for negative years.
        int64_t era = (y >= 0 ? y : y - 399) / 400;
        int64_t yoe = y - era * 400;
        // The day within the year that starts on 1 March; the 153 spreads months of 31 and 30 days
        // correctly.
        int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // 719468 days lie between 1 March of year 0 and 1970-01-01. For 1970-01-01 itself y is
        // 1969, era 4, yoe 369, doy 306 and doe 135080, so days = 584388 + 135080 - 719468 = 0.
        days = era * 146097 + doe - 719468;
      }
      // The offset is subtracted to get back to universal time: 12:00:00+02:00 takes off 120 * 60
      // seconds and becomes 10:00:00.
      int64_t secs = days * 86400 + dt.time.hour * 3600 + dt.time.minute * 60 + dt.time.second -
                     int64_t(dt.offset->minutes) * 60;
      return FileDate::FromUnix(secs);
    }
    // Without an offset the time is stored as written; it is not read as local time of the build
    // machine.
    setDate(dt.date);
    setTime(dt.time);
    return d;
  }
  // "none" leaves `given` true. A value of another type clears it, so the caller goes on as if the
  // key were absent.
  if (auto s = n->value<std::string>(); n->is_string() && *s == "none") return FileDate::None();
  *given = false;
  Report(key, "must be a date such as 2024-05-01T12:00:00Z, a day such as 2024-05-01 (without quotes), or \"none\"");
  return FileDate::None();
}

// The returned pointer refers into the parsed document, which LoadProjectText keeps alive while
// Load runs.
const toml::table* Table::SubTable(const char* key) {
  const toml::node* n = Node(key);
  if (!n) return nullptr;
  if (!n->is_table()) {
    Report(key, std::string("must be a table; write it as [") + Field(key) + "] with its keys below");
    return nullptr;
  }
  return n->as_table();
}

// An absent key gives an empty list, so callers loop without a test. Entries of another type are
// reported and left out.
std::vector<const toml::table*> Table::TableArray(const char* key) {
  const toml::node* n = Node(key);
  std::vector<const toml::table*> out;
  if (!n) return out;
  const toml::array* a = n->as_array();
  if (!a) {
    Report(key, std::string("must be written as [[") + key + "]] entries");
    return out;
  }
  for (const auto& e : *a) {
    if (!e.is_table()) {
      ReportAt(&e, Field(key), std::string("must be written as [[") + key + "]] entries");
      continue;
    }
    out.push_back(e.as_table());
  }
  return out;
}

// The engine compares versions number by number, each number held in 31 bits;
// four numbers are what Windows shows of a version.
std::string VersionProblem(const std::string& v, int64_t fieldMax) {
  // An empty text means "not set" and is no problem; the result is an empty text whenever there is
  // nothing to complain about.
  if (v.empty()) return "";
  if (!IsVersionText(v)) return "\"" + v + "\" is not a version; write numbers separated by dots, such as 1.2.3 (one letter may follow)";
  int parts = 0;
  for (size_t i = 0; i < v.size();) {
    if (!std::isdigit(uint8_t(v[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < v.size() && std::isdigit(uint8_t(v[j]))) ++j;
    ++parts;
    std::string digits = v.substr(i, j - i);
    // Leading zeros do not count towards the size, but one digit must stay: "007" becomes "7" and
    // "000" becomes "0".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    // The length test comes first: up to ten digits fit in 64 bits, so stoll cannot overflow.
    if (digits.size() > 10 || std::stoll(digits) > fieldMax) {
      return "\"" + v + "\" has the number " + digits + "; each number of a version is at most " + std::to_string(fieldMax);
    }
    i = j;
  }
  if (parts > 4) return "\"" + v + "\" has " + std::to_string(parts) + " numbers; a version has at most four, such as 1.2.3.4";
  return "";
}

// Returns the text as written, leading zeros included, and an empty text after a report.
std::string Table::Version(const char* key, int64_t fieldMax) {
  std::string v = Text(key);
  std::string problem = VersionProblem(v, fieldMax);
  if (!problem.empty()) {
    Report(key, problem);
    return "";
  }
  return v;
}

std::string DidYouMean(const std::string& nearest) { return nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?"; }

// Takes several tables because product flags are spread over two of them, and the nearest name may
// be in either.
std::string NearestName(const std::string& word, std::initializer_list<const NameTable*> tables) {
  std::vector<std::string> all;
  for (const NameTable* t : tables) {
    for (const NamedValue& v : *t) all.push_back(v.name);
  }
  return DidYouMean(NearestWord(word, all));
}

std::string NearestMessage(const std::string& word) {
  std::vector<std::string> all;
  for (const auto& m : EnglishMessages()) all.push_back(m.id);
  return DidYouMean(NearestWord(word, all));
}

// Splits at both kinds of slash and keeps empty parts: "bin\" gives "bin" and "", and an empty
// path gives one empty part. Callers must expect these.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Whole parts are compared, so "a..b" is an ordinary name while "a/../b" is found.
bool HasDotDot(const std::string& path) {
  for (const std::string& c : Components(path)) {
    if (c == "..") return true;
  }
  return false;
}

// What the engine's name check finds wrong, as a short phrase.
const char* NameProblemText(NameProblem problem) {
  switch (problem) {
    case NameProblem::kNone: break;
    case NameProblem::kLeavesFolder: return "leaves its folder with \"..\"";
    case NameProblem::kRooted: return "holds a drive or a network path where a name inside the folder belongs";
    case NameProblem::kDevice: return "names a device that Windows reserves (such as NUL, COM1 or AUX)";
    case NameProblem::kStream: return "holds a colon, which names a stream of a file or a drive";
    case NameProblem::kForbiddenChar:
      return "holds a character that Windows forbids in names (< > \" | ? * or a control character)";
    case NameProblem::kTrailingDotOrSpace: return "ends in a dot or a space, which Windows drops";
    case NameProblem::kNoFileName: return "names no file";
  }
  return "is a name the engine accepts";
}

// What Windows refuses or changes in one part of a file name.
std::string ComponentProblem(const std::string& c) {
  for (char ch : c) {
    if (uint8_t(ch) < 32) return "holds a control character, which Windows forbids in file names; remove it";
    if (std::strchr("<>:\"|?*", ch)) {
      return std::string("holds \"") + ch + "\", which Windows forbids in file names; leave it out or write \"_\"";
    }
  }
  if (c.back() == '.' || c.back() == ' ') {
    return std::string("ends with a ") + (c.back() == '.' ? "dot" : "space") + ", which Windows drops; remove it";
  }
  std::string stem = c.substr(0, c.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  // The engine's own list of device names, so that psbuild refuses what it would.
  const std::string utf8 = "|" + c;
  if (CheckPackageName(utf8.data(), int32_t(utf8.size()), NameUse::kFile) == NameProblem::kDevice)
    return "is a device name that Windows reserves; choose another name, such as \"" + stem + "_" + c.substr(stem.size()) + "\"";
  return "";
}

// A name below a folder: it must stay inside that folder and be one Windows
// can create.
void CheckRelativeName(Table& t, const char* key, const std::string& path, const char* base, bool fromSource = false) {
  // An empty path means that the key was not set. Problems go through Fail, so the rest of the
  // entry is not read.
  if (path.empty()) return;
  std::string what = fromSource ? "the file \"" + path + "\"" : "\"" + path + "\"";
  // This finds "C:app.exe" as well as "C:\app.exe": both would leave the base folder.
  if (path.size() >= 2 && std::isalpha(uint8_t(path[0])) && path[1] == ':') {
    t.Fail(key, what + " holds a drive; write a name relative to " + base + ", such as \"bin\\\\app.exe\"");
  }
  if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0) {
    t.Fail(key, what + " names a network path; write a name relative to " + base + ", such as \"bin\\\\app.exe\"");
  }
  std::vector<std::string> parts = Components(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& c = parts[i];
    if (c == "..") t.Fail(key, what + " leaves " + base + " with \"..\"; write a name inside it, such as \"bin\\\\app.exe\"");
    // Doubled or trailing slashes and "." do not change where the name leads, so they pass.
    if (c.empty() || c == ".") continue;
    std::string problem = ComponentProblem(c);
    // In a longer path the message names the bad part. Texts that begin with "holds" already show
    // the character and need no part.
    if (!problem.empty() && problem.rfind("holds", 0) != 0 && parts.size() > 1) problem = "has the part \"" + c + "\", which " + problem;
    if (!problem.empty()) t.Fail(key, what + " " + problem);
  }
}

// A destination folder: it may begin with a folder variable (%System%\...),
// which the engine expands; a literal drive or ".." leaves the folders the
// installer owns.
void CheckDestination(Table& t, const std::string& path) {
  if (path.empty()) return;
  std::string rest = path;
  if (rest[0] == '%') {
    // A leading variable is cut off before the checks: "%System%\drivers" leaves "\drivers".
    // Without a closing percent sign the whole text is checked as it stands.
    size_t end = rest.find('%', 1);
    rest = end == std::string::npos ? rest : rest.substr(end + 1);
  }
  if (rest.size() >= 2 && std::isalpha(uint8_t(rest[0])) && rest[1] == ':') {
    t.Fail("destination", "\"" + path + "\" holds a drive; start with a folder variable such as \"%InstallDir%\\\\\" or write a folder relative to the installation folder");
  }
  for (const std::string& c : Components(rest)) {
    if (c == "..") t.Fail("destination", "\"" + path + "\" leaves its folder with \"..\"; write a folder inside it, such as \"%InstallDir%\\\\data\\\\\"");
    // Further parts that begin with a percent sign are left to the engine, since their final text
    // is not known here.
    if (c.empty() || c == "." || c.front() == '%') continue;
    std::string problem = ComponentProblem(c);
    if (!problem.empty() && problem.rfind("holds", 0) != 0) problem = "has the part \"" + c + "\", which " + problem;
    if (!problem.empty()) t.Fail("destination", "\"" + path + "\" " + problem);
  }
}

// Why a license or readme has no code page 1252 form, naming its line.
std::string TextFileProblem(const std::string& file, const std::string& text) {
  // Goes through the text one character at a time to find the first one that made the conversion
  // fail. Callers use it only after Utf8ToCp1252 refused the whole text, so it need not be fast.
  long line = 1;
  for (size_t i = 0; i < text.size();) {
    uint8_t c = uint8_t(text[i]);
    // The lead byte tells the length of the character. 0 marks a byte that cannot start one, which
    // is typical of text saved in a legacy encoding.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // The lead bytes 0xC0 and 0xC1 could only spell ASCII in two bytes, which UTF-8 forbids.
    bool valid = n > 0 && i + n <= text.size() && (n != 2 || c >= 0xC2);
    for (size_t k = 1; valid && k < n; ++k) valid = (uint8_t(text[i + k]) & 0xC0) == 0x80;
    std::string at = file.empty() ? "line " + std::to_string(line) + " of the text" : file + ":" + std::to_string(line);
    if (!valid) {
      return at + " is not UTF-8 (it looks like a legacy encoding such as Latin-1 or code page 1252); save the " +
             (file.empty() ? "text" : "file") + " as UTF-8";
    }
    if (n > 1 && !Utf8ToCp1252(text.substr(i, n))) {
      return at + " holds \"" + text.substr(i, n) + "\", a character that code page 1252 cannot show; use Western European letters only";
    }
    if (c == '\n') ++line;
    i += n;
  }
  // Reached when no single character could be blamed; the message then names no line.
  return "holds a character that code page 1252 cannot show";
}

// Counts from 1 as a reader of the project file does: index 0 of "files" is shown as "files[1]".
std::string Index(const std::string& what, size_t i) { return what + "[" + std::to_string(i + 1) + "]"; }

// A text that becomes one field of a ";"- or ","-separated line must keep the
// line's field count.
void NoSeparator(Table& t, const char* key, const std::string& v, const char* sep) {
  for (const char* s = sep; *s; ++s) {
    if (v.find(*s) != std::string::npos) {
      // Line breaks are shown as "\n" and "\r", so that the message itself stays on one line.
      t.Fail(key, std::string("cannot hold \"") + (*s == '\n' ? "\\n" : *s == '\r' ? "\\r" : std::string(1, *s)) +
                      "\": it would split the firewall line");
    }
  }
}

// A registry field, quoted when it holds what the line syntax would take apart.
std::string RegistryField(const std::string& v) {
  // Quotes go around commas, quotes, line breaks and blanks at either end; an inner quote is
  // doubled. say "x" becomes "say ""x""", while plain text and an empty field stay as they are.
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
    // The root must stand alone or end at a backslash, so "\HKLM\Software" passes and "\HKLMX"
    // does not.
    if (up == p || up.rfind(p + "\\", 0) == 0) return true;
  }
  return false;
}

// The uninstaller deletes the product's key below Software as a tree: it must
// be a key of the product's own.
void CheckProductRegistry(Table& t, const std::string& key) {
  const char* tree = "";
  const std::string what = "\"" + key + "\" ";
  const std::string instead = "; write the product's own key below Software, such as \"Publisher\\\\Product\"";
  switch (CheckProductKey(key.data(), key.size(), &tree)) {
    case kProductKeyFine:
      return;
    case kProductKeyEmptyPart:
      return t.Report("registry_key", what + "has an empty part (a backslash at its start or end, or two together), which "
                                             "stands for the key above it: the uninstaller would delete that key with every "
                                             "program's keys in it" + instead);
    case kProductKeyDotPart:
      return t.Report("registry_key", what + "has the part \".\" or \"..\", which is no name for a key" + instead);
    case kProductKeySharedTree:
      return t.Report("registry_key", what + "lies in Software\\" + tree +
                                          ", which Windows and other programs share: the uninstaller would delete it" + instead);
  }
}

// The start-menu group is a folder below the Programs folder: the engine puts
// the links there and the uninstaller removes it when it is empty. Without
// one the engine makes it of the publisher and the product's name.
void CheckStartMenuGroup(Table& t, const Settings& s) {
  const bool given = !s.startMenu.empty();
  const std::string group = given ? s.startMenu : s.publisher.empty() ? s.productName : s.publisher + "\\" + s.productName;
  const NameProblem problem = CheckPackageName(group.data(), int32_t(group.size()), NameUse::kFolder);
  if (problem == NameProblem::kNone) return;
  const std::string what = given ? "\"" + group + "\" " : "the start-menu group made of publisher and name, \"" + group + "\", ";
  t.Report(given ? "start_menu_group" : "name",
           what + NameProblemText(problem) + "; write a folder below the Programs folder, such as \"Acme\\\\Tool\"" +
               (given ? "" : ", as start_menu_group"));
}

void LoadProduct(Loader& l, Table& t) {
  Settings& s = l.project.settings;
  s.productName = t.Text("name");
  if (s.productName.empty()) t.Report("name", "the product needs a name; write name = \"My Product\"");
  s.publisher = t.Text("publisher");
  s.displayVersion = t.Version("version");
  s.productDescription = t.Text("description");
  s.defaultInstallDir = t.PathT("install_dir");
  if (HasDotDot(s.defaultInstallDir)) {
    t.Report("install_dir", "\"..\" leaves the programs folder; name the folder itself, such as \"Publisher\\\\Product\"");
  }
  s.sharedPath = t.PathT("shared_folder");
  static const NameTable sharedBases = {{"common-files", 0, ""}, {"common-appdata", 1, ""}};
  s.sharedBase = uint8_t(t.Enum("shared_base", sharedBases, 0, false));
  s.startMenu = t.Text("start_menu_group");
  CheckStartMenuGroup(t, s);
  s.productRegistry = t.Text("registry_key");
  CheckProductRegistry(t, s.productRegistry);
  s.uninstallKeyName = t.Text("uninstall_key");
  s.uninstallSubdir = t.PathT("uninstall_subdir");
  s.uninstallerName = t.PathT("uninstaller_name", "uninstall.exe");
  CheckRelativeName(t, "uninstall_subdir", PathTextToUtf8(s.uninstallSubdir), "the installation folder");
  CheckRelativeName(t, "uninstaller_name", PathTextToUtf8(s.uninstallerName), "the uninstall folder");
  for (const char* k : {"uninstall_subdir", "uninstaller_name"}) {
    if (t.Has(k)) l.uninstallerSettingsLine.push_back({t.LineOfKey(k), t.Field(k)});
  }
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
  if (s.password.size() > 64) t.Report("password", "is longer than the 64 characters the password prompt accepts");
  s.upgradeWarningVersion = t.Version("upgrade_warning_version");
  s.uninstallFirstVersion = t.Version("uninstall_first_version");
  s.openOnExit1 = t.PathT("open_on_exit");
  s.launchOnExit = t.PathT("launch_on_exit");
  s.openOnExit2 = t.PathT("open_on_exit_2");
  s.productIcon = t.FileBytes("icon");
  s.uninstallerIcon = t.FileBytes("uninstaller_icon");
  l.uninstallerIconLine = t.LineOfKey("uninstaller_icon");
  bool given = false;
  s.uninstallerFileDate = t.Date("uninstaller_date", &given);
  l.project.uninstallerDateGiven = given;
  s.stageMinimumTime = uint16_t(t.Int("stage_minimum_time", 0, 0, kMaxStageMinimumTime - 1));
  s.desktopFolderName = t.PathT("desktop_folder");
  CheckRelativeName(t, "desktop_folder", PathTextToUtf8(s.desktopFolderName), "the desktop");
  s.desktopFolderIcon = t.FileBytes("desktop_folder_icon");

  for (const std::string& name : t.StringList("flags")) {
    int bit = FindName(ProductFlagNames(), name);
    int bit2 = FindName(ProductFlag2Names(), name);
    if (bit >= 0) {
      s.productFlags |= uint64_t(1) << bit;
    } else if (bit2 >= 0) {
      l.project.productFlags2 |= 1u << bit2;
    } else {
      t.Report("flags", "\"" + name + "\" is not a flag; psbuild names lists them" + NearestName(name, {&ProductFlagNames(), &ProductFlag2Names()}));
    }
  }
  if (HasFlag(s.productFlags, kFlagGrantSharedRights) && !HasFlag(s.productFlags, kFlagGrantInstallDirRights)) {
    t.Warn("flags", "\"grant-shared-rights\" gives the shared folder the rights of \"grant-install-dir-rights\" and has "
                    "no effect without it; add \"grant-install-dir-rights\" or remove \"grant-shared-rights\"");
  }
  for (const std::string& name : t.StringList("excluded_systems")) {
    int m = FindName(ExcludedSystemNames(), name);
    if (m < 0) t.Report("excluded_systems", "\"" + name + "\" is not known; use one of: " + NameList(ExcludedSystemNames()));
    else s.excludedSystems |= uint32_t(m);
  }
  if (const toml::table* rs = t.SubTable("root_shortcut")) {
    Table r(l, *rs, t.Field("root_shortcut"), "product.root_shortcut");
    s.rootShortcutTarget = r.PathT("target");
    s.rootShortcutName = r.Text("name");
  }
}

void LoadWizard(Loader& l, Table& t) {
  Settings& s = l.project.settings;
  if (t.Has("header_title")) s.headerTitle = t.Text("header_title");
  static const NameTable frames = {{"none", 0, ""}, {"sunken", 1, ""}, {"border", 2, ""}};
  s.pictureFrame = uint8_t(t.Enum("picture_frame", frames, 0, false));
  s.pageSettings[0] = int32_t(t.Int("extra_space", 0, 0, 0x7FFFFFFF));
  auto texts = [&](const char* key, std::vector<Bytes>& out, int32_t max) {
    const toml::node* n = t.Node(key);
    if (!n) return;
    const toml::array* a = n->as_array();
    if (!a) t.Fail(key, std::string("must be a list: file names in quotes, or { text = \"...\" }; write ") + key + " = [\"" +
                            (n->is_string() ? *n->value<std::string>() : std::string("file.txt")) + "\"]");
    for (size_t i = 0; i < a->size(); ++i) {
      const toml::node& e = *a->get(i);
      std::string field = t.Field(key) + "[" + std::to_string(i + 1) + "]";
      std::string text, where;
      if (auto f = e.value<std::string>(); e.is_string()) {
        fs::path p = l.Resolve(*f);
        std::ifstream in(p, std::ios::binary);
        if (!in) {
          t.ReportAt(&e, field, "cannot read the file \"" + p.u8string() + "\"; give a path relative to the project file");
          continue;
        }
        l.project.inputs.push_back(p);
        text.assign(std::istreambuf_iterator<char>(in), {});
        // Files are read as UTF-8 (a byte-order mark is dropped).
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        where = *f;
      } else if (const toml::table* tt = e.as_table()) {
        Table inner(l, *tt, field, key == std::string("licenses") ? "wizard.licenses" : "wizard.readmes");
        text = inner.Utf8("text");
      } else {
        t.ReportAt(&e, field, "must be a file name in quotes or { text = \"...\" }");
        continue;
      }
      auto cp = Utf8ToCp1252(text);
      if (!cp) {
        t.ReportAt(&e, field, TextFileProblem(where, text));
        continue;
      }
      out.push_back(Bytes(cp->begin(), cp->end()));
    }
    if (int32_t(out.size()) > max) {
      t.Fail(key, std::to_string(out.size()) + " texts are more than the " + std::to_string(max) + " the installer accepts");
    }
  };
  texts("licenses", s.licenseTexts, kMaxLicenseTexts);
  texts("readmes", s.readmeTexts, kMaxReadmeTexts);
  if (const toml::table* lt = t.SubTable("layouts")) {
    Table lay(l, *lt, t.Field("layouts"), "wizard.layouts");
    const char* pages[8] = {"greeting", "language", "license", "readme", "choose_dir", "start_menu", "progress", "summary"};
    for (int i = 0; i < 8; ++i) s.pageSettings[i + 1] = lay.Enum(pages[i], LayoutNames(), s.pageSettings[i + 1]);
  }
}

const double kLargestLineSize = 4;

// A background line's size: a factor of the engine's own size (`points`), 0
// for that size itself. The engine shrinks a line to fit the window, point
// by point, so a factor far above the window is slow to draw and still fills it.
double LineSize(Table& t, const char* key, int points) {
  double size = t.Double(key, 1.0);
  if (size < 0) t.Report(key, "must not be negative; 1 is the engine's size, " + std::to_string(points) + " points");
  if (size <= 0) size = 1.0;
  if (size > kLargestLineSize)
    t.Warn(key, "asks for " + std::to_string(int(size * points)) + " points: it is a factor of the engine's " +
                    std::to_string(points) + " points (1.5 gives " + std::to_string(points * 3 / 2) +
                    "); the engine shrinks the line until it fits the window");
  return size;
}

void LoadBackground(Loader& l, Table& t) {
  Settings& s = l.project.settings;
  s.taskbarText = t.Text("taskbar_text");
  s.displayTitle = t.Text("title");
  s.titleSize = LineSize(t, "title_size", 26);
  s.titleColor = t.Color("title_color", s.titleColor);
  s.titleShadow = uint8_t(t.Int("title_shadow", 0, 0, 255));
  s.titlePosition = uint8_t(t.Int("title_position", s.titlePosition, 0, 255));
  if (s.titlePosition == 0 && t.Has("title"))
    t.Warn("title_position", "0 draws no title; use 1 to 6 (1 top left, 2 top centre, 3 top right, 4 to 6 the same at the bottom)");
  else if (s.titlePosition > 6)
    t.Warn("title_position", std::to_string(s.titlePosition) + " draws no title; use 1 to 6, or 0 for none");
  s.titleFont = t.Text("title_font");
  s.topColor = t.Color("top_color", s.topColor);
  s.bottomColor = t.Color("bottom_color", s.bottomColor);
  s.backgroundBitmap = t.FileBytes("bitmap");
  // The package holds the device-independent bitmap alone: the installer puts
  // a file header of its own before it when it saves the picture.
  if (!s.backgroundBitmap.empty()) {
    const Bytes& b = s.backgroundBitmap;
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M')
      t.Fail("bitmap", "is not a Windows bitmap; save the picture as a .bmp file");
    s.backgroundBitmap.erase(s.backgroundBitmap.begin(), s.backgroundBitmap.begin() + 14);
  }
  s.bitmapSize = int32_t(t.Int("bitmap_size", 100, 0, kMaxBitmapSize));
  s.stretchMode = int32_t(t.Int("stretch_mode", 0, -0x80000000LL, 0x7FFFFFFF));
  s.bitmapTransparentIndex = int32_t(t.Int("transparent_index", -1, -1, 255));
  s.progressPosition = uint32_t(t.Int("progress_position", s.progressPosition, 0, 0xFFFFFFFFLL));
  if (!s.backgroundBitmap.empty()) s.productFlags |= FlagMask(kFlagBackgroundBitmap);
  if (const toml::table* ct = t.SubTable("copyright")) {
    Table c(l, *ct, t.Field("copyright"), "background.copyright");
    // At the bottom, out of the way of the title at the top.
    s.copyrightPos = uint8_t(c.Int("position", 6, 0, 255));
    s.copyrightColor = c.Color("color", 0xFFFFFF);
    s.copyrightSize = LineSize(c, "size", 16);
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
    l.Part([&] {
      Table t(l, *entries[i], Index("registry", i), "registry");
      std::string key = t.Text("key");
      if (key.empty()) t.Fail("key", "a registry line needs a key");
      if (!KnownRegistryRoot(key)) {
        t.Fail("key", "\"" + key + "\" must begin with a root: \\HKLM\\, \\HKCU\\, \\HKCR\\, \\HKU\\, \\HKCC\\, \\HKDD\\ or \\HKAU\\");
      }
      if (!t.Has("value") && !t.Has("type") && !t.Has("data")) {
        t.Bool("install", true);
        t.Bool("keep", false);
        s.registryLines += RegistryField(key) + "\r\n";
        return;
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
        });
    }
    if (top.Has("registry_text")) s.registryLines += top.Text("registry_text");
  }

  void LoadLists(Loader& l, Table& top) {
    Settings& s = l.project.settings;
    auto uv = top.TableArray("uninstall_value");
    for (size_t i = 0; i < uv.size(); ++i) {
      l.Part([&] {
      Table t(l, *uv[i], Index("uninstall_value", i), "uninstall_value");
      UninstallValue v;
      v.name = t.Text("name");
      if (v.name.empty()) t.Fail("name", "an uninstall-key value needs a name");
      v.type = uint8_t(t.Enum("type", RegistryTypeNames(), 1));
      v.data = t.Text("data");
      s.uninstallValues.push_back(v);
        });
    }
    if (s.uninstallValues.size() > size_t(kMaxUninstallValues)) {
      top.Fail("uninstall_value", std::to_string(s.uninstallValues.size()) + " entries are more than the 1000 the installer accepts");
    }

    auto sc = top.TableArray("shortcut");
    for (size_t i = 0; i < sc.size(); ++i) {
      l.Part([&] {
      Table t(l, *sc[i], Index("shortcut", i), "shortcut");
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
      CheckRelativeName(t, "name", c.name, "the shortcut's folder");
      const std::string folder = "|" + PathTextToUtf8(c.extraFolder);
      const NameProblem problem = CheckPackageName(folder.data(), int32_t(folder.size()), NameUse::kPath);
      if (problem != NameProblem::kNone) {
        t.Fail("folder", "\"" + folder.substr(1) + "\" " + NameProblemText(problem) +
                             "; write a folder such as \"%DesktopDir%\\\\Tools\"");
      }
      static const NameTable states = {{"normal", 0, ""}, {"minimized", 1, ""}, {"maximized", 2, ""}};
      c.windowState = uint8_t(t.Enum("window", states, 0, false));
      c.keep = t.Bool("keep", false);
      s.shortcuts.push_back(c);
        });
    }
    if (s.shortcuts.size() > size_t(kMaxShortcuts)) {
      top.Fail("shortcut", std::to_string(s.shortcuts.size()) + " shortcuts are more than the 1000 the installer accepts");
    }

    auto as = top.TableArray("association");
    for (size_t i = 0; i < as.size(); ++i) {
      l.Part([&] {
      Table t(l, *as[i], Index("association", i), "association");
      Association a;
      a.flags = t.Bool("default_verb", false) ? 1 : 0;
      a.extension = t.Text("extension");
      if (a.extension.empty()) t.Fail("extension", "an association needs an extension; write extension = \".abc\"");
      if (a.extension[0] != '.') t.Report("extension", "\"" + a.extension + "\" needs its dot; write \"." + a.extension + "\"");
      a.fileType = t.Text("file_type");
      a.description = t.Text("description");
      a.verb = t.Text("verb", "open");
      a.verbLabel = t.Text("verb_label");
      a.command = t.Text("command");
      a.language = t.Text("language");
      a.defaultIcon = t.Text("icon");
      s.associations.push_back(a);
        });
    }
    if (s.associations.size() > size_t(kMaxAssociations)) {
      top.Fail("association", std::to_string(s.associations.size()) + " associations are more than the 1000 the installer accepts");
    }

    auto ds = top.TableArray("delete");
    for (size_t i = 0; i < ds.size(); ++i) {
      l.Part([&] {
      Table t(l, *ds[i], Index("delete", i), "delete");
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
        });
    }
    if (s.deletions.size() > size_t(kMaxDeletions)) {
      top.Fail("delete", std::to_string(s.deletions.size()) + " deletions are more than the 1001 the installer accepts");
    }

    auto cs = top.TableArray("close");
    for (size_t i = 0; i < cs.size(); ++i) {
      l.Part([&] {
      Table t(l, *cs[i], Index("close", i), "close");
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
        });
    }
    if (s.programsToClose.size() > size_t(kMaxProgramsToClose)) {
      top.Fail("close", std::to_string(s.programsToClose.size()) + " programs to close are more than the 1000 the installer accepts");
    }

    auto fw = top.TableArray("firewall");
    for (size_t i = 0; i < fw.size(); ++i) {
      l.Part([&] {
      Table t(l, *fw[i], Index("firewall", i), "firewall");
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
        });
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
      l.Part([&] {
      Table t(l, *langs[i], Index("language", i), "language");
      Language lang;
      lang.name = t.Text("name");
      if (lang.name.empty()) t.Fail("name", "a language needs a name, for example \"English\" or \"Deutsch\"");
      bool fallback = t.Bool("english_fallback", true);
      lang.messages = fallback ? english : std::vector<std::string>(english.size());
      if (const toml::table* mt = t.SubTable("messages")) {
        std::string field = t.Field("messages");
        l.translations.emplace_back(LineOf(mt), field, std::set<int>(), fallback);
        std::set<int>& given = std::get<2>(l.translations.back());
        for (const auto& [k, v] : *mt) {
          std::string key(k.str());
          int n = -1;
          if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return std::isdigit(uint8_t(c)); })) {
            n = key.size() > 5 ? kMaxMessages : std::stoi(key);
            if (n >= kMaxMessages) {
              t.ReportAt(&v, field + "." + key, "message numbers go from 0 to 9999");
              continue;
            }
          } else {
            n = MessageNumberOfId(key);
            if (n < 0) {
              t.ReportAt(&v, field + "." + key, "is not a message name; psbuild names lists them" + NearestMessage(key));
              continue;
            }
          }
          auto text = v.value<std::string>();
          if (!v.is_string() || !text) {
            t.ReportAt(&v, field + "." + key, "must be a text in quotes");
            continue;
          }
          if (text->find('\0') != std::string::npos) {
            t.ReportAt(&v, field + "." + key, "a text cannot hold a NUL character");
            continue;
          }
          auto cp = Utf8ToCp1252(*text);
          if (!cp) {
            t.ReportAt(&v, field + "." + key, "holds a character that code page 1252 cannot show; use Western European letters only");
            continue;
          }
          if (const MessageInfo* info = MessageByNumber(n)) {
            std::string want = FormatSignature(info->text);
            if (!want.empty() && FormatSignature(*cp) != want) {
              t.ReportAt(&v, field + "." + key, "the installer fills this message with \"" + want +
                                                   "\"; the text must use exactly these conversions, in this order");
            }
          }
          given.insert(n);
          if (size_t(n) >= lang.messages.size()) lang.messages.resize(size_t(n) + 1);
          lang.messages[size_t(n)] = *cp;
        }
      }
      l.project.languages.push_back(std::move(lang));
        });
    }
    size_t m = 0;
    for (const auto& lang : l.project.languages) m = std::max(m, lang.messages.size());
    for (auto& lang : l.project.languages) lang.messages.resize(m);
  }

  void LoadBuild(Loader& l, Table& t) {
    BuildOptions& b = l.project.build;
    b.compress = t.Bool("compression", true);
    b.level = int(t.Int("level", 9, 1, 9));
    if (!b.compress && t.Has("level")) t.Warn("level", "has no effect with compression = false; remove it or switch compression on");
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
    // 2 MiB by measurement (tests/bench/bench.py, 15 cores, each core
    // reading and packing its own blocks): against 1 MiB the setups shrink
    // by 0.1 % (98 KiB of 94 MiB for the large payload, 29 KiB of 11 MiB for
    // the small one), as every block starts deflate's window anew, and the
    // builds take as long (small 0.14 s against 0.15 s, large 0.36 s against
    // 0.31 s). 4 MiB would save 49 KiB more on the large payload but leave
    // the small one six blocks for 15 cores: 0.22 s. The installing process
    // holds two unpacked blocks.
    b.blockSize = uint32_t(t.Int("block_size", 2 << 20, 4096, 256 << 20));
    b.archiveAtEnd = t.Bool("archive_at_end", false);
  }

  void LoadFiles(Loader& l, Table& top) {
    auto entries = top.TableArray("files");
    std::map<std::string, std::string> seen;  // package target -> origin
    for (size_t i = 0; i < entries.size(); ++i) {
      l.Part([&] {
      Table t(l, *entries[i], Index("files", i), "files");
      std::string origin = l.file + ":" + std::to_string(t.Line());
      std::vector<std::string> patterns = t.StringList("source", true);
      // Destination names are written with "\\"; sources may be too, on every host.
      for (std::string& p : patterns) std::replace(p.begin(), p.end(), '\\', '/');
      if (patterns.empty()) t.Fail("source", "a files entry needs a source: a file name or a pattern such as \"bin/*.dll\"");
      std::string name = t.Utf8("name");
      std::string folder = t.Utf8("folder");
      CheckRelativeName(t, "name", name, "the installation folder");
      CheckRelativeName(t, "folder", folder, "the installation folder");
      bool optional = t.Bool("optional", false);
      FileEntry proto;
      proto.kind = uint32_t(t.Enum("kind", FileKindNames(), 0, false));
      for (const std::string& f : t.StringList("flags")) {
        int bit = FindName(FileFlagNames(), f);
        if (bit < 0) t.Report("flags", "\"" + f + "\" is not a file flag; use: " + NameList(FileFlagNames()));
        else proto.flags |= 1u << bit;
      }
      proto.flags |= uint32_t(t.Enum("overwrite", OverwriteRuleNames(), 0, false)) << 2;
      if (t.Has("attributes")) {
        proto.attributes = 0;
        for (const std::string& a : t.StringList("attributes")) {
          int m = FindName(AttributeNames(), a);
          if (m < 0) t.Report("attributes", "\"" + a + "\" is not an attribute; use: " + NameList(AttributeNames()));
          else proto.attributes |= uint32_t(m);
        }
      }
      bool dateGiven = false;
      FileDate date = t.Date("date", &dateGiven);
      proto.destination = t.PathT("destination");
      CheckDestination(t, PathTextToUtf8(proto.destination));
      proto.icon = t.PathT("icon");
      proto.arguments = t.Text("arguments");
      proto.workingDir = t.PathT("working_dir");
      proto.uiLevel = uint32_t(t.Int("ui_level", 5, 0, 0xFFFFFFFFLL));
      std::string shortcutName = t.Utf8("shortcut_name");
      std::string fontName = t.Utf8("font_name");
      std::string appletName = t.Utf8("applet_name");
      // The version is compared with the file's version resource, whose four
      // numbers have 16 bits each.
      std::string version = t.Version("version", 0xFFFF);
      const uint32_t k = proto.kind;
      bool shortcutKind = k == 0 || k == 5;
      if (!shortcutName.empty() && !shortcutKind) t.Fail("shortcut_name", "only ordinary and startup files have a shortcut name");
      CheckRelativeName(t, "shortcut_name", shortcutName, "the shortcut's folder");
      if (!fontName.empty() && k != 4) t.Fail("font_name", "only fonts have a font name");
      if (!appletName.empty() && k != 12) t.Fail("applet_name", "only applets have an applet name");
      if (!version.empty() && !(k >= 6 && k <= 9)) t.Fail("version", "only system, com-server, type-library and versioned files carry a version");
      if ((proto.flags & kFileFlagIconMask) && k != 0) t.Fail("flags", "file shortcuts are made for ordinary files only");
      if (t.Has("ui_level") && k != kFileMsiPackage) t.Fail("ui_level", "only installer packages have a user-interface level");
      if (!proto.icon.empty() && !(proto.flags & kFileFlagIconMask)) {
        t.Fail("icon", "an icon is stored only with the desktop-shortcut or start-menu-shortcut flag; add one to flags");
      }
      if (!shortcutName.empty() && k == kFileOrdinary && !(proto.flags & kFileFlagIconMask)) {
        t.Warn("shortcut_name", "has no effect without the flag \"desktop-shortcut\" or \"start-menu-shortcut\"; add one to flags");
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
        if (rel.empty()) t.Fail("name", "the file name in the package is empty; write a name such as \"app.exe\"");
        if (name.empty()) CheckRelativeName(t, "source", m.relative, "the installation folder", true);
        e.name = PathText(rel);
        std::optional<FileFacts> facts = LookAtFile(m.path);
        if (!facts) t.Fail("source", "cannot read \"" + m.path.u8string() + "\"");
        if (dateGiven) {
          e.date = date;
        } else {
          int64_t when = facts->modifiedUnix;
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
        if (facts->size > kMaxFileSize) {
          t.Fail("source", "\"" + m.path.u8string() + "\" is larger than the 1 GiB a package file may have");
        }
        l.project.files.push_back(std::move(e));
      }
        });
    }
  }

  void CheckTranslations(Loader& l) {
    // A language that sets some messages but not all shows the rest in English.
    for (const auto& [line, field, set, fallback] : l.translations) {
      std::string missing;
      int count = 0;
      for (const auto& m : EnglishMessages()) {
        if (set.count(m.number) || !*m.text) continue;
        missing += std::string(count++ ? ", " : "") + m.id;
      }
      if (count) {
        l.Warning(line, field, std::to_string(count) + " messages are not translated and " +
                                   (fallback ? "show in English: " : "stay empty: ") + missing + "; add them to this table");
      }
    }
  }

  Project Load(Loader& l, const toml::table& root) {
    Project& p = l.project;
    Table top(l, root, "", "");
    const toml::table* product = top.SubTable("product");
    if (!product) {
      l.Error(1, "product", "the project needs a [product] table with at least the product's name; write [product] and name = \"...\"");
    } else {
      l.Part([&] {
        Table t(l, *product, "product", "product");
        LoadProduct(l, t);
    });
  }
  if (const toml::table* m = top.SubTable("master")) {
    l.Part([&] {
        Table t(l, *m, "master", "master");
        p.settings.masterKeyName = t.Text("key");
        p.settings.masterDisplayName = t.Text("name");
        p.settings.productFlags |= FlagMask(kFlagMasterProduct);
    });
  }
  struct Sub {
    const char* name;
    void (*load)(Loader&, Table&);
  } subs[] = {{"wizard", LoadWizard}, {"background", LoadBackground}, {"batches", LoadBatches},
              {"notify", LoadNotify}, {"build", LoadBuild}};
  for (const Sub& sub : subs) {
    if (const toml::table* st = top.SubTable(sub.name)) {
      l.Part([&] {
        Table t(l, *st, sub.name, sub.name);
        sub.load(l, t);
      });
    }
  }
  l.Part([&] { LoadRegistry(l, top); });
  l.Part([&] { LoadLists(l, top); });
  l.Part([&] { LoadLanguages(l, top); });
  l.Part([&] { LoadFiles(l, top); });
  if (p.settings.uninstallerIcon.size() && !HasFlag(p.settings.productFlags, kFlagMakeUninstaller)) {
    l.Error(l.uninstallerIconLine, "product.uninstaller_icon",
            "an uninstaller icon needs the flag \"uninstaller\"; add it to product.flags or remove the icon");
  }
  if (!l.uninstallerSettingsLine.empty() && !HasFlag(p.settings.productFlags, kFlagMakeUninstaller)) {
    for (const auto& [line, field] : l.uninstallerSettingsLine) {
      l.Warning(line, field, "has no effect without the flag \"uninstaller\"; add it to product.flags or remove this setting");
    }
  }
  if (product && p.files.empty() && l.errors.empty()) {
    l.Warning(LineOf(product), "files", "the product has no files; add [[files]] entries with a source");
  }
  CheckTranslations(l);
  if (p.build.compress) p.settings.productFlags |= FlagMask(kFlagCompressedBlocks);
  if (p.build.blowfish) p.productFlags2 |= 1u << kFlags2Enciphered;
  p.settings.archiveAtEnd = p.build.archiveAtEnd;

  // In file order: the order in which a publisher reads and mends them.
  auto byLine = [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; };
  std::stable_sort(l.warnings.begin(), l.warnings.end(), byLine);
  for (const Diagnostic& w : l.warnings) p.warnings.push_back(w.text);
  if (!l.errors.empty()) {
    std::stable_sort(l.errors.begin(), l.errors.end(), byLine);
    std::vector<std::string> all;
    for (const Diagnostic& e : l.errors) all.push_back(e.text);
    throw ProjectErrors(all);
  }
  return p;
}

}  // namespace

namespace {

// The TOML library (3.3, and no release since mends it) asks whether a
// character is whitespace with a table that reaches code it marks
// unreachable for most characters beyond ASCII (U+00A1 to U+0499, U+FB26 to
// U+FEFE): undefined behaviour, met where such a character stands outside
// quotes ("a\u00FC = 1"), after a line-ending backslash, or wherever the
// parser looks on after a mistake. So the library is given ASCII only: the
// same document with every such character of a string written as its \u
// escape (a literal string becomes the basic string of the same text), and
// of a comment as "?". Lines stay where they were. Returns what is wrong
// (a character beyond ASCII outside quotes, or no UTF-8), with `line`, or
// null.
const char* AsciiToml(const std::string& text, std::string& out, long& line) {
  enum { kPlain, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral } state = kPlain;
  line = 1;
  out.clear();
  auto at = [&](size_t i, const char* s) { return text.compare(i, std::strlen(s), s) == 0; };
  size_t i = at(0, "\xEF\xBB\xBF") ? 3 : 0;  // a byte-order mark
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (uint8_t(c) >= 0x80) {
      if (state == kPlain)
        return "a character beyond ASCII stands outside quotes; put the key or text in double quotes, such as "
               "\"a\u00FC\" = 1";
      // One UTF-8 sequence: its length from the lead byte, its value checked.
      const uint8_t lead = uint8_t(c);
      const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
      uint32_t cp = n == 4 ? lead & 7u : n == 3 ? lead & 15u : lead & 31u;
      bool valid = n > 0 && lead < 0xF5 && i + n <= text.size();
      for (size_t k = 1; valid && k < n; ++k) {
        valid = (uint8_t(text[i + k]) & 0xC0) == 0x80;
        cp = (cp << 6) | (uint8_t(text[i + k]) & 63u);
      }
      const uint32_t least = n == 4 ? 0x10000 : n == 3 ? 0x800 : 0x80;
      if (!valid || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return "is not UTF-8 (it looks like a legacy encoding such as Latin-1 or code page 1252); save the file as "
               "UTF-8";
      char escape[16];
      std::snprintf(escape, sizeof escape, cp > 0xFFFF ? "\\U%08X" : "\\u%04X", unsigned(cp));
      out += state == kComment ? "?" : escape;
      i += n - 1;
      continue;
    }
    switch (state) {
      case kPlain:
        if (c == '#') {
          state = kComment;
        } else if (at(i, "\"\"\"")) {
          out += "\"\"";
          i += 2;
          state = kMultiBasic;
        } else if (c == '"') {
          state = kBasic;
        } else if (at(i, "'''")) {
          out += "\"\"\"";
          i += 2;
          state = kMultiLiteral;
          continue;
        } else if (c == '\'') {
          out += '"';
          state = kLiteral;
          continue;
        }
        break;
      case kComment:
        if (c == '\n') state = kPlain;
        break;
      case kBasic:
      case kMultiBasic:
        if (c == '\\' && i + 1 < text.size()) {
          if (uint8_t(text[i + 1]) >= 0x80)
            return "a backslash stands before a character beyond ASCII, which is no escape; write \\\\ for a backslash";
          out += c;
          out += text[++i];
          if (text[i] == '\n') ++line;
          continue;
        }
        if (state == kBasic && (c == '"' || c == '\n')) state = kPlain;
        if (state == kMultiBasic && at(i, "\"\"\"")) {
          out += "\"\"";
          i += 2;
          state = kPlain;
        }
        break;
      case kLiteral:
        if (c == '\'' || c == '\n') {
          out += c == '\'' ? '"' : c;
          state = kPlain;
          continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        break;
      case kMultiLiteral:
        if (at(i, "'''")) {
          out += "\"\"\"";
          i += 2;
          state = kPlain;
          continue;
        }
        if (c == '\\' || c == '"') out += '\\';
        break;
    }
    out += c;
  }
  return nullptr;
}

}  // namespace

Project LoadProjectText(const std::string& text, const fs::path& file, const fs::path& dir, const LoadOptions& options) {
  Loader l;
  l.file = file.u8string();
  l.dir = dir;
  l.options = options;
  l.project.file = file;
  l.project.dir = dir;
  long badLine = 0;
  std::string ascii;
  if (const char* problem = AsciiToml(text, ascii, badLine)) throw FieldError(l.file, badLine, "", problem);
  toml::table root;
  try {
    root = toml::parse(ascii, l.file);
  } catch (const toml::parse_error& e) {
    throw FieldError(l.file, long(e.source().begin.line), "", std::string(e.description()));
  }
  return Load(l, root);
}

Project LoadProject(const fs::path& file, const LoadOptions& options) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BuildError(file.u8string() + ": cannot open the project file");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Made absolute first, because parent_path of a bare "setup.toml" is empty; the sources also get
  // absolute paths this way.
  fs::path dir = fs::absolute(file).parent_path();
  return LoadProjectText(text, file, dir, options);
}

// The accepted keys of each table, with the type shown to users. The flag is true for tables
// written as [[name]] entries. The type text is not enforced here, since the reader function
// called for the key decides. A new setting needs its line in this list before a loader may read
// it, or Node throws.
const std::vector<ProjectTableKeys>& ProjectKeys() {
  static const std::vector<ProjectTableKeys> keys = {
      {"", false, {{"product", "table"}, {"master", "table"}, {"wizard", "table"}, {"background", "table"},
                   {"batches", "table"}, {"notify", "table"}, {"build", "table"}, {"registry", "[[table]]"},
                   {"registry_text", "text"}, {"uninstall_value", "[[table]]"}, {"shortcut", "[[table]]"},
                   {"association", "[[table]]"}, {"delete", "[[table]]"}, {"close", "[[table]]"},
                   {"firewall", "[[table]]"}, {"language", "[[table]]"}, {"files", "[[table]]"}}},
      {"product", false, {{"name", "text"}, {"publisher", "text"}, {"version", "version"}, {"description", "text"},
                          {"install_dir", "path"}, {"shared_folder", "path"}, {"shared_base", "name"},
                          {"start_menu_group", "text"}, {"registry_key", "text"}, {"uninstall_key", "text"},
                          {"uninstall_subdir", "path"}, {"uninstaller_name", "path"}, {"install_location_value", "text"},
                          {"bitness", "name"}, {"admin", "name"}, {"automatic_mode", "name"}, {"shortcuts_for", "name"},
                          {"password", "text"}, {"upgrade_warning_version", "version"},
                          {"uninstall_first_version", "version"}, {"open_on_exit", "path"}, {"launch_on_exit", "path"},
                          {"open_on_exit_2", "path"}, {"icon", "file"}, {"uninstaller_icon", "file"},
                          {"uninstaller_date", "date"}, {"stage_minimum_time", "number"}, {"desktop_folder", "path"},
                          {"desktop_folder_icon", "file"}, {"flags", "list of names"},
                          {"excluded_systems", "list of names"}, {"root_shortcut", "table"}}},
      {"product.root_shortcut", false, {{"target", "path"}, {"name", "text"}}},
      {"master", false, {{"key", "text"}, {"name", "text"}}},
      {"wizard", false, {{"header_title", "text"}, {"picture_frame", "name"}, {"extra_space", "number"},
                         {"licenses", "list of files or { text }"}, {"readmes", "list of files or { text }"},
                         {"layouts", "table"}}},
      {"wizard.licenses", false, {{"text", "text"}}},
      {"wizard.readmes", false, {{"text", "text"}}},
      {"wizard.layouts", false, {{"greeting", "name"}, {"language", "name"}, {"license", "name"}, {"readme", "name"},
                                 {"choose_dir", "name"}, {"start_menu", "name"}, {"progress", "name"},
                                 {"summary", "name"}}},
      {"background", false, {{"taskbar_text", "text"}, {"title", "text"}, {"title_size", "number"},
                             {"title_color", "colour"}, {"title_shadow", "number"}, {"title_position", "number"},
                             {"title_font", "text"}, {"top_color", "colour"}, {"bottom_color", "colour"},
                             {"bitmap", "file"}, {"bitmap_size", "number"}, {"stretch_mode", "number"},
                             {"transparent_index", "number"}, {"progress_position", "number"}, {"copyright", "table"}}},
      {"background.copyright", false, {{"position", "number"}, {"color", "colour"}, {"size", "number"},
                                       {"text", "text"}, {"font", "text"}}},
      {"batches", false, {{"pre_install", "text"}, {"post_install", "text"}, {"install_exit", "text"},
                          {"uninstall_1", "text"}, {"uninstall_2", "text"}, {"upgrade", "text"}, {"reinstall", "text"}}},
      {"notify", false, {{"install", "text"}, {"upgrade", "text"}, {"downgrade", "text"}, {"reinstall", "text"},
                         {"uninstall", "text"}}},
      {"build", false, {{"compression", "true/false"}, {"level", "number"}, {"blowfish", "true/false"},
                        {"blowfish_key", "text"}, {"block_size", "number"}, {"archive_at_end", "true/false"}}},
      {"registry", true, {{"key", "text"}, {"value", "text"}, {"type", "name"}, {"data", "text"},
                          {"install", "true/false"}, {"keep", "true/false"}}},
      {"uninstall_value", true, {{"name", "text"}, {"type", "name"}, {"data", "text"}}},
      {"shortcut", true, {{"target", "path"}, {"name", "text"}, {"icon", "path"}, {"arguments", "text"},
                          {"working_dir", "path"}, {"desktop", "true/false"}, {"start_menu", "true/false"},
                          {"startup", "true/false"}, {"folder", "path"}, {"window", "name"}, {"keep", "true/false"}}},
      {"association", true, {{"default_verb", "true/false"}, {"extension", "text"}, {"file_type", "text"},
                             {"description", "text"}, {"verb", "text"}, {"verb_label", "text"}, {"command", "text"},
                             {"language", "text"}, {"icon", "text"}}},
      {"delete", true, {{"path", "path"}, {"condition", "name"}, {"value", "date or number"}, {"when", "list of names"},
                        {"at_restart", "true/false"}, {"at_restart_on_failure", "true/false"}}},
      {"close", true, {{"class", "text"}, {"title", "text"}, {"name", "text"}, {"action", "name"},
                       {"when", "list of names"}}},
      {"firewall", true, {{"target", "path"}, {"name", "text"}, {"protocols", "list of names"}, {"keep", "true/false"}}},
      {"language", true, {{"name", "text"}, {"english_fallback", "true/false"}, {"messages", "table"}}},
      {"files", true, {{"source", "text or list"}, {"name", "path"}, {"folder", "path"}, {"optional", "true/false"},
                       {"kind", "name"}, {"flags", "list of names"}, {"overwrite", "name"},
                       {"attributes", "list of names"}, {"date", "date"}, {"destination", "path"}, {"icon", "path"},
                       {"arguments", "text"}, {"working_dir", "path"}, {"ui_level", "number"},
                       {"shortcut_name", "text"}, {"font_name", "text"}, {"applet_name", "text"},
                       {"version", "version"}}},
  };
  return keys;
}

// Returns the candidate with the fewest typing errors, or an empty text if none is close. On a tie
// the earlier candidate wins.
std::string NearestWord(const std::string& word, const std::vector<std::string>& candidates) {
  auto distance = [](const std::string& a, const std::string& b) {
    // Edit distance with transpositions, ignoring case: typos swap letters.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    // Against an empty text the distance is the number of letters, which fills the first row and
    // column.
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      for (size_t j = 1; j <= b.size(); ++j) {
        bool same = std::tolower(uint8_t(a[i - 1])) == std::tolower(uint8_t(b[j - 1]));
        // The cheapest of removing a letter, adding one, or replacing one, which costs nothing
        // when both are the same.
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
        // Two swapped neighbours count as one mistake: "nmae" is 1 away from "name" and not 2.
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
    return d[a.size()][b.size()];
  };
  std::string best;
  // Words of up to 8 letters may differ by 2 and longer ones by a third of their length, so 12
  // letters allow 4. The plus one is needed because the comparison below is strict.
  size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
  for (const std::string& c : candidates) {
    size_t dd = distance(word, c);
    if (dd < bestDistance) {
      bestDistance = dd;
      best = c;
    }
  }
  return best;
}

std::string NearestKey(const ProjectTableKeys& table, const std::string& key) {
  std::vector<std::string> names;
  for (const ProjectKey& k : table.keys) names.push_back(k.name);
  return NearestWord(key, names);
}
