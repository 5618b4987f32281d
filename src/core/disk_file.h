// The library's file object and its numbered errors. Every failure leaves a
// text in LastErrorText() that callers show next to the file name.
#pragma once
#include "core/string.h"
#include "core/types.h"

enum FileError : int32_t {
  kFileOk = 0,
  kFileUnknownError = 1,
  kFileBadName = 2,
  kFileNotFound = 3,
  kFileNoDirectory = 4,
  kFileLocked = 5,
  kFileReadFailed = 6,
  kFileWriteFailed = 7,
  kFileTooManyOpen = 8,
  kFileBadParameter = 9,
  kFileExists = 10,
  kFileTooManyIndexed = 11,
  kFileAccessDenied = 12,
  kFileReadOnly = 13,
  kFileCorrupt = 14,
  kFileDeleteFailed = 15,
  kFileTooLarge = 16,
  kFileAborted = 17,
  kFileDirectoryFailed = 18,
  kFileBadNetworkPath = 19,
  kFileNotReady = 20,
  kFileNoDrive = 21,
};

// Fixed English text; unknown codes read as code 1.
const char* FileErrorText(int32_t code);
// The code for a Win32 error number. ERROR_PATH_NOT_FOUND gives 4 and
// ERROR_ACCESS_DENIED 12 here; opening refines them to 21 and 13 by asking the
// system about the drive and the file.
FileError FileErrorFromSystem(uint32_t systemError);

// Open-mode word.
enum : uint32_t {
  kOpenAlways = 0x0,    // creating the file if missing
  kOpenExisting = 0x1,
  kCreateNew = 0x2,     // failing if it exists
  kCreateAlways = 0x3,  // truncating an existing file
  kOpenDispositionMask = 0x3,
  kOpenNoRead = 0x8,
  kOpenNoWrite = 0x10,
  kOpenRequired = 0x20,      // any failure is fatal
  kOpenRetryOnce = 0x40,     // after any first failure wait 150 ms and try again
  kOpenInMemory = 0x80,
  kShareRead = 0x100,
  kShareWrite = 0x200,
  kOpenAtEnd = 0x400,
  kOpenTestOnly = 0x800,     // close again right after a successful open
  kOpenNoLockRetry = 0x1000,
  kOpenWideName = 0x2000,
  kNameKindMask = 0xE0000000,
  kNameIsPath = 0x00000000,
  kNameTempInSystemTemp = 0x20000000,   // name unused
  kNameTempInDirectory = 0x40000000,    // name is the directory
  kNameInSystemTemp = 0x60000000,       // name is relative to the temporary folder
  kNameTempBesideName = 0x80000000,     // in the directory part of the name
  kNameTempWithExtension = 0xA0000000,  // name is the extension
};

// The usual modes.
enum : uint32_t {
  kModeReadShared = kOpenExisting | kOpenNoWrite | kShareRead,        // 0x111
  kModeWriteNew = kCreateAlways,                                        // 0x3
  kModeReadWriteShared = kOpenExisting | kShareRead | kShareWrite,     // 0x301
};

enum : uint32_t { kAttributeNormal = 0x80, kAttributeSequentialScan = 0x8000000 };

// Waits between tries of a locked file go through here, so that a test can
// count them. nullptr restores the real sleep; returns the previous one.
typedef void (*FileWaitFunction)(uint32_t milliseconds);
FileWaitFunction SetFileWaitFunction(FileWaitFunction wait);

class DiskFile {
 public:
  DiskFile();
  ~DiskFile();
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  // `name` is 8-bit (`|`-UTF-8 or ANSI), or UTF-16 with kOpenWideName; for
  // the temporary kinds it names the directory or extension as the kind says,
  // and Name() is the file actually made.
  FileError Open(const char* name, uint32_t mode, uint32_t attributes = kAttributeNormal);
  FileError OpenW(const wchar16* name, uint32_t mode, uint32_t attributes = kAttributeNormal);
  // Changed in-memory content is written back first; a failure there is not
  // reported.
  void Close();

  bool Read(void* buffer, int32_t n);          // exactly n bytes
  int32_t ReadUpTo(void* buffer, int32_t n);   // bytes read, 0 on failure
  bool Write(const void* buffer, int32_t n);
  bool Write(const String& bytes) { return Write(bytes.Data(), bytes.Length()); }

  bool Seek(int64_t position);  // from the start
  bool SeekBy(int64_t offset);  // from the current position
  bool SeekFromEnd(int64_t offset);
  int64_t Position();
  int64_t Size();
  bool Truncate();  // at the current position
  bool Flush();
  // FILETIME units (100 ns since 1601, universal time).
  bool GetLastWriteTime(uint64_t& time);
  // With `creationToo` the creation time becomes the same.
  bool SetLastWriteTime(uint64_t time, bool creationToo = false);
  // Appends "\r\n" in the file's own form (8-bit, UTF-16 LE or BE) unless it
  // ends in CR or LF, holds only a byte-order mark, or is empty.
  bool EnsureFinalLineEnd();

  bool IsOpen() const { return handle_ != nullptr || inMemory_; }
  bool MayRead() const { return mayRead_; }
  bool MayWrite() const { return mayWrite_; }
  bool InMemory() const { return inMemory_; }
  const String& MemoryContent() const { return memory_; }
  void SetFlushAfterWrite(bool on) { flushAfterWrite_ = on; }
  const String& Name() const { return name_; }
  const String& WideName() const { return wideName_; }
  const String& LastErrorText() const { return lastError_; }

 private:
  FileError OpenAny(const void* name, uint32_t mode, uint32_t attributes);
  FileError Fail(FileError code, uint32_t mode, const String& shownName);
  void* TryOpen(uint32_t access, uint32_t share, uint32_t disposition, uint32_t attributes);
  bool LoadIntoMemory();
  void SetSystemErrorText();
  void SetError(const char* text) { lastError_.Assign(text); }

  void* handle_;
  String name_;
  String wideName_;
  String lastError_;
  bool mayRead_;
  bool mayWrite_;
  bool inMemory_;
  String memory_;
  int64_t memoryPosition_;
  bool memoryChanged_;
  bool flushAfterWrite_;
};

// Whole-file helpers.
FileError LoadFile(const char* name, String& content);
FileError LoadFileW(const wchar16* name, String& content);
FileError SaveFile(const char* name, const void* bytes, int32_t length);
FileError SaveFileW(const wchar16* name, const void* bytes, int32_t length);
bool HasSameContent(const char* name, const void* bytes, int64_t length);
bool HasSameContentW(const wchar16* name, const void* bytes, int64_t length);
// Copies `length` bytes from the current position of `from` to that of `to`.
bool CopyFileRange(DiskFile& from, DiskFile& to, int64_t length);
