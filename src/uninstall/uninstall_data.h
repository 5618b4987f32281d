// Uninstall.DAT: what the uninstaller needs besides the uninstall key, as
// 8-bit text with CR LF lines. A head of item lines, the messages of the
// uninstallation under [Strings], then the optional sections. The writer
// builds the text from plain values, the reader parses a file that may have
// been edited by hand: every line it cannot use is skipped, never guessed.
#pragma once
#include "core/string.h"
#include "core/vector.h"
#include "engine/setup_state.h"
#include "package/language_table.h"
#include "package/settings_records.h"

// The messages the uninstaller shows, in the order [Strings] holds them.
const int kUninstallMessageCount = 25;
extern const int kUninstallMessageNumbers[kUninstallMessageCount];
// The number under which [Strings] holds the progress window's title.
const int kUninstallProgressTitle = 999;

// An association the installation made: restored at uninstallation.
struct AssociationEntry {
  String extension;
  String fileType;
  String verb;
};

struct UninstallData {
  Vector<SetupState::UninstallItem> items;  // kUninstallFile, kUninstallFolder, kUninstallRegistry
  String messages[kUninstallMessageCount];  // written: by kUninstallMessageNumbers
  String progressTitle;
  Vector<ProgramToClose> autoClose;  // written: only those closed before uninstalling
  Vector<AssociationEntry> associations;
  Vector<String> firewall;
  Vector<String> drivers;  // [INF]
  Vector<String> msi;      // "\"path\",level"
  Vector<String> registry;
  Vector<String> registry2;
  Vector<DeletionRecord> conditionalDeletes;  // written: only those meant for the uninstallation
};

// The file's text.
String UninstallDataText(const UninstallData& data);

// Parses the file's bytes into `data` (cleared first). Messages of [Strings]
// numbered 1 to 1000 go into the first language of `messages` (999 is the
// progress title instead).
void ReadUninstallData(const char* bytes, int32_t length, UninstallData& data, LanguageTable& messages);

// The folders ("~" items) of a record's head, in their order.
Vector<String> RecordedFolders(const char* bytes, int32_t length);

// "extension~!~type~!~verb"; false when a part is missing or empty.
bool ParseAssociationLine(const String& line, AssociationEntry& entry);

// The comma-separated form of [AutoClose] and [ConditionalDelete]: a field
// holding a comma, a double quote, a tab, CR, LF, ";" or "|", or beginning
// with a space or a single quote, or ending with a space, is quoted, with its
// double quotes doubled.
String JoinCommaFields(const Vector<String>& fields);
// Splits at commas outside quotes, trims spaces, removes one pair of
// enclosing quotes and undoubles the double quotes inside.
Vector<String> SplitCommaFields(const String& line);
