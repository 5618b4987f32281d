// The background window behind the wizard.
#pragma once
#include <windows.h>

struct SetupState;

// Creates the window over the work area (it arrives with the wizard; until
// then there is none).
void CreateBackground(SetupState& state);
// The font the title was last drawn in and the size of the drawn title, in
// pixels; false before the title was drawn.
bool DrawnTitle(LOGFONTW& font, SIZE& extent);
