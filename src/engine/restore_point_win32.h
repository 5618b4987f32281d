// The restore point's logic over SRSetRestorePointW, reached through a
// function pointer so that a test can answer in place of System Restore.
#pragma once
#include <windows.h>
#include <srrestoreptapi.h>

#include "core/string.h"

struct SetupState;

typedef BOOL(WINAPI* SetRestorePointFunction)(RESTOREPOINTINFOW* info, STATEMGRSTATUS* status);

// Begins an application-install restore point described by `description`
// (8-bit, cut to what the call takes). True keeps the sequence number in the
// state; false gives the reason for the log.
bool BeginRestorePoint(SetupState& state, const String& description, SetRestorePointFunction setRestorePoint,
                       String& reason);
// Ends the restore point of the kept sequence number and clears it.
bool CommitRestorePoint(SetupState& state, SetRestorePointFunction setRestorePoint);
