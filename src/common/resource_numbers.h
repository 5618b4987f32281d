// Numbers of the engine's own bitmaps, shared by its resource script, the
// pages and the message boxes.
#pragma once

#define IDB_PANEL 102
#define IDB_BAND 103
#define IDB_BUTTON_OK 104
#define IDB_BUTTON_CANCEL 105
#define IDB_BUTTON_BROWSE 106
#define IDB_BUTTON_RETRY 107
