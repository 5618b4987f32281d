// The archive: file records packed into a stream, cut into blocks that are
// compressed (and enciphered) independently, on all cores.
#pragma once
#include <vector>

#include "bytes.h"
#include "project.h"

struct BlowfishState;
class Progress;

struct Archive {
  Bytes bytes;                     // the chain of blocks
  std::vector<uint32_t> fileSizes; // header item 11
  size_t blockCount = 0;
};

// Record body of one file (without its length prefix).
Bytes FileRecord(const FileEntry& file, const Bytes& data);
// `cipher` is null when the package is not enciphered.
Archive WriteArchive(const Project& project, const BlowfishState* cipher, Progress& progress);
// Splits a record stream into unpacked blocks: at most blockSize bytes each,
// and a record's 4-byte length never split between two blocks.
std::vector<Bytes> CutBlocks(const std::vector<Bytes>& records, uint32_t blockSize);
