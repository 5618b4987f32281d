// DiskFile on Win32: opening with its retries and error mapping, block reads
// and writes through the handle or the in-memory copy, and the file's place,
// size and times.
#include <windows.h>

#include <cstring>

#include "core/char_class.h"
#include "core/disk_file.h"
#include "core/fatal.h"
#include "core/file_system.h"
#include "core/memory.h"
#include "core/path.h"

namespace {

// Opens files on Win32 and moves bytes either straight through the system handle or through a copy
// of the whole file in memory_. Both Open forms end in OpenAny, which settles the name, retries
// TryOpen and, if asked, calls LoadIntoMemory. From then on inMemory_ selects the path in each
// read, write and seek, with memoryPosition_ standing in for the system's file pointer. The handle
// stays open beside the copy, because Close writes changed content back through it. Failures leave
// their text in lastError_.
void RealWait(uint32_t milliseconds) { Sleep(milliseconds); }

// Never null, since SetFileWaitFunction replaces nullptr with RealWait; the retry loop in OpenAny
// calls it untested.
FileWaitFunction gWait = RealWait;

// The most bytes Write passes to one WriteFile call: 2500000 bytes go out as 1048576, 1048576 and
// 402848.
const int32_t kWritePiece = 1048576;

const wchar_t* Win(const String& wide) { return reinterpret_cast<const wchar_t*>(wide.TextW()); }
HANDLE H(void* handle) { return static_cast<HANDLE>(handle); }

bool IsBlank(const wchar16* name) {
  if (!name) return true;
  for (; *name; name++)
    if (!IsWhite(*name)) return false;
  return true;
}

// String grows through the dying allocator; a content the size of a whole
// file is asked for first without that promise.
bool CanHold(int64_t bytes) {
  if (bytes >= 2147483647LL - 16) return false;
  void* probe = TryAllocate(nullptr, size_t(bytes) + 8);
  if (!probe) return false;
  Release(probe);
  return true;
}

bool DriveMissing(const String& wide) {
  wchar16 letter = DriveLetterW(wide.TextW());
  // Without a drive letter the answer is false, and OpenAny then keeps its "directory does not
  // exist" code.
  if (!letter) return false;
  wchar_t root[4] = {wchar_t(letter), L':', L'\\', 0};
  return GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR;
}

}  // namespace

FileWaitFunction SetFileWaitFunction(FileWaitFunction wait) {
  FileWaitFunction old = gWait;
  gWait = wait ? wait : RealWait;
  return old;
}

DiskFile::DiskFile()
    : handle_(nullptr),
      mayRead_(false),
      mayWrite_(false),
      inMemory_(false),
      memoryPosition_(0),
      memoryChanged_(false),
      flushAfterWrite_(false) {}

DiskFile::~DiskFile() { Close(); }

FileError DiskFile::Open(const char* name, uint32_t mode, uint32_t attributes) {
  return OpenAny(name, mode, attributes);
}

FileError DiskFile::OpenW(const wchar16* name, uint32_t mode, uint32_t attributes) {
  return OpenAny(name, mode | kOpenWideName, attributes);
}

// Also works on an object that is not open. The names, the error text and flushAfterWrite_
// survive, so the flush setting carries over to the next file opened with the same object.
void DiskFile::Close() {
  if (handle_ && inMemory_ && memoryChanged_) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    DWORD written = 0;
    // Loading left the file pointer at the end, so it is moved back first. SetEndOfFile then cuts
    // the file where the write stopped, which matters when the content has become shorter; it is
    // skipped if the write failed.
    if (SetFilePointerEx(H(handle_), zero, nullptr, FILE_BEGIN) &&
        (memory_.Length() == 0 || WriteFile(H(handle_), memory_.Data(), DWORD(memory_.Length()), &written, nullptr)))
      SetEndOfFile(H(handle_));
  }
  if (handle_) CloseHandle(H(handle_));
  handle_ = nullptr;
  mayRead_ = mayWrite_ = false;
  inMemory_ = memoryChanged_ = false;
  memory_.SetLength(0);
  memoryPosition_ = 0;
}

