#include <windows.h>

#include "common/message_numbers.h"
#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/corrupt_package.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/reboot_ops.h"
#include "engine/setup_state.h"
#include "engine/write_installed_file.h"

namespace {

const uint32_t kClearOnFailure = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Fails for a date that does not exist, such as month 13; WriteOnce then leaves the file's times
// alone and still counts it as written. The fields are taken as UTC, with no time zone applied.
bool FileTimeOf(const PackageFileDate& d, uint64_t& time) {
  SYSTEMTIME st = {};
  st.wYear = WORD(d.year), st.wMonth = WORD(d.month), st.wDay = WORD(d.day);
  st.wHour = WORD(d.hour), st.wMinute = WORD(d.minute), st.wSecond = WORD(d.second);
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  time = uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
  return true;
}

bool RealWriteBytes(DiskFile& file, const void* data, int32_t size) { return file.Write(data, size); }
FileBytesWriter gWriteBytes = RealWriteBytes;

const wchar_t* Win(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }

// "~ps" and eight hex digits: short, so that a target near the length limit
// still has room beside it, and made with CREATE_NEW, so that nothing of
// the same name is ever taken.
String TemporaryNameBeside(const String& targetW, uint32_t number) {
  wchar16 name[] = u"~ps00000000.tmp";
  for (int i = 10; i >= 3; --i, number >>= 4) name[i] = u"0123456789abcdef"[number & 15];
  return JoinPathW(DirectoryPartW(targetW.TextW()).TextW(), name);
}

// Attributes an existing file keeps when it is written over in place: a
// replacement carries them over (the record's own attributes, when it has
// any, are set afterwards).
const uint32_t kKeptByOverwriting =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Abandons the file, keeping the system error of the failure.
bool Failed(InstalledFileWriter& writer) {
  DWORD error = GetLastError();
  writer.Abandon();
  SetLastError(error);
  return false;
}

enum WriteOutcome { kWritten, kNotWritten, kReadBackDiffers };

WriteOutcome WriteOnce(const char* path, const uint8_t* data, int64_t size, const PackageFileDate& date,
                       bool verify) {
  InstalledFileWriter writer;
  if (!writer.Begin(path)) return kNotWritten;
  if (!writer.Append(data, int32_t(size)) || !writer.Complete(date)) return Failed(writer), kNotWritten;
  // Read back before the file takes its name: content that differs never
  // takes the old file's place.
  if (verify && !HasSameContentW(writer.WritingPathW().TextW(), data, size)) {
    writer.Abandon();
    return kReadBackDiffers;
  }
  return writer.Commit() || Failed(writer) ? kWritten : kNotWritten;
}

// A path for which DriveLetter answers 0 has no drive to look for and counts as present.
bool DrivePresent(const char* path) {
  char letter = DriveLetter(path);
  return letter == 0 || DriveExists(letter);
}

}  // namespace

bool IsFolderPath(const char* path) {
  String wide;
  DWORD attributes = PathToWide(path, wide) ? GetFileAttributesW(Win(wide)) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

WriteResult WriteInstalledFile(SetupState& state, const char* path, const uint8_t* data, int64_t size,
                               const PackageFileDate& date, String& failures, uint32_t attributes,
                               bool existedBefore) {
  WriteResult result;
  if (size < 0) ReportCorruptPackage(state, kCorruptNegativeWriteSize);
  DWORD error = 0;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    WriteOutcome outcome = WriteOnce(path, data, size, date, HasFlag(state.ProductFlags, kFlagVerifyWrittenFiles));
    if (outcome != kNotWritten) {
      if (outcome == kReadBackDiffers) {
        if (attempt < 3) continue;
        SetLastError(0);
        failures.AppendFormat("%s %s\r\n%s\r\n\r\n", Message(state, kMsgWriteFailed).Text(), path, SystemErrorText(0).Text());
        return result;
      }
      if (attributes != kKeepAttributes) ChangeFileAttributes(path, attributes, kSettableAttributes);
      result.written = true;
      return result;
    }
    error = GetLastError();
    if (attempt == 1) {
      if (error == ERROR_PATH_NOT_FOUND) MakeDirectory(DirectoryPart(path).Text());
      if (HasFlag(state.ProductFlags, kFlagClearAttributesOnFailure)) ChangeFileAttributes(path, 0, kClearOnFailure);
    }
    if (attempt < 3) Sleep(50);
  }

  String text("\r\n");
  text.Append(Message(state, kMsgWriteFailed));
  text.AppendChar(' ');
  text.Append(path);
  text.Append("\r\n");
  bool present = DrivePresent(path);
  if (present) {
    text.Append(SystemErrorText(error));
    text.Append("\r\n\r\n");
  } else {
    text.AppendFormat("Drive %c: is not present.\r\n", DriveLetter(path));
  }
  // A folder in the way stays: a restart would not replace it either.
  if ((existedBefore || HasFlag(state.ProductFlags, kFlagReplaceNewFilesAtRestart)) && present &&
      error != ERROR_INVALID_NAME && !IsFolderPath(path) && ReplaceAtRestart(path, data, size, &date, text)) {
    state.ProductFlags |= FlagMask(kFlagRestartNeeded);
    // A file handed over for restart-time replacement is logged, not reported.
    LogText(text);
    result.replacedAtRestart = true;
    return result;
  }
  failures.Append(text);
  return result;
}

