// psbuild: makes an installer from a project file, and looks into installers.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "arguments.h"
#include "build_error.h"
#include "file_time.h"
#include "common/package_format.h"
#include "core/fatal.h"
#include "inspect.h"
#include "installer_reader.h"
#include "manifest.h"
#include "messages.h"
#include "names.h"
#include "package_writer.h"
#include "progress.h"
#include "project_file.h"
#include "self_path.h"
#include "signing.h"
#include "text_encoding.h"

namespace fs = std::filesystem;

namespace {

// Reads the file unchanged into memory; an empty file gives empty Bytes and no error. The word for
// what was to be opened goes into the message, so the user learns which of several inputs is
// meant.
Bytes ReadAll(const fs::path& p, const std::string& what) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw BuildError(p.u8string() + ": cannot open the " + what);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  // Closed before the test on purpose: the last buffered bytes are written only now, and a full
  // disk may show itself no earlier than this.
  out.close();
  if (!out) throw BuildError(p.u8string() + ": cannot write the file");
}

// Gives no value when the variable is unset or empty, which leaves dates as they are. Digits must
// reach the end of the text: "1700000000" is taken, while "12x" stops at the x and "-5" is below
// zero, and both are refused with an error rather than ignored.
std::optional<int64_t> SourceDateEpoch() {
  const char* v = std::getenv("SOURCE_DATE_EPOCH");
  if (!v || !*v) return std::nullopt;
  char* end = nullptr;
  long long n = std::strtoll(v, &end, 10);
  if (*end || n < 0) throw BuildError("SOURCE_DATE_EPOCH must be a number of seconds since 1970, not \"" + std::string(v) + "\"");
  return int64_t(n);
}

// Where psbuild looks for its engine when --engine is not given: beside
// itself (the build tree's bin/), then in the install prefix's share folder.
std::vector<fs::path> EngineCandidates(const char* argv0) {
  // For a psbuild in /opt/setup/bin this gives the bin folder itself, then
  // /opt/setup/share/parnassel-setup. The last candidate serves a psbuild in another folder beside
  // bin, such as /opt/setup/tools.
  fs::path self = SelfPath(argv0).parent_path();
  return {self / "engine.exe", self.parent_path() / "share" / "parnassel-setup" / "engine.exe",
          self.parent_path() / "bin" / "engine.exe"};
}

fs::path FindEngine(const std::string& given, const char* argv0) {
  // A path given by the user is taken as it is, with no fallback to the candidates; if it cannot
  // be opened, ReadAll reports it.
  if (!given.empty()) return fs::u8path(given);
  std::string looked;
  std::error_code ec;
  for (const fs::path& p : EngineCandidates(argv0)) {
    // With the error code, a candidate that cannot be examined counts as not found and the search
    // goes on, where the other overload would throw.
    if (fs::is_regular_file(p, ec)) return p;
    looked += (looked.empty() ? "" : ", ") + p.lexically_normal().u8string();
  }
  throw BuildError("no engine found (looked at " + looked + "); give it with --engine path/to/engine.exe");
}

// The installer must not replace anything it is made from.
void CheckOutput(const fs::path& out, const Project& p, const fs::path& engine) {
  std::error_code ec;
  if (fs::is_directory(out, ec)) {
    throw BuildError("-o " + out.u8string() + ": is a folder; name the installer file, such as " +
                     (out / "setup.exe").u8string());
  }
  // A file that is not there yet replaces nothing, and one that is there
  // is compared by identity with each input that is there (resolving the
  // paths of thousands of inputs would take longer than the build's start).
  if (!fs::exists(out, ec)) return;
  auto refuse = [&](const fs::path& in, const std::string& what) {
    if (fs::equivalent(out, in, ec)) {
      throw BuildError("-o " + out.u8string() + ": is " + what + "; write the installer to another file, such as setup.exe");
    }
  };
  refuse(p.file, "the project file");
  refuse(engine, "the engine");
  for (const fs::path& in : p.inputs) refuse(in, "an input of the project (" + in.u8string() + ")");
  for (const FileEntry& f : p.files) refuse(f.source, "one of the product's files (" + f.source.u8string() + ")");
}

