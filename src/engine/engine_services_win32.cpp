/*
 * Registers DeleteAtRestartW as the file system's delete-at-restart function.
 */
#include "engine/engine_services.h"

#include "core/file_system.h"
#include "engine/reboot_ops.h"

void ConnectEngineServices() { SetDeleteAtRestartFunction(DeleteAtRestartW); }
