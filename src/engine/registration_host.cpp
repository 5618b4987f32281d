// The host build's stand-ins for the registration that follows an installed
// file: the host has no Windows Installer, control panel or image binding,
// and its tests of the file rules look at the file work alone.
#include "engine/file_rules.h"

void InstallMsiPackage(SetupState&, const FileRecord&, const String&) {}
void RegisterControlPanelApplet(SetupState&, const FileRecord&, const String&) {}
void BindExecutable(SetupState&, const String&) {}
