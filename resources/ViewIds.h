// Resource ids of the editor view: the marker edit dialog.
#pragma once

#define IDD_QV_MARKER_EDIT 300
#define IDC_MARKER_TEXT 1001
#define IDC_MARKER_COLOR 1151
