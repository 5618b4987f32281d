#include "ui/background_window.h"

void CreateBackground(SetupState&) {}
