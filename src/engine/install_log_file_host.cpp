// The host has no DiskFile: the log's files are plain stdio files there. A
// Windows path's backslashes become slashes; nothing is shown to a user.
#include <cstdio>

#include "engine/install_log.h"

namespace {

// The cast holds because OpenInstallLog below stores nothing but a FILE pointer or null.
FILE* Temporary() { return static_cast<FILE*>(CurrentInstallLog().temporary); }

String HostPath(const wchar16* pathW) {
  String path;
  // For example, a UTF-16 path data\Install.LOG becomes data/Install.LOG in UTF-8.
  FromWide(pathW, LengthOfW(pathW), path, kCodePageUtf8);
  path.ReplaceChar('\\', '/');
  return path;
}

}  // namespace

bool OpenInstallLog() {
  // An earlier log must be closed first, or its stream would leak when the pointer is replaced.
  CloseInstallLog();
  CurrentInstallLog().temporary = tmpfile();  // deleted when closed
  return IsInstallLogOpen();
}

bool IsInstallLogOpen() { return Temporary() != nullptr; }

void CloseInstallLog() {
  if (!Temporary()) return;
  fclose(Temporary());
  // Clearing the pointer makes a second close do nothing and makes later writes return false.
  CurrentInstallLog().temporary = nullptr;
}

bool WriteInstallLogBytes(const char* bytes, int32_t length) {
  // A negative length would turn into a huge size_t in fwrite.
  if (!Temporary() || length < 0) return false;
  return fwrite(bytes, 1, size_t(length), Temporary()) == size_t(length);
}

bool AppendInstallLogRecord(const wchar16* pathW, const String& header, const String& tail) {
  FILE* out = fopen(HostPath(pathW).Text(), "ab");
  if (!out) return false;
  // The starting position of an append stream is not the same everywhere, so it is moved to the
  // end before ftell tells whether the file holds text.
  fseek(out, 0, SEEK_END);
  if (ftell(out) > 0) fputs(kInstallLogSeparator, out);
  fwrite(header.Data(), 1, size_t(header.Length()), out);
  if (FILE* log = Temporary()) {
    // A stream must be flushed or repositioned between writing and reading. The seek after the
    // loop returns it to the end for later appends.
    fflush(log);
    rewind(log);
    char block[4096];
    for (size_t n; (n = fread(block, 1, sizeof block, log)) > 0;) fwrite(block, 1, n, out);
    fseek(log, 0, SEEK_END);
  }
  fwrite(tail.Data(), 1, size_t(tail.Length()), out);
  fclose(out);
  return true;
}

// A stdio temporary file goes when it is closed: the host keeps none.
String KeepInstallLog(const String&) {
  CloseInstallLog();
  return String();
}

bool OpenForUser(const String&, const String&, const String&) { return false; }

bool AppendToFileRetrying(const wchar16* pathW, const String& bytes, int, uint32_t) {
  FILE* out = fopen(HostPath(pathW).Text(), "ab");
  if (!out) return false;
  bool written = fwrite(bytes.Data(), 1, size_t(bytes.Length()), out) == size_t(bytes.Length());
  // The close comes first so that it happens even after a short write; it also flushes, so its
  // failure counts as a failed write.
  return fclose(out) == 0 && written;
}
