// Whole-file helpers over DiskFile: load, save, compare, copy a range.
#include <cstring>

#include "core/char_class.h"
#include "core/disk_file.h"
#include "core/memory.h"

namespace {

// Loads, saves, compares and copies file content through short-lived DiskFile objects, whose
// destructor closes the file on every return path. The 8-bit and UTF-16 entry points share one
// body each: the name travels as an untyped pointer, and the kOpenWideName bit tells DiskFile how
// to read it. Comparing and copying go through a stack block of this size, so neither needs memory
// for the whole file.
const int32_t kBlock = 4096;

bool IsBlank(const char* name) {
  if (!name) return true;
  for (; *name; name++)
    if (!IsWhite((unsigned char)*name)) return false;
  return true;
}

bool IsBlankW(const wchar16* name) {
  if (!name) return true;
  for (; *name; name++)
    if (!IsWhite(*name)) return false;
  return true;
}

FileError Load(const void* name, uint32_t wide, String& content) {
  // Emptied before opening, so that a failed load never leaves the caller with old content.
  content.SetLength(0);
  DiskFile file;
  FileError opened = file.Open(static_cast<const char*>(name), kModeReadShared | wide, kAttributeSequentialScan);
  if (opened != kFileOk) return opened;
  int64_t size = file.Size();
  if (size < 0) return kFileReadFailed;
  // Keeps the size within int32_t, with 16 bytes to spare, for the casts below.
  if (size >= 2147483648LL - 16) return kFileTooLarge;
  if (size == 0) return kFileOk;
  // String grows through the allocator that dies; ask first without it.
  void* probe = TryAllocate(nullptr, size_t(size) + 8);
  if (!probe) return kFileTooLarge;
  Release(probe);
  content.SetLength(int32_t(size));
  if (!file.Read(content.Data(), int32_t(size))) {
    content.SetLength(0);
    return kFileReadFailed;
  }
  return kFileOk;
}

FileError Save(const void* name, uint32_t wide, const void* bytes, int32_t length) {
  DiskFile file;
  // This mode truncates an existing file at once, so a write that fails later does not bring the
  // old content back.
  FileError opened = file.Open(static_cast<const char*>(name), kModeWriteNew | wide);
  if (opened != kFileOk) return opened;
  return file.Write(bytes, length) ? kFileOk : kFileWriteFailed;
}

bool SameContent(const void* name, uint32_t wide, const void* bytes, int64_t length) {
  DiskFile file;
  if (file.Open(static_cast<const char*>(name), kModeReadShared | wide) != kFileOk) return false;
  // Different sizes settle the answer before anything is read, and two empty contents are equal
  // without touching `bytes`.
  if (file.Size() != length) return false;
  char block[kBlock];
  const char* expected = static_cast<const char*>(bytes);
  for (int64_t done = 0; done < length;) {
    int32_t n = length - done < kBlock ? int32_t(length - done) : kBlock;
    if (!file.Read(block, n) || memcmp(block, expected + done, size_t(n)) != 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

FileError LoadFile(const char* name, String& content) { return Load(name, 0, content); }
FileError LoadFileW(const wchar16* name, String& content) { return Load(name, kOpenWideName, content); }

FileError SaveFile(const char* name, const void* bytes, int32_t length) {
  if (IsBlank(name)) return kFileBadName;
  return Save(name, 0, bytes, length);
}

FileError SaveFileW(const wchar16* name, const void* bytes, int32_t length) {
  if (IsBlankW(name)) return kFileBadName;
  return Save(name, kOpenWideName, bytes, length);
}

bool HasSameContent(const char* name, const void* bytes, int64_t length) {
  return SameContent(name, 0, bytes, length);
}

bool HasSameContentW(const wchar16* name, const void* bytes, int64_t length) {
  return SameContent(name, kOpenWideName, bytes, length);
}

bool CopyFileRange(DiskFile& from, DiskFile& to, int64_t length) {
  char block[kBlock];
  for (int64_t left = length; left > 0;) {
    int32_t n = left < kBlock ? int32_t(left) : kBlock;
    // Read wants the full block, so a source that ends early gives false, with the earlier blocks
    // already written to `to`.
    if (!from.Read(block, n) || !to.Write(block, n)) return false;
    left -= n;
  }
  return true;
}
