// A System Restore point around the installation. The client library is
// loaded by name because not every edition of Windows has it; COM security
// is set first, as System Restore requires of its callers.
#include "engine/restore_point_win32.h"

#include <objbase.h>
#include <aclapi.h>

#include "core/file_system.h"
#include "engine/setup_state.h"
#include "engine/system_integration.h"
#include "platform/guarded_call.h"
#include "platform/ole_win32.h"
#include "platform/system_library_win32.h"

namespace {

const DWORD kBeginSystemChange = 100;
const DWORD kEndSystemChange = 101;
const DWORD kApplicationInstall = 0;
const DWORD kComExecuteRights = 3;  // COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL
const DWORD kNoCustomMarshalling = 0x3000;  // EOAC_DISABLE_AAA | EOAC_NO_CUSTOM_MARSHAL

struct ComTrustee {
  WELL_KNOWN_SID_TYPE sid;
  const char* failure;
};
// The first one is also the owner and the group.
const ComTrustee kComTrustees[] = {
    {WinBuiltinAdministratorsSid, "Unable to create admin SID."},
    {WinLocalServiceSid, "Unable to create local service SID."},
    {WinNetworkServiceSid, "Unable to create network service SID."},
    {WinSelfSid, "Unable to create self SID."},
    {WinLocalSystemSid, "Unable to create local system SID."},
};
const int kTrustees = sizeof(kComTrustees) / sizeof(kComTrustees[0]);

// Empty when COM security is set; otherwise why not.
String InitializeComSecurity() {
  BYTE sids[kTrustees][SECURITY_MAX_SID_SIZE];
  EXPLICIT_ACCESSW access[kTrustees] = {};
  for (int i = 0; i < kTrustees; ++i) {
    DWORD size = sizeof(sids[i]);
    if (!CreateWellKnownSid(kComTrustees[i].sid, nullptr, sids[i], &size)) return kComTrustees[i].failure;
    access[i].grfAccessPermissions = kComExecuteRights;
    access[i].grfAccessMode = SET_ACCESS;
    access[i].grfInheritance = NO_INHERITANCE;
    access[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access[i].Trustee.ptstrName = reinterpret_cast<LPWSTR>(sids[i]);
  }
  ACL* acl = nullptr;
  if (SetEntriesInAclW(kTrustees, access, nullptr, &acl) != ERROR_SUCCESS) return "Unable to create ACL.";
  String failure;
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) {
    failure = "Unable to create security descriptor.";
  } else if (!SetSecurityDescriptorOwner(&descriptor, sids[0], FALSE)) {
    failure = "Unable to set owner.";
  } else if (!SetSecurityDescriptorGroup(&descriptor, sids[0], FALSE)) {
    failure = "Unable to set group.";
  } else if (!SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) {
    failure = "Unable to set ACL.";
  } else {
    HRESULT result = OleReady().initializeSecurity(&descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                                   RPC_C_IMP_LEVEL_IDENTIFY, nullptr, kNoCustomMarshalling, nullptr);
    if (FAILED(result))
      failure.AppendFormat("Error 0x%08X: %s", unsigned(result), SystemErrorText(uint32_t(result)).Text());
  }
  LocalFree(acl);
  return failure;
}

SetRestorePointFunction gSetRestorePoint = nullptr;

// Returns null on success and the reason on failure, so a caller's "if" on the result is its error
// branch. Success leaves the entry point in gSetRestorePoint.
const char* LoadRestoreClient() {
  HMODULE client = LoadSystemLibrary(L"srclient.dll");
  if (!client) return "System Restore is not present.";
  gSetRestorePoint = reinterpret_cast<SetRestorePointFunction>(
      reinterpret_cast<void*>(GetProcAddress(client, "SRSetRestorePointW")));
  return gSetRestorePoint ? nullptr : "SRSetRestorePointW is not present.";
}

// Carries arguments and results through the single context pointer that CallGuarded hands on.
struct RestorePointCall {
  SetRestorePointFunction function;
  RESTOREPOINTINFOW info;
  STATEMGRSTATUS status;
  BOOL done;
};

void CallSetRestorePoint(void* context) {
  RestorePointCall& call = *static_cast<RestorePointCall*>(context);
  call.done = call.function(&call.info, &call.status);
}

// False when the call raised an exception.
bool SetRestorePoint(RestorePointCall& call, SetRestorePointFunction function, DWORD event, int64_t sequence) {
  call.function = function;
  call.info.dwEventType = event;
  call.info.dwRestorePtType = kApplicationInstall;
  call.info.llSequenceNumber = sequence;
  // Starts as FALSE so that a call cut short by an exception does not read as done.
  call.done = FALSE;
  // True says only that the call returned; whether System Restore accepted it is in call.done,
  // with the code in call.status.
  return CallGuarded(CallSetRestorePoint, &call);
}

}  // namespace

