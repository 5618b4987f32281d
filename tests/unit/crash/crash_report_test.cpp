// The crash report's text, which support staff read and compare by eye:
// the layout is fixed byte for byte here, from values instead of a system.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "crash/crash_form.h"
#include "crash/crash_report.h"

namespace {

ProcessModule Module(const char* path, const char* name, uint32_t base, uint32_t size) {
  ProcessModule m;
  m.path = String(path);
  m.name = String(name);
  m.base = base;
  m.size = size;
  return m;
}

// Slot i holds the hex digit i eight times, so a printed value names its slot: slot 10 prints as
// AAAAAAAA. The modulo keeps the product within 32 bits, as 15 * 0x11111111 is 0xFFFFFFFF. The
// flags slot is overwritten afterwards, and tests that need write or memoryAddress set them on the
// result.
CrashRecord Record(uint32_t code, uint32_t address) {
  CrashRecord r;
  r.code = code;
  r.address = address;
  for (int i = 0; i < kCrashRegisterCount; ++i) r.registers[i] = 0x11111111u * uint32_t(i % 16);
  r.registers[kRegFlags] = 0x00010246;
  return r;
}

// The times exercise three ways of printing: 247 seconds become "4 minutes, 7 seconds", 1500 ms
// become "1.5 seconds" and 20 ms stay "20 milliseconds". Locale 0x0409 prints without its leading
// zero, as 0x409.
CrashFacts Facts() {
  CrashFacts f;
  f.product = String("Parnassel Setup  Standard");
  // Out of order on purpose: the report sorts them.
  f.modules.Append(Module("C:\\windows\\system32\\kernel32.dll", "kernel32.dll", 0x7B600000, 0x156000));
  f.modules.Append(Module("C:\\Temp\\setup.exe", "setup.exe", 0x00400000, 0x41000));
  f.threadId = 284;
  f.mainThreadId = 36;
  f.haveTimes = true;
  f.runningSeconds = 247;
  f.kernelMs = 1500;
  f.userMs = 20;
  f.osName = String("Windows 7 Professional x64 Service Pack 1");
  f.ieVersion = String("9.11.9600.18376");
  f.language = String("English (United States)");
  f.localeId = 0x0409;
  f.codePage = 1252;
  return f;
}

// Takes the facts by value, so a caller can pass the same set twice without seeing any reordering
// of its modules.
std::string Head(const CrashRecord& record, CrashFacts facts) {
  String out;
  AppendCrashReportHead(record, facts, out);
  return std::string(out.Data(), size_t(out.Length()));
}

// Matches the values made by Record. Labels are padded to five characters, so two-letter segment
// names get three spaces in front and three-letter names two.
const char kRegisters[] =
    "\r\nCPU Registers:\r\nFlags: 00010246"
    "\r\n  EAX: 11111111\r\n  EBX: 22222222\r\n  ECX: 33333333\r\n  EDX: 44444444\r\n  EDI: 55555555"
    "\r\n  ESI: 66666666\r\n  EIP: 77777777\r\n  EBP: 88888888\r\n  ESP: 99999999"
    "\r\n   CS: AAAAAAAA\r\n   DS: BBBBBBBB\r\n   ES: CCCCCCCC\r\n   FS: DDDDDDDD\r\n   GS: EEEEEEEE"
    "\r\n   SS: FFFFFFFF";

TEST(CrashReport, AccessViolationInTheProgramsImage) {
  // The address lies in setup.exe, which covers 0x00400000 to 0x00440FFF: base plus size minus
  // one. The module list prints the same inclusive end, so kernel32.dll ends at 7B755FFF.
  CrashRecord r = Record(0xC0000005, 0x0041EF24);
  r.write = 1;
  r.memoryAddress = 0;
  EXPECT_EQ(Head(r, Facts()),
            "Exception: Illegal memory access.\r\n"
            "\r\nProduct: Parnassel Setup  Standard\r\n"
            "Exception code: C0000005\r\nAddress: 0041EF24\r\n"
            "Module: setup.exe\r\n"
            "Read/write: write\r\nMemory address: 00000000\r\n"
            "Thread ID: 284  Main Thread: 36\r\n"
            "Process/kernel/user time: 4 minutes, 7 seconds / 1.5 seconds / 20 milliseconds\r\n"
            "OS: Windows 7 Professional x64 Service Pack 1\r\n"
            "IE: 9.11.9600.18376\r\n"
            "Language: English (United States)\r\n"
            "Locale: 0x409  Codepage: 1252\r\n" +
                std::string(kRegisters) +
                "\r\n\r\nModules:\r\n"
                "00400000 00440FFF C:\\Temp\\setup.exe\r\n"
                "7B600000 7B755FFF C:\\windows\\system32\\kernel32.dll\r\n"
                "\r\nCall Stack:\r\n");
}

// Absent pieces shorten the report; every line that stays is complete.
TEST(CrashReport, MissingPiecesAndOtherCodes) {
  // Without times the line for them disappears, and without modules both the "Module:" line and
  // the "Modules:" section do. Product, OS, IE and language keep their labels with nothing after
  // them, as does the exception line for a code that has no name.
  CrashFacts bare;
  bare.threadId = 7;
  bare.mainThreadId = 7;
  bare.localeId = 0x0C0A;
  bare.codePage = 1252;
  bare.outOfMemory = true;
  CrashRecord r = Record(0xC0000409, 0x12345678);
  EXPECT_EQ(Head(r, bare),
            "Exception: \r\n"
            "\r\nProduct: \r\n"
            "Exception code: C0000409\r\nAddress: 12345678\r\n"
            "Thread ID: 7  Main Thread: 7\r\n"
            "OS: \r\nIE: \r\nLanguage: \r\n"
            "Locale: 0xC0A  Codepage: 1252\r\n"
            "A previous out-of-memory condition occurred.\r\n" +
                std::string(kRegisters) + "\r\nCall Stack:\r\n");

  // A read, and an address outside every module: no "Module:" line.
  CrashRecord read = Record(0xC0000005, 0x00000010);
  read.memoryAddress = 0x10;
  std::string text = Head(read, Facts());
  // The match runs across neighbouring lines on purpose: "Read/write" directly after "Address"
  // proves that no module line stands between them.
  EXPECT_NE(text.find("Address: 00000010\r\nRead/write: read\r\nMemory address: 00000010\r\nThread ID: "),
            std::string::npos)
      << text;
  // Other codes have no read/write lines.
  std::string overflow = Head(Record(0xC00000FD, 0x00401000), Facts());
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test.
  EXPECT_EQ(overflow.rfind("Exception: Stack overflow.\r\n", 0), 0u);
  EXPECT_NE(overflow.find("Module: setup.exe\r\nThread ID:"), std::string::npos) << overflow;
}

// The last byte of a module is inside it, the first byte after it is not;
// modules that overlap the address are all named.
TEST(CrashReport, ModuleRangesAndOrder) {
  CrashFacts f = Facts();
  // Both modules start at 0x10000000; b.dll ends at 0x10000FFF and a.dll at 0x10001FFF. The first
  // address below is therefore in both, the second, one byte further, in a.dll alone. As b.dll is
  // appended first, breaking the tie by name would swap them and fail the test.
  f.modules.Append(Module("C:\\b.dll", "b.dll", 0x10000000, 0x1000));
  f.modules.Append(Module("C:\\a.dll", "a.dll", 0x10000000, 0x2000));
  std::string last = Head(Record(0x80000002, 0x10000FFF), f);
  EXPECT_NE(last.find("Address: 10000FFF\r\nModule: b.dll\r\nModule: a.dll\r\nThread"), std::string::npos) << last;
  std::string after = Head(Record(0x80000002, 0x10001000), f);
  EXPECT_NE(after.find("Address: 10001000\r\nModule: a.dll\r\nThread"), std::string::npos) << after;
  // Equal bases keep their order; the rest ascend.
  EXPECT_NE(last.find("\r\nModules:\r\n00400000 00440FFF C:\\Temp\\setup.exe\r\n10000000 10000FFF C:\\b.dll\r\n"
                      "10000000 10001FFF C:\\a.dll\r\n7B600000 "),
            std::string::npos)
      << last;
}

TEST(CrashReport, ExceptionNames) {
  struct Case {
    uint32_t code;
    // Null means that ExceptionName has no text for the code.
    const char* name;
  } cases[] = {
      {0xC0000005, "Illegal memory access."},
      {0xC0000094, "Integer divide by zero."},
      {0xC000013A, "Ctrl+C pressed."},
      {0xC015000F, "The activation context being deactivated is not the most recently activated one."},
      {0xC0000409, nullptr},
      {0xE06D7363, nullptr},
      {0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const char* name = ExceptionName(c.code);
    if (!c.name)
      EXPECT_EQ(name, nullptr);
    else
      EXPECT_STREQ(name, c.name);
  }
}

// A process's memory as a table of frames, and symbols by address.
class FakeMemory : public CallStackMemory {
 public:
  // Maps a frame's address to the two words stored there: the caller's frame address, then the
  // return address. An address that is absent counts as unreadable memory.
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> frames;
  // Looked up by exact address, without a search for the nearest symbol below.
  std::map<uint32_t, std::string> symbols;
  bool ReadFrame(uint32_t address, uint32_t words[2]) override {
    auto it = frames.find(address);
    if (it == frames.end()) return false;
    words[0] = it->second.first;
    words[1] = it->second.second;
    return true;
  }
  bool SymbolAt(uint32_t address, String& name) override {
    auto it = symbols.find(address);
    if (it == symbols.end()) return false;
    name = String(it->second.c_str());
    return true;
  }
};

// The last name argument is in capitals while the module entry is in lower case; the expected
// lines show module names in capitals either way.
std::string Stack(uint32_t frame, uint32_t address, FakeMemory& memory) {
  Vector<ProcessModule> modules;
  modules.Append(Module("C:\\Temp\\setup.exe", "setup.exe", 0x00400000, 0x41000));
  modules.Append(Module("C:\\windows\\system32\\kernel32.dll", "kernel32.dll", 0x7B600000, 0x156000));
  String out;
  AppendCallStack(frame, address, modules, String("SETUP.EXE"), memory, out);
  return std::string(out.Data(), size_t(out.Length()));
}

TEST(CrashCallStack, FollowsTheFrameChainWithModulesAndSymbols) {
  FakeMemory m;
  // A printed line pairs a frame with the code address running in it, and the words read from that
  // frame supply the next line. Reading 0x0064FD38 yields frame 0x0064FDF8 and return address
  // 0x0040FA8D, which is line two. The zeros stored at 0x0064FF5C end the walk after line four.
  m.frames[0x0064FD38] = {0x0064FDF8, 0x0040FA8D};
  m.frames[0x0064FDF8] = {0x0064FF48, 0x7B6293E0};
  m.frames[0x0064FF48] = {0x0064FF5C, 0x00500000};  // outside every module
  m.frames[0x0064FF5C] = {0, 0};                    // the end of the chain
  m.symbols[0x0041EF24] = "CoInitializeEx";  // the own image's import: left out
  m.symbols[0x7B6293E0] = "BaseThreadInitThunk";
  m.symbols[0x0040FA8D] = "RunInstallation";
  EXPECT_EQ(Stack(0x0064FD38, 0x0041EF24, m),
            "0064FD38 0041EF24 SETUP.EXE\r\n"
            "0064FDF8 0040FA8D SETUP.EXE RunInstallation\r\n"
            "0064FF48 7B6293E0 KERNEL32.DLL BaseThreadInitThunk\r\n"
            "0064FF5C 00500000 \r\n");
  // The same import name in another module is a real symbol.
  FakeMemory k;
  k.symbols[0x7B601000] = "CoInitializeEx";
  // Frame 0x1000 is not in the table, so the walk ends after the starting line.
  EXPECT_EQ(Stack(0x1000, 0x7B601000, k), "00001000 7B601000 KERNEL32.DLL CoInitializeEx\r\n");
}

TEST(CrashCallStack, StopRules) {
  FakeMemory none;
  EXPECT_EQ(Stack(0x1000, 0, none), "");                                  // address 0
  // 0x1002 leaves a remainder of 2 when divided by 4, and a misaligned starting frame gives no
  // line at all.
  EXPECT_EQ(Stack(0x1002, 0x00401000, none), "");                         // a frame not on 4 bytes
  // The starting pair needs no memory read, so it is printed before the unreadable frame ends the
  // walk.
  EXPECT_EQ(Stack(0x1000, 0x00401000, none), "00001000 00401000 SETUP.EXE\r\n");  // unreadable
  FakeMemory odd;
  // The next frame, 0x2006, is misaligned, so the return address 0x00401010 stored with it is not
  // printed.
  odd.frames[0x2000] = {0x2006, 0x00401010};
  EXPECT_EQ(Stack(0x2000, 0x00401000, odd), "00002000 00401000 SETUP.EXE\r\n");
  // A chain that loops on itself ends after 128 lines.
  FakeMemory loop;
  // The frame names itself as its caller, so the same line repeats until the line limit stops it:
  // 29 characters times 128 lines, 3712 in total.
  loop.frames[0x3000] = {0x3000, 0x00401000};
  std::string text = Stack(0x3000, 0x00401000, loop);
  std::string line = "00003000 00401000 SETUP.EXE\r\n";
  EXPECT_EQ(text.size(), line.size() * size_t(kMaxCallStackLines));
}

TEST(CrashForm, FieldsForTheFormMailEndpoint) {
  const String report("Exception: Illegal memory access.\r\n...\r\nCall Stack:\r\n");
  const String support("support@example.test");
  struct Case {
    const char* email;
    const char* comments;
    const char* headers;
    const char* bodyTail;
  } cases[] = {
      {"", "", "X-Halvorn-Internal: 2\r\n", ""},
      {"me@example.test", "",
       "X-Halvorn-Internal: 2\r\nX-Exception-Email: me@example.test\r\nReply-To: me@example.test\r\n",
       "\r\nEmail: me@example.test\r\n"},
      {"", "it broke\r\nafter Next", "X-Halvorn-Internal: 2\r\n", "\r\nComments:\r\nit broke\r\nafter Next"},
      {"me@example.test", "line one\r\nline two",
       "X-Halvorn-Internal: 2\r\nX-Exception-Email: me@example.test\r\nReply-To: me@example.test\r\n",
       "\r\nEmail: me@example.test\r\n\r\nComments:\r\nline one\r\nline two"},
  };
  for (const Case& c : cases) {
    // The std::string in the middle is what makes the addition legal, since two char pointers
    // cannot be added.
    SCOPED_TRACE(c.email + std::string("|") + c.comments);
    CrashForm form;
    PrepareCrashForm(report, String(c.email), String(c.comments), "setup.exe", form);
    EXPECT_STREQ(form.subject.Text(), "Exception - Installer 28.0.3: setup.exe");
    EXPECT_STREQ(form.headers.Text(), c.headers);
    // The body starts with the report unchanged; the user's address and then the comments follow,
    // and nothing is added after the comments.
    EXPECT_EQ(std::string(form.body.Text()), std::string(report.Text()) + c.bodyTail);
    CrashFormField fields[kCrashFormFields];
    CrashFormFields(form, support, fields);
    const char* names[] = {"from", "body", "subject", "headers"};
    // The comparison below is by address: the fields point at the caller's strings and copy
    // nothing, so form and support must outlive them. "from" carries the support address, while
    // the user's own address travels in the Reply-To header.
    const String* values[] = {&support, &form.body, &form.subject, &form.headers};
    for (int i = 0; i < kCrashFormFields; ++i) {
      EXPECT_STREQ(fields[i].name, names[i]);
      EXPECT_EQ(fields[i].value, values[i]);
    }
  }
}

}  // namespace
