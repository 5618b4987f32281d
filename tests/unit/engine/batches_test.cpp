#include "engine/batches.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string S(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }
String T(const std::string& s) { return String(s.data(), int32_t(s.size())); }

TEST(BatchTexts, BlankBatches) {
  for (const char* blank : {"", " ", "\r\n\t \n\r"}) EXPECT_TRUE(IsBlankBatch(String(blank))) << blank;
  EXPECT_FALSE(IsBlankBatch(String(" \r\nx")));
}

TEST(BatchTexts, CommandLineAdditionFollowsOnItsOwnLine) {
  EXPECT_EQ(S(JoinBatchCommands(String("echo a"), String("echo one\r\necho \"two\""))),
            "echo a\r\necho one\r\necho \"two\"");
  // The first text already ends in CRLF, so no second one comes between the two.
  EXPECT_EQ(S(JoinBatchCommands(String("echo a\r\n"), String("echo b"))), "echo a\r\necho b");
  EXPECT_EQ(S(JoinBatchCommands(String("echo a"), String())), "echo a");
  EXPECT_EQ(S(JoinBatchCommands(String(), String("echo b"))), "echo b");
}

TEST(BatchTexts, PauseLinesGo) {
  // A line goes only if pause, in any case, is its sole word, with at most one @ before it and
  // blanks around it.
  EXPECT_EQ(S(WithoutPauseLines(String("echo 1\r\npause\r\n@PAUSE\n  Pause \t\r\npause > nul\r\n@@pause\r\necho 2"))),
            "echo 1\r\npause > nul\r\n@@pause\r\necho 2");
  EXPECT_EQ(S(WithoutPauseLines(String("pause"))), "");
}

TEST(BatchTexts, ScriptIsUtf8WithCrLf) {
  String preamble;
  preamble.AppendW(u"@echo off\r\nSET ProductName=T\u00fcl\r\n");
  EXPECT_EQ(S(BatchScriptText(preamble, String("echo a\necho b\n\recho c\r\n\r\necho d"))),
            "@chcp 65001>nul\r\n@echo off\r\nSET ProductName=T\xc3\xbcl\r\necho a\r\necho b\r\necho c\r\n\r\necho d\r\n");
  // The commands stay in their 8-bit form; a lone CR is left alone.
  EXPECT_EQ(S(BatchScriptText(String(), T("echo \xe9\rx\r\n"))), "@chcp 65001>nul\r\necho \xe9\rx\r\n");
}

TEST(BatchTexts, CapturedOutputBlock) {
  EXPECT_EQ(S(CapturedOutputBlock("Pre-Installation Batch", String(" \r\n\t\r\n"))), "");
  EXPECT_EQ(S(CapturedOutputBlock("Pre-Installation Batch", String("hello"))),
            "\r\nRunning Pre-Installation Batch...\r\nhello\r\n\r\n");
  EXPECT_EQ(S(CapturedOutputBlock("Upgrade Batch", String("a\r\nb\r\n"))), "\r\nRunning Upgrade Batch...\r\na\r\nb\r\n\r\n");
}

}  // namespace
