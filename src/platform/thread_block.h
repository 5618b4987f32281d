// The running thread's information block (NT_TIB on Windows).
#pragma once

// Read straight from fs:0x18: NtCurrentTeb reads it through a zero-length
// array that GCC 12 reports as out of bounds (-Warray-bounds).
void* CurrentThreadBlock();
