/*
 * Writes the text of a crash report by appending to one string. AppendCrashReportHead sorts the
 * modules, then writes the exception, the process facts, the registers and the module list, and
 * ends with the call stack's heading. AppendCallStack adds the lines below it by following the
 * chain of saved frame pointers. Both use Holds to find the module of an address. Stack memory and
 * symbols are reached through CallStackMemory and the other facts come in as parameters, so no
 * system function is called directly here.
 */
#include "crash/crash_report.h"

#include "core/date_time.h"

namespace {

struct ExceptionText {
  uint32_t code;
  const char* name;
};

const ExceptionText kExceptionNames[] = {
    {0xC0000005, "Illegal memory access."},
    {0xC000008C, "Array element is out of bounds."},
    {0x80000003, "Breakpoint encountered."},
    {0x80000002, "Misaligned memory access."},
    {0xC000008D, "One of the operands in a floating-point operation is denormal (too small to represent)."},
    {0xC000008E, "Floating-point division by zero."},
    {0xC000008F, "Floating-point operation cannot be represented exactly as a decimal fraction."},
    {0xC0000090, "Invalid floating point operation."},
    {0xC0000091, "The exponent of a floating-point operation is greater than the magnitude allowed by the "
                 "corresponding type."},
    {0xC0000092, "The stack overflowed or underflowed as the result of a floating-point operation."},
    {0xC0000093, "The exponent of a floating-point operation is less than the magnitude allowed by the "
                 "corresponding type."},
    {0xC000001D, "Invalid instruction executed."},
    {0xC0000006, "Failed to load page into physical memory."},
    {0xC0000094, "Integer divide by zero."},
    {0xC0000095, "Integer overflow."},
    {0xC0000026, "An exception handler returned an invalid disposition."},
    {0xC0000025, "Cannot continue after a noncontinuable exception occurred."},
    {0xC0000096, "Attempt to execute a privileged instruction."},
    {0x80000004, "Single step."},
    {0xC00000FD, "Stack overflow."},
    {0xC000013A, "Ctrl+C pressed."},
    {0x80000001, "Memory Allocated as PAGE_GUARD by VirtualAlloc() was accessed."},
    {0xC0000017, "Called by HeapAlloc() if you specify HEAP_GENERATE_EXCEPTIONS and there is no memory or "
                 "heap corruption."},
    {0xC015000F, "The activation context being deactivated is not the most recently activated one."},
};

// The order must match the values that FillRecord stores in the crash record, since labels and
// registers are paired by index alone. The first label also carries the section's heading.
const char* const kRegisterLabels[kCrashRegisterCount] = {
    "\r\nCPU Registers:\r\nFlags: ", "\r\n  EAX: ", "\r\n  EBX: ", "\r\n  ECX: ", "\r\n  EDX: ", "\r\n  EDI: ",
    "\r\n  ESI: ", "\r\n  EIP: ", "\r\n  EBP: ", "\r\n  ESP: ", "\r\n   CS: ", "\r\n   DS: ", "\r\n   ES: ",
    "\r\n   FS: ", "\r\n   GS: ", "\r\n   SS: ",
};

void Hex8(String& out, uint32_t value) { out.AppendFormat("%08X", value); }

bool Holds(const ProcessModule& m, uint32_t address) {
  // The first test keeps the subtraction from wrapping, and subtracting avoids base + size, which
  // could overflow for a module at the top of memory. The end is exclusive: base 00400000 with
  // size 1000 hex holds 00400FFF but not 00401000.
  return address >= m.base && address - m.base < m.size;
}

}  // namespace

const char* ExceptionName(uint32_t code) {
  for (const ExceptionText& e : kExceptionNames)
    if (e.code == code) return e.name;
  // Null for a code outside the table; the report then leaves the name empty and still prints the
  // code.
  return nullptr;
}

