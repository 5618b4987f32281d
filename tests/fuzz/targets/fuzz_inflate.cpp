// The package layer's inflater against zlib on any input: it must not fault,
// and it must give the bytes zlib gives before zlib stops (at the stream's
// end, at damage or where the input runs out).
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "package/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Deflate gives at most 258 bytes for a symbol of at least a bit.
  static std::vector<uint8_t> expected;
  expected.resize(size * 8 * 258 + 1024);
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) abort();
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  z.next_out = expected.data();
  z.avail_out = uInt(expected.size());
  inflate(&z, Z_NO_FLUSH);
  size_t produced = z.total_out;
  inflateEnd(&z);

  String out;
  if (!InflatePackageData(data, size, out)) abort();
  if (size_t(out.Length()) != produced) abort();
  if (produced && memcmp(out.Data(), expected.data(), produced) != 0) abort();
  return 0;
}
