// Control and resource numbers shared by the dialog templates and the code
// that fills them.
#pragma once

#define IDC_NEXT 1001
#define IDC_CANCEL 1003
#define IDC_TEXTBOX 1005
#define IDC_PROGRESS 1007
#define IDC_TEXT 1009
#define IDC_DETAIL 1011
#define IDC_BROWSE 1013
#define IDC_FOLDER 1015
#define IDC_LANGUAGES 1017
#define IDC_PASSWORD 1019
#define IDC_PANEL 1021
#define IDC_OPEN_FIRST 1023
#define IDC_LAUNCH 1025
#define IDC_SHOW_LOG 1027
#define IDC_OPEN_SECOND 1029
#define IDC_BAND 1032
#define IDC_BAND_TITLE 1034
#define IDC_BAND_SUBTITLE 1035
#define IDC_SPACE_REQUIRED 1036
#define IDC_SPACE_AVAILABLE 1037
#define IDC_LINE 66

#include "common/resource_numbers.h"
