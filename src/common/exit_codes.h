// The engine's process exit codes. A completed installation ends with 1 and
// a complete uninstallation with 0, as callers of earlier versions expect;
// every failure ends with the Windows Installer code that deployment tools
// already understand, so that a tool can tell a damaged download from an
// installed product. The builder writes the table into package-manager
// manifests, and the docs list it.
#pragma once

enum ExitCode : int {
  kExitUninstalled = 0,           // every item of the record removed
  kExitInstalled = 1,             // the installation ran to its end
  kExitDeclined = 1,              // the uninstall confirmation answered No
  kExitCancelled = 1602,          // the user cancelled
  kExitFailed = 1603,             // a fatal error, or a failure summary that is not empty
  kExitNotInstalled = 1605,       // an uninstallation that finds no record of the product
  kExitAnotherInstaller = 1618,   // another installer holds the single-installer lock
  kExitCorruptPackage = 1620,     // the package is damaged or missing
  kExitNotPermitted = 1625,       // the package needs administrator rights the user lacks
  kExitUnsupportedSystem = 1633,  // the wrong bitness or an excluded Windows version
  kExitOtherVersion = 1638,       // another version is installed and must go (or stay) first
  kExitCommandLine = 1639,        // a wrong command line
  kExitRestartNeeded = 3010,      // an uninstallation whose leftovers go at the next restart
};

// One row of the table, for the builder's manifests and the docs.
struct ExitCodeMeaning {
  int code;
  // The package manager's name for the response (winget's ReturnResponse).
  const char* response;
  const char* meaning;
};

// The failures a deployment tool may see, in the order of their codes.
const ExitCodeMeaning kFailureExitCodes[] = {
    {kExitCancelled, "cancelledByUser", "cancelled by the user"},
    {kExitFailed, "contactSupport", "a fatal error, or some parts of the installation failed (see the log)"},
    {kExitNotInstalled, "custom", "the product is not installed (an uninstallation without a record)"},
    {kExitAnotherInstaller, "installInProgress", "another installation is running"},
    {kExitCorruptPackage, "custom", "the installer is damaged: download it again"},
    {kExitNotPermitted, "blockedByPolicy", "administrator rights are required"},
    {kExitUnsupportedSystem, "systemNotSupported", "not supported on this Windows (bitness or version)"},
    {kExitOtherVersion, "alreadyInstalled", "another version is installed and must be removed first, or is newer"},
    {kExitCommandLine, "invalidParameter", "a wrong command line"},
};
