// Reads the unpacked settings block, fields 1 to 75 in their order, into
// `state`, applying the load-time defaults. Calls the background-window hook
// after field 6 and then checks the block's checksum against the header's
// settings word. Returns 0 or the corrupt-package code of the first broken
// rule; a block that ends early reads zeros and fails a later rule.
#pragma once
#include "core/string.h"

struct SetupState;

int ReadSettings(SetupState& state, const String& settings);
