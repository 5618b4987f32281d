// The least any installer must do under Wine, for the bench to measure
// against: create the folders of a tree and write its files from one blob
// (CreateFileW, WriteFile, SetFileTime, CloseHandle a file), nothing else.
// With --inflate the blob is one zlib stream, inflated in one pass before the
// files are written: the least an installer of compressed data must do.
//
//   floor.exe [--inflate] BLOB TARGET
//
// The blob is written by tests/bench/bench.py, all numbers little-endian:
//   u32 folders, then each: u16 length (UTF-16 units), its relative path;
//   u32 files, then each: u16 length, its relative path, u64 size,
//       u64 FILETIME (the last write), the bytes.
// A compressed blob is u64 (the plain blob's size) followed by the stream.
// Exit code 0 when every file was written, 1 otherwise; 2 for a usage error.
#include <windows.h>
#include <zlib.h>

#include <cstring>

namespace {

struct Cursor {
  const unsigned char* at;
  const unsigned char* end;
  bool Take(void* out, size_t n) {
    if (size_t(end - at) < n) return false;
    memcpy(out, at, n);
    at += n;
    return true;
  }
};

// target + "\" + the relative name from the blob, in one buffer.
bool Join(Cursor& c, const wchar_t* target, size_t target_len, wchar_t* out, size_t out_len) {
  unsigned short n;
  if (!c.Take(&n, 2) || target_len + 1 + n + 1 > out_len) return false;
  memcpy(out, target, target_len * sizeof(wchar_t));
  out[target_len] = L'\\';
  if (!c.Take(out + target_len + 1, n * sizeof(wchar_t))) return false;
  out[target_len + 1 + n] = 0;
  return true;
}

const unsigned char* Inflated(const unsigned char* z, size_t z_size, size_t* size) {
  unsigned long long plain;
  if (z_size < 8) return nullptr;
  memcpy(&plain, z, 8);
  if (plain > 0x7FFFFFFF) return nullptr;
  unsigned char* out = static_cast<unsigned char*>(VirtualAlloc(nullptr, size_t(plain), MEM_COMMIT, PAGE_READWRITE));
  if (!out) return nullptr;
  z_stream s;
  memset(&s, 0, sizeof s);
  if (inflateInit(&s) != Z_OK) return nullptr;
  s.next_in = const_cast<unsigned char*>(z + 8);
  s.avail_in = uInt(z_size - 8);
  s.next_out = out;
  s.avail_out = uInt(plain);
  int r = inflate(&s, Z_FINISH);
  inflateEnd(&s);
  if (r != Z_STREAM_END || s.avail_out != 0) return nullptr;
  *size = size_t(plain);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool inflate_first = argc == 4 && wcscmp(argv[1], L"--inflate") == 0;
  if (argc != 3 && !inflate_first) return 2;
  const wchar_t* blob_name = argv[argc - 2];
  const wchar_t* target = argv[argc - 1];
  size_t target_len = wcslen(target);

  HANDLE f = CreateFileW(blob_name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  DWORD high = 0;
  size_t size = GetFileSize(f, &high);
  HANDLE map = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const unsigned char* blob = map ? static_cast<const unsigned char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0)) : nullptr;
  if (!blob || high) return 1;
  if (inflate_first && !(blob = Inflated(blob, size, &size))) return 1;

  Cursor c{blob, blob + size};
  static wchar_t path[32768];
  CreateDirectoryW(target, nullptr);
  unsigned folders, files;
  if (!c.Take(&folders, 4)) return 1;
  for (unsigned i = 0; i < folders; i++) {
    if (!Join(c, target, target_len, path, 32768)) return 1;
    CreateDirectoryW(path, nullptr);
  }
  if (!c.Take(&files, 4)) return 1;
  for (unsigned i = 0; i < files; i++) {
    unsigned long long length;
    FILETIME written;
    if (!Join(c, target, target_len, path, 32768) || !c.Take(&length, 8) || !c.Take(&written, 8) ||
        length > size_t(c.end - c.at))
      return 1;
    HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    DWORD done = 0;
    bool ok = length == 0 || (WriteFile(out, c.at, DWORD(length), &done, nullptr) && done == length);
    ok = SetFileTime(out, nullptr, nullptr, &written) && ok;
    CloseHandle(out);
    if (!ok) return 1;
    c.at += length;
  }
  return 0;
}
