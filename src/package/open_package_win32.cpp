/*
 * Opens the running executable as the package file and takes the settings, the engine image and
 * the archive from it. OpenPackage must run first: it sets state.selfFile and the file size, finds
 * the package section and loads the header and settings. CheckEngineImage and LocateArchive then
 * work out their file positions from those values in SetupState. Failures end in Fatal or in
 * ReportCorruptPackage with the code of the broken rule.
 */
#include <windows.h>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/fatal.h"
#include "engine/setup_state.h"
#include "package/archive_reader.h"
#include "package/corrupt_package.h"
#include "package/engine_image.h"
#include "package/open_package.h"
#include "package/package_header.h"

namespace {

// Lets FindPackageSection read the file without knowing DiskFile: the context is the DiskFile
// pointer handed over beside this function. A failed seek or a failed read gives false.
bool ReadAt(void* context, int64_t position, void* out, int32_t n) {
  DiskFile* file = static_cast<DiskFile*>(context);
  return file->Seek(position) && file->Read(out, n);
}

String ModuleFileName() {
  // Zeroed and one character longer than the size passed on, so the name is terminated even when
  // Windows cuts it at MAX_PATH.
  char name[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, name, MAX_PATH);
  return String(name);
}

void Check(SetupState& state, int code) {
  if (code) ReportCorruptPackage(state, code);
}

}  // namespace

void OpenPackage(SetupState& state) {
  String path = SelfPathFromCommandLine(GetCommandLineA(), ModuleFileName().Text());
  DiskFile* file = new DiskFile;
  // The path taken from the command line is tried first and the module's own file name is the
  // fallback. The error text names the second path, as path has been replaced by then.
  FileError error = file->Open(path.Text(), kModeReadShared);
  if (error != kFileOk) {
    path = ModuleFileName();
    error = file->Open(path.Text(), kModeReadShared);
    if (error != kFileOk) {
      Fatal("Error code 1: The installer could not open itself.\r\nFilename: %s\r\nError #%d: %s", path.Text(),
            int(error), file->LastErrorText().Text());
    }
  }
  state.selfPath = path;
  state.selfFile = file;
  state.selfFileSize = file->Size();

  PackageSection section;
  int code = FindPackageSection(ReadAt, file, state.selfFileSize, section);
  // Tested before Check, because an executable without a package gets its own message and not a
  // corruption code.
  if (code == kNoPackageSection) {
    Fatal("%s",
          "This program performs installations and uninstallations.\r\nThere is no installation data present.\r\n"
          "No uninstallation parameters were specified.\r\n\r\nYou should not delete this program or execute it "
          "directly.");
  }
  Check(state, code);
  if (!file->Seek(section.rawPosition)) ReportCorruptPackage(state, kCorruptCannotSeekSection);
  StorePackageSection(state, section, reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr)));

  String version;
  code = LoadPackage(state, version);
  // kPackageVersionMismatch is -1, which Check would report as a corrupt package, so it has to be
  // caught first.
  if (code == kPackageVersionMismatch) Fatal("%s", VersionMismatchText(state, version).Text());
  Check(state, code);
}

void CheckEngineImage(SetupState& state) {
  DiskFile& file = *state.selfFile;
  String before;
  // The image is everything in the file ahead of the package section, from byte 0 up to
  // packageFileOffset.
  before.SetLength(int32_t(state.packageFileOffset));
  if (!file.Seek(0) || !file.Read(before.Data(), before.Length())) ReportCorruptPackage(state, kCorruptImageUnreadable);
  Check(state, VerifyEngineImage(state, before));
  if (!HasFlag(state.ProductFlags2, kFlags2MakeUninstallerImage)) {
    state.uninstallerImageSize = state.selfFileSize;
    return;
  }
  String trailing;
  // The bytes behind the section. A file of 1000 bytes with the section at 600 and a raw size of
  // 300 has 100 of them; with none, trailing stays empty and is passed on as such.
  int64_t after = state.selfFileSize - state.packageFileOffset - state.packageRawSize;
  if (after > 0) {
    trailing.SetLength(int32_t(after));
    if (!file.Seek(state.packageFileOffset + state.packageRawSize) || !file.Read(trailing.Data(), trailing.Length())) {
      ReportCorruptPackage(state, kCorruptTrailerUnreadable);
    }
  }
  MakeUninstallerImage(state, before, trailing);
}

void LocateArchive(SetupState& state, ExtractionSink& progress, const uint8_t*& archive, size_t& length) {
  if (!state.archiveAtEnd) {
    Check(state, ArchiveInSection(state, archive, length));
  } else {
    int64_t position = state.packageFileOffset + state.archiveOffset;
    int64_t size = state.selfFileSize - position;
    // An archive at the end must run exactly to the end of the file. With the section at 600 and
    // archiveOffset 300 it starts at 900, so a file of 1000 bytes needs an archiveLength of 100.
    if (size != state.archiveLength) ReportCorruptPackage(state, kCorruptArchiveLengthDiffers);
    state.archiveBuffer.SetLength(int32_t(size));
    if (size > 0 && (!state.selfFile->Seek(position) ||
                     !state.selfFile->Read(state.archiveBuffer.Data(), state.archiveBuffer.Length()))) {
      Fatal("Error code 2: failed to read archive data\r\nsize=%d pos=%d", int(size), int(position));
    }
    // Points into state.archiveBuffer, so the caller's pointer holds only as long as that buffer
    // is left unchanged.
    archive = reinterpret_cast<const uint8_t*>(state.archiveBuffer.Data());
    length = size_t(size);
  }
  Check(state, CheckArchive(state, archive, length, progress));
}
