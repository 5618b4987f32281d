#pragma once

// Connects the reboot-time operations to the log, the failure summary and
// the installer variables, and the file system's delete-at-restart to the
// reboot-time operations. Called once at start-up.
void ConnectEngineServices();
