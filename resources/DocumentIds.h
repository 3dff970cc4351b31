// Resource ids of the document subsystem: the child templates of the document file dialog.
#pragma once

#define IDD_QV_DOCUMENT_OPEN 251
#define IDD_QV_DOCUMENT_SAVE 252
#define IDC_QV_CHARCODE 1405
#define IDC_QV_LINEEND 1406
#define IDC_QV_BOM 1407

// The folder encoding conversion dialog.
#define IDD_QV_CHARCODE_CONVERT 305
#define IDC_QV_CONVERT_TYPES 1152
#define IDC_QV_CONVERT_FOLDER 1153
#define IDC_QV_CONVERT_CHARCODE 1154
#define IDC_QV_CONVERT_LINEEND 1431
#define IDC_QV_CONVERT_SUBFOLDER 1054
#define IDC_QV_CONVERT_BROWSE 1101
#define IDC_QV_CONVERT_PARENT 1103
#define IDC_QV_CONVERT_EXCLUDE 1105
// Title and prompt of the exclusion list's input dialog.
#define IDS_QV_EXCLUDE_TITLE 120
#define IDS_QV_EXCLUDE_PROMPT 121
// The progress window of a folder conversion: its caption and the label of its count.
#define IDS_QV_CONVERT_PROGRESS_CAPTION 116  // "文字コードの変更中"
#define IDS_QV_CONVERT_PROGRESS_COUNT 117    // "変更したファイル :"
