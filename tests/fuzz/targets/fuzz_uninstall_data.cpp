// Uninstall.DAT as the uninstaller reads it, from a file anybody may edit;
// what was read is written again and read back to the same items and
// sections (deletions only those meant for the uninstallation: the writer
// keeps no others).
#include <cstdint>
#include <cstdlib>

#include "uninstall/uninstall_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  UninstallData read;
  LanguageTable messages;
  ReadUninstallData(reinterpret_cast<const char*>(data), int32_t(size), read, messages);
  String text = UninstallDataText(read);
  UninstallData again;
  LanguageTable messagesAgain;
  ReadUninstallData(text.Data(), text.Length(), again, messagesAgain);
  int32_t uninstalling = 0;
  for (int32_t i = 0; i < read.conditionalDeletes.Count(); ++i) uninstalling += (read.conditionalDeletes[i].flags & 8) != 0;
  if (again.items.Count() != read.items.Count() || again.associations.Count() != read.associations.Count() ||
      again.conditionalDeletes.Count() != uninstalling || again.registry2.Count() != read.registry2.Count() ||
      again.autoClose.Count() != read.autoClose.Count()) {
    abort();
  }
  return 0;
}
