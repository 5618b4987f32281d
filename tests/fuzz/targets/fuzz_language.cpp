// The language table on its own, then lookups with their placeholders.
#include <cstdint>

#include "fuzz_hooks.h"
#include "package/language_table.h"
#include "package/package_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallFuzzHooks();
  PackageReader reader(data, size);
  SetupState st;
  st.productName = "Tool";
  st.productNameWide = String::FromW(u"Tool");
  st.productDescription = "The <product>";
  if (LoadLanguageTable(reader, st) == 0) {
    int32_t count = st.languages.messages.Count();
    for (int32_t n : {0, 1, count - 1, count}) {
      Message(st, n);
      MessageCopy(st, n);
    }
    SetLanguage(st, st.languages.names.Count() - 1);
    Message(st, 0);
  }
  return 0;
}