void* DiskFile::TryOpen(uint32_t access, uint32_t share, uint32_t disposition, uint32_t attributes) {
  HANDLE h = CreateFileW(Win(wideName_), access, share, nullptr, disposition, attributes, nullptr);
  // A null handle_ means closed throughout the class, so the system's own failure value is
  // translated here.
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

FileError DiskFile::OpenAny(const void* name, uint32_t mode, uint32_t attributes) {
  // Reopening first finishes the previous file, including the write-back of its changed in-memory
  // content.
  Close();
  name_.SetLength(0);
  wideName_.SetLength(0);
  lastError_.SetLength(0);
  bool wideIn = (mode & kOpenWideName) != 0;
  String given;  // the name as passed, UTF-16
  bool converted = true;
  if (wideIn) {
    given.AssignW(static_cast<const wchar16*>(name));
  } else {
    converted = PathToWide(static_cast<const char*>(name), given);
  }
  String shown = wideIn ? PathFromWide(given.TextW()) : String(static_cast<const char*>(name));
  uint32_t kind = mode & kNameKindMask;
  bool makesTemporary = kind != kNameIsPath && kind != kNameInSystemTemp;
  // The temporary kinds may come with a blank name, as the file's name is made for them further
  // down.
  if (!converted || (!makesTemporary && IsBlank(given.TextW()))) return Fail(kFileBadName, mode, shown);

  bool read = !(mode & kOpenNoRead), write = !(mode & kOpenNoWrite);
  uint32_t share = 0;
  if (mode & kShareRead) share |= FILE_SHARE_READ;
  if (mode & kShareWrite) share |= FILE_SHARE_WRITE;
  // Sharing is widened to match what others may already be doing, because Windows refuses an open
  // whose share mode excludes access already granted. kModeReadShared (0x111) thus ends with read
  // and write sharing, and can open a file that another program is writing, provided that program
  // shares reading.
  if (!read && (mode & kShareWrite)) share |= FILE_SHARE_READ;
  if (!write && (mode & kShareRead)) share |= FILE_SHARE_WRITE;
  uint32_t access = (read ? GENERIC_READ : 0) | (write ? GENERIC_WRITE : 0);

  bool made = true;
  switch (kind) {
    case kNameTempInSystemTemp: made = MakeTemporaryFileW(nullptr, nullptr, wideName_); break;
    case kNameTempInDirectory: made = MakeTemporaryFileW(given.TextW(), nullptr, wideName_); break;
    case kNameInSystemTemp: wideName_ = JoinPathW(SystemTempDirectoryW().TextW(), given.TextW()); break;
    case kNameTempBesideName:
      made = MakeTemporaryFileW(DirectoryPartW(given.TextW()).TextW(), nullptr, wideName_);
      break;
    case kNameTempWithExtension: made = MakeTemporaryFileW(nullptr, given.TextW(), wideName_); break;
    default: wideName_ = given; break;
  }
  if (!made) {
    DWORD error = GetLastError();
    return Fail(FileErrorFromSystem(error), mode, shown);
  }
  // A plain 8-bit path keeps the caller's spelling; the other kinds report the path actually used,
  // converted back from UTF-16.
  name_ = kind == kNameIsPath && !wideIn ? shown : PathFromWide(wideName_.TextW());

  // Indexed by the two lowest mode bits, so the order must follow kOpenAlways to kCreateAlways:
  // 0x111 & 3 is 1, OPEN_EXISTING.
  static const DWORD kDispositions[4] = {OPEN_ALWAYS, OPEN_EXISTING, CREATE_NEW, CREATE_ALWAYS};
  DWORD disposition = kDispositions[mode & kOpenDispositionMask];
  // The disposition in the mode is ignored for these kinds, so the open does not depend on whether
  // the temporary file already exists.
  if (kind == kNameTempInSystemTemp || kind == kNameTempInDirectory || kind == kNameTempBesideName)
    disposition = CREATE_ALWAYS;

  // A file another program holds is tried again after short waits; any other
  // failure ends the attempt (after the one extra try that 0x40 asks for).
  DWORD error = 0;
  int n = 0;
  void* handle;
  // A file that stays locked gets six tries with five waits of 100 ms. With kOpenRetryOnce the
  // counter rises twice a round after the first, which gives four tries and waits of 150, 100 and
  // 100 ms.
  for (;;) {
    handle = TryOpen(access, share, disposition, attributes);
    if (handle) break;
    error = GetLastError();
    if (mode & kOpenRetryOnce) {
      if (n == 0) {
        gWait(150);
        n = 1;
        continue;
      }
      n++;
    }
    if (error != ERROR_SHARING_VIOLATION || (mode & kOpenNoLockRetry) || n > 4) break;
    n++;
    gWait(100);
  }
  if (!handle) {
    FileError code = FileErrorFromSystem(error);
    // The refinements below call the system again and may change its last error, so the number
    // saved from the open is put back before returning.
    if (code == kFileNoDirectory && DriveMissing(wideName_)) code = kFileNoDrive;
    if (code == kFileAccessDenied && write) {
      DWORD attributesNow = GetFileAttributesW(Win(wideName_));
      if (attributesNow != INVALID_FILE_ATTRIBUTES && (attributesNow & FILE_ATTRIBUTE_READONLY)) code = kFileReadOnly;
    }
    SetLastError(error);
    return Fail(code, mode, shown);
  }

  handle_ = handle;
  mayRead_ = read;
  mayWrite_ = write;
  if ((mode & kOpenInMemory) && !LoadIntoMemory()) {
    // Saved because Close makes system calls of its own. Nothing is written back by it here, as
    // inMemory_ is still false.
    DWORD readError = GetLastError();
    Close();
    SetLastError(readError);
    return Fail(kFileReadFailed, mode, shown);
  }
  if (mode & kOpenAtEnd) SeekFromEnd(0);
  // The disposition has already taken effect by now: a test with kCreateAlways still truncates the
  // file. Name() remains available after the close.
  if (mode & kOpenTestOnly) Close();
  return kFileOk;
}

FileError DiskFile::Fail(FileError code, uint32_t mode, const String& shownName) {
  lastError_.Assign(FileErrorText(code));
  // With kOpenRequired the failure goes to Fatal, which is given the name as the caller passed it,
  // not the resolved path.
  if (mode & kOpenRequired)
    Fatal("Failed to open required file:\r\n%s\r\n\r\n%s", shownName.Text(), lastError_.Text());
  return code;
}

bool DiskFile::LoadIntoMemory() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(H(handle_), &size)) return false;
  if (!CanHold(size.QuadPart)) return false;
  // Filled locally and moved into memory_ only once complete, so a failed read leaves the object's
  // in-memory state unchanged.
  String content;
  if (size.QuadPart > 0) {
    content.SetLength(int32_t(size.QuadPart));
    int32_t done = 0;
    while (done < content.Length()) {
      DWORD got = 0;
      if (!ReadFile(H(handle_), content.Data() + done, DWORD(content.Length() - done), &got, nullptr)) return false;
      // The file became shorter after its size was taken; without this test the loop would never
      // end.
      if (got == 0) return false;
      done += int32_t(got);
    }
  }
  memory_ = static_cast<String&&>(content);
  memoryPosition_ = 0;
  memoryChanged_ = false;
  inMemory_ = true;
  return true;
}

