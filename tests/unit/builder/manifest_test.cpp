// The package-manager manifest: the installer's digest, and the three files
// psbuild writes, read back by a YAML parser against the schema's fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixtures.h"
#include "sha256.h"

namespace {

TEST(Sha256, KnownDigests) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      // 56 bytes: the length needs a block of its own.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(Bytes(c.input.begin(), c.input.end())), c.digest) << c.input.size();
}

struct Outcome {
  int code;
  std::string out;
};

Outcome Shell(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  Outcome r{-1, ""};
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Psbuild(const std::string& args) { return std::string("\"") + PS_PSBUILD + "\" " + args; }

class ManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.WriteBytes("engine.exe", TinyEngine());
    d_.Write("files/a.txt", "alpha");
    dir_ = d_.path().string();
  }
  Outcome BuildAndDescribe(const std::string& product, const std::string& extra = "") {
    d_.Write("p.toml", "[product]\n" + product + "[[files]]\nsource = \"files/a.txt\"\n");
    const Outcome b = Shell(Psbuild("build " + dir_ + "/p.toml -o " + dir_ + "/setup.exe --engine " + dir_ + "/engine.exe"));
    EXPECT_EQ(b.code, 0) << b.out;
    return Shell(Psbuild("manifest " + dir_ + "/setup.exe -o " + dir_ + "/manifest " + extra));
  }
  ScratchDir d_;
  std::string dir_;
};

TEST_F(ManifestTest, TheFilesValidateAgainstTheSchemaAndTheInstaller) {
  const Outcome m = BuildAndDescribe(
      "name = \"Tool\"\npublisher = \"Example Ltd\"\nversion = \"2.5.1\"\nuninstall_key = \"Example Tool\"\n"
      "admin = \"required\"\nflags = [\"uninstaller\"]\n",
      "--url https://downloads.example.com/tool-setup.exe");
  ASSERT_EQ(m.code, 0) << m.out;
  // The codes and their meanings written out here, not taken from the table.
  const Outcome check = Shell("python3 \"" PS_BUILDER_TESTS_DIR "/check_manifest.py\" " + dir_ + "/manifest ExampleLtd.Tool " +
                            dir_ + "/setup.exe 1602=cancelledByUser 1603=contactSupport 1618=installInProgress "
                            "1625=blockedByPolicy 1633=systemNotSupported 1638=alreadyInstalled 1639=invalidParameter");
  EXPECT_EQ(check.code, 0) << check.out;
}

TEST_F(ManifestTest, WhatAManifestCannotCarryIsRefusedWithASentence) {
  const struct {
    const char* product;
    const char* options;
    const char* sentence;
  } cases[] = {
      {"name = \"Tool\"\npublisher = \"P\"\n", "--url https://x.example/s.exe", "has no product version"},
      {"name = \"Tool\"\nversion = \"1\"\n", "--url https://x.example/s.exe", "has no publisher"},
      {"name = \"Tool\"\npublisher = \"P\"\nversion = \"1\"\n", "--url ftp://x.example/s.exe", "is not an http://"},
      {"name = \"Tool\"\npublisher = \"P\"\nversion = \"1\"\n", "--url https://x.example/s.exe --id NoDot",
       "is not a package identifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    const Outcome m = BuildAndDescribe(c.product, c.options);
    EXPECT_EQ(m.code, 1) << m.out;
    EXPECT_NE(m.out.find(c.sentence), std::string::npos) << m.out;
  }
}

}  // namespace
