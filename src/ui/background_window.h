// The background window behind the wizard.
#pragma once

struct SetupState;

// Creates the window over the work area (it arrives with the wizard; until
// then there is none).
void CreateBackground(SetupState& state);
