// Resource ids of the shared small dialogs of the window chrome.
#pragma once

// The one-line input dialog: its prompt and its text.
#define IDD_QV_INPUT 235
#define IDC_QV_INPUT_TEXT 1001
#define IDC_QV_INPUT_PROMPT 1386

// The list chooser: pick one of several texts.
#define IDD_QV_SELECT_LIST 271
#define IDC_QV_SELECT_LIST 1351

// The question with a "do not show this again" box: its two answers, the message, the box and
// the icon.
#define IDD_QV_MESSAGE_CHECK 301
#define IDC_QV_MESSAGE_FIRST 1101
#define IDC_QV_MESSAGE_SECOND 1102
#define IDC_QV_MESSAGE_TEXT 1386
#define IDC_QV_MESSAGE_CHECK 1051
#define IDC_QV_MESSAGE_ICON 1251
