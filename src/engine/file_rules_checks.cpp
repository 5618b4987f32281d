// Whether a file is written: the record's overwrite rule, then the checks of
// its kind against the file already there.
#include "common/version_compare.h"
#include "engine/file_rules.h"

namespace {

// Both halves must be set before a date may decide anything. A record with only a date therefore
// makes CheckDate replace the file, and the unless-newer rule does not hold it back.
bool HasDateAndTime(const PackageFileDate& d) { return d.HasDate() && d.HasTime(); }

// Asks the machine at most once per question.
class ExistingFile {
 public:
  ExistingFile(const String& path, FileRulesSystem& system) : path_(path), system_(system) {}
  bool Exists() {
    // The flag is set whatever the answer, so a "no" is remembered as well and the system is not
    // asked again.
    if (!askedExists_) exists_ = system_.Exists(path_), askedExists_ = true;
    return exists_;
  }
  // Null when no time could be read, which can happen even though Exists said yes. The pointer
  // leads into this object and is valid only as long as it lives.
  const PackageFileDate* LastWrite() {
    if (!askedTime_) hasTime_ = system_.LastWriteTime(path_, time_), askedTime_ = true;
    return hasTime_ ? &time_ : nullptr;
  }

 private:
  // Path and system are held by reference and must outlive the object. DecideFile keeps it on the
  // stack for a single decision.
  const String& path_;
  FileRulesSystem& system_;
  bool askedExists_ = false, exists_ = false;
  bool askedTime_ = false, hasTime_ = false;
  PackageFileDate time_;
};

// The text in why follows the path directly, so it has to bring its own leading space and closing
// line break.
void Skip(FileDecision& d, const String& target, const char* why, bool record) {
  d.write = false;
  d.recordSkipped = record;
  d.log.Append(target);
  d.log.Append(why);
}

// Kinds 1 and 4: the date alone.
void CheckDate(FileDecision& d, const FileRecord& record, const String& target, ExistingFile& existing) {
  const PackageFileDate* time = existing.LastWrite();
  // An equal date counts as up to date, so installing the same file twice does not rewrite it. A
  // time that cannot be read, or an incomplete record date, leads to replacement.
  bool upToDate = HasDateAndTime(record.date) && time && ComparePackageFileDates(*time, record.date) >= 0;
  d.log.Append(target);
  d.log.Append(upToDate ? " is up to date.\r\n" : " is out of date and will be replaced.\r\n");
  d.write = !upToDate;
}

// Kinds 6 to 9: the version, then the date.
void CheckVersionAndDate(FileDecision& d, const FileRecord& record, const String& target, ExistingFile& existing,
                         FileRulesSystem& system, bool record9) {
  String reasons;
  String raw;
  // For these kinds the record's description holds its version. If either side has no version,
  // this step is passed over and the date alone decides.
  if (!record.description.IsEmpty() && system.FileVersionText(target, raw)) {
    String version = NormalizeFileVersion(raw);
    if (!version.IsEmpty()) {
      // An equal version is enough to skip. A newer one does not settle the matter: 2.0 over 1.0
      // passes here but is still skipped below if its date is not newer.
      if (CompareVersions(record.description.Text(), version.Text()) <= 0) {
        d.log.Append(target);
        d.log.AppendFormat(" was not installed because its version (%s) is not newer than %s\r\n",
                           record.description.Text(), version.Text());
        d.write = false;
        d.recordSkipped = record9;
        return;
      }
      reasons.AppendFormat("its version (%s) is newer than %s", record.description.Text(), version.Text());
    }
  }
  // Without a readable time there is nothing to hold the file back, and it is written.
  if (const PackageFileDate* time = existing.LastWrite()) {
    String ours = PackageFileDateText(record.date);
    String theirs = PackageFileDateText(*time);
    if (ComparePackageFileDates(record.date, *time) <= 0) {
      d.log.Append(target);
      d.log.AppendFormat(" was not installed because its date (%s) is not newer than %s.\r\n", ours.Text(),
                         theirs.Text());
      d.write = false;
      d.recordSkipped = record9;
      return;
    }
    if (!reasons.IsEmpty()) reasons.Append(" and ");
    reasons.AppendFormat("its date (%s) is newer than %s", ours.Text(), theirs.Text());
  }
  d.log.Append(target);
  if (reasons.IsEmpty()) {
    d.log.Append(" is out of date and will be replaced.\r\n");
  } else {
    d.log.Append(" needs replacement because ");
    d.log.Append(reasons);
    d.log.Append("\r\n");
  }
  d.write = true;
}

}  // namespace

String NormalizeFileVersion(const String& text) {
  String out;
  for (int32_t i = 0; i < text.Length(); i++) {
    char c = text.At(i);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    out.AppendChar(c == ',' ? '.' : c);
  }
  return out;
}

FileDecision DecideFile(const FileRecord& record, const String& target, FileRulesSystem& system) {
  FileDecision d;
  FileKindRule kind = RuleOfKind(record.kind);
  bool keep = (record.flags & kFileFlagKeep) != 0;
  bool recordable = kind.recordForUninstall && !keep;
  ExistingFile existing(target, system);

  switch (OverwriteRuleOf(record.flags)) {
    case kOverwriteNever:
      // Nothing is asked or logged here; the caller gets the decision with FileDecision's initial
      // values.
      return d;
    case kOverwriteIfExists:
      if (!existing.Exists()) {
        Skip(d, target, " was not installed because it does not already exist.\r\n", false);
        return d;
      }
      break;
    case kOverwriteIfMissing:
      if (existing.Exists()) {
        Skip(d, target, " was not installed because it already exists.\r\n", recordable);
        return d;
      }
      break;
    case kOverwriteUnlessNewer: {
      const PackageFileDate* time = existing.LastWrite();
      // Only a strictly newer file stops the installation here. With equal or incomplete dates the
      // kind's own check below still has its say.
      if (time && HasDateAndTime(*time) && HasDateAndTime(record.date) &&
          ComparePackageFileDates(*time, record.date) > 0) {
        Skip(d, target, " was not installed because the existing file is newer.\r\n", recordable);
        return d;
      }
      break;
    }
    case kOverwriteDefault:
      break;
  }

  d.write = true;
  // Kinds without a check leave before existedBefore is filled in, so for them it keeps its
  // initial value even if the file is there.
  if (kind.check == KindCheck::kNone) return d;
  d.existedBefore = existing.Exists();
  if (!d.existedBefore) return d;
  if (kind.check == KindCheck::kDate) {
    CheckDate(d, record, target, existing);
  } else {
    // Of the kinds that come here, only kFileVersioned without the keep flag has a skipped file
    // marked with recordSkipped.
    CheckVersionAndDate(d, record, target, existing, system, record.kind == kFileVersioned && !keep);
  }
  return d;
}
