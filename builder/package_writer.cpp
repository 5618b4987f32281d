#include "package_writer.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "build_error.h"
#include "common/blowfish.h"
#include "common/checksum.h"
#include "common/package_format.h"
#include "common/scramble.h"
#include "pe_image.h"
#include "progress.h"
#include "running_sums.h"
#include "settings_writer.h"
#include "zlib_stream.h"

namespace {

// A key that depends only on the package's content keeps builds repeatable.
void DeriveKey(const Bytes& settings, uint8_t key[8]) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : settings) h = (h ^ b) * 0x100000001B3ull;
  for (int i = 0; i < 8; ++i) key[i] = uint8_t(h >> (8 * i));
}

size_t HeaderSize(const Project& p) {
  size_t n = 4 + sizeof(kEngineFormatVersion) + 4 * 8 + 4 * p.files.size();
  if (p.build.blowfish) n += kPackageKeyBytes;
  return n;
}

}  // namespace

namespace {

// The flags that follow from the build options are set here, so that a
// project made in code cannot contradict its own options.
Project WithDerivedFlags(const Project& given) {
  Project p = given;
  const uint64_t compressed = FlagMask(kFlagCompressedBlocks);
  p.settings.productFlags = p.build.compress ? p.settings.productFlags | compressed : p.settings.productFlags & ~compressed;
  const uint32_t enciphered = 1u << kFlags2Enciphered;
  p.productFlags2 = p.build.blowfish ? p.productFlags2 | enciphered : p.productFlags2 & ~enciphered;
  p.settings.archiveAtEnd = p.build.archiveAtEnd;
  return p;
}

// The package's data starts on a page of the file: a loader can then map
// it from the file as it is read (Wine reads any section that is not so
// placed into memory of the process's own at start-up, the whole package at
// once). The gap before it is zeros outside every section.
void PlaceOnPageBoundary(SectionPlan& plan) {
  const uint32_t page = 4096;
  if (plan.rawPointer % page == 0) return;
  plan.rawPointer = AlignUp(plan.rawPointer, page);
  plan.prefix.resize(plan.rawPointer, 0);
  StoreU32(&plan.prefix[plan.entryOffset + 20], plan.rawPointer);
}

}  // namespace

// Under Wine an installer of 1,793 MiB with files of 64 MiB installs and one
// of 1,985 MiB does not load; real Windows places its libraries lower, hence
// the margin.
const uint64_t kMaxEngineSpace = uint64_t(1750) << 20;

EngineSpace EngineSpaceFor(uint64_t sectionEnd, uint64_t sectionRaw, uint64_t fileSize, bool uninstallerImage,
                           uint64_t largest) {
  EngineSpace s;
  // The loader maps the file up to the end of the package's section; an
  // archive at the end lies beyond it and is read block by block.
  s.image = sectionEnd;
  // The uninstaller image is the file without the package's section, read
  // whole at start-up, an archive after the section included.
  if (uninstallerImage) s.copy = fileSize - sectionRaw;
  s.largest = largest;
  return s;
}

void CheckEngineSpace(const Project& project, const EngineSpace& s) {
  if (s.Total() <= kMaxEngineSpace) return;
  auto mib = [](uint64_t n) { return std::to_string((n + (1 << 20) - 1) >> 20) + " MiB"; };
  std::string parts = "the installer's image " + mib(s.image);
  if (s.copy) parts += ", the copy of the installer that the uninstaller image is made from " + mib(s.copy);
  parts += ", its largest file " + mib(s.largest);
  std::string hint;
  const bool uninstallerImage = (project.productFlags2 >> kFlags2MakeUninstallerImage) & 1;
  if (!project.build.archiveAtEnd && !uninstallerImage) {
    hint = ", or set build.archive_at_end = true: the archive then stays in the file and is read block by block";
  }
  throw BuildError(project.file.u8string() + ": the engine would hold " + mib(s.Total()) + " at once (" + parts +
                   "); a 32-bit program, it can hold at most " + mib(kMaxEngineSpace) +
                   ": split the product into several installers" + hint);
}

