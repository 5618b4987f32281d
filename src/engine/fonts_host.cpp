// The host has no fonts table: the file rules' tests see only the font list.
#include "engine/file_rules.h"

void RegisterFont(SetupState&, const String&, const String&) {}