// Must run right after the failing system call, since any other call in between could replace the
// last error it reads.
void DiskFile::SetSystemErrorText() {
  DWORD error = GetLastError();
  lastError_ = SystemErrorText(error);
  if (lastError_.IsEmpty()) lastError_.Assign(FileErrorText(FileErrorFromSystem(error)));
}

bool DiskFile::Read(void* buffer, int32_t n) {
  // Zero bytes succeed before any other check, even on a closed file or with a null buffer.
  if (n == 0) return true;
  if (n < 0) {
    lastError_.Clear();
    lastError_.AppendFormat("Illegal block size %d", n);
    return false;
  }
  if (!buffer) {
    SetError("read(NULL)");
    return false;
  }
  if (!IsOpen()) {
    SetError("File not open");
    return false;
  }
  if (!mayRead_) {
    SetError("Read access denied");
    return false;
  }
  if (inMemory_) {
    // Seek may have put the position beyond the end, hence the first test. With 10 bytes and
    // position 8, a request for 4 fails and the position stays at 8; through the handle, a failed
    // read may already have moved the file pointer and filled part of the buffer.
    if (memoryPosition_ > memory_.Length() || memory_.Length() - memoryPosition_ < n) {
      SetError("Read past end of file");
      return false;
    }
    memcpy(buffer, memory_.Data() + memoryPosition_, size_t(n));
    memoryPosition_ += n;
    return true;
  }
  int32_t done = 0;
  while (done < n) {
    DWORD got = 0;
    if (!ReadFile(H(handle_), static_cast<char*>(buffer) + done, DWORD(n - done), &got, nullptr)) {
      SetSystemErrorText();
      return false;
    }
    if (got == 0) break;
    done += int32_t(got);
  }
  if (done < n) {
    SetError("Read past end of file");
    return false;
  }
  return true;
}

