// The archive: file records packed into a stream, cut into blocks that are
// compressed (and enciphered) independently, on all cores.
#pragma once
#include <vector>

#include "bytes.h"
#include "project.h"

struct BlowfishState;
class Progress;

// Bytes in front of each block for its stored size and checksum.
const size_t kBlockHead = 8;

struct Archive {
  std::vector<Bytes> blocks;        // the chain, in order, each with its head
  std::vector<uint32_t> fileSizes;  // header item 11
  uint64_t size = 0;                // of the chain
  uint32_t checksum = 0;            // of the chain
  Bytes Joined() const;
};

// `cipher` is null when the package is not enciphered.
Archive WriteArchive(const Project& project, const BlowfishState* cipher, Progress& progress);
// Splits a record stream into unpacked blocks: at most blockSize bytes each,
// and a record's 4-byte length never split between two blocks.
std::vector<Bytes> CutBlocks(const std::vector<Bytes>& records, uint32_t blockSize);
