// The one way of dying: format, last-chance handlers once, display, exit 1.
#include "core/fatal.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<bool> gDying{false};

std::mutex gHandlersLock;
FatalHandler gHandlers[kMaxLastChanceHandlers];
int gHandlerCount = 0;

std::atomic<FatalHandler> gDisplay{nullptr};
std::atomic<FatalHandlerWide> gDisplayWide{nullptr};
char gApplicationName[256] = "";

// Takes the oldest handler off the list, so that each runs at most once even
// if one of them raises another fatal error.
FatalHandler TakeHandler() {
  std::lock_guard<std::mutex> lock(gHandlersLock);
  if (gHandlerCount == 0) return nullptr;
  FatalHandler handler = gHandlers[0];
  for (int i = 1; i < gHandlerCount; ++i) gHandlers[i - 1] = gHandlers[i];
  --gHandlerCount;
  return handler;
}

[[noreturn]] void Die(const char* text) {
  // Only the first fatal error of the process gets the handlers and the box.
  if (!gDying.exchange(true)) {
    while (FatalHandler handler = TakeHandler()) {
      try {
        handler(text);
      } catch (...) {
      }
    }
    if (FatalHandler display = gDisplay) {
      try {
        display(text);
      } catch (...) {
      }
    }
  }
  EndProcessAfterFatal();
}

}  // namespace

void Fatal(const char* format, ...) {
  char text[4096];  // vsnprintf cuts the text at 4,095 bytes
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = 0;
  va_end(args);
  Die(text);
}

void InternalFatal(const char* module, int line) {
  Fatal("Internal Fatal Error\r\nModule: %s\r\nLine: %d", module, line);
}

bool AddLastChanceHandler(FatalHandler handler) {
  std::lock_guard<std::mutex> lock(gHandlersLock);
  if (!handler || gHandlerCount == kMaxLastChanceHandlers) return false;
  gHandlers[gHandlerCount++] = handler;
  return true;
}

void RemoveLastChanceHandler(FatalHandler handler) {
  std::lock_guard<std::mutex> lock(gHandlersLock);
  for (int i = 0; i < gHandlerCount; ++i) {
    if (gHandlers[i] != handler) continue;
    for (int j = i + 1; j < gHandlerCount; ++j) gHandlers[j - 1] = gHandlers[j];
    --gHandlerCount;
    return;
  }
}

void SetFatalDisplay(FatalHandler handler) { gDisplay = handler; }

void SetFatalDisplayWide(FatalHandlerWide handler) { gDisplayWide = handler; }

FatalHandler FatalDisplay() { return gDisplay; }

FatalHandlerWide FatalDisplayWide() { return gDisplayWide; }

void SetFatalApplicationName(const char* name) {
  std::snprintf(gApplicationName, sizeof gApplicationName, "%s", name ? name : "");
}

const char* FatalApplicationName() { return gApplicationName; }
