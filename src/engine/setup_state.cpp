#include "engine/setup_state.h"

SetupState gSetup;
const char kEngineTitle[] = "Parnassel Setup";
