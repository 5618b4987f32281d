#include "corrupt_codes.h"

#include "common/package_format.h"

const char* CorruptCodeMeaning(int code) {
  switch (CorruptCode(code)) {
    case kCorruptNegativeWriteSize: return "a file is to be written with a negative size";
    case kCorruptNoRawPosition: return "the package section has no raw data in the file";
    case kCorruptCannotSeekSection: return "the package section's raw data lies beyond the end of the file";
    case kCorruptStageTime: return "the minimum time of a progress stage is 10000 ms or more";
    case kCorruptBadMagic: return "the package section does not start with the package's magic number";
    case kCorruptSettingsSize:
      return "the stored settings size is out of range, or the package ends inside its header or settings";
    case kCorruptLicenseCount: return "the number of license texts is outside 0 to 20";
    case kCorruptSettingsChecksum: return "the unpacked settings do not match the checksum in the package header";
    case kCorruptReadmeCount: return "the number of readme texts is outside 0 to 20";
    case kCorruptFileCount: return "the header's number of files is negative";
    case kCorruptFileSizeList: return "the list of file sizes is cut short or holds a size above 1 GiB";
    case kCorruptArchiveLength: return "the header's archive length is negative";
    case kCorruptLanguageCount: return "the number of languages is outside 1 to 200";
    case kCorruptMessageCount: return "the number of messages per language is outside 1 to 10000";
    case kCorruptEndMarker: return "the settings do not end with their end marker (cut short or misread)";
    case kCorruptImageUnreadable: return "the engine cannot read its own bytes before the package";
    case kCorruptAssociationCount: return "the number of file associations is outside 0 to 1000";
    case kCorruptUninstallValueCount: return "the number of uninstall-key values is outside 0 to 1000";
    case kCorruptDeletionCount: return "there are more than 1001 deletion records";
    case kCorruptBitmapSize: return "the background bitmap's size is outside 0 to 100";
    case kCorruptEngineChecksum:
      return "the engine's own bytes differ from the checksum in the package header (the engine checks them "
             "because verify-engine-image is on)";
    case kCorruptProgramCount: return "there are more than 1000 programs to close";
    case kCorruptTrailerUnreadable: return "the engine cannot read the bytes that follow the package section";
    case kCorruptPeHeaderPosition: return "the PE header's position is outside 0x40 to 0x1000";
    case kCorruptSectionCount: return "the number of PE sections is outside 4 to 99, or the section table is cut short";
    case kCorruptArchiveEnd: return "the header's archive end is negative";
    case kCorruptArchiveLengthDiffers:
      return "the archive's place does not match the header's archive length (with the archive at the end of the "
             "file: bytes were added to or cut from the file's end)";
    case kCorruptSettingsInflate: return "the stored settings do not inflate";
    case kCorruptShortcutCount: return "the number of shortcuts is outside 0 to 1000";
    case kCorruptArchiveChecksum: return "the archive's bytes do not match the archive checksum in the package header";
    case kCorruptBlockInflate: return "an archive block does not inflate";
    case kCorruptBlockTooShort: return "an archive block has the length 0";
    case kCorruptBlockChecksum: return "an archive block does not match its own checksum";
    case kCorruptBlockTooLong:
      return "an archive block is longer than the rest of the archive, or the blocks hold fewer file records "
             "than the header announces";
    case kCorruptDeletionDate: return "a conditional deletion compares a file's date with a value that is not a date";
    case kCorruptEmptyFileName: return "a file record has an empty name or ends inside its fields";
    case kCorruptNegativeFileSize: return "a file's size is negative";
    case kCorruptFileTooLarge: return "a file's size is above 1 GiB";
    case kCorruptArchiveLeftOver: return "the archive holds bytes after the block of the last file record";
    case kCorruptRecordsLeftOver: return "the archive's blocks hold bytes after the last file record";
    case kCorruptFirewallEntry: return "a firewall line does not have exactly four fields";
    case kCorruptFileChecksum: return "a file's data does not match its checksum, or its record ends inside the data";
    case kCorruptFileKind: return "a file record has a kind that the engine has no rule for";
    case kCorruptUnsafeName:
      return "a file's name or destination, a shortcut's name or the start-menu group leaves its folder (\"..\"), "
             "names a device (NUL, COM1 ...) or a stream (\"name:stream\"), or ends in a dot or a space";
  }
  return "a code that this psbuild does not know";
}
