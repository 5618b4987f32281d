// The restore point's logic against a stand-in for System Restore (Wine
// has none that works): what it is asked, what its answers become in the
// log's reason, and the sequence number carried from beginning to end. Then
// the real call, which must report what Wine answers.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/restore_point_win32.h"
#include "engine/setup_state.h"
#include "engine/system_integration.h"
#include "test_files.h"

namespace {

struct Answer {
  BOOL result;
  DWORD status;
  INT64 sequence;
};
Answer gAnswer;
RESTOREPOINTINFOW gAsked;
int gCalls = 0;

BOOL WINAPI StandIn(RESTOREPOINTINFOW* info, STATEMGRSTATUS* status) {
  ++gCalls;
  gAsked = *info;
  status->nStatus = gAnswer.status;
  status->llSequenceNumber = gAnswer.sequence;
  return gAnswer.result;
}

BOOL WINAPI Faulting(RESTOREPOINTINFOW*, STATEMGRSTATUS*) {
  *static_cast<volatile int*>(nullptr) = 1;
  return TRUE;
}

std::string Str(const String& s) { return std::string(s.Data() ? s.Data() : "", size_t(s.Length())); }

TEST(RestorePoint, BeginsAndEndsWithTheSequenceNumberOfTheBeginning) {
  SetupState state;
  String reason;
  gAnswer = {TRUE, ERROR_SUCCESS, 4711};
  ASSERT_TRUE(BeginRestorePoint(state, String("Tool 2.0"), StandIn, reason));
  EXPECT_EQ(gAsked.dwEventType, 100u);
  EXPECT_EQ(gAsked.dwRestorePtType, 0u);
  EXPECT_EQ(gAsked.llSequenceNumber, 0);
  EXPECT_EQ(std::wstring(gAsked.szDescription), L"Tool 2.0");
  EXPECT_EQ(state.restorePointSequence, 4711);

  gAnswer = {TRUE, ERROR_SUCCESS, 0};
  EXPECT_TRUE(CommitRestorePoint(state, StandIn));
  EXPECT_EQ(gAsked.dwEventType, 101u);
  EXPECT_EQ(gAsked.dwRestorePtType, 0u);
  EXPECT_EQ(gAsked.llSequenceNumber, 4711);
  EXPECT_EQ(state.restorePointSequence, 0);

  // A failed end still forgets the restore point.
  state.restorePointSequence = 12;
  gAnswer = {FALSE, ERROR_INVALID_DATA, 0};
  EXPECT_FALSE(CommitRestorePoint(state, StandIn));
  EXPECT_EQ(state.restorePointSequence, 0);
}

TEST(RestorePoint, TheDescriptionIsCutToWhatTheCallTakes) {
  SetupState state;
  String reason;
  gAnswer = {TRUE, ERROR_SUCCESS, 1};
  const std::string longer(300, 'd');
  ASSERT_TRUE(BeginRestorePoint(state, String(longer.c_str()), StandIn, reason));
  EXPECT_EQ(std::wstring(gAsked.szDescription), std::wstring(255, L'd'));
}

TEST(RestorePoint, FailuresGiveTheirReasons) {
  struct Case {
    Answer answer;
    std::string reason;
  } cases[] = {
      {{FALSE, ERROR_SERVICE_DISABLED, 0}, "System Restore is turned off."},
      {{FALSE, ERROR_ACCESS_DENIED, 0}, "Failed, code 5: " + ErrorText(ERROR_ACCESS_DENIED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    SetupState state;
    String reason;
    gAnswer = c.answer;
    EXPECT_FALSE(BeginRestorePoint(state, String("Tool"), StandIn, reason));
    EXPECT_EQ(Str(reason), c.reason);
    EXPECT_EQ(state.restorePointSequence, 0);
  }
  SetupState state;
  String reason;
  EXPECT_FALSE(BeginRestorePoint(state, String("Tool"), Faulting, reason));
  EXPECT_EQ(Str(reason), "Crashed");
}

// Wine's System Restore client fails without a status of its own.
TEST(RestorePoint, TheRealCallReportsWhatWineAnswers) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  SetupState state;
  String reason;
  EXPECT_FALSE(CreateRestorePoint(state, String("Parnassel Test 1.0"), reason));
  EXPECT_EQ(Str(reason), "Failed, code 0: ");
  EXPECT_EQ(state.restorePointSequence, 0);
  EXPECT_FALSE(EndRestorePoint(state));
  CoUninitialize();
}

}  // namespace