// The result 0 stands for both failure and end of file, and reaching the end sets no error text.
// Through the handle a single ReadFile is made, so fewer than n bytes may come back.
int32_t DiskFile::ReadUpTo(void* buffer, int32_t n) {
  if (n < 1) {
    lastError_.Clear();
    lastError_.AppendFormat("Illegal block size %d", n);
    return 0;
  }
  if (!buffer) {
    SetError("NULL block pointer");
    return 0;
  }
  if (!IsOpen()) {
    SetError("File not open");
    return 0;
  }
  if (!mayRead_) {
    SetError("Read access denied");
    return 0;
  }
  if (inMemory_) {
    int64_t left = memory_.Length() - memoryPosition_;
    if (left <= 0) return 0;
    if (n > left) n = int32_t(left);
    memcpy(buffer, memory_.Data() + memoryPosition_, size_t(n));
    memoryPosition_ += n;
    return n;
  }
  DWORD got = 0;
  if (!ReadFile(H(handle_), buffer, DWORD(n), &got, nullptr)) {
    SetSystemErrorText();
    return 0;
  }
  return int32_t(got);
}

bool DiskFile::Write(const void* buffer, int32_t n) {
  if (n == 0) return true;
  if (n < 0) {
    SetError("Illegal block size");
    return false;
  }
  if (!buffer) {
    SetError("NULL block pointer");
    return false;
  }
  if (!IsOpen()) {
    SetError("File not open");
    return false;
  }
  if (!mayWrite_) {
    SetError("Write access denied");
    return false;
  }
  if (inMemory_) {
    // Checked in 64 bits before the narrowing below, so the new end always fits in int32_t.
    if (memoryPosition_ + n > 2147483647LL - 16) {
      SetError("Not all data could be written");
      return false;
    }
    int32_t end = int32_t(memoryPosition_) + n;
    // Only the part beyond the current end is added: with 10 bytes, position 8 and n = 5, the end
    // is 13 and 3 bytes are appended. Data() is fetched after this, because growing may move the
    // buffer.
    if (end > memory_.Length()) memory_.AppendSpace(end - memory_.Length());
    memcpy(memory_.Data() + memoryPosition_, buffer, size_t(n));
    memoryPosition_ = end;
    memoryChanged_ = true;
    return true;
  }
  const char* p = static_cast<const char*>(buffer);
  for (int32_t done = 0; done < n;) {
    DWORD piece = DWORD(n - done < kWritePiece ? n - done : kWritePiece);
    DWORD written = 0;
    if (!WriteFile(H(handle_), p + done, piece, &written, nullptr)) {
      SetSystemErrorText();
      return false;
    }
    if (written != piece) {
      SetError("Not all data could be written");
      return false;
    }
    done += int32_t(piece);
  }
  // Applies to writes through the handle; in-memory writes have returned earlier.
  if (flushAfterWrite_ && !FlushFileBuffers(H(handle_))) {
    SetSystemErrorText();
    return false;
  }
  return true;
}

bool DiskFile::Seek(int64_t position) {
  if (!IsOpen()) {
    SetError("File not open");
    return false;
  }
  if (inMemory_) {
    if (position < 0) {
      SetError(FileErrorText(kFileBadParameter));
      return false;
    }
    // A position beyond the end is accepted: a read there fails, while a write extends the content
    // up to its own end.
    memoryPosition_ = position;
    return true;
  }
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (!SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN)) {
    SetSystemErrorText();
    return false;
  }
  return true;
}

bool DiskFile::SeekBy(int64_t offset) {
  int64_t now = Position();
  // Position returns -1 after setting the error text, so a failure there is passed on without
  // another message.
  return now >= 0 && Seek(now + offset);
}

bool DiskFile::SeekFromEnd(int64_t offset) {
  int64_t size = Size();
  // The offset is added to the size, so a place inside the file needs a negative one: -2 in a file
  // of 100 bytes gives 98.
  return size >= 0 && Seek(size + offset);
}

int64_t DiskFile::Position() {
  if (!IsOpen()) {
    SetError("File not open");
    return -1;
  }
  if (inMemory_) return memoryPosition_;
  LARGE_INTEGER zero, now;
  zero.QuadPart = 0;
  // Moving by zero from the current place changes nothing but reports where the pointer is.
  if (!SetFilePointerEx(H(handle_), zero, &now, FILE_CURRENT)) {
    SetSystemErrorText();
    return -1;
  }
  return now.QuadPart;
}

