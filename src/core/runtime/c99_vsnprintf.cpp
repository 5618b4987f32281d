// The length-answering forms of printf that compiled calls reach by name:
// vsnprintf with C99's answer (the text's whole length, also when it was
// cut), as __ms_vsnprintf, and _vscprintf, the length alone. The system's
// _vsnprintf formats; it answers -1 for a text that did not fit, which is
// then measured in a buffer that doubles until it does. The run-time
// library's own versions go through an emulation layer that brings three
// objects and their unwind tables along.
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

// Defined under the system's name by its linker symbol: the headers declare
// _vscprintf as imported, which it is only from newer run-time libraries.
extern "C" int __cdecl MeasureFormatted(const char* format, va_list args) __asm__("__vscprintf");

int MeasureFormatted(const char* format, va_list args) {
  HANDLE heap = GetProcessHeap();
  // No text of this program comes near 16 MiB; beyond it the format itself
  // is taken to be what fails.
  for (size_t room = 512; room <= (size_t(16) << 20); room *= 2) {
    char* scratch = static_cast<char*>(HeapAlloc(heap, 0, room));
    if (!scratch) return -1;
    va_list copy;
    va_copy(copy, args);
    int n = _vsnprintf(scratch, room, format, copy);
    va_end(copy);
    HeapFree(heap, 0, scratch);
    if (n >= 0 && size_t(n) < room) return n;
  }
  return -1;
}

extern "C" int __cdecl __ms_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  if (size == 0) return MeasureFormatted(format, args);
  va_list copy;
  va_copy(copy, args);
  int n = _vsnprintf(buffer, size, format, copy);
  va_end(copy);
  if (n >= 0 && size_t(n) < size) return n;
  buffer[size - 1] = 0;
  // The text was cut. Without the memory to measure it (the out-of-memory
  // report is written just then) the part kept stands for its length, so
  // that a caller still takes what is in the buffer.
  int whole = MeasureFormatted(format, args);
  return whole >= 0 ? whole : int(size - 1);
}
