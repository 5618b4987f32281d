// psbuild as a user runs it: build, inspect (text and JSON), verify, extract.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/package_format.h"
#include "fixtures.h"
#include "installer_reader.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code;
  std::string out;
};

Outcome Psbuild(const std::string& args) {
  std::string cmd = std::string("\"") + PS_PSBUILD + "\" " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  Outcome r{-1, ""};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Cli, BuildInspectVerifyExtract) {
  ScratchDir d;
  d.WriteBytes("engine.exe", TinyEngine());
  d.Write("files/a.txt", "alpha");
  d.Write("files/sub/b.txt", "beta");
  d.Write("p.toml", "[product]\nname = \"Tool\"\nflags = [\"uninstaller\"]\n[[files]]\nsource = \"files/**\"\n");
  std::string dir = d.path().string();
  Outcome b = Psbuild("build " + dir + "/p.toml -o " + dir + "/setup.exe --engine " + dir + "/engine.exe");
  ASSERT_EQ(b.code, 0) << b.out;

  Outcome v = Psbuild("verify " + dir + "/setup.exe");
  EXPECT_EQ(v.code, 0) << v.out;
  EXPECT_NE(v.out.find("OK (2 files"), std::string::npos) << v.out;

  Outcome i = Psbuild("inspect " + dir + "/setup.exe");
  EXPECT_EQ(i.code, 0) << i.out;
  EXPECT_NE(i.out.find("product_name: Tool"), std::string::npos) << i.out;
  EXPECT_NE(i.out.find("uninstaller"), std::string::npos);
  EXPECT_NE(i.out.find("sub\\b.txt"), std::string::npos);

  Outcome j = Psbuild("inspect --json " + dir + "/setup.exe");
  EXPECT_EQ(j.code, 0);
  EXPECT_NE(j.out.find("\"product_name\":\"Tool\""), std::string::npos) << j.out.substr(0, 400);
  EXPECT_NE(j.out.find("\"name\":\"sub\\\\b.txt\",\"kind\":\"ordinary\",\"size\":4"), std::string::npos);

  Outcome x = Psbuild("extract " + dir + "/setup.exe " + dir + "/out");
  EXPECT_EQ(x.code, 0) << x.out;
  EXPECT_EQ(ReadFileBytes(d.path() / "out/sub/b.txt"), ReadFileBytes(d.path() / "files/sub/b.txt"));
  EXPECT_EQ(ReadFileBytes(d.path() / "out/a.txt"), ReadFileBytes(d.path() / "files/a.txt"));

  Bytes bad = ReadFileBytes(d.path() / "setup.exe");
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
  InstallerContents c = ReadInstaller(good, false);
  ASSERT_TRUE(c.Accepted()) << VerdictText(c);

  Outcome ok = Psbuild("verify " + dir + "/setup.exe");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_NE(ok.out.find("setup.exe: OK (1 files, 1 blocks, 1 languages)"), std::string::npos) << ok.out;

  Bytes bad = good;
  bad[c.sectionRawPosition + c.archiveOffset + c.archiveLength / 2] ^= 0x01;  // one byte of the archive
  d.WriteBytes("bad.exe", bad);
  Outcome f = Psbuild("verify " + dir + "/bad.exe");
  EXPECT_EQ(f.code, 1) << f.out;
  EXPECT_NE(f.out.find("bad.exe: the engine reports a corrupt package, code 55: the archive's bytes do not match"),
            std::string::npos)
      << f.out;

  Outcome x = Psbuild("extract " + dir + "/bad.exe " + dir + "/out");
  EXPECT_EQ(x.code, 1) << x.out;
  EXPECT_NE(x.out.find("0 files written"), std::string::npos) << x.out;
  EXPECT_FALSE(fs::exists(d.path() / "out/a.txt"));

  d.WriteBytes("bare.exe", TinyEngine(4));
  Outcome n = Psbuild("verify " + dir + "/bare.exe");
  EXPECT_EQ(n.code, 1) << n.out;
  EXPECT_NE(n.out.find("there is no .setup section"), std::string::npos) << n.out;
}

TEST(Cli, ProjectMistakeIsOneSentenceAndExitCode2) {
  ScratchDir d;
  d.WriteBytes("engine.exe", TinyEngine());
  d.Write("p.toml", "[product]\nname = \"Tool\"\n[[files]]\nsource = \"nothere.txt\"\n");
  std::string dir = d.path().string();
  Outcome b = Psbuild("build " + dir + "/p.toml -o " + dir + "/setup.exe --engine " + dir + "/engine.exe");
  EXPECT_EQ(b.code, 2);
  EXPECT_NE(b.out.find("p.toml:4: files[1].source: the file"), std::string::npos) << b.out;
  EXPECT_FALSE(fs::exists(d.path() / "setup.exe"));
}

}  // namespace
