// The engine's own file as the section walk reads it, and the uninstaller
// image made of it: whatever the PE header and section table say, the walk
// reads only inside the file and the image keeps to the bytes it was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "package/engine_image.h"

namespace {

struct File {
  const uint8_t* data;
  size_t size;
};

bool ReadAt(void* context, int64_t position, void* out, int32_t n) {
  const File& f = *static_cast<const File*>(context);
  if (position < 0 || n < 0 || uint64_t(position) + uint64_t(n) > f.size) return false;
  std::memcpy(out, f.data + position, size_t(n));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  File file{data, size};
  PackageSection section;
  if (FindPackageSection(ReadAt, &file, int64_t(size), section) != 0) return 0;
  if (MappedPackageSize(section) > section.rawSize) abort();
  // The engine makes the uninstaller of the bytes before the section and
  // those after it, as far as the file holds them.
  const uint64_t end = uint64_t(section.rawPosition) + section.rawSize;
  if (section.rawPosition > size) return 0;
  String before(reinterpret_cast<const char*>(data), int32_t(section.rawPosition));
  String trailing;
  if (end < size) trailing.Assign(reinterpret_cast<const char*>(data + end), int32_t(size - end));
  const int32_t given = before.Length() + trailing.Length();
  MakeUninstallerImage(section, before, trailing);
  if (before.Length() > given) abort();
  return 0;
}