int Build(const std::string& projectFile, const std::string& output, const std::string& engine, bool quiet,
          SigningOptions signing, const char* argv0) {
  LoadOptions options;
  options.sourceDateEpoch = SourceDateEpoch();
  Project project = LoadProject(fs::u8path(projectFile), options);
  for (const std::string& w : project.warnings) std::fprintf(stderr, "%s\n", w.c_str());
  fs::path enginePath = FindEngine(engine, argv0);
  CheckOutput(fs::u8path(output), project, enginePath);
  Bytes engineBytes = ReadAll(enginePath, "engine (give it with --engine)");
  if (!project.uninstallerDateGiven) {
    // The uninstaller is the engine: it carries the engine's date.
    std::optional<int64_t> t = FileModifiedUnix(enginePath);
    if (t) {
      int64_t when = *t;
      if (options.sourceDateEpoch && when > *options.sourceDateEpoch) when = *options.sourceDateEpoch;
      project.settings.uninstallerFileDate = FileDate::FromUnix(when);
    }
  }
  if (signing.Wanted() && HasFlag(project.settings.productFlags, kFlagVerifyEngineImage)) {
    // The engine's self-check covers the PE header, in which the signature's
    // place is written: a signed installer would report code 40.
    throw BuildError(project.file.u8string() + ": product.flags: \"verify-engine-image\" cannot be used with --sign, "
                     "as signing changes the header that the engine checks (it would stop with code 40); remove the "
                     "flag: the signature protects the engine instead");
  }
  if (signing.Wanted() && project.build.archiveAtEnd) {
    // The engine finds an archive at the end by the file's end, after which
    // the signature would stand (it would stop with code 46).
    throw BuildError(project.file.u8string() + ": build.archive_at_end: a signed installer keeps its archive in the "
                     "section, as the signature is added at the file's end (the engine would stop with code 46); "
                     "remove archive_at_end = true");
  }
  Progress progress(!quiet && StderrIsTerminal());
  BuildResult r = BuildInstaller(project, engineBytes, enginePath.u8string(), progress);
  if (signing.Wanted()) {
    std::string unsignedFile = output + ".unsigned";
    r.Write(fs::u8path(unsignedFile));
    signing.description = Cp1252ToUtf8(project.settings.productName);
    try {
      SignInstaller(unsignedFile, output, signing);
    } catch (...) {
      std::remove(unsignedFile.c_str());
      throw;
    }
    std::remove(unsignedFile.c_str());
  } else {
    r.Write(fs::u8path(output));
  }
  if (!quiet) {
    std::printf("%s: %zu files, %zu bytes (settings %zu, archive %zu in %zu blocks)\n", output.c_str(),
                project.files.size(), size_t(r.size), r.settingsStored, r.archiveBytes, r.blocks);
  }
  return 0;
}

// Reads a file to look into; one sentence and exit code 1 for what is no
// installer at all, before any report.
bool ReadInstallerFile(const std::string& file, bool keepData, InstallerContents& c) {
  // Prints the reason itself when it returns false. A package of another version or one that
  // Windows does not load still returns true, and so does one that breaks a rule after its header;
  // the callers then show what was read and end with exit code 1.
  std::error_code ec;
  fs::path p = fs::u8path(file);
  if (fs::is_directory(p, ec)) {
    std::fprintf(stderr, "psbuild: %s is a folder, not an installer\n", file.c_str());
    return false;
  }
  c = ReadInstaller(ReadAll(p, "installer"), keepData);
  if (c.verdict == InstallerVerdict::kNoPackage || (c.verdict == InstallerVerdict::kCorrupt && !c.headerRead)) {
    std::fprintf(stderr, "psbuild: %s is not an installer: %s.\n", file.c_str(), VerdictText(c).c_str());
    return false;
  }
  return true;
}

