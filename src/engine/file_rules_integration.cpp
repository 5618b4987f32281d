// The integration an installed file asks for. InstallFileRecord calls these
// at their places; they do nothing until component registration brings its
// work. Fonts are registered in fonts_win32.cpp.
#include "engine/file_rules.h"

void InstallMsiPackage(SetupState&, const FileRecord&, const String&) {}
void RegisterControlPanelApplet(SetupState&, const FileRecord&, const String&) {}
void BindExecutable(SetupState&, const String&) {}
