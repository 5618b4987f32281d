// Basic types shared by every part of the engine and the builder.
#pragma once
#include <cstddef>
#include <cstdint>

// One UTF-16 code unit. The same 16-bit type on the host and on Windows, where
// it is handed to the system's wide functions through AsWinText().
typedef char16_t wchar16;

// Length marker meaning "up to the terminating zero" / "to the end".
const int32_t kToEnd = 2147483647;