// Asks for no file data, as the report needs only the entries. A damaged installer is still
// reported as far as it was read, and the exit code tells a script that it was not accepted.
int Inspect(const std::string& file, bool json) {
  InstallerContents c;
  if (!ReadInstallerFile(file, false, c)) return 1;
  std::string out = json ? InspectJson(c) : InspectText(c);
  // Written by length and not as a format, so percent signs or zero bytes from the installer's
  // texts come out as they are.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return c.Accepted() ? 0 : 1;
}

int Manifest(const std::string& file, const std::string& dir, const ManifestOptions& options) {
  InstallerContents c;
  if (!ReadInstallerFile(file, false, c)) return 1;
  if (!c.Accepted()) {
    std::fprintf(stderr, "psbuild: %s: %s; no manifest is written for it.\n", file.c_str(), VerdictText(c).c_str());
    return 1;
  }
  std::vector<ManifestFile> files = WingetManifest(c, ReadAll(fs::u8path(file), "installer"), options);
  fs::path root = fs::u8path(dir);
  std::error_code ec;
  fs::create_directories(root, ec);
  for (const ManifestFile& f : files) {
    WriteAll(root / fs::u8path(f.name), Bytes(f.text.begin(), f.text.end()));
    std::printf("wrote %s\n", (root / fs::u8path(f.name)).u8string().c_str());
  }
  return 0;
}

// Does not go through ReadInstallerFile: here every verdict, even that the file is no installer,
// is the result asked for, and so it goes to stdout. The exit code is 0 only for an accepted file.
int Verify(const std::string& file) {
  InstallerContents c;
  std::error_code ec;
  if (fs::is_directory(fs::u8path(file), ec)) {
    std::printf("%s: is a folder, not an installer.\n", file.c_str());
    return 1;
  }
  c = ReadInstaller(ReadAll(fs::u8path(file), "installer"), false);
  if (c.Accepted()) {
    std::printf("%s: OK (%d files, %zu blocks, %zu languages)\n", file.c_str(), c.fileCount, c.blockCount,
                c.languages.size());
    return 0;
  }
  std::printf("%s: %s.\n", file.c_str(), VerdictText(c).c_str());
  return 1;
}

// Turns a package date into seconds since 1970, taking its fields as they are with no time zone
// applied. The date must have been set; Extract asks HasDate first.
int64_t UnixOf(const FileDate& d) {
  // Days from the civil date, as in the project loader.
  int y = d.year, m = d.month;
  // The year is counted from March, so that a leap day falls at its end: January and February
  // belong to the year before.
  y -= m <= 2;
  // Years are grouped in eras of 400, each of 146097 days; the 399 makes the division round down
  // for negative years as well.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Days since 1 March. For 1 January 1970 the year is 1969 and the month counts as 10, which
  // gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  // The constant moves day 0 to 1 January 1970: era 4 gives 584388, year 369 of it 134685 + 92 -
  // 3, and with the 306 days the sum is 719468, so the result is 0.
  int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  // A date without a time counts as midnight.
  return days * 86400 + (d.HasTime() ? d.hour * 3600 + d.minute * 60 + d.second : 0);
}

