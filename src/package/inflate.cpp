#include "package/inflate.h"

#include <zlib.h>

#include "common/package_format.h"
#include "core/memory.h"

namespace {

void* TryAllocateBlock(size_t size) { return TryAllocate(nullptr, size); }

InflateMemory gMemory = {TryAllocateBlock, Release};

voidpf ZlibAllocate(voidpf, uInt items, uInt size) { return gMemory.allocate(size_t(items) * size); }
void ZlibRelease(voidpf, voidpf block) { gMemory.release(block); }

}  // namespace

InflateMemory SetInflateMemory(InflateMemory memory) {
  InflateMemory old = gMemory;
  gMemory = memory;
  return old;
}

bool InflatePackageData(const uint8_t* data, size_t size, String& out, int32_t limit) {
  out.SetLength(0);
  z_stream z = {};
  z.zalloc = ZlibAllocate;
  z.zfree = ZlibRelease;
  if (inflateInit(&z) != Z_OK) return false;
  int64_t reserve = int64_t(size) * 3 + 1024;
  if (reserve > limit) reserve = limit;
  String buffer;
  buffer.SetLength(int32_t(reserve));
  int32_t used = 0;
  bool ok = true;
  bool done = false;
  size_t fed = 0;
  while (!done && fed < size) {
    size_t piece = size - fed < size_t(kInflatePiece) ? size - fed : size_t(kInflatePiece);
    z.next_in = const_cast<Bytef*>(data + fed);
    z.avail_in = uInt(piece);
    fed += piece;
    do {
      if (buffer.Length() - used < kInflatePiece) {
        if (buffer.Length() >= limit) {
          ok = false;
          done = true;
          break;
        }
        int64_t grown = int64_t(buffer.Length()) * 2;
        if (grown > limit) grown = limit;
        buffer.SetLength(int32_t(grown));
      }
      int32_t room = buffer.Length() - used;
      if (room > kInflatePiece) room = kInflatePiece;
      z.next_out = reinterpret_cast<Bytef*>(buffer.Data() + used);
      z.avail_out = uInt(room);
      int rc = inflate(&z, Z_NO_FLUSH);
      used += room - int32_t(z.avail_out);
      if (rc == Z_STREAM_ERROR || rc == Z_MEM_ERROR) {
        ok = false;
        done = true;
      } else if (rc == Z_BUF_ERROR) {
        // No progress with this input: the piece ran out just as the output
        // filled. The next piece goes on; after the last one, what has been
        // produced is all there is.
        break;
      } else if (rc != Z_OK) {
        // End of stream, or a result that is not examined: stop with what
        // has been produced.
        done = true;
      }
      if (done) break;
    } while (z.avail_in > 0 || z.avail_out == 0);
  }
  inflateEnd(&z);
  if (!ok) return false;
  buffer.SetLength(used);
  out = static_cast<String&&>(buffer);
  return true;
}
