// What the main frame does with its document tab strip: the command a click on the strip runs, the
// same-folder and same-name marks of the tabs, and the strip's shape from the Tab options.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "platform/CTabbedMDIClient.h"

class CQVOptionSet;

// Commands with a meaning of their own for a click on a tab.
enum : UINT {
    QV_TAB_CLICK_CLOSE = 32995,  // close the clicked tab
    QV_TAB_CLICK_NONE = 32998,   // do nothing
};

// The path up to, not including, its last backslash; the path itself when it has none.
std::wstring GetPathFolder(const std::wstring& path);
// The file name after the last backslash up to its first dot; the whole name without a dot.
std::wstring GetPathBaseName(const std::wstring& path);

struct QV_TAB_CLICK_ACTION {
    enum Kind { None, Command, CloseTab } kind = None;
    UINT command = 0;
};
// A click of a kind (QV_TABN_RCLICK, _DBLCLK, _MCLICK) on tab index (negative: beside the tabs).
QV_TAB_CLICK_ACTION ResolveTabClick(int kind, int index, const CQVOptionSet& options);

// One tab as the marks see it: whether its child shows a document, and that document's path
// (empty for an untitled one).
struct QV_TAB_DOCUMENT {
    bool hasDocument = false;
    std::wstring path;
};
// The mark word (QV_TAB_MARK_TINT same folder, QV_TAB_MARK_BOLD same name) of every tab relative
// to tab reference (-1 none); tabFlag is the Tab option word, whose bits 0x4000 and 0x8000 switch
// the two marks off.
std::vector<DWORD> ComputeRelatedTabMarks(const std::vector<QV_TAB_DOCUMENT>& tabs, int reference,
                                          DWORD tabFlag);

// The strip's shape, the closing rule and the texts from the Tab, TabSize and TabTextLimit options.
TabbedMdiSettings TabSettingsFromOptions(const CQVOptionSet& options);
