#pragma once

// Takes the system-wide lock that keeps two installers from running at once.
// Answers false only when another installer holds it; when the lock cannot be
// made at all, the installation goes on without it. The lock is kept until
// the process ends.
bool TakeSingleInstallerLock();
