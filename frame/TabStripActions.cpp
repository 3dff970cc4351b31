// Tab-strip clicks, related-tab marks and the strip's settings.
#include "frame/TabStripActions.h"
#include "base/Utility.h"
#include "platform/TabStripTypes.h"
#include "settings/CQVOptionSet.h"
#include "base/Folders.h"

namespace {
// Commands for a click beside the tabs.
constexpr UINT kTabAreaMenu = 34272;
constexpr UINT kNewDocument = 57600;
constexpr UINT kReopenLastClosed = 33399;

// A set bit turns its mark off, so an option word of 0 shows both marks.
constexpr DWORD kNoSameFolderMark = 0x4000;
constexpr DWORD kNoSameNameMark = 0x8000;
}  // namespace

// "C:\a\x.txt" gives "C:\a", and a file in a drive's root gives just "C:". The result has no
// trailing backslash, which is enough for comparing two results with each other.
std::wstring GetPathFolder(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(0, slash);
}

std::wstring GetPathBaseName(const std::wstring& path)
{
    std::wstring name = FileNameOf(path);
    // The first dot counts, not the last, so "a.txt" and "a.tar.gz" share the base name "a". A
    // name that starts with a dot gives an empty base name.
    size_t dot = name.find(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

QV_TAB_CLICK_ACTION ResolveTabClick(int kind, int index, const CQVOptionSet& options)
{
    QV_TAB_CLICK_ACTION action;
    UINT onTab = 0, beside = 0;
    switch (kind) {
    case QV_TABN_RCLICK: onTab = (UINT)options.tabRClick; beside = kTabAreaMenu; break;
    case QV_TABN_DBLCLK: onTab = (UINT)options.tabDbClick; beside = kNewDocument; break;
    case QV_TABN_MCLICK: onTab = (UINT)options.tabMClick; beside = kReopenLastClosed; break;
    default: return action;
    }
    // Beside the tabs the user's click options play no part; the fixed command for the click kind
    // runs. An unknown kind has already returned with kind None.
    if (index < 0) {
        action.kind = QV_TAB_CLICK_ACTION::Command;
        action.command = beside;
    } else if (onTab == QV_TAB_CLICK_CLOSE) {
        // Closing is a kind of its own because it concerns the clicked tab; command stays 0 here.
        action.kind = QV_TAB_CLICK_ACTION::CloseTab;
    } else if (onTab != QV_TAB_CLICK_NONE) {
        action.kind = QV_TAB_CLICK_ACTION::Command;
        action.command = onTab;
    }
    return action;
}

std::vector<DWORD> ComputeRelatedTabMarks(const std::vector<QV_TAB_DOCUMENT>& tabs, int reference,
                                          DWORD tabFlag)
{
    bool sameFolder = !(tabFlag & kNoSameFolderMark);
    bool sameName = !(tabFlag & kNoSameNameMark);
    std::wstring path;
    // An index outside the tabs, or a tab without a document, leaves path empty, which the loop
    // treats like an untitled document.
    if (reference >= 0 && reference < (int)tabs.size() && tabs[reference].hasDocument)
        path = tabs[reference].path;
    std::wstring folder = GetPathFolder(path);
    std::wstring base = GetPathBaseName(path);
    std::vector<DWORD> marks(tabs.size(), 0);
    for (size_t i = 0; i < tabs.size(); ++i) {
        const QV_TAB_DOCUMENT& tab = tabs[i];
        if ((!sameFolder && !sameName) || !tab.hasDocument)
            continue;
        if (path.empty()) {
            // Untitled documents mark each other as lying in the same (no) folder.
            if (sameFolder && tab.path.empty())
                marks[i] |= QV_TAB_MARK_TINT;
            // The name comparison is skipped because untitled documents all have an empty base
            // name and would turn bold together.
            continue;
        }
        // With "C:\a\x.cpp" as reference, "C:\a\y.h" is tinted, "C:\b\x.h" is bold and "C:\a\x.h"
        // gets both. The reference tab matches itself and so carries each enabled mark too.
        if (sameFolder && EqualsAsciiNoCase(GetPathFolder(tab.path), folder))
            marks[i] |= QV_TAB_MARK_TINT;
        if (sameName && EqualsAsciiNoCase(GetPathBaseName(tab.path), base))
            marks[i] |= QV_TAB_MARK_BOLD;
    }
    return marks;
}

TabbedMdiSettings TabSettingsFromOptions(const CQVOptionSet& options)
{
    DWORD tab = (DWORD)options.tabFlag;
    TabbedMdiSettings settings;
    // Ctrl-click marks further tabs, which the tools' selected-tab values name.
    settings.tabStyles =
        QV_TABS_SCROLL | QV_TABS_LISTBUTTON | QV_TABS_DRAGREORDER | QV_TABS_TOOLTIPS | QV_TABS_MULTISELECT;
    if (tab & 0x800)
        settings.tabStyles |= QV_TABS_MULTIROW;
    if (tab & 0x400)
        settings.tabStyles |= QV_TABS_FIXEDSIZE;
    if (tab & 0x1000)
        settings.tabStyles |= QV_TABS_ICONDRAG;
    // The high word is the width and the low word the height: 0x00640014 means 100 by 20. Each
    // half falls back separately, so 0x00640000 keeps the width of 100 and takes the default
    // height.
    DWORD size = (DWORD)options.tabSize;
    // A size of 0 in the ini file would make tabs no one can see or click.
    settings.fixedSize = SIZE{HIWORD(size) ? (LONG)HIWORD(size) : tabstrip::kDefaultTabSize.cx,
                              LOWORD(size) ? (LONG)LOWORD(size) : tabstrip::kDefaultTabSize.cy};
    // The closing rule sits in bits 24 to 27 of the option word: 0x02000300 gives rule 2 and also
    // sets the two switches below.
    settings.closeRule = (int)((tab >> 24) & 0xF);
    settings.hideWithOneTab = (tab & 0x100) != 0;
    settings.useIcons = (tab & 0x200) != 0;
    settings.textLimit = options.tabTextLimit > 0 ? options.tabTextLimit : 0;
    return settings;
}
