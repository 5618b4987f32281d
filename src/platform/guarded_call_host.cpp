// The host has no structured exceptions to swallow.
#include "platform/guarded_call.h"

bool CallGuarded(void (*call)(void*), void* context) {
  call(context);
  return true;
}
