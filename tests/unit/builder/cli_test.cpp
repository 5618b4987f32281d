// psbuild as a user runs it: build, inspect (text and JSON), verify, extract.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/package_format.h"
#include "fixtures.h"
#include "file_time.h"
#include "installer_reader.h"
#include "package_writer.h"
#include "progress.h"
#include "project_file.h"

namespace fs = std::filesystem;

namespace {

// `out` holds standard output and standard error together, in the order they arrived.
struct Outcome {
  int code;
  std::string out;
};

// The shell splits `args`, so a caller must quote a path that contains spaces, as NewProjectBuilds
// does. Reading runs to the end of the output before pclose, so the program cannot stall on a full
// pipe or lose its reader halfway.
Outcome Psbuild(const std::string& args) {
  std::string cmd = std::string("\"") + PS_PSBUILD + "\" " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  Outcome r{-1, ""};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // The wait status is not the exit code itself. A program ended by a signal gives -1, which
  // equals none of the codes the tests expect.
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Everything after the build works on its setup.exe, so a failed build stops the test at once,
// while the later checks report independently of each other.
TEST(Cli, BuildInspectVerifyExtract) {
  ScratchDir d;
  d.WriteBytes("engine.exe", TinyEngine());
  d.Write("files/a.txt", "alpha");
  d.Write("files/sub/b.txt", "beta");
  // Each setting here comes back in the expectations on inspect below, so the two must change
  // together. The registry key stands in single quotes, a literal string in TOML, where
  // backslashes need no escaping.
  d.Write("p.toml", "[product]\nname = \"Tool\"\nflags = [\"uninstaller\"]\nadmin = \"warn\"\n"
                    "[background]\ntop_color = \"#102030\"\n"
                    "[[registry]]\nkey = '\\HKCU\\Software\\Tool'\nvalue = \"Size\"\ntype = \"dword\"\ndata = \"42\"\n"
                    "[[files]]\nsource = \"files/**\"\nattributes = [\"read-only\", \"hidden\"]\nflags = [\"keep\"]\n");
  std::string dir = d.path().string();
  Outcome b = Psbuild("build " + dir + "/p.toml -o " + dir + "/setup.exe --engine " + dir + "/engine.exe");
  ASSERT_EQ(b.code, 0) << b.out;

  Outcome v = Psbuild("verify " + dir + "/setup.exe");
  EXPECT_EQ(v.code, 0) << v.out;
  // Only the two files found by the pattern count, although the project also asks for an
  // uninstaller.
  EXPECT_NE(v.out.find("OK (2 files"), std::string::npos) << v.out;

  Outcome i = Psbuild("inspect " + dir + "/setup.exe");
  EXPECT_EQ(i.code, 0) << i.out;
  EXPECT_NE(i.out.find("product_name: Tool"), std::string::npos) << i.out;
  EXPECT_NE(i.out.find("uninstaller"), std::string::npos);
  // The package names files with backslashes, whatever separator the source folder uses.
  EXPECT_NE(i.out.find("sub\\b.txt"), std::string::npos);
  // Names, not the stored numbers.
  for (const char* shown : {"  top_color: #102030\n", "  admin: warn\n", "  layout_greeting: panel\n",
                            "  registry: \\HKCU\\Software\\Tool  Size = \"42\" (dword, at installation)\n",
                            "sub\\b.txt  [keep, attributes read-only, hidden]\n"}) {
    EXPECT_NE(i.out.find(shown), std::string::npos) << shown << "\n" << i.out;
  }

  Outcome j = Psbuild("inspect --json " + dir + "/setup.exe");
  EXPECT_EQ(j.code, 0);
  EXPECT_NE(j.out.find("\"product_name\":\"Tool\""), std::string::npos) << j.out.substr(0, 400);
  // The four backslashes are two in the output, the JSON form of the single one in sub\b.txt. The
  // size 4 is the length of "beta".
  EXPECT_NE(j.out.find("\"name\":\"sub\\\\b.txt\",\"kind\":\"ordinary\",\"size\":4"), std::string::npos);

  Outcome x = Psbuild("extract " + dir + "/setup.exe " + dir + "/out");
  EXPECT_EQ(x.code, 0) << x.out;
  // The backslash in the stored name has become a subfolder again.
  EXPECT_EQ(ReadFileBytes(d.path() / "out/sub/b.txt"), ReadFileBytes(d.path() / "files/sub/b.txt"));
  EXPECT_EQ(ReadFileBytes(d.path() / "out/a.txt"), ReadFileBytes(d.path() / "files/a.txt"));
  // The project marks both files read-only and extract keeps that, so they are made writable again
  // before the scratch folder goes out of use.
  for (const char* f : {"out/a.txt", "out/sub/b.txt"}) fs::permissions(d.path() / f, fs::perms::owner_write, fs::perm_options::add);

  Bytes bad = ReadFileBytes(d.path() / "setup.exe");
  // The position counts from the end of the file, since the package follows the engine. XOR with 1
  // flips the lowest bit, so the byte is certain to differ.
  bad[bad.size() - 4096 + 60] ^= 1;  // inside the package
  d.WriteBytes("bad.exe", bad);
  Outcome f = Psbuild("verify " + dir + "/bad.exe");
  EXPECT_EQ(f.code, 1) << f.out;
}

// verify says what the engine says: its first corrupt-package code, with a
// sentence, and exit code 1; a good installer passes with 0.
TEST(Cli, VerifyNamesTheEnginesCode) {
  ScratchDir d;
  d.WriteBytes("engine.exe", TinyEngine());
  d.Write("files/a.txt", std::string(5000, 'a'));
  d.Write("p.toml", "[product]\nname = \"Tool\"\n[[files]]\nsource = \"files/**\"\n");
  std::string dir = d.path().string();
  Outcome b = Psbuild("build " + dir + "/p.toml -o " + dir + "/setup.exe --engine " + dir + "/engine.exe");
  ASSERT_EQ(b.code, 0) << b.out;
  Bytes good = ReadFileBytes(d.path() / "setup.exe");
  // The library's own reader supplies the offsets for the damage below, so the test does not
  // depend on a fixed layout of the installer.
  InstallerContents c = ReadInstaller(good, false);
  ASSERT_TRUE(c.Accepted()) << VerdictText(c);

  Outcome ok = Psbuild("verify " + dir + "/setup.exe");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(ok.out.find("setup.exe: OK (1 files, 1 blocks, 1 languages)"), std::string::npos) << ok.out;

  Bytes bad = good;
  // The archive's offset is relative to the section, so the section's position in the file is
  // added first. With a section at 1024, an offset of 200 and a length of 100, the byte changed is
  // 1274, the middle of the archive and clear of the structures around it.
  bad[c.sectionRawPosition + c.archiveOffset + c.archiveLength / 2] ^= 0x01;  // one byte of the archive
  d.WriteBytes("bad.exe", bad);
  Outcome f = Psbuild("verify " + dir + "/bad.exe");
  EXPECT_EQ(f.code, 1) << f.out;
  // Both the number and the sentence are matched, so a change to either one in the program has to
  // be repeated here.
  EXPECT_NE(f.out.find("bad.exe: the engine reports a corrupt package, code 55: the archive's bytes do not match"),
            std::string::npos)
      << f.out;

  // Extract must refuse the same damaged installer without leaving a partly written file behind.
  Outcome x = Psbuild("extract " + dir + "/bad.exe " + dir + "/out");
  EXPECT_EQ(x.code, 1) << x.out;
  EXPECT_NE(x.out.find("0 files written"), std::string::npos) << x.out;
  EXPECT_FALSE(fs::exists(d.path() / "out/a.txt"));

  // The engine alone, never passed through a build: verify has to tell a package that is absent
  // from one that is damaged.
  d.WriteBytes("bare.exe", TinyEngine(4));
  Outcome n = Psbuild("verify " + dir + "/bare.exe");
  EXPECT_EQ(n.code, 1) << n.out;
  EXPECT_NE(n.out.find("there is no .setup section"), std::string::npos) << n.out;
}

TEST(Cli, ProjectMistakeIsOneSentenceAndExitCode1) {
  ScratchDir d;
  d.WriteBytes("engine.exe", TinyEngine());
  d.Write("p.toml", "[product]\nname = \"Tool\"\n[[files]]\nsource = \"nothere.txt\"\n");
  std::string dir = d.path().string();
  Outcome b = Psbuild("build " + dir + "/p.toml -o " + dir + "/setup.exe --engine " + dir + "/engine.exe");
  EXPECT_EQ(b.code, 1);
  EXPECT_NE(b.out.find("p.toml:4: files[1].source: the file"), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("psbuild: 1 mistake in the project; nothing was written"), std::string::npos) << b.out;
  EXPECT_FALSE(fs::exists(d.path() / "setup.exe"));

  // The installer may not replace what it is made of.
  d.Write("files/a.txt", "alpha");
  d.Write("p.toml", "[product]\nname = \"Tool\"\n[[files]]\nsource = \"files/a.txt\"\n");
  std::string before = "[product]\nname = \"Tool\"\n[[files]]\nsource = \"files/a.txt\"\n";
  // Also by another spelling of its path.
  for (const std::string& out : {dir + "/p.toml", dir + "/files/a.txt", dir + "/engine.exe", dir + "/files",
                                 dir + "/files/../files/./a.txt"}) {
    Outcome o = Psbuild("build " + dir + "/p.toml -o " + out + " --engine " + dir + "/engine.exe");
    EXPECT_EQ(o.code, 1) << out << ": " << o.out;
    EXPECT_NE(o.out.find("psbuild: -o " + out + ": is "), std::string::npos) << o.out;
  }
  Bytes p = ReadFileBytes(d.path() / "p.toml");
  EXPECT_EQ(std::string(p.begin(), p.end()), before);
  EXPECT_EQ(ReadFileBytes(d.path() / "files/a.txt"), Bytes({'a', 'l', 'p', 'h', 'a'}));
}

// The conventions of command-line tools: --version, help, --help on every
// command, and the mistakes named with what is valid; 2 for a wrong command line.
TEST(Cli, CommandLineConventions) {
  struct Case {
    std::string args;
    int code;
    std::string expected;
  } cases[] = {
      {"--version", 0, "psbuild 28.0.3"},
      {"help", 0, "Exit codes: 0 done; 1 the project, an input or the installer is wrong; 2 the command line is wrong."},
      {"help build", 0, "-o,--output"},
      {"build --help", 0, "--engine"},
      {"inspect --help", 0, "--json"},
      {"extract --help", 0, "the folder to write into"},
      {"verify --help", 0, "installer"},
      {"new --help", 0, "the folder for the new project"},
      {"names --help", 0, "List the project file's keys"},
      {"", 2, "Usage: psbuild"},
      {"biuld x.toml", 2, "psbuild: \"biuld\" is not a command; did you mean \"build\"? The commands are: build, inspect, "
                          "extract, verify, manifest, names, new, help."},
      {"zzqqxx", 2, "psbuild: \"zzqqxx\" is not a command. The commands are: build, "},
      {"build x.toml -o y.exe --bogus", 2,
       "psbuild: unknown option \"--bogus\" for build; its options are: -h,--help, -o,--output, --engine, -q,--quiet, "
       "--sign, --sign-cert, --sign-password-file, --timestamp\nRun \"psbuild help build\""},
      {"build --bogus x.toml -o y.exe", 2, "psbuild: unknown option \"--bogus\" for build"},
      {"inspect a.exe b.exe", 2, "psbuild: unexpected argument \"b.exe\" for inspect"},
      {"build x.toml", 2, "--output is required"},
      {"help nothing", 2, "psbuild: \"nothing\" is not a command"},
  };
  for (const Case& c : cases) {
    Outcome o = Psbuild(c.args);
    EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.out;
    EXPECT_NE(o.out.find(c.expected), std::string::npos) << c.args << "\n" << o.out;
  }
  EXPECT_NE(Psbuild("names").out.find("[[files]]\n    source"), std::string::npos);
}

// What is no installer gets one sentence, not an empty report.
TEST(Cli, NonInstallerIsOneSentence) {
  ScratchDir d;
  d.WriteBytes("bare.exe", TinyEngine(4));
  d.Write("empty.exe", "");
  // Writing a file inside it creates the folder, which then serves as the third thing that is no
  // installer, beside an engine without a package and an empty file.
  d.Write("folder/x", "");
  std::string dir = d.path().string();
  for (const char* cmd : {"inspect", "inspect --json", "extract"}) {
    for (const char* f : {"bare.exe", "empty.exe", "folder"}) {
      // Only extract takes a second path, the target. `cmd` is made a string so that == compares
      // the text and not the pointers.
      Outcome o = Psbuild(std::string(cmd) + " " + dir + "/" + f + (std::string(cmd) == "extract" ? " " + dir + "/out" : ""));
      EXPECT_EQ(o.code, 1) << cmd << " " << f << "\n" << o.out;
      // One newline in standard output and standard error together means one line in all; a
      // half-printed report would add more.
      EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << cmd << " " << f << "\n" << o.out;
      // rfind with position 0 can match only at the start, so this tests the beginning of the
      // output.
      EXPECT_EQ(o.out.rfind("psbuild: " + dir + "/" + f + " is ", 0), 0u) << o.out;
    }
  }
  // A refused input must not even leave an empty target folder.
  EXPECT_FALSE(fs::exists(d.path() / "out"));
}

// extract gives back the dates and the read-only attribute the package holds.
TEST(Cli, ExtractRestoresDatesAndAttributes) {
  ScratchDir d;
  d.WriteBytes("engine.exe", TinyEngine());
  d.Write("files/a.txt", "alpha");
  d.Write("files/b.txt", "beta");
  // The two entries differ in date and in attributes, so a value applied to the wrong file, or to
  // both, shows up below.
  d.Write("p.toml", "[product]\nname = \"Tool\"\n[[files]]\nsource = \"files/a.txt\"\ndate = 2020-01-02T03:04:05Z\n"
                    "attributes = [\"read-only\"]\n[[files]]\nsource = \"files/b.txt\"\ndate = 2001-02-03T04:05:06Z\n");
  std::string dir = d.path().string();
  ASSERT_EQ(Psbuild("build " + dir + "/p.toml -o " + dir + "/setup.exe --engine " + dir + "/engine.exe").code, 0);
  Outcome x = Psbuild("extract " + dir + "/setup.exe " + dir + "/out");
  EXPECT_EQ(x.code, 0) << x.out;
  EXPECT_NE(x.out.find("setup.exe: 2 files written to"), std::string::npos) << x.out;
  // Seconds since 1970 in UTC. The time 03:04:05 is 3 * 3600 + 4 * 60 + 5 = 11045 seconds, and
  // 18263 days * 86400 + 11045 = 1577934245. A shift by the local time zone would break the
  // equality.
  EXPECT_EQ(FileModifiedUnix(d.path() / "out/a.txt"), std::optional<int64_t>(1577934245));
  EXPECT_EQ(FileModifiedUnix(d.path() / "out/b.txt"), std::optional<int64_t>(981173106));
  EXPECT_EQ(fs::status(d.path() / "out/a.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  // The second file has no attribute in the project and has to stay writable.
  EXPECT_NE(fs::status(d.path() / "out/b.txt").permissions() & fs::perms::owner_write, fs::perms::none);
  // Once more over the same folder: the read-only file is replaced too.
  Outcome again = Psbuild("extract " + dir + "/setup.exe " + dir + "/out");
  EXPECT_EQ(again.code, 0) << again.out;
  // The second run made the file read-only again, so write permission is given back at the end.
  fs::permissions(d.path() / "out/a.txt", fs::perms::owner_write, fs::perm_options::add);
}

// A package made elsewhere may name a file outside the target folder: the
// engine refuses the package at that record, and extract stops there too,
// says why and ends with 1.
TEST(Cli, ExtractStopsAtANameThatLeavesTheFolder) {
  ScratchDir d;
  d.Write("a.txt", "alpha");
  d.Write("b.txt", "beta");
  Project p = LoadProjectText("[product]\nname = \"Tool\"\n[[files]]\nsource = \"a.txt\"\n[[files]]\nsource = \"b.txt\"\n",
                              "p.toml", d.path(), LoadOptions{});
  p.files[1].name = "..\\escape.txt";
  Progress quiet(false);
  d.WriteBytes("setup.exe", BuildInstaller(p, TinyEngine(), "engine.exe", quiet).Installer());
  std::string dir = d.path().string();
  Outcome x = Psbuild("extract " + dir + "/setup.exe " + dir + "/out");
  EXPECT_EQ(x.code, 1) << x.out;
  EXPECT_NE(x.out.find("setup.exe: 1 file written to " + dir + "/out\n"), std::string::npos) << x.out;
  EXPECT_NE(x.out.find("the engine reports a corrupt package, code 111"), std::string::npos) << x.out;
  EXPECT_TRUE(fs::exists(d.path() / "out/a.txt"));
  EXPECT_FALSE(fs::exists(d.path() / "escape.txt"));
}

// psbuild new gives a project that builds and verifies as it stands.
TEST(Cli, NewProjectBuilds) {
  ScratchDir d;
  d.WriteBytes("engine.exe", TinyEngine());
  std::string dir = d.path().string();
  // The space in the folder name needs the quotes here and below, and it tests that the program
  // copes with such a path.
  Outcome n = Psbuild("new \"" + dir + "/My Tool\"");
  ASSERT_EQ(n.code, 0) << n.out;
  Bytes text = ReadFileBytes(d.path() / "My Tool/project.toml");
  // The product's name is taken from the last part of the folder's path.
  EXPECT_NE(std::string(text.begin(), text.end()).find("name = \"My Tool\""), std::string::npos);
  Outcome b = Psbuild("build \"" + dir + "/My Tool/project.toml\" -o " + dir + "/setup.exe --engine " + dir + "/engine.exe");
  ASSERT_EQ(b.code, 0) << b.out;
  // A successful build may still print warnings; the generated project must cause none.
  EXPECT_EQ(b.out.find("warning"), std::string::npos) << b.out;
  EXPECT_EQ(Psbuild("verify " + dir + "/setup.exe").code, 0);
  // A second run must refuse the folder instead of overwriting a project the user may have edited.
  Outcome again = Psbuild("new \"" + dir + "/My Tool\"");
  EXPECT_EQ(again.code, 1) << again.out;
  EXPECT_NE(again.out.find("exists already"), std::string::npos) << again.out;
}

}  // namespace
