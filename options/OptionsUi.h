// The questions, choosers and menus the format dialog and its pages put to the user, and what
// they ask of the main frames, as one table of replaceable functions: the program's defaults show
// the system's dialogs, tests answer in their place.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the DirectWrite page sends every main frame while the user moves its controls.
struct QV_DIRECTWRITE_PREVIEW {
    int32_t enabled = 0;
    int32_t renderingMode = 0;
    float gamma = 1.5f;
    float contrast = 1.0f;
    float clearTypeLevel = 0.5f;
};

// What the outline rule dialog edits: the two texts and the parent, an index into choices (the
// other rules' patterns, each with its list index) or -1 for none.
struct QV_OUTLINE_RULE_INPUT {
    UINT titleId = 0;
    std::wstring pattern;
    std::wstring display;
    std::vector<std::pair<std::wstring, int>> choices;
    int parent = -1;  // the list index of the parent rule, in and out
};

// Thread: the UI thread that runs the dialog; the table is set once at start-up (or by a test)
// before any dialog opens.
struct QV_OPTIONS_UI {
    // The one-line input dialog with the caption and prompt strings; false when cancelled.
    bool (*askText)(HWND owner, UINT titleId, UINT promptId, std::wstring& text);
    // An open or save dialog; filter as FileDialog takes it; a path given in is the folder the
    // dialog starts in. False when cancelled.
    bool (*pickFile)(HWND owner, bool open, const wchar_t* extension, const wchar_t* filter, std::wstring& path);
    // Tracks a popup menu at a screen point and answers the chosen command, 0 for none.
    UINT (*trackMenu)(HWND owner, HMENU popup, POINT at, UINT alignment);
    // The outline rule dialog; false when cancelled.
    bool (*askOutlineRule)(HWND owner, QV_OUTLINE_RULE_INPUT& rule);
    // The reference folder dialog (initial text in, the folder out); false when cancelled.
    bool (*askFolder)(HWND owner, std::wstring& folder);
    // The system's folder browser over the owner (initial folder in, the chosen one out); false
    // when cancelled.
    bool (*chooseFolder)(HWND owner, std::wstring& folder);
    // The colour chooser; false when cancelled.
    bool (*chooseColor)(HWND owner, COLORREF& color);
    // A message box centred on the owner with the caption "確認".
    int (*messageBox)(HWND owner, const std::wstring& text, UINT flags);
    // Every main frame redraws its views; each on its own thread (nothing here may wait for them).
    void (*redrawAllViews)();
    // Every main frame shows its active views with these DirectWrite values (not saved), each on
    // its own thread: nothing here waits for them, and the dialog's owner ends the preview.
    void (*previewDirectWrite)(const QV_DIRECTWRITE_PREVIEW& preview);
};

QV_OPTIONS_UI& OptionsUi();
// The program's own table, for a test to put back.
QV_OPTIONS_UI DefaultOptionsUi();

// The first popup of a menu resource tracked through the table; the chosen command, or 0.
UINT TrackResourceMenu(HWND owner, UINT menuId, POINT at, UINT alignment);

// A resource string with "%s" filled, in a message box of the table.
int AskOrTell(HWND owner, UINT textId, const std::wstring& arg, UINT flags);
