// psbuild: makes an installer from a project file, and looks into installers.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "arguments.h"
#include "build_error.h"
#include "file_time.h"
#include "core/fatal.h"
#include "inspect.h"
#include "installer_reader.h"
#include "messages.h"
#include "names.h"
#include "package_writer.h"
#include "progress.h"
#include "project_file.h"
#include "self_path.h"
#include "text_encoding.h"

namespace fs = std::filesystem;

namespace {

Bytes ReadAll(const fs::path& p, const std::string& what) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw BuildError(p.u8string() + ": cannot open the " + what);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  out.close();
  if (!out) throw BuildError(p.u8string() + ": cannot write the file");
}

std::optional<int64_t> SourceDateEpoch() {
  const char* v = std::getenv("SOURCE_DATE_EPOCH");
  if (!v || !*v) return std::nullopt;
  char* end = nullptr;
  long long n = std::strtoll(v, &end, 10);
  if (*end || n < 0) throw BuildError("SOURCE_DATE_EPOCH must be a number of seconds since 1970, not \"" + std::string(v) + "\"");
  return int64_t(n);
}

int Build(const std::string& projectFile, const std::string& output, std::string engine, bool quiet,
          const char* argv0) {
  LoadOptions options;
  options.sourceDateEpoch = SourceDateEpoch();
  Project project = LoadProject(fs::u8path(projectFile), options);
  fs::path enginePath = engine.empty() ? SelfPath(argv0).parent_path() / "engine.exe" : fs::u8path(engine);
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
  Progress progress(!quiet && StderrIsTerminal());
  BuildResult r = BuildInstaller(project, engineBytes, enginePath.u8string(), progress);
  WriteAll(fs::u8path(output), r.installer);
  if (!quiet) {
    std::printf("%s: %zu files, %zu bytes (settings %zu, archive %zu in %zu blocks)\n", output.c_str(),
                project.files.size(), r.installer.size(), r.settingsStored, r.archiveBytes, r.blocks);
  }
  return 0;
}

int Inspect(const std::string& file, bool json) {
  InstallerContents c = ReadInstaller(ReadAll(fs::u8path(file), "installer"), false);
  std::string out = json ? InspectJson(c) : InspectText(c);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return c.Accepted() ? 0 : 1;
}

int Verify(const std::string& file) {
  InstallerContents c = ReadInstaller(ReadAll(fs::u8path(file), "installer"), false);
  if (c.Accepted()) {
    std::printf("%s: OK (%d files, %zu blocks, %zu languages)\n", file.c_str(), c.fileCount, c.blockCount,
                c.languages.size());
    return 0;
  }
  std::printf("%s: %s.\n", file.c_str(), VerdictText(c).c_str());
  return 1;
}

int Extract(const std::string& file, const std::string& dir) {
  InstallerContents c = ReadInstaller(ReadAll(fs::u8path(file), "installer"), true);
  fs::path root = fs::u8path(dir);
  for (const ReadFile& f : c.files) {
    std::string name = PathTextToUtf8(f.entry.name);
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::path rel = fs::u8path(name).lexically_normal();
    // Names come from the file: never write outside the target folder.
    if (rel.empty() || rel.is_absolute() || rel.has_root_name() || *rel.begin() == "..") {
      std::fprintf(stderr, "%s: skipped \"%s\": it would land outside %s\n", file.c_str(), name.c_str(), dir.c_str());
      continue;
    }
    fs::path target = root / rel;
    fs::create_directories(target.parent_path());
    WriteAll(target, f.data);
  }
  std::printf("%s: %zu files written to %s\n", file.c_str(), c.files.size(), dir.c_str());
  // The engine stops at the first broken rule; so does the extraction.
  if (!c.Accepted()) std::fprintf(stderr, "%s: %s.\n", file.c_str(), VerdictText(c).c_str());
  return c.Accepted() ? 0 : 1;
}

// The engine's readers end the process through Fatal when memory runs out;
// psbuild is a console program and says so on stderr.
void ShowFatal(const char* text) { std::fprintf(stderr, "psbuild: %s\n", text); }

void PrintNames() {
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
    if (t.size() > 60) t = t.substr(0, 57) + "...";
    for (char& ch : t) if (ch == '\r' || ch == '\n') ch = ' ';
    std::printf("  %3d %-28s %s\n", m.number, m.id, t.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  SetFatalDisplay(ShowFatal);
  CLI::App app{"psbuild - makes a Parnassel Setup installer from a project file, and looks into installers."};
  app.name("psbuild");
  app.require_subcommand(1);

  std::string project, output, engine;
  bool quiet = false;
  CLI::App* build = app.add_subcommand("build", "Build an installer from a TOML project file.");
  build->add_option("project", project, "the project file (.toml)")->required();
  build->add_option("-o,--output", output, "the installer to write, e.g. setup.exe")->required();
  build->add_option("--engine", engine, "the engine to carry the package (default: engine.exe beside psbuild)");
  build->add_flag("-q,--quiet", quiet, "no progress line, no summary");

  std::string file;
  bool json = false;
  CLI::App* inspect = app.add_subcommand("inspect", "Show the header, settings, languages and files of an installer.");
  inspect->add_option("installer", file, "the installer")->required();
  inspect->add_flag("--json", json, "print JSON instead of text");

  std::string dir;
  CLI::App* extract = app.add_subcommand("extract", "Write the files of an installer into a folder.");
  extract->add_option("installer", file, "the installer")->required();
  extract->add_option("dir", dir, "the folder to write into")->required();

  CLI::App* verify = app.add_subcommand("verify", "Check an installer with the engine's own readers: what the engine accepts, or the code it reports.");
  verify->add_option("installer", file, "the installer")->required();

  app.add_subcommand("names", "List the names of flags, file kinds, layouts and messages for project files.");

  std::vector<std::string> args = Utf8Arguments(argc, argv);
  std::vector<std::string> reversed(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  try {
    if (*build) return Build(project, output, engine, quiet, argv[0]);
    if (*inspect) return Inspect(file, json);
    if (*extract) return Extract(file, dir);
    if (*verify) return Verify(file);
    PrintNames();
    return 0;
  } catch (const BuildError& e) {
    std::fprintf(stderr, "psbuild: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "psbuild: %s\n", e.what());
    return 2;
  }
}
