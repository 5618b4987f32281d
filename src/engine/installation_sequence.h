#pragma once

// Conducts the installation once the package is read; ends the process.
[[noreturn]] void RunInstallation();