BuildResult BuildInstaller(const Project& given, const Bytes& engine, const std::string& engineName,
                           Progress& progress) {
  const Project project = WithDerivedFlags(given);
  SectionPlan plan = PlanSection(engine, engineName, kPackageSectionName);
  PlaceOnPageBoundary(plan);
  Bytes settings = WriteSettings(project);
  uint32_t settingsWord = PackageChecksum(settings.data(), settings.size());

  const bool enciphered = project.build.blowfish;
  uint8_t key[8];
  BlowfishState cipher;
  if (enciphered) {
    if (project.build.keyGiven) {
      std::copy(project.build.key, project.build.key + 8, key);
    } else {
      DeriveKey(settings, key);
    }
    BlowfishSetKey(cipher, key, 8);
  }
  Archive archive = WriteArchive(project, enciphered ? &cipher : nullptr, progress);
  progress.Stage("Writing the installer", 1);

  const size_t header = HeaderSize(project);
  const uint32_t unit = plan.unit;
  const int level = project.build.level;
  Bytes packed;
  size_t overhang = 0;  // archive bytes inside the section's raw data (archiveAtEnd)
  if (!project.build.archiveAtEnd) {
    packed = Deflate(settings.data(), settings.size(), level);
  } else {
    // The archive runs from the end of the settings to the end of the file,
    // so the section's raw data must end there too: the settings stream is
    // padded to meet the alignment. Enciphered blocks are multiples of 8 and
    // the header is odd in length, so there a few archive bytes remain
    // inside the section.
    size_t minimum = PaddedDeflateMinimum(settings.data(), settings.size(), level);
    if (!enciphered) {
      size_t total = AlignUp(header + minimum, unit) - header;
      packed = *DeflateToSize(settings.data(), settings.size(), level, total);
    } else {
      size_t gap = (8 - header % 8) % 8;
      size_t sealed = AlignUp(header + gap + BlowfishSealedSize(minimum), unit) - gap - header;
      packed = *DeflateToSize(settings.data(), settings.size(), level, sealed - 4);
      overhang = gap;
      if (archive.size < overhang) {
        throw BuildError(project.file.u8string() +
                         ": build.archive_at_end: an enciphered package without files cannot place its archive at the end; "
                         "switch archive_at_end off");
      }
    }
  }
  Bytes stored;
  if (enciphered) {
    stored.resize(BlowfishSealedSize(packed.size()));
    BlowfishSeal(cipher, packed.data(), packed.size(), stored.data());
  } else {
    stored = packed;
    ScrambleXor(stored.data(), stored.size(), settingsWord);
  }
  if (stored.empty() || stored.size() >= kMaxStoredSettings) {
    throw BuildError(project.file.u8string() + ": the settings are " + std::to_string(stored.size()) +
                     " bytes when packed; the installer accepts less than 50 MiB (make the bitmaps, icons and texts smaller)");
  }

  ByteWriter w;
  w.U32(kPackageMagic);
  w.Text(kEngineFormatVersion);
  w.U32(project.productFlags2);
  w.U32(uint32_t(stored.size()));
  w.U32(settingsWord);
  size_t engineSumAt = w.size();
  w.U32(0);  // engine checksum, once the headers are final
  w.I32(int32_t(header + stored.size() + archive.size));
  w.I32(int32_t(project.files.size()));
  w.I32(int32_t(archive.size));
  w.U32(archive.checksum);
  for (uint32_t size : archive.fileSizes) w.U32(size);
  if (enciphered) w.Raw(key, 8);
  if (w.size() != header) throw BuildError("internal: header size mismatch");
  w.Raw(stored);

  size_t sectionBytes = project.build.archiveAtEnd ? w.size() + overhang : w.size() + size_t(archive.size);
  uint32_t rawSize = AlignUp(sectionBytes, unit);
  if (project.build.archiveAtEnd && rawSize != sectionBytes) throw BuildError("internal: section not aligned");
  FinishSectionHeader(plan, rawSize);
  const uint64_t packageBytes = w.size() + archive.size;
  if (packageBytes > 0x7FFFFFFFu) throw BuildError("the package (header, settings and archive) is larger than the 2 GiB it can hold");
  uint64_t largest = 0;
  for (uint32_t size : archive.fileSizes) largest = std::max<uint64_t>(largest, size);
  const uint64_t sectionEnd = uint64_t(plan.rawPointer) + rawSize;
  CheckEngineSpace(project, EngineSpaceFor(sectionEnd, rawSize, std::max(sectionEnd, plan.rawPointer + packageBytes),
                                           (project.productFlags2 >> kFlags2MakeUninstallerImage) & 1, largest));

  const PeLayout& pe = plan.layout;
  uint32_t engineSum = PackageChecksum(plan.prefix.data() + pe.peOffset + kEngineChecksumFrom,
                                       plan.prefix.size() - pe.peOffset - kEngineChecksumFrom);
  w.PatchU32(engineSumAt, engineSum);

  BuildResult r;
  r.head = std::move(plan.prefix);
  r.head.insert(r.head.end(), w.bytes().begin(), w.bytes().end());
  r.archive = std::move(archive.blocks);
  if (!project.build.archiveAtEnd) r.zeros = plan.rawPointer + size_t(rawSize) - r.head.size() - size_t(archive.size);
  r.size = r.head.size() + archive.size + r.zeros;
  const size_t sumAt = pe.ChecksumOffset();
  StoreU32(&r.head[sumAt], 0);
  PeImageSum image;
  image.Add(r.head.data(), r.head.size());
  for (const Bytes& b : r.archive) image.Add(b.data(), b.size());
  image.AddZeros(r.zeros);
  StoreU32(&r.head[sumAt], image.Value());
  r.settingsStored = stored.size();
  r.archiveBytes = size_t(archive.size);
  r.blocks = r.archive.size();
  progress.Done();
  return r;
}

Bytes BuildResult::Installer() const {
  Bytes out;
  out.reserve(size_t(size));
  out.insert(out.end(), head.begin(), head.end());
  for (const Bytes& b : archive) out.insert(out.end(), b.begin(), b.end());
  out.resize(out.size() + zeros, 0);
  return out;
}

void BuildResult::Write(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  auto put = [&](const Bytes& b) { out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size())); };
  put(head);
  for (const Bytes& b : archive) put(b);
  if (zeros) put(Bytes(zeros, 0));
  out.close();
  if (!out) throw BuildError(file.u8string() + ": cannot write the file");
}
