#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/fatal.h"
#include "core/fraction_stepper.h"
#include "fatal_capture.h"

namespace {

using fatal_capture::Record;

void First(const char* text) { Record("first", text); }
void Second(const char* text) { Record("second", text); }
#if !defined(PS_RUNTIME_FREE)
void Throwing(const char* text) {
  Record("throwing", text);
  throw std::runtime_error("ignored");
}
#endif
// Records before it raises, so a second entry would leave a second record.
void Raising(const char* text) {
  Record("raising", text);
  Fatal("raised while dying");
}
void RaisingDisplay(const char* text) {
  Record("display", text);
  Fatal("raised in the box");
}

TEST(Fatal, FormatsAndShowsTheTextOnce) {
  EXPECT_FATAL_RECORDS(Fatal("Cannot open %s (%d)", "setup.ini", 5), "display:Cannot open setup.ini (5)");
}

TEST(Fatal, CutsTheTextAt4095Bytes) {
  std::string longText(5000, 'x');
  // Indexes 0 to 4094 are kept, which makes 4095 bytes. A cut one byte earlier would lose the 'y',
  // one byte later would add an 'x' behind it.
  longText[4094] = 'y';  // the last byte that survives
  EXPECT_FATAL_RECORDS(Fatal("%s", longText.c_str()), "display:" + std::string(4094, 'x') + "y");
}

TEST(Fatal, InternalFatalNamesModuleAndLine) {
  EXPECT_FATAL_RECORDS(InternalFatal("vk_thread", 1234), "display:Internal Fatal Error\r\nModule: vk_thread\r\nLine: 1234");
}

TEST(Fatal, HandlersRunInOrderOfRegistrationBeforeTheBox) {
  EXPECT_FATAL_RECORDS(
      {
        AddLastChanceHandler(First);
        AddLastChanceHandler(Second);
        Fatal("boom");
      },
      "first:boom", "second:boom", "display:boom");
}

// Only a build with exceptions can have a handler that throws; the engine's
// code is built without them.
#if !defined(PS_RUNTIME_FREE)
TEST(Fatal, ThrowingHandlerDoesNotStopTheOthers) {
  EXPECT_FATAL_RECORDS(
      {
        AddLastChanceHandler(First);
        AddLastChanceHandler(Throwing);  // its exception must not stop the others
        AddLastChanceHandler(Second);
        Fatal("boom");
      },
      "first:boom", "throwing:boom", "second:boom", "display:boom");
}
#endif

TEST(Fatal, RemovedHandlerDoesNotRun) {
  EXPECT_FATAL_RECORDS(
      {
        AddLastChanceHandler(First);
        AddLastChanceHandler(Second);
        RemoveLastChanceHandler(First);
        Fatal("boom");
      },
      "second:boom", "display:boom");
}

// The second error skips every remaining handler and the box, and the handler
// that raised it is not entered again.
TEST(Fatal, FatalInsideHandlerEndsWithoutSecondBox) {
  EXPECT_FATAL_RECORDS(
      {
        AddLastChanceHandler(Raising);
        AddLastChanceHandler(Second);
        Fatal("boom");
      },
      "raising:boom");
}

TEST(Fatal, FatalInsideDisplayEndsWithoutSecondBox) {
  // The statement runs after Begin(), so RaisingDisplay replaces the recording display. It uses
  // the same tag, and a second box would show as a second "display:" record.
  EXPECT_FATAL_RECORDS(
      {
        SetFatalDisplay(RaisingDisplay);
        Fatal("boom");
      },
      "display:boom");
}

TEST(Fatal, EndsWithCodeOneWithoutDisplay) {
  EXPECT_FATAL_RECORDS(
      {
        AddLastChanceHandler(First);
        SetFatalDisplay(nullptr);
        Fatal("boom");
      },
      "first:boom");
}

void RaisingWithOtherCode(const char*) { FatalWithCode(7, "second"); }

// A program tells its fatal errors apart by their exit codes; the first
// error's code stands, also when a handler dies again.
TEST(Fatal, EndsWithTheCodeOfTheFirstError) {
  EXPECT_EXIT(
      {
        SetFatalDisplay(nullptr);
        FatalWithCode(20, "damaged");
      },
      ::testing::ExitedWithCode(20), "");
  EXPECT_EXIT(
      {
        SetFatalDisplay(RaisingWithOtherCode);
        FatalWithCode(42, "first");
      },
      ::testing::ExitedWithCode(42), "");
  EXPECT_EXIT(
      {
        SetFatalDisplay(nullptr);
        SetDefaultFatalExitCode(33);
        Fatal("plain");
      },
      ::testing::ExitedWithCode(33), "");
}

TEST(Fatal, AtMostHundredHandlers) {
  // The bound of 150 ends the loop even if no limit were enforced.
  int added = 0;
  while (added < 150 && AddLastChanceHandler(First)) ++added;
  EXPECT_EQ(added, kMaxLastChanceHandlers);
  // The same function fills every slot, so duplicates count separately. Removing as often as
  // adding must free a slot for the next add.
  for (int i = 0; i < added; ++i) RemoveLastChanceHandler(First);
  EXPECT_TRUE(AddLastChanceHandler(First));
  RemoveLastChanceHandler(First);
  EXPECT_FALSE(AddLastChanceHandler(nullptr));
}

TEST(Fatal, ApplicationNameIsCopiedAndCut) {
  std::string name = "Demo Setup";
  SetFatalApplicationName(name.c_str());
  // Changing the caller's buffer afterwards must not show in the stored name.
  name[0] = 'X';
  EXPECT_STREQ(FatalApplicationName(), "Demo Setup");
  SetFatalApplicationName(std::string(400, 'n').c_str());
  EXPECT_EQ(std::string(FatalApplicationName()), std::string(255, 'n'));
  SetFatalApplicationName("");
}

struct StepCase {
  int32_t start, numerator, denominator;
  std::vector<int32_t> values;
};

TEST(FractionStepper, AdvancesByTheFractionWithoutDrift) {
  // With 7/3 from 0 the exact sums 2.33, 4.67 and 7 give 2, 4 and 7. With -7/3 they give -3, -5
  // and -7, so values round down and not towards zero.
  const StepCase cases[] = {
      {0, 7, 3, {2, 4, 7, 9, 11, 14}},
      {10, 1, 4, {10, 10, 10, 11, 11, 11, 11, 12}},
      {0, -7, 3, {-3, -5, -7}},
      {0, 7, -3, {-3, -5, -7}},
      {0, -7, -3, {2, 4, 7}},
      {5, 0, 9, {5, 5}},
      {0, 6, 2, {3, 6, 9}},
  };
  for (const StepCase& c : cases) {
    FractionStepper stepper(c.start, c.numerator, c.denominator);
    EXPECT_EQ(stepper.Value(), c.start);
    std::vector<int32_t> values;
    for (size_t i = 0; i < c.values.size(); ++i) values.push_back(stepper.Step());
    EXPECT_EQ(values, c.values) << c.numerator << "/" << c.denominator;
  }
}

TEST(FractionStepper, ZeroDenominatorIsAnInternalFatal) {
  fatal_capture::Begin();
  EXPECT_EXIT(FractionStepper(0, 1, 0), ::testing::ExitedWithCode(1), "");
  std::vector<std::string> records = fatal_capture::Records();
  ASSERT_EQ(records.size(), 1u);
  // The line number moves whenever the stepper's source is edited, so only the text before it is
  // compared exactly and the rest must just be digits.
  const std::string prefix = "display:Internal Fatal Error\r\nModule: vk_core\r\nLine: ";
  ASSERT_EQ(records[0].compare(0, prefix.size(), prefix), 0) << records[0];
  std::string line = records[0].substr(prefix.size());
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
}

}  // namespace