bool BeginRestorePoint(SetupState& state, const String& description, SetRestorePointFunction setRestorePoint,
                       String& reason) {
  RestorePointCall call = {};
  String wide = WideText(description);
  // One unit is held back for the terminator, which the zeroed structure already contains. With
  // MAX_DESC_W at 256, a text of 300 units keeps 255.
  int32_t units = wide.LengthW() < MAX_DESC_W - 1 ? wide.LengthW() : MAX_DESC_W - 1;
  CopyMemory(call.info.szDescription, wide.TextW(), size_t(units) * 2);
  // A begin event passes sequence number 0; the real number comes back in the status.
  if (!SetRestorePoint(call, setRestorePoint, kBeginSystemChange, 0)) {
    reason = "Crashed";
    return false;
  }
  if (call.done) {
    // A non-zero number is what EndOpenRestorePoint later takes as the sign of an open restore
    // point.
    state.restorePointSequence = call.status.llSequenceNumber;
    return true;
  }
  // This code has a plain cause worth its own words; the others are reported by number and system
  // text.
  if (call.status.nStatus == ERROR_SERVICE_DISABLED) {
    reason = "System Restore is turned off.";
  } else {
    reason.Clear();
    reason.AppendFormat("Failed, code %u: %s", unsigned(call.status.nStatus),
                        SystemErrorText(call.status.nStatus).Text());
  }
  return false;
}

bool CommitRestorePoint(SetupState& state, SetRestorePointFunction setRestorePoint) {
  RestorePointCall call = {};
  // Needs both: the call came back without an exception, and System Restore reported success.
  bool ended = SetRestorePoint(call, setRestorePoint, kEndSystemChange, state.restorePointSequence) && call.done;
  // Cleared whatever the outcome, so a failed end is not tried again by EndOpenRestorePoint.
  state.restorePointSequence = 0;
  return ended;
}

// Stops at the first step that fails and puts its reason in errorText. The state is touched only
// by the last step, BeginRestorePoint, so the earlier failures leave the sequence number as it
// was.
bool CreateRestorePoint(SetupState& state, const String& description, String& errorText) {
  String failure = InitializeComSecurity();
  if (!failure.IsEmpty()) {
    errorText = "Failed to initialize COM security: ";
    errorText.Append(failure);
    return false;
  }
  if (const char* missing = LoadRestoreClient()) {
    errorText = missing;
    return false;
  }
  return BeginRestorePoint(state, description, gSetRestorePoint, errorText);
}

bool EndRestorePoint(SetupState& state) {
  // LoadRestoreClient returns non-null on failure, so this branch means the function is neither
  // loaded nor loadable. The number is dropped, as in CommitRestorePoint.
  if (!gSetRestorePoint && LoadRestoreClient()) {
    state.restorePointSequence = 0;
    return false;
  }
  return CommitRestorePoint(state, gSetRestorePoint);
}

// Does nothing when no restore point is open, and may be called again, since both paths of
// EndRestorePoint zero the number.
void EndOpenRestorePoint(SetupState& state) {
  if (state.restorePointSequence != 0) EndRestorePoint(state);
}
