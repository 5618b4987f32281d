// The package's conditional deletions, during the installation (before any
// file is written) and the uninstallation (after its file pass).
#include <windows.h>

#include "common/package_format.h"
#include "core/path.h"
#include "engine/reboot_ops.h"
#include "platform/relative_path.h"

namespace {

// A record carries these bits in its flags. The first two choose how a matching file goes, the
// last two in which run the record is treated; with both 0x4 and 0x8 set (0xC) it is treated at
// installation and again at uninstallation.
enum : uint8_t {
  kOnlyAtRestart = 0x1,
  kAtRestartOnFailure = 0x2,
  kWhenInstalling = 0x4,
  kWhenUninstalling = 0x8,
};

// DeleteFileW refuses a read-only file, so Treat clears these first.
const uint32_t kClearedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

struct Match {
  String path;  // UTF-16
  FileDate lastWrite;
  int64_t size;
};

// Carries the pattern's directory and the caller's result vector through ListDirectoryW's untyped
// context pointer; the vector is borrowed, not owned.
struct Listing {
  String directory;
  Vector<Match>* matches;
};

// Directories are passed over, so a pattern such as *.* yields files only. The path is built from
// the pattern's directory, and the size and date are copied here for the later condition check.
int Collect(void* context, const FileInfo& info) {
  if (info.attributes & FILE_ATTRIBUTE_DIRECTORY) return kListContinue;
  Listing* listing = static_cast<Listing*>(context);
  Match& match = listing->matches->AppendNew();
  match.path = JoinPathW(listing->directory.TextW(), info.name.TextW());
  match.lastWrite = info.lastWrite;
  match.size = info.size;
  return kListContinue;
}

// The files are listed first and treated afterwards, so that deleting does
// not disturb the listing.
void ListMatches(const DeletionRecord& record, const char* installDir, Vector<Match>& matches) {
  // Works on a copy, so the record keeps its path as written. A pattern that cannot be converted
  // to UTF-16 leaves the matches empty, and its record then stays in the list.
  String pattern = record.path;
  if (!IsAbsolutePath(pattern.Text())) ResolveRelativePath(pattern, String(installDir), false);
  String wide;
  if (!PathToWide(pattern.Text(), wide)) return;
  Listing listing = {DirectoryPartW(wide.TextW()), &matches};
  ListDirectoryW(wide.TextW(), Collect, &listing, true);
}

class Pass {
 public:
  explicit Pass(bool uninstalling) : hooks_(CurrentRebootHooks()), uninstalling_(uninstalling) {}

  // True when the file is gone or will be at the restart.
  bool Treat(uint8_t flags, const String& path) {
    String shown = PathFromWide(path.TextW());
    // Done for a file that waits for the restart too, not only for one deleted now.
    ChangeFileAttributesW(path.TextW(), 0, kClearedAttributes);
    bool onlyAtRestart = flags & kOnlyAtRestart;
    // With this flag no immediate deletion is tried, error stays 0 and the log line below ends in
    // a full stop instead of an error text.
    DWORD error = 0;
    if (!onlyAtRestart) {
      if (DeleteFileW(reinterpret_cast<const wchar_t*>(path.TextW()))) {
        Log("Deleted file: %s\r\n", shown.Text());
        return true;
      }
      // Taken at once, because logging and the later calls may change the last error.
      error = GetLastError();
      if (!(flags & kAtRestartOnFailure)) {
        Log("Failed to delete file \"%s\": %s\r\n", shown.Text(), SystemErrorText(error).Text());
        return false;
      }
    }
    Log("File \"%s\" will be deleted after rebooting%s%s\r\n", shown.Text(), onlyAtRestart ? "" : ": ",
        onlyAtRestart ? "." : SystemErrorText(error).Text());
    if (DeleteAtRestartW(path.TextW())) {
      // The two runs raise different flags, so each asks for its own restart.
      hooks_.markRestart(uninstalling_ ? kFlagRestartAfterUninstall : kFlagRestartNeeded);
      return true;
    }
    // At uninstallation the false result is the only trace of the failure; it keeps the file out
    // of the count that removes the record.
    if (!uninstalling_) {
      String text;
      text.AppendFormat("Failed to register \"%s\" for deletion: %s\r\n", shown.Text(),
                        SystemErrorText(GetLastError()).Text());
      hooks_.failure(text.Text());
    }
    return false;
  }

  // The uninstallation keeps no log of its own here.
  void Log(const char* format, const char* a, const char* b = "", const char* c = "") {
    if (uninstalling_) return;
    String line;
    line.AppendFormat(format, a, b, c);
    hooks_.log(line.Text());
  }

 private:
  RebootHooks& hooks_;
  bool uninstalling_;
};

}  // namespace

// Returns false only for an unreadable date in a condition, and then at once: files treated before
// that record stay treated and later records are not looked at.
bool RunConditionalDeletions(Vector<DeletionRecord>& records, const char* installDir, bool uninstalling) {
  RebootHooks& hooks = CurrentRebootHooks();
  Pass pass(uninstalling);
  uint8_t wanted = uninstalling ? kWhenUninstalling : kWhenInstalling;
  bool treated = false;
  // The index advances in the body, because a removed record brings the next one to the same
  // position.
  for (int32_t i = 0; i < records.Count();) {
    DeletionRecord& record = records[i];
    // Expanded in place before the flags are tested, so the caller's records change even where
    // this run skips them.
    hooks.expandVariables(record.path);
    int32_t gone = 0;
    if (record.flags & wanted) {
      Vector<Match> matches;
      ListMatches(record, installDir, matches);
      for (int32_t m = 0; m < matches.Count(); m++) {
        DeletionVerdict verdict =
            CheckDeletionCondition(record.condition, record.value.Text(), matches[m].lastWrite, matches[m].size);
        if (verdict == kBadDeletionDate) {
          hooks.corruptPackage(kCorruptDeletionDate);
          return false;
        }
        if (verdict == kKeepFile) continue;
        // Set whatever Treat achieves, since it logs a line either way at installation; the
        // closing blank line depends on it.
        treated = true;
        if (pass.Treat(record.flags, matches[m].path)) gone++;
      }
    }
    // The rewritten uninstall data keeps only the records still to do.
    if (uninstalling && gone > 0) {
      // A record whose matches were all kept or all failed has gone == 0 and is left for the
      // rewritten data.
      records.Remove(i);
      continue;
    }
    i++;
  }
  if (treated && !uninstalling) hooks.log("\r\n");
  return true;
}
