#pragma once
// Installs the engine's unhandled-exception filter for the process.
void InstallCrashFilter();
