// The integration an installed file asks for. InstallFileRecord calls these
// at their places; they do nothing until component registration and font
// registration bring their work.
#include "engine/file_rules.h"

void RegisterFont(SetupState&, const String&, const String&) {}