// Changes only a to z, whatever the locale; bytes above 0x7F stay as they are.
void UpperAscii(String& text) {
  for (int32_t i = 0; i < text.Length(); ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = char(text[i] - 'a' + 'A');
}

void SortModules(Vector<ProcessModule>& modules) {
  // Insertion sort: a few dozen modules, and no library sort behind it.
  for (int32_t i = 1; i < modules.Count(); ++i)
    for (int32_t j = i; j > 0 && modules[j - 1].base > modules[j].base; --j) modules.Swap(j - 1, j);
}

// The first line shows the given frame and address, and each later one what the frame before it
// pointed to. If the frame at 0012FF80 holds 0012FFC0 and 00401234, the next line begins "0012FFC0
// 00401234". The walk ends at a zero address, at a frame not aligned to 4, or at one that cannot
// be read. The line limit also ends a damaged chain that loops back on itself.
void AppendCallStack(uint32_t frame, uint32_t address, const Vector<ProcessModule>& modules,
                     const String& selfName, CallStackMemory& memory, String& out) {
  for (int line = 0; line < kMaxCallStackLines && address != 0 && frame % 4 == 0; ++line) {
    String where;
    for (const ProcessModule& m : modules) {
      if (!Holds(m, address)) continue;
      where = m.name;
      // Done before the comparison with selfName below, so that name is matched against the
      // upper-case form.
      UpperAscii(where);
      break;
    }
    String symbol;
    // The program's own image imports CoInitializeEx, and a stripped image
    // has no better name to offer for its frames: the import says nothing.
    if (memory.SymbolAt(address, symbol) && !(where.Equals(selfName) && symbol.Equals("CoInitializeEx"))) {
      where.AppendChar(' ');
      where.Append(symbol);
    }
    Hex8(out, frame);
    out.AppendChar(' ');
    Hex8(out, address);
    out.AppendChar(' ');
    out.Append(where);
    out.Append("\r\n");
    uint32_t words[2];
    // Tried only after the line is written, so a frame that cannot be read still appears as the
    // last line.
    if (!memory.ReadFrame(frame, words)) break;
    // On x86, a frame starts with the caller's saved frame pointer, followed by the return
    // address.
    frame = words[0];
    address = words[1];
  }
}

void AppendCrashReportHead(const CrashRecord& record, CrashFacts& facts, String& out) {
  // Sorts the caller's own list, so the modules stay in address order after this call.
  SortModules(facts.modules);
  const char* name = ExceptionName(record.code);
  out.Append("Exception: ");
  out.Append(name ? name : "");
  out.Append("\r\n\r\nProduct: ");
  out.Append(facts.product);
  out.Append("\r\nException code: ");
  Hex8(out, record.code);
  out.Append("\r\nAddress: ");
  Hex8(out, record.address);
  out.Append("\r\n");
  for (const ProcessModule& m : facts.modules) {
    if (!Holds(m, record.address)) continue;
    out.Append("Module: ");
    out.Append(m.name);
    out.Append("\r\n");
  }
  // The filter fills in these two values only for an access violation; for other codes they would
  // say nothing.
  if (record.code == kExceptionAccessViolation) {
    out.Append("Read/write: ");
    out.Append(record.write ? "write" : "read");
    out.Append("\r\nMemory address: ");
    Hex8(out, record.memoryAddress);
    out.Append("\r\n");
  }
  out.AppendFormat("Thread ID: %d  Main Thread: %d\r\n", int(facts.threadId), int(facts.mainThreadId));
  if (facts.haveTimes) {
    out.Append("Process/kernel/user time: ");
    AppendDuration(out, facts.runningSeconds);
    out.Append(" / ");
    AppendDurationMs(out, facts.kernelMs);
    out.Append(" / ");
    AppendDurationMs(out, facts.userMs);
    out.Append("\r\n");
  }
  out.Append("OS: ");
  out.Append(facts.osName);
  out.Append("\r\nIE: ");
  out.Append(facts.ieVersion);
  out.Append("\r\nLanguage: ");
  out.Append(facts.language);
  out.AppendFormat("\r\nLocale: 0x%X  Codepage: %d\r\n", unsigned(facts.localeId), int(facts.codePage));
  if (facts.outOfMemory) out.Append("A previous out-of-memory condition occurred.\r\n");
  for (int r = 0; r < kCrashRegisterCount; ++r) {
    out.Append(kRegisterLabels[r]);
    Hex8(out, record.registers[r]);
  }
  if (!facts.modules.IsEmpty()) {
    out.Append("\r\n\r\nModules:\r\n");
    for (const ProcessModule& m : facts.modules) {
      Hex8(out, m.base);
      out.AppendChar(' ');
      // The last address inside the module, not the first one after it: base 00400000 with size
      // 5000 hex prints 00404FFF.
      Hex8(out, m.base + m.size - 1);
      out.AppendChar(' ');
      out.Append(m.path);
      out.Append("\r\n");
    }
  }
  // The register lines end without a line break. With no modules listed, the break here closes the
  // last of them; after a module list it gives a blank line.
  out.Append("\r\nCall Stack:\r\n");
}