// Writes the files that were read, even if the archive walk broke off after them, and reports the
// reason at the end. Files already in the folder under the same names are overwritten.
int Extract(const std::string& file, const std::string& dir) {
  InstallerContents c;
  if (!ReadInstallerFile(file, true, c)) return 1;
  fs::path root = fs::u8path(dir);
  size_t written = 0, skipped = 0, unrestored = 0;
  for (const ReadFile& f : c.files) {
    std::string name = PathTextToUtf8(f.entry.name);
    // Package names use backslashes, which are ordinary characters in a file name outside Windows;
    // without the change, folders would become part of the name there.
    std::replace(name.begin(), name.end(), '\\', '/');
    // Normalizing folds inner steps, so a way out of the folder shows as a leading "..": "a/../b"
    // becomes "b" and is written, while "a/../../b" becomes "../b" and is skipped. The test for a
    // root name covers "C:x" on Windows, which is not absolute but names a drive.
    fs::path rel = fs::u8path(name).lexically_normal();
    // Names come from the file: never write outside the target folder.
    if (rel.empty() || rel.is_absolute() || rel.has_root_name() || *rel.begin() == "..") {
      std::fprintf(stderr, "%s: skipped \"%s\": it would land outside %s\n", file.c_str(), name.c_str(), dir.c_str());
      ++skipped;
      continue;
    }
    fs::path target = root / rel;
    fs::create_directories(target.parent_path());
    std::error_code ec;
    // An earlier extraction may have left this file read-only, and opening it for writing would
    // then fail. The error is ignored here because WriteAll reports a file that still cannot be
    // written.
    if (fs::exists(target, ec)) fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
    WriteAll(target, f.data);
    ++written;
    // The date is set after the contents, since writing would change it again. A file without a
    // date has nothing to restore and counts as done.
    bool ok = !f.entry.date.HasDate() || SetFileModifiedUnix(target, UnixOf(f.entry.date));
    // The attributes come last, so that read-only does not get in the way of the steps above, and
    // they stand first in the condition so that they are set even when the date failed.
    if (!SetPackageAttributes(target, f.entry.attributes) || !ok) ++unrestored;
  }
  std::printf("%s: %zu file%s written to %s", file.c_str(), written, written == 1 ? "" : "s", dir.c_str());
  if (skipped) std::printf(", %zu skipped", skipped);
  std::printf("\n");
  if (unrestored) std::fprintf(stderr, "%s: the date or attributes of %zu files could not be set\n", file.c_str(), unrestored);
  // The engine stops at the first broken rule; so does the extraction.
  if (!c.Accepted()) std::fprintf(stderr, "%s: %s.\n", file.c_str(), VerdictText(c).c_str());
  // A skipped name makes the extraction fail, while dates or attributes that could not be set give
  // only the message above.
  return c.Accepted() && !skipped ? 0 : 1;
}

// psbuild new: a project a newcomer can build at once and then grow.
int NewProject(const std::string& dirText) {
  fs::path dir = fs::u8path(dirText);
  fs::path project = dir / "project.toml";
  std::error_code ec;
  // An existing project is left alone, and the check comes before any folder is made.
  if (fs::exists(project, ec)) throw BuildError(project.u8string() + ": exists already; choose another folder");
  // The product is named after its folder. The path is made absolute first, so that "." gives the
  // name of the current folder.
  std::string name = fs::absolute(dir, ec).lexically_normal().filename().u8string();
  // A path that ends in a separator has an empty last part: "shop/" has no file name, but its
  // parent path ends in "shop".
  if (name.empty()) name = fs::absolute(dir, ec).lexically_normal().parent_path().filename().u8string();
  std::string clean;
  for (char ch : name) {
    // The name is put between quotes in the TOML text, where a quote, a backslash or a control
    // character would break the string. The cast keeps the bytes of UTF-8 letters, which are
    // negative where char is signed.
    if (ch != '"' && ch != '\\' && uint8_t(ch) >= 32) clean += ch;
  }
  // The settings hold texts in code page 1252, so a folder name that does not fit there, or of
  // which nothing is left, gives way to a neutral one.
  if (clean.empty() || !Utf8ToCp1252(clean)) clean = "My Product";
  fs::create_directories(dir / "files");
  std::string text =
      "# " + clean + ": a Parnassel Setup project. Build the installer with\n"
      "#   psbuild build project.toml -o setup.exe\n"
      "# docs/project-file.md describes every setting.\n"
      "\n"
      "[product]\n"
      "name = \"" + clean + "\"                  # shown by the wizard and in the list of programs\n"
      "publisher = \"My Company\"\n"
      "version = \"1.0.0\"\n"
      "install_dir = \"My Company\\\\" + clean + "\"   # below the programs folder; /d:\"...\" chooses another\n"
      "flags = [\"uninstaller\", \"show-choose-dir\", \"show-progress\", \"always-write-log\"]\n"
      "\n"
      "[[files]]\n"
      "source = \"files/**\"   # everything below files/, with its folders\n";
  // The stream is a temporary and is closed at the end of the statement, so the file is complete
  // before it is looked for below.
  std::ofstream(project, std::ios::binary) << text;
  fs::path sample = dir / "files" / "readme.txt";
  // A readme that is already in the folder is kept, as it may be the user's own.
  if (!fs::exists(sample, ec)) {
    std::ofstream(sample, std::ios::binary) << "Put your product's files into this folder.\r\n";
  }
  if (!fs::exists(project, ec)) throw BuildError(project.u8string() + ": cannot write the file");
  std::printf("wrote %s and %s\nnext: psbuild build %s -o setup.exe\n", project.u8string().c_str(),
              (dir / "files").u8string().c_str(), project.u8string().c_str());
  return 0;
}

