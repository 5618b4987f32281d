#pragma once

// Connects the file system's delete-at-restart (the core library, below the
// engine) to the reboot-time operations. Called once at start-up.
void ConnectEngineServices();
