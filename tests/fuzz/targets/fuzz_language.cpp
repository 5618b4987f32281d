// The language table on its own, then every stored text of a language used
// as the format of a message with arguments: the texts come from outside.
#include <cstdint>

#include "package/language_table.h"
#include "package/package_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PackageReader reader(data, size);
  LanguageTable table;
  if (LoadLanguageTable(reader, table) != 0) return 0;
  const MessageArg args[] = {MessageArg::Text(String::FromW(u"Tool")), MessageArg::Char(u'C'),
                             MessageArg::Number(-42)};
  table.current = table.names.Count() - 1;
  int32_t count = table.messages.Count();
  for (int32_t n : {-1, 0, 1, count - 1, count}) {
    String* text = StoredMessage(table, n);
    if (!text) continue;
    String wide;
    ToWide(text->Data(), text->Length(), wide, kCodePageAnsi);
    FillMessage(wide, args, 3);
  }
  return 0;
}