// The engine's readers end the process through Fatal when memory runs out;
// psbuild is a console program and says so on stderr.
void ShowFatal(const char* text) { std::fprintf(stderr, "psbuild: %s\n", text); }

// Prints from the same tables the rest of psbuild uses for names and keys, so a new entry shows up
// here without a change.
void PrintNames() {
  // With bits set, the entry's value is printed as a bit number; for the other tables the value is
  // left out, as a project gives the name alone.
  auto table = [](const char* title, const NameTable& t, bool bits) {
    std::printf("%s\n", title);
    for (const auto& e : t) {
      if (bits) std::printf("  %-36s bit %-2d %s\n", e.name, e.value, e.what);
      else std::printf("  %-36s %s\n", e.name, e.what);
    }
  };
  table("Product flags ([product] flags)", ProductFlagNames(), true);
  table("More product flags (same list)", ProductFlag2Names(), true);
  table("File kinds ([[files]] kind)", FileKindNames(), false);
  table("File flags ([[files]] flags)", FileFlagNames(), true);
  table("Overwrite rules ([[files]] overwrite)", OverwriteRuleNames(), false);
  table("Attributes ([[files]] attributes)", AttributeNames(), false);
  table("Excluded systems ([product] excluded_systems)", ExcludedSystemNames(), false);
  table("Page layouts ([wizard.layouts])", LayoutNames(), false);
  std::printf("Messages ([[language]] messages: by name or number)\n");
  for (const auto& m : EnglishMessages()) {
    std::string t = m.text;
    // Texts over 60 bytes are cut to 57 and three dots, so a text of 61 bytes takes exactly 60.
    if (t.size() > 60) t = t.substr(0, 57) + "...";
    // A line break inside a message would tear the row apart, so it is shown as a space.
    for (char& ch : t) if (ch == '\r' || ch == '\n') ch = ' ';
    std::printf("  %3d %-28s %s\n", m.number, m.id, t.c_str());
  }
  std::printf("Project keys (docs/project-file.md describes each)\n");
  for (const ProjectTableKeys& t : ProjectKeys()) {
    // A search that may match only at position 0 is a test for a prefix: names that begin with
    // "wizard.l" are passed over, apart from wizard.layouts.
    if (std::string(t.table).find('.') != std::string::npos && std::string(t.table).rfind("wizard.l", 0) == 0 &&
        std::string(t.table) != "wizard.layouts") {
      continue;  // the { text = ... } entries of licenses and readmes
    }
    // An empty table name stands for the keys outside any table. The string built here lives until
    // printf returns, so its c_str may be passed on.
    std::printf("  %s\n", t.table[0] ? (std::string(t.array ? "[[" : "[") + t.table + (t.array ? "]]" : "]")).c_str() : "top level");
    for (const ProjectKey& k : t.keys) std::printf("    %-28s %s\n", k.name, k.type);
  }
}


