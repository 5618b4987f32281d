// The one way of dying, and the memory rules that lead to it.
#pragma once
#include "core/types.h"

#if defined(__GNUC__)
#define PS_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define PS_PRINTF(f, a)
#endif

// Formats the text (cut at 4,095 bytes), runs the last-chance handlers once,
// shows the text through the display handler and ends the process with the
// default fatal exit code (1 unless the program sets another).
[[noreturn]] void Fatal(const char* format, ...) PS_PRINTF(1, 2);
// The same, ending with `exitCode`: a program that tells its kinds of fatal
// error apart by their codes.
[[noreturn]] void FatalWithCode(int exitCode, const char* format, ...) PS_PRINTF(2, 3);

// The code of the fatal error under way (the first one of the process wins),
// else the default.
int FatalExitCode();
void SetDefaultFatalExitCode(int exitCode);

// "Internal Fatal Error\r\nModule: %s\r\nLine: %d".
[[noreturn]] void InternalFatal(const char* module, int line);

// Raised by the core library for a fault of its own caller.
#define CORE_FATAL() InternalFatal("vk_core", __LINE__)
#define THREAD_FATAL() InternalFatal("vk_thread", __LINE__)

typedef void (*FatalHandler)(const char* text);
typedef void (*FatalHandlerWide)(const wchar16* text);

bool AddLastChanceHandler(FatalHandler handler);
void RemoveLastChanceHandler(FatalHandler handler);
void SetFatalDisplay(FatalHandler handler);
void SetFatalDisplayWide(FatalHandlerWide handler);

// At most kMaxLastChanceHandlers. Each runs once, on the first fatal error,
// in the order of registration; a fatal error inside one ends the process
// without further handlers or the box.
const int kMaxLastChanceHandlers = 100;

// The texts go through the display handlers only. The fatal path uses the
// 8-bit one; the UTF-16 one is for callers whose text is UTF-16.
FatalHandler FatalDisplay();
FatalHandlerWide FatalDisplayWide();

// The name in the default box's caption "FATAL ERROR - %s" (copied, at most
// 255 bytes).
void SetFatalApplicationName(const char* name);
const char* FatalApplicationName();

// Sets the default display handlers of this platform: on Windows message boxes
// captioned "FATAL ERROR - <name>" and "FATAL ERROR", on the host the same
// caption and text on stderr.
void InstallDefaultFatalDisplays();

// The last step of every fatal error: ends the process with FatalExitCode().
[[noreturn]] void EndProcessAfterFatal();