int64_t DiskFile::Size() {
  if (!IsOpen()) {
    SetError("File not open");
    return -1;
  }
  // Counts changes that have not yet reached the disk.
  if (inMemory_) return memory_.Length();
  LARGE_INTEGER size;
  if (!GetFileSizeEx(H(handle_), &size)) {
    SetSystemErrorText();
    return -1;
  }
  return size.QuadPart;
}

bool DiskFile::Truncate() {
  if (!IsOpen()) {
    SetError("File not open");
    return false;
  }
  if (!mayWrite_) {
    SetError("Write access denied");
    return false;
  }
  if (inMemory_) {
    // In memory this only shortens; at or past the end the content stays as it is and is not
    // marked as changed.
    if (memoryPosition_ < memory_.Length()) {
      memory_.SetLength(int32_t(memoryPosition_));
      memoryChanged_ = true;
    }
    return true;
  }
  if (!SetEndOfFile(H(handle_))) {
    SetSystemErrorText();
    return false;
  }
  return true;
}

bool DiskFile::Flush() {
  if (!IsOpen()) {
    SetError("File not open");
    return false;
  }
  if (inMemory_) return true;  // the content goes out at Close
  if (!FlushFileBuffers(H(handle_))) {
    SetSystemErrorText();
    return false;
  }
  return true;
}

bool DiskFile::GetLastWriteTime(uint64_t& time) {
  FILETIME written;
  // Tests handle_ because the time comes from the file on disk, even when the content is held in
  // memory.
  if (!handle_) {
    SetError("File not open");
    return false;
  }
  if (!GetFileTime(H(handle_), nullptr, nullptr, &written)) {
    SetSystemErrorText();
    return false;
  }
  time = (uint64_t(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return true;
}

bool DiskFile::SetLastWriteTime(uint64_t time, bool creationToo) {
  if (!handle_) {
    SetError("File not open");
    return false;
  }
  FILETIME written;
  written.dwLowDateTime = DWORD(time);
  written.dwHighDateTime = DWORD(time >> 32);
  // A null pointer tells SetFileTime to leave that time alone, so the access time is never set
  // here.
  if (!SetFileTime(H(handle_), creationToo ? &written : nullptr, nullptr, &written)) {
    SetSystemErrorText();
    return false;
  }
  return true;
}

// Needs a file opened for both reading and writing, unless it is empty or already ends properly.
// The mark at the start decides the unit: two bytes after FF FE or FE FF, otherwise one.
bool DiskFile::EnsureFinalLineEnd() {
  int64_t size = Size();
  if (size < 0) return false;
  if (size == 0) return true;
  unsigned char head[3] = {0, 0, 0};
  int32_t headLength = size < 3 ? int32_t(size) : 3;
  if (!Seek(0) || !Read(head, headLength)) return false;
  bool little = headLength >= 2 && head[0] == 0xFF && head[1] == 0xFE;
  bool big = headLength >= 2 && head[0] == 0xFE && head[1] == 0xFF;
  bool utf8Mark = size == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
  int32_t unit = little || big ? 2 : 1;
  // A file of nothing but its mark has no line to finish, so only the position moves to the end.
  if (((little || big) && size == 2) || utf8Mark) return SeekFromEnd(0);
  unsigned char last[2] = {0, 0};
  if (size < unit || !Seek(size - unit) || !Read(last, unit)) return false;
  // Joins the last unit in the file's byte order: 0A 00 in little-endian and 00 0A in big-endian
  // both give 10, a line feed.
  unsigned value = unit == 1 ? last[0] : little ? unsigned(last[0] | last[1] << 8) : unsigned(last[0] << 8 | last[1]);
  // Done before the test, so that the position is at the end whether or not a line end has to be
  // written.
  if (!SeekFromEnd(0)) return false;
  if (IsLineEnd(value)) return true;
  static const unsigned char k8[2] = {'\r', '\n'};
  static const unsigned char kLe[4] = {'\r', 0, '\n', 0};
  static const unsigned char kBe[4] = {0, '\r', 0, '\n'};
  return unit == 1 ? Write(k8, 2) : Write(little ? kLe : kBe, 4);
}
