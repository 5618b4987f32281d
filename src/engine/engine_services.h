#pragma once

// Connects the subsystems that reach each other through hooks: the package
// readers get the installer variables and the path rules, the reboot-time
// operations and the file writer get the log and the failure summary, the
// file system gets delete-at-restart. Called once at start-up.
void ConnectEngineServices();
