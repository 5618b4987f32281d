// A frame-based exception handler of our own on the x86 chain: it is asked
// only after every handler inside the call declined, and it leaves through
// longjmp, whose run-time unwinds the chain back to where setjmp was called.
#include <windows.h>

#include <csetjmp>

#include "platform/guarded_call.h"
#include "platform/thread_block.h"

namespace {

struct Frame {
  EXCEPTION_REGISTRATION_RECORD record;  // first: the system hands us its address
  jmp_buf resume;
};

EXCEPTION_DISPOSITION __cdecl Catch(EXCEPTION_RECORD* exception, void* frame, CONTEXT*, void*) {
  if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  longjmp(static_cast<Frame*>(frame)->resume, 1);
}

NT_TIB* Tib() { return static_cast<NT_TIB*>(CurrentThreadBlock()); }

}  // namespace

bool CallGuarded(void (*call)(void*), void* context) {
  Frame frame;
  EXCEPTION_REGISTRATION_RECORD* volatile outer = Tib()->ExceptionList;
  if (setjmp(frame.resume)) {
    Tib()->ExceptionList = outer;
    return false;
  }
  frame.record.Next = outer;
  frame.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(Catch);
  Tib()->ExceptionList = &frame.record;
  call(context);
  Tib()->ExceptionList = outer;
  return true;
}
