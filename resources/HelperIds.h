// Resource ids of VemoHelper: its icons, dialogs and the string table.
#pragma once

#define IDI_HELPER 128
#define IDD_HELPER_MAIN 129

// Document icons, in resource order after the program icon, so that the shell's icon index of
// each is its number minus 500: 1 any other extension, 2 txt, 3 c, 4 cpp, 5 h, 6 ini, 7 log,
// 8 csv, 9 tsv.
#define IDI_DOCUMENT_OTHER 501
#define IDI_DOCUMENT_TXT 502
#define IDI_DOCUMENT_C 503
#define IDI_DOCUMENT_CPP 504
#define IDI_DOCUMENT_H 505
#define IDI_DOCUMENT_INI 506
#define IDI_DOCUMENT_LOG 507
#define IDI_DOCUMENT_CSV 508
#define IDI_DOCUMENT_TSV 509

// Main dialog buttons (1 is "完了").
#define IDC_ASSOCIATION_CONFIG 1001
#define IDC_APPLICATION_CONFIG 1002
#define IDC_CREATE_SETTING 1003
#define IDC_CONVERT_PORTABLE 1004

// The association dialog ("完了" is 1, "キャンセル" 2).
#define IDD_ASSOCIATION 201
#define IDC_ASSOCIATION_ADD 1001
#define IDC_ASSOCIATION_LIST 1002
#define IDC_ASSOCIATION_DELETE 1003
#define IDC_ASSOCIATION_PROPERTY 1004

// The add dialog: the extensions to add.
#define IDD_ASSOCIATION_ADD 203
#define IDC_ASSOCIATION_ADD_TEXT 1003

// The property dialog: type name, icon file with its browse button, and the icon picker.
#define IDD_ASSOCIATION_PROPERTY 210
#define IDC_PROPERTY_BROWSE 1001
#define IDC_PROPERTY_ICONS 1002
#define IDC_PROPERTY_TYPE_NAME 1004
#define IDC_PROPERTY_ICON_FILE 1005

// The application integration dialog: two section captions and five check boxes.
#define IDD_APPLICATION 211
#define IDD_UPDATE_PROGRESS 218
#define IDC_APPLICATION_VIEW_SOURCE 1006
#define IDC_APPLICATION_HTML_EDITOR 1007
#define IDC_APPLICATION_BROWSER_CAPTION 1008
#define IDC_APPLICATION_MENU_CAPTION 1009
#define IDC_APPLICATION_FILE_MENU 1010
#define IDC_APPLICATION_FOLDER_MENU 1011
#define IDC_APPLICATION_SEND_TO 1012

// Association messages.
#define IDS_EXTENSION_REGISTERED 129
// Caption of every message box.
#define IDS_HELPER_CONFIRM 130
#define IDS_TYPE_NAME 131
#define IDS_TAKE_OVER_ICON 132
// Portable conversion: the refusals, the two results and a failed rename or marker change. The
// refusal while an editor runs also answers an association change that an editor holds off.
#define IDS_EDITOR_RUNNING 134
#define IDS_INSTALLED_COPY 135
#define IDS_CONVERTED_TO_USER 136
#define IDS_CONVERTED_TO_PORTABLE 137
// The steps that finish the association on the system's Default Programs page.
#define IDS_DEFAULT_PROGRAMS_STEPS 138
#define IDS_CONVERT_FAILED 139
// Association failures: an extension name refused, no right to write the registry, a write
// that stopped half-way, and a settings file that could not be written.
#define IDS_EXTENSION_REFUSED 140
#define IDS_ASSOCIATION_NOT_ALLOWED 141
#define IDS_ASSOCIATION_FAILED 142
#define IDS_SETTINGS_WRITE_FAILED 143
// The integration pieces that did not end up as the user asked.
#define IDS_INTEGRATION_FAILED 144
#define IDS_UPDATE_CAPTION 145
#define IDS_UPDATE_TITLE 146
#define IDS_UPDATE_DOWNLOADING 147
#define IDS_UPDATE_UNPACKING 148
#define IDS_UPDATE_COPYING 149
#define IDS_UPDATE_CLEANING 150
#define IDS_UPDATE_EDITORS_OPEN 151
#define IDS_UPDATE_DOWNLOAD_FAILED 152
#define IDS_UPDATE_UNPACK_FAILED_SERVER 153
#define IDS_UPDATE_UNPACK_FAILED_LOCAL 154
#define IDS_UPDATE_WRONG_ARCHIVE 155
#define IDS_UPDATE_COPY_FAILED 156
#define IDS_UPDATE_BAD_ARGUMENT 157
#define IDS_UPDATE_START_EDITOR 158
#define IDS_UPDATE_RESTART_WINDOWS 159
#define IDS_UPDATE_BUSY 160
#define IDS_UPDATE_EDITOR_BUSY 161
#define IDS_UPDATE_TAKE_BACK_FAILED 162
#define IDS_UPDATE_JOURNAL_UNREADABLE 163
#define IDS_UPDATE_TAKEN_BACK 164
#define IDS_UPDATE_RECOVERY_EDITORS_OPEN 165
#define IDS_UPDATE_BAD_SIGNATURE 166
#define IDS_UPDATE_EDITOR_UNKNOWN 167
#define IDS_UPDATE_JOURNAL_LEFT 168
#define IDS_UPDATE_RECOVERY_EDITOR_NAMED 169  // %s: the editor that stayed open, by title and PID
#define IDS_UPDATE_NOT_INSTALLED_AFTER_LEFTOVER 171  // before the text of an earlier install that could not be put right
#define IDS_UPDATE_ASK_NOT_NEWER 170  // %s: the archive's version, the installed version, the archive
// An archive refused before anything was unpacked: %s the entry that came twice, the most entries
// or the most megabytes a release may hold; then %s the archive.
#define IDS_UPDATE_REPEATED_ENTRY 172
#define IDS_UPDATE_TOO_MANY_ENTRIES 173
#define IDS_UPDATE_ARCHIVE_TOO_LARGE 174
#define IDS_UPDATE_SIGNATURE_MISSING 175  // %s: the signature's address
#define IDS_UPDATE_SIGNATURE_UNREADABLE 176  // %s: the signature's address
#define IDS_SETTINGS_MADE 177             // %s: the settings folder
#define IDS_SETTINGS_ALREADY_THERE 178    // %s: the settings folder
#define IDS_SETTINGS_NOT_MADE 179         // %s: the settings folder
// The associations were written but the list that names them afterwards was not: %s the settings
// file, then the system's reason.
#define IDS_SETTINGS_WRITE_FAILED_AFTER_ASSOCIATION 180
