#include <windows.h>

#include "common/exit_codes.h"
#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/fatal.h"
#include "engine/corrupt_package.h"
#include "engine/load_package.h"
#include "engine/open_package.h"
#include "engine/setup_state.h"
#include "package/engine_image.h"

namespace {

// The reader handed to FindPackageSection, with the DiskFile as its context; a failed seek counts
// as a failed read.
bool ReadAt(void* context, int64_t position, void* out, int32_t n) {
  DiskFile* file = static_cast<DiskFile*>(context);
  return file->Seek(position) && file->Read(out, n);
}

String ModuleFileName() {
  // One character more than the call may fill, and zeroed, so the name is terminated even when it
  // is cut off.
  char name[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, name, MAX_PATH);
  return String(name);
}

void Check(SetupState& state, int code) {
  if (code) ReportCorruptPackage(state, code);
}

}  // namespace

void OpenPackage(SetupState& state, LoadSystem& system) {
  String path = SelfPathFromCommandLine(GetCommandLineA(), ModuleFileName().Text());
  DiskFile* file = new DiskFile;
  FileError error = file->Open(path.Text(), kModeReadShared);
  if (error != kFileOk) {
    path = ModuleFileName();
    error = file->Open(path.Text(), kModeReadShared);
    if (error != kFileOk) {
      FatalWithCode(kExitCorruptPackage, "Error code 1: The installer could not open itself.\r\nFilename: %s\r\nError #%d: %s", path.Text(),
            int(error), file->LastErrorText().Text());
    }
  }
  state.selfPath = path;
  state.selfFile = file;
  state.selfFileSize = file->Size();

  PackageSection& section = state.section;
  int code = FindPackageSection(ReadAt, file, state.selfFileSize, section);
  if (code == kNoPackageSection) {
    FatalWithCode(kExitCorruptPackage, "%s",
          "This program performs installations and uninstallations.\r\nThere is no installation data present.\r\n"
          "No uninstallation parameters were specified.\r\n\r\nYou should not delete this program or execute it "
          "directly.");
  }
  Check(state, code);
  if (!file->Seek(section.rawPosition)) ReportCorruptPackage(state, kCorruptCannotSeekSection);
  state.packageBase = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr)) + section.virtualAddress;
  state.packageSize = MappedPackageSize(section);

  String version;
  code = LoadPackage(state, version, system);
  if (code == kPackageVersionMismatch) FatalWithCode(kExitCorruptPackage, "%s", VersionMismatchText(state, version).Text());
  Check(state, code);
}

void CheckEngineImage(SetupState& state) {
  DiskFile& file = *state.selfFile;
  // Everything in front of the section, from the file's first byte.
  String before;
  before.SetLength(int32_t(state.section.rawPosition));
  if (!file.Seek(0) || !file.Read(before.Data(), before.Length())) ReportCorruptPackage(state, kCorruptImageUnreadable);
  Check(state, VerifyEngineImage(state.section, state, state.ProductFlags, before));
  if (!HasFlag(state.ProductFlags2, kFlags2MakeUninstallerImage)) {
    state.uninstallerImageSize = state.selfFileSize;
    return;
  }
  String trailing;
  // What follows the section in the file: with a size of 1000, a raw position of 600 and a raw
  // size of 300, the last 100 bytes.
  int64_t after = state.selfFileSize - state.section.rawPosition - state.section.rawSize;
  if (after > 0) {
    trailing.SetLength(int32_t(after));
    if (!file.Seek(int64_t(state.section.rawPosition) + state.section.rawSize) || !file.Read(trailing.Data(), trailing.Length())) {
      ReportCorruptPackage(state, kCorruptTrailerUnreadable);
    }
  }
  MakeUninstallerImage(state.section, before, trailing);
  // Moved, not copied: `before` is spent after this, so the size is taken from the state's String.
  state.uninstallerImage = static_cast<String&&>(before);
  state.uninstallerImageSize = state.uninstallerImage.Length();
}

namespace {

// The archive after the section, read where the walk needs it. The walk
// reads through here on this thread only, between the files it writes (its
// lanes unpack what was read): nothing else reads the engine's file during
// the walk.
bool ReadArchiveAt(void* context, int64_t position, void* out, int32_t n) {
  SetupState& state = *static_cast<SetupState*>(context);
  int64_t at = int64_t(state.section.rawPosition) + state.archiveOffset + position;
  if (!state.selfFile->Seek(at) || !state.selfFile->Read(out, n))
    FatalWithCode(kExitCorruptPackage, "Error code 2: failed to read archive data\r\nsize=%d pos=%d", int(n), int(at));
  return true;
}

}  // namespace

void LocateArchive(SetupState& state, ArchiveBytes& archive) {
  if (!state.archiveAtEnd) {
    Check(state, ArchiveInSection(state, state.packageBase, state.packageSize, archive.bytes, archive.length));
  } else {
    int64_t position = int64_t(state.section.rawPosition) + state.archiveOffset;
    int64_t size = state.selfFileSize - position;
    // A file cut short or with bytes added behind the archive is refused here, before anything is
    // read from it.
    if (size != state.archiveLength) ReportCorruptPackage(state, kCorruptArchiveLengthDiffers);
    archive.bytes = nullptr;
    archive.length = size_t(size);
    archive.read = ReadArchiveAt;
    // The state must outlive the archive's use, because each read goes through it.
    archive.context = &state;
  }
}
