// Numbers of the engine's own bitmaps (the buttons' glyphs), shared by its
// resource script, the pages and the message boxes. The pages' panel and band
// are drawn, not loaded (102 and 103 are theirs no more).
#pragma once

#define IDB_BUTTON_OK 104
#define IDB_BUTTON_CANCEL 105
#define IDB_BUTTON_BROWSE 106
#define IDB_BUTTON_RETRY 107
