// String ids of the file-type formats: the import questions and the file error.
#pragma once

#define IDS_FORMAT_IMPORT_ADD 181        // "書式 "%s" を追加します。"
#define IDS_FORMAT_IMPORT_OVERWRITE 182  // "書式 "%s" に上書きします。"
#define IDS_FORMAT_CONFIRM_CAPTION 5     // "確認", shared with the main frame's questions
#define IDS_FORMAT_FILE_ERROR 620
#define IDS_FORMAT_MARKERS_REPLACED 621  // another program's change of the same markers gave way; %s: the file
