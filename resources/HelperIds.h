// Resource ids of VemoHelper: its program icon, the main dialog and the string table.
#pragma once

#define IDI_HELPER 128
#define IDD_HELPER_MAIN 129

// Main dialog buttons (1 is "完了").
#define IDC_ASSOCIATION_CONFIG 1001
#define IDC_APPLICATION_CONFIG 1002
#define IDC_CREATE_SETTING 1003
#define IDC_CONVERT_PORTABLE 1004

// Caption of every message box.
#define IDS_HELPER_CONFIRM 130
// Portable conversion: the refusals, the two results and a failed rename or marker change.
#define IDS_EDITOR_RUNNING 134
#define IDS_INSTALLED_COPY 135
#define IDS_CONVERTED_TO_USER 136
#define IDS_CONVERTED_TO_PORTABLE 137
#define IDS_CONVERT_FAILED 138