InstalledFileWriter::~InstalledFileWriter() { Abandon(); }

bool InstalledFileWriter::Begin(const char* path) {
  Abandon();
  if (!PathToWide(path, targetW_)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const uint32_t mode = kCreateNew | kOpenWideName | kOpenNoLockRetry;
  replacing_ = false;
  if (file_.OpenW(targetW_.TextW(), mode) == kFileOk) {
    writingW_ = targetW_;
    return true;
  }
  DWORD error = GetLastError();
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
    SetLastError(error);
    return false;
  }
  // A folder is never replaced, and a read-only file only once its
  // attribute is cleared (what the clearing after a first failure is for),
  // as an open for writing would refuse them.
  DWORD attributes = GetFileAttributesW(Win(targetW_));
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  oldAttributes_ = attributes;
  // The counter starts from the clock, so that names another run left
  // beside the target are seldom met.
  static uint32_t counter = GetTickCount();
  for (int tries = 0; tries < 64; ++tries) {
    writingW_ = TemporaryNameBeside(targetW_, ++counter);
    if (file_.OpenW(writingW_.TextW(), mode) == kFileOk) {
      replacing_ = true;
      return true;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  writingW_.Clear();
  SetLastError(error);
  return false;
}

bool InstalledFileWriter::Append(const void* data, int32_t size) {
  return size == 0 || gWriteBytes(file_, data, size);
}

bool InstalledFileWriter::Complete(const PackageFileDate& date) {
  // No flush before the rename: a write that finds no room fails in the
  // write itself, and a flush of every replaced file made a reinstallation
  // four times as slow under Wine. A power cut between the rename and the
  // disk's catching up is left to the system's own journal.
  // The times are set through the handle that wrote the file: opening it a
  // second time costs as much again as the writing of a small file.
  uint64_t time;
  if (date.HasDate() && date.HasTime() && FileTimeOf(date, time)) file_.SetLastWriteTime(time, true);
  file_.Close();
  return true;
}

bool InstalledFileWriter::Commit() {
  if (replacing_) {
    if (!MoveFileExW(Win(writingW_), Win(targetW_), MOVEFILE_REPLACE_EXISTING)) {
      // The system refuses to replace a file another program holds open;
      // its own open says so in the words the user knows.
      DWORD error = GetLastError();
      HANDLE held = CreateFileW(Win(targetW_), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
      } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
        error = ERROR_SHARING_VIOLATION;
      }
      SetLastError(error);
      return false;
    }
    if (oldAttributes_ & kKeptByOverwriting) ChangeFileAttributesW(targetW_.TextW(), oldAttributes_, kKeptByOverwriting);
  }
  writingW_.Clear();
  return true;
}

void InstalledFileWriter::Abandon() {
  file_.Close();
  // The target itself only when this writer made it (CREATE_NEW).
  if (!writingW_.IsEmpty()) DeleteFileW(Win(writingW_));
  writingW_.Clear();
}

bool WriteWholeFile(const char* path, const void* data, int32_t size, const char* copyOf) {
  String fromW;
  InstalledFileWriter writer;
  if ((copyOf && !PathToWide(copyOf, fromW)) || !writer.Begin(path)) return false;
  // A copy is the system's, into the file the writer made: it keeps the
  // original's date.
  bool made = copyOf ? writer.Complete(PackageFileDate()) && CopyFileW(Win(fromW), Win(writer.WritingPathW()), FALSE)
                     : writer.Append(data, size) && writer.Complete(PackageFileDate());
  return (made && writer.Commit()) || Failed(writer);
}

FileBytesWriter SetFileBytesWriter(FileBytesWriter writer) {
  FileBytesWriter previous = gWriteBytes;
  gWriteBytes = writer ? writer : RealWriteBytes;
  return previous;
}

bool WriteFileBytes(DiskFile& file, const void* data, int32_t size) { return gWriteBytes(file, data, size); }
