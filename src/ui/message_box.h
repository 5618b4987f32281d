// The engine's message boxes.
#pragma once

// The box of a fatal error: error icon, caption "Error" (or the package's
// localized caption once its messages are loaded), no owner.
void ShowFatalBox(const char* text);
