// Resource ids of the macros, scripts and external tools.
#pragma once

// The external tools dialog.
#define IDD_QV_TOOL_CONFIG 293
#define IDC_QV_TOOL_LIST 1351
#define IDC_QV_TOOL_TITLE 1001
#define IDC_QV_TOOL_COMMAND 1002
#define IDC_QV_TOOL_ARGUMENTS 1003
#define IDC_QV_TOOL_WORK_PATH 1004
#define IDC_QV_TOOL_APPLY 1101
#define IDC_QV_TOOL_ADD 1102
#define IDC_QV_TOOL_DELETE 1103
#define IDC_QV_TOOL_UP 1104
#define IDC_QV_TOOL_DOWN 1105
#define IDC_QV_TOOL_BROWSE 1106
#define IDC_QV_TOOL_ARGUMENT_MACRO 1107
#define IDC_QV_TOOL_FOLDER_MACRO 1108
#define IDC_QV_TOOL_PRESET 1109