// Shown under the general help and under each command's help; it has to agree with the values that
// main and the command functions return.
const char kExitCodes[] =
    "Exit codes: 0 done; 1 the project, an input or the installer is wrong; 2 the command line is wrong.";

CLI::App* FindCommand(CLI::App& app, const std::string& name) {
  // The empty filter asks CLI11 for all subcommands; the call without an argument would give only
  // those found on the command line.
  for (CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

// Prints the sentence and points to the help of the command, or to the general help when the
// command is empty. It returns 2, so callers can return its result directly.
int CommandLineError(const std::string& sentence, const std::string& command) {
  std::fprintf(stderr, "psbuild: %s\nRun \"psbuild help%s\" for the usage.\n", sentence.c_str(),
               command.empty() ? "" : (" " + command).c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SetFatalDisplay(ShowFatal);
  CLI::App app{"psbuild - makes a Parnassel Setup installer from a project file, and looks into installers."};
  app.name("psbuild");
  app.footer(kExitCodes);
  app.require_subcommand(1);

  std::string project, output, engine;
  bool quiet = false;
  CLI::App* build = app.add_subcommand("build", "Build an installer from a TOML project file.");
  build->add_option("project", project, "the project file (.toml)")->required();
  build->add_option("-o,--output", output, "the installer to write, e.g. setup.exe")->required();
  build->add_option("--engine", engine,
                    "the engine to carry the package (default: engine.exe beside psbuild, or "
                    "../share/parnassel-setup/engine.exe)");
  build->add_flag("-q,--quiet", quiet, "no progress line, no summary");
  SigningOptions signing;
  build->add_option("--sign", signing.key,
                    "sign with Authenticode (osslsigncode): a PKCS#12 file (.p12, .pfx) or a PEM private key");
  build->add_option("--sign-cert", signing.certificate, "with a PEM key: its certificate chain (PEM)");
  build->add_option("--sign-password-file", signing.passwordFile, "a file holding the key's password");
  build->add_option("--timestamp", signing.timestampUrl, "an RFC 3161 time-stamping server's URL");

  std::string file;
  bool json = false;
  CLI::App* inspect = app.add_subcommand("inspect", "Show the header, settings, languages and files of an installer.");
  inspect->add_option("installer", file, "the installer")->required();
  inspect->add_flag("--json", json, "print JSON instead of text");

  std::string dir;
  CLI::App* extract = app.add_subcommand("extract", "Write the files of an installer into a folder, with their dates and attributes.");
  extract->add_option("installer", file, "the installer")->required();
  extract->add_option("dir", dir, "the folder to write into")->required();

  CLI::App* verify = app.add_subcommand("verify", "Check an installer with the engine's own readers: what the engine accepts, or the code it reports.");
  verify->add_option("installer", file, "the installer")->required();

  std::string manifestDir;
  ManifestOptions manifest;
  CLI::App* manifestCommand = app.add_subcommand(
      "manifest", "Write the winget manifest files (version, installer, default locale) of an installer.");
  manifestCommand->add_option("installer", file, "the installer")->required();
  manifestCommand->add_option("-o,--output", manifestDir, "the folder for the manifest files")->required();
  manifestCommand->add_option("--url", manifest.installerUrl, "where the installer is downloaded from (http or https)")
      ->required();
  manifestCommand->add_option("--id", manifest.packageId,
                              "the package identifier, Publisher.Product (default: from the installer's publisher "
                              "and name)");
  manifestCommand->add_option("--license", manifest.license, "the license's name (default: Proprietary)");
  manifestCommand->add_option("--locale", manifest.locale, "the default locale (default: en-US)");

  CLI::App* names = app.add_subcommand("names", "List the project file's keys and the names of flags, file kinds, layouts and messages.");

  std::string newDir;
  CLI::App* make = app.add_subcommand("new", "Write a small commented project and a files folder to start from.");
  make->add_option("dir", newDir, "the folder for the new project")->required();

  std::string topic;
  CLI::App* help = app.add_subcommand("help", "Show the usage of psbuild or of one command.");
  help->add_option("command", topic, "the command");

  for (CLI::App* sub : app.get_subcommands({})) {
    sub->footer(kExitCodes);
    sub->allow_extras();  // unknown options are named below, with the command they were given to
  }

  std::vector<std::string> args = Utf8Arguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  if (!args.empty() && (args[0] == "--version" || args[0] == "-V")) {
    std::printf("psbuild %s (Parnassel Setup; makes installers for engine version %s)\n", kEngineFormatVersion,
                kEngineFormatVersion);
    return 0;
  }
  std::vector<std::string> commandNames;
  for (CLI::App* sub : app.get_subcommands({})) commandNames.push_back(sub->get_name());
  std::string command = !args.empty() && args[0][0] != '-' ? args[0] : "";
  if (!command.empty() && !FindCommand(app, command)) {
    std::string list;
    for (const std::string& n : commandNames) list += (list.empty() ? "" : ", ") + n;
    std::string near = NearestWord(command, commandNames);
    return CommandLineError("\"" + command + "\" is not a command" +
                                (near.empty() ? "." : "; did you mean \"" + near + "\"?") + " The commands are: " + list + ".",
                            "");
  }
  if (args.empty()) {
    std::fprintf(stderr, "%s", app.help().c_str());
    return 2;
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    CLI::App* sub = command.empty() ? nullptr : FindCommand(app, command);
    std::printf("%s", sub ? sub->help().c_str() : app.help().c_str());
    return 0;
  } catch (const CLI::ParseError& e) {
    return CommandLineError(e.what(), command);
  }
  if (CLI::App* sub = FindCommand(app, command)) {
    std::vector<std::string> extra = sub->remaining();
    if (!extra.empty()) {
      bool option = extra[0][0] == '-';
      std::string valid;
      for (const CLI::Option* o : sub->get_options()) {
        if (o->nonpositional()) valid += (valid.empty() ? "" : ", ") + o->get_name(false, true);
      }
      return CommandLineError(std::string(option ? "unknown option \"" : "unexpected argument \"") + extra[0] + "\" for " +
                                  command + (option ? "; its options are: " + valid : ""),
                              command);
    }
  }
  try {
    if (*build) {
      if (!signing.Wanted() && (!signing.certificate.empty() || !signing.passwordFile.empty() || !signing.timestampUrl.empty())) {
        return CommandLineError("--sign-cert, --sign-password-file and --timestamp need --sign KEY", "build");
      }
      return Build(project, output, engine, quiet, signing, argv[0]);
    }
    if (*inspect) return Inspect(file, json);
    if (*extract) return Extract(file, dir);
    if (*verify) return Verify(file);
    if (*manifestCommand) return Manifest(file, manifestDir, manifest);
    if (*make) return NewProject(newDir);
    if (*help) {
      if (topic.empty()) {
        std::printf("%s", app.help().c_str());
        return 0;
      }
      CLI::App* sub = FindCommand(app, topic);
      if (!sub) return CommandLineError("\"" + topic + "\" is not a command", "");
      std::printf("%s", sub->help().c_str());
      return 0;
    }
    if (*names) PrintNames();
    return 0;
  } catch (const ProjectErrors& e) {
    for (const std::string& line : e.sentences()) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "psbuild: %zu mistake%s in the project; nothing was written\n", e.sentences().size(),
                 e.sentences().size() == 1 ? "" : "s");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "psbuild: %s\n", e.what());
    return 1;
  }
}
