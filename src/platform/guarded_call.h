// Runs a system call that may raise a structured exception (a shell
// extension that faults, say) and swallows the exception. Only for calls
// that leave no C++ objects of ours half-done behind them.
#pragma once

// False when the call ended in an exception.
bool CallGuarded(void (*call)(void* context), void* context);
