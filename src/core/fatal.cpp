// The one way of dying: format, last-chance handlers once, display, exit 1.
#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "core/lock.h"

namespace {

bool gDying = false;
int gDefaultExitCode = 1;
int gExitCode = 0;  // of the first fatal error; 0 while none is under way

Lock gHandlersLock;
FatalHandler gHandlers[kMaxLastChanceHandlers];
int gHandlerCount = 0;

FatalHandler gDisplay = nullptr;
FatalHandlerWide gDisplayWide = nullptr;
char gApplicationName[256] = "";

// Takes the oldest handler off the list, so that each runs at most once even
// if one of them raises another fatal error.
FatalHandler TakeHandler() {
  Locked locked(gHandlersLock);
  if (gHandlerCount == 0) return nullptr;
  FatalHandler handler = gHandlers[0];
  for (int i = 1; i < gHandlerCount; ++i) gHandlers[i - 1] = gHandlers[i];
  --gHandlerCount;
  return handler;
}

// A build with exceptions swallows what a handler throws, so that the others
// and the box still run. The engine is built without them: nothing can throw.
void RunHandler(FatalHandler handler, const char* text) {
#if defined(__cpp_exceptions)
  try {
    handler(text);
  } catch (...) {
  }
#else
  handler(text);
#endif
}

[[noreturn]] void Die(int exitCode, const char* text) {
  // Only the first fatal error of the process gets the handlers and the box.
  if (!AtomicExchange(gDying, true)) {
    AtomicStore(gExitCode, exitCode);
    while (FatalHandler handler = TakeHandler()) RunHandler(handler, text);
    if (FatalHandler display = AtomicLoad(gDisplay)) RunHandler(display, text);
  }
  EndProcessAfterFatal();
}

[[noreturn]] void FatalV(int exitCode, const char* format, va_list args) {
  char text[4096];  // vsnprintf cuts the text at 4,095 bytes
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = 0;
  Die(exitCode, text);
}

}  // namespace

void Fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FatalV(AtomicLoad(gDefaultExitCode), format, args);
}

void FatalWithCode(int exitCode, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FatalV(exitCode, format, args);
}

int FatalExitCode() {
  const int code = AtomicLoad(gExitCode);
  return code ? code : AtomicLoad(gDefaultExitCode);
}

void SetDefaultFatalExitCode(int exitCode) { AtomicStore(gDefaultExitCode, exitCode); }

void InternalFatal(const char* module, int line) {
  Fatal("Internal Fatal Error\r\nModule: %s\r\nLine: %d", module, line);
}

bool AddLastChanceHandler(FatalHandler handler) {
  Locked locked(gHandlersLock);
  if (!handler || gHandlerCount == kMaxLastChanceHandlers) return false;
  gHandlers[gHandlerCount++] = handler;
  return true;
}

void RemoveLastChanceHandler(FatalHandler handler) {
  Locked locked(gHandlersLock);
  for (int i = 0; i < gHandlerCount; ++i) {
    if (gHandlers[i] != handler) continue;
    for (int j = i + 1; j < gHandlerCount; ++j) gHandlers[j - 1] = gHandlers[j];
    --gHandlerCount;
    return;
  }
}

void SetFatalDisplay(FatalHandler handler) { AtomicStore(gDisplay, handler); }

void SetFatalDisplayWide(FatalHandlerWide handler) { AtomicStore(gDisplayWide, handler); }

FatalHandler FatalDisplay() { return AtomicLoad(gDisplay); }

FatalHandlerWide FatalDisplayWide() { return AtomicLoad(gDisplayWide); }

void SetFatalApplicationName(const char* name) {
  std::snprintf(gApplicationName, sizeof gApplicationName, "%s", name ? name : "");
}

const char* FatalApplicationName() { return gApplicationName; }
