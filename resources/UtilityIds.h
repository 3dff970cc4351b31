// Resource ids of the shared utilities: the exception report dialog and the link messages.
#pragma once

// Exception report dialog and its controls.
#define IDD_QV_EXCEPTION 278
#define IDC_EXCEPTION_TEXT 1001
#define IDC_EXCEPTION_COPY 1101

// Link opening: the caption, the question before a local path is shown, and the refusal.
#define IDS_LINK_CAPTION 600
#define IDS_LINK_LOCAL_ASK 601
#define IDS_LINK_REFUSED 602
#define IDS_LINK_NOT_OPENED 603

// A settings file that could not be written.
#define IDS_SETTINGS_WRITE_FAILED 604
#define IDS_SETTINGS_WRITE_CAPTION 605
