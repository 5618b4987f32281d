// psbuild as a user runs it: build, inspect (text and JSON), verify, extract.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "fixtures.h"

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
