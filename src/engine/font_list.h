// The font list of an uninstall entry ("ProductFonts"): a double-quoted
// description and a double-quoted file name per font. The value comes back
// from the registry, where anybody with the rights may have edited it.
#pragma once
#include "core/string.h"

// The next entry from `at` on; false when none is left (an unclosed quote
// ends the list). An entry whose file name would leave the Fonts folder,
// name a device or a stream is passed over: the installation never wrote it.
bool NextFontEntry(const String& list, int32_t& at, String& description, String& file);
