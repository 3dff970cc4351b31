// CQVPaneLayout: saving and restoring the panes' docking layout and their places when closed.
#include "frame/CQVPaneLayout.h"
#include "base/WindowHelpers.h"
#include "platform/DockingFrame.h"
#include "platform/DockingWindow.h"
#include "platform/TabDockingBox.h"
#include "platform/WideFormat.h"
#include "resources/PaneIds.h"
#include "settings/CQVProfile.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <cwchar>
#include <mutex>

const QV_PANE_KIND kPaneKinds[6] = {
    {1001, L"Outline", 0x01, IDS_PANE_OUTLINE, 1},
    {1002, L"Explorer", 0x02, IDS_PANE_EXPLORER, 2},
    {1003, L"Favorite", 0x04, IDS_PANE_FAVORITE, 3},
    {1004, L"Macro", 0x08, IDS_PANE_MACRO, 4},
    {1005, L"Clipboard", 0x10, IDS_PANE_CLIPBOARD, 5},
    {1006, L"TabHistory", 0x20, IDS_PANE_TAB_HISTORY, 6},
};

const QV_PANE_KIND* FindPaneKind(int paneId)
{
    for (const QV_PANE_KIND& kind : kPaneKinds)
        if (kind.id == paneId)
            return &kind;
    return nullptr;
}

namespace {
const wchar_t kTabBoxSection[] = L"TabDockingBox";
const wchar_t kAutoHideSection[] = L"AutoHideDockingBox";
const wchar_t kDockingSection[] = L"Docking";
const wchar_t kPaneInfoSection[] = L"PaneInfo";

// The order in which the bars are saved and restored.
constexpr int kBarOrder[4] = {kDockTop, kDockBottom, kDockLeft, kDockRight};
// The order in which docked and floating panes are restored.
constexpr int kRestoreOrder[6] = {1002, 1003, 1001, 1004, 1005, 1006};

// Set at start: the first frame that needs [PaneInfo] reads it.
std::atomic<bool> g_paneInfoUnread{true};

// Held over a frame's whole save (recursive: Save holds it over the two saves that take it too).
std::recursive_mutex g_saveLock;

CQVProfile& Profile()
{
    return *CQVProfile::GetInstance();
}

// A decimal value; one that is not a whole number in the range of int reads as missing.
int ReadInt(const wchar_t* section, const std::wstring& key, const std::wstring& ini, int missing)
{
    std::wstring value;
    if (!Profile().GetString(section, key.c_str(), ini.c_str(), value))
        return missing;
    const wchar_t* begin = value.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    long long number = std::wcstoll(begin, &end, 10);
    while (end && (*end == L' ' || *end == L'\t'))
        ++end;
    if (end == begin || !end || *end || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return missing;
    return (int)number;
}

enum class Stored { Missing, Damaged, Sound };

// A record stored as hexadecimal pairs. Only a value of exactly two hex digits per byte is
// taken: a shorter one was cut off, and any other is not one of ours.
Stored ReadRecord(const wchar_t* section, const wchar_t* key, const std::wstring& ini, void* record, size_t size)
{
    std::wstring value;
    if (!Profile().GetString(section, key, ini.c_str(), value))
        return Stored::Missing;
    if (value.size() != size * 2 || !std::all_of(value.begin(), value.end(), [](wchar_t c) { return std::iswxdigit(c); }))
        return Stored::Damaged;
    auto* out = static_cast<unsigned char*>(record);
    for (size_t i = 0; i < size; ++i)
        out[i] = (unsigned char)std::wcstoul(value.substr(i * 2, 2).c_str(), nullptr, 16);
    return Stored::Sound;
}

// The layer never reports a docked size beyond this; a larger one is not a place it gave.
constexpr int kLargestSize = 32767;

// Whether a read record names a place the docking layer can take: a fraction along the side,
// rows and indexes from 0, a docked or pinned window at least a pixel thick, a floating one
// with a rectangle. Handles, request code and the side's other bits are not looked at.
bool IsUsablePlace(const QV_DOCK_POSITION& record)
{
    if (!std::isfinite(record.fPosition) || record.fPosition < 0 || record.fPosition > 1 || record.nRow < 0
        || record.nIndex < 0 || record.nWidth < 0 || record.nHeight < 0 || record.nWidth > kLargestSize
        || record.nHeight > kLargestSize)
        return false;
    if (record.bDocked || (record.nSide & kDockPinnedBit))
        return (IsWidthSizedSide(record.nSide) ? record.nWidth : record.nHeight) > 0;
    return record.rcFloat.right > record.rcFloat.left && record.rcFloat.bottom > record.rcFloat.top;
}

// [Docking] heights count the 3-pixel edge below a docked pane, which the layer's own heights
// leave out.
constexpr int kStoredHeightEdge = 3;

// The count of a numbered list of keys. No saved layout lists more boxes, bunches or tabs than
// there are panes; a larger count is a damaged or hand-edited file, and reading on up to it would
// keep the frame from ever showing. A count that is missing or not a number is taken from the
// keys themselves: those that are there, up to the first one missing.
template <class NumberedKey>
int ReadListCount(const wchar_t* section, const std::wstring& key, const std::wstring& ini, NumberedKey numberedKey)
{
    int count = ReadInt(section, key, ini, -1);
    if (count >= 0)
        return std::min(count, (int)std::size(kPaneKinds));
    int found = 0;
    std::wstring value;
    while (found < (int)std::size(kPaneKinds) && Profile().GetString(section, numberedKey(found).c_str(), ini.c_str(), value))
        ++found;
    return found;
}

void WriteInt(const wchar_t* section, const std::wstring& key, int value, const std::wstring& ini)
{
    Profile().WriteInt(section, key.c_str(), value, ini.c_str());
}

bool IsPaneId(int id)
{
    return id >= kFirstPaneId && id <= kLastPaneId;
}

bool IsTabBox(HWND window)
{
    wchar_t name[32] = L"";
    return window && ::GetClassNameW(window, name, 32) && std::wcscmp(name, QV_TAB_DOCKING_BOX_CLASS) == 0;
}

std::vector<HWND> TabsOf(HWND box)
{
    std::vector<HWND> tabs;
    dock::SendRecord(box, WM_QV_TABBOX_QUERY, kTabBoxGetTabs, &tabs);
    return tabs;
}

// Handles and the request code mean nothing in another session.
void ClearHandles(QV_DOCK_POSITION& record)
{
    record.hWnd = nullptr;
    record.hBar = nullptr;
    record.nRequest = 0;
}
}  // namespace

BoxedDockingWindow* CQVPaneLayout::HostOf(HWND paneWindow)
{
    return paneWindow ? dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(::GetParent(paneWindow)))
                      : nullptr;
}

int CQVPaneLayout::ContentIdOf(HWND host)
{
    auto* window = dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(host));
    HWND content = window ? window->GetCaptionClient() : nullptr;
    return content ? ::GetDlgCtrlID(content) : 0;
}

void CQVPaneLayout::ForgetPaneInfoRead()
{
    g_paneInfoUnread = true;
}

void CQVPaneLayout::GetSharedTabBoxes(std::vector<HWND>& boxes) const
{
    boxes.clear();
    for (const QV_PANE_KIND& kind : kPaneKinds) {
        BoxedDockingWindow* host = HostOf(m_site.GetPaneWindow(kind.id));
        HWND box = host ? host->GetParent() : nullptr;
        if (!IsTabBox(box) || std::find(boxes.begin(), boxes.end(), box) != boxes.end())
            continue;
        // Search results share boxes too, but they are never stored: only panes count.
        std::vector<HWND> tabs = TabsOf(box);
        int panes = (int)std::count_if(tabs.begin(), tabs.end(), [](HWND t) { return IsPaneId(ContentIdOf(t)); });
        if (panes >= 2)
            boxes.push_back(box);
    }
}

QV_DOCK_POSITION CQVPaneLayout::RecordOf(BoxedDockingWindow* host, bool shown) const
{
    QV_DOCK_POSITION record{};
    bool docked = host->IsDocked() && !(host->GetBox() && host->GetBox()->IsFloating());
    record.bDocked = docked ? 1 : 0;
    if (docked) {
        record.rcFloat = host->GetFloatingRect();
        host->GetDockPosition(&record);
    } else {
        host->GetWindowRect(&record.rcFloat);
    }
    // A floating window kept hidden keeps the place it had docked.
    QV_DOCK_POSITION last{};
    if (!docked && !shown && host->GetLastDockPosition(&last))
        std::memcpy(&record, &last, kDockPlaceBytes);
    return record;
}

void CQVPaneLayout::Save(const std::wstring& ini)
{
    std::lock_guard<std::recursive_mutex> hold(g_saveLock);
    SavePaneLayout(ini);
    SavePaneInfo(ini);
}

bool CQVPaneLayout::FlushSettings()
{
    std::lock_guard<std::recursive_mutex> hold(g_saveLock);
    return Profile().Flush();
}

void CQVPaneLayout::SavePaneLayout(const std::wstring& ini)
{
    std::lock_guard<std::recursive_mutex> hold(g_saveLock);
    DockingFrame& docking = m_site.GetDockingFrame();
    int tabBoxMask = 0, autoHideMask = 0;

    // Tab boxes shared by panes.
    Profile().DeleteSection(kTabBoxSection, ini.c_str());
    std::vector<HWND> boxes;
    GetSharedTabBoxes(boxes);
    if (!boxes.empty())
        WriteInt(kTabBoxSection, L"Count", (int)boxes.size(), ini);
    for (size_t n = 0; n < boxes.size(); ++n) {
        QV_DOCK_POSITION state{};
        dock::SendRecord(boxes[n], WM_QV_TABBOX_QUERY, kTabBoxGetPosition, &state);
        ClearHandles(state);
        // Its panes are open: the box comes back shown, also when the system hid it with a
        // minimised frame.
        state.bShown = 1;
        Profile().WriteBinary(kTabBoxSection, FormatText(L"Item%02d.State", (int)n).c_str(), &state, sizeof(state),
                              ini.c_str());
        std::vector<HWND> tabs = TabsOf(boxes[n]);
        int active = (int)::SendMessageW(boxes[n], WM_QV_TABBOX_QUERY, kTabBoxGetActive, 0);
        int written = 0, activeWritten = 0;
        for (size_t i = 0; i < tabs.size(); ++i) {
            int id = ContentIdOf(tabs[i]);
            if (!IsPaneId(id))
                continue;
            if ((int)i == active)
                activeWritten = written;
            WriteInt(kTabBoxSection, FormatText(L"Item%02d.TabId%02d", (int)n, written), id, ini);
            tabBoxMask |= FindPaneKind(id)->maskBit;
            ++written;
        }
        WriteInt(kTabBoxSection, FormatText(L"Item%02d.TabCount", (int)n), written, ini);
        WriteInt(kTabBoxSection, FormatText(L"Item%02d.Active", (int)n), activeWritten, ini);
    }

    // Auto-hide bars.
    Profile().DeleteSection(kAutoHideSection, ini.c_str());
    for (int side : kBarOrder) {
        const std::vector<dock::Bunch>& bunches = docking.GetBars().Bunches(side);
        if (bunches.empty())
            continue;
        int bunchNumber = 0;
        for (const dock::Bunch& bunch : bunches) {
            int written = 0;
            for (const dock::PinnedEntry& entry : bunch.entries) {
                int id = ContentIdOf(entry.host);
                if (!IsPaneId(id))
                    continue;
                WriteInt(kAutoHideSection, FormatText(L"%02d.Bunch%02d.%02d", side, bunchNumber, written), id, ini);
                WriteInt(kAutoHideSection, FormatText(L"%02d.Bunch%02d.%02d.Width", side, bunchNumber, written),
                         entry.width, ini);
                autoHideMask |= FindPaneKind(id)->maskBit;
                ++written;
            }
            // A bunch without panes writes its count of 0, which the next bunch overwrites.
            WriteInt(kAutoHideSection, FormatText(L"%02d.Bunch%02d.Count", side, bunchNumber), written, ini);
            if (written > 0)
                ++bunchNumber;
        }
        WriteInt(kAutoHideSection, FormatText(L"%02d.BunchCount", side), bunchNumber, ini);
    }

    // Every other open pane, docked or floating, under its own key.
    for (const QV_PANE_KIND& kind : kPaneKinds) {
        BoxedDockingWindow* host = HostOf(m_site.GetPaneWindow(kind.id));
        if (!host || ((tabBoxMask | autoHideMask) & kind.maskBit)) {
            Profile().DeleteKey(kDockingSection, kind.key, ini.c_str());
            continue;
        }
        QV_DOCK_POSITION record = RecordOf(host, host->IsShownInPlace());
        record.nHeight += kStoredHeightEdge;
        record.bShown = 1;
        ClearHandles(record);
        Profile().WriteBinary(kDockingSection, kind.key, &record, sizeof(record), ini.c_str());
    }
}

void CQVPaneLayout::SavePaneInfo(const std::wstring& ini)
{
    std::lock_guard<std::recursive_mutex> hold(g_saveLock);
    LoadPaneInfo(ini);
    // The newest search result is open: the next one is shown where it is, also when the
    // system hid it with a minimised frame.
    if (HWND grepHost = m_site.GetLastGrepHost())
        KeepPlacement(grepHost, true);
    for (int id = kGrepPaneId; id <= kLastPaneId; ++id) {
        const std::wstring key = std::to_wstring(id);
        auto kept = m_paneInfo.find(id);
        if (IsPaneId(id) && m_site.GetPaneWindow(id)) {
            // An open pane's place is in the layout sections.
            Profile().DeleteKey(kPaneInfoSection, key.c_str(), ini.c_str());
        } else if (kept != m_paneInfo.end()) {
            Profile().WriteBinary(kPaneInfoSection, key.c_str(), &kept->second, sizeof(kept->second), ini.c_str());
        }
        // A place this frame does not know is another frame's (a later frame of the process never
        // reads the section) or one that cannot be used, which reading skips: it stays.
    }
}

void CQVPaneLayout::RestorePaneLayout(const std::wstring& ini)
{
    DockingFrame& docking = m_site.GetDockingFrame();
    int tabBoxMask = 0, autoHideMask = 0;

    // Tab boxes: an empty box, its panes as tabs, then its place and its active tab.
    int boxCount = ReadListCount(kTabBoxSection, L"Count", ini,
                                 [](int n) { return FormatText(L"Item%02d.TabId00", n); });
    for (int n = 0; n < boxCount; ++n) {
        TabDockingBox* box = docking.CreateFloatingBox(RECT{0, 0, 100, 100});
        if (!box)
            break;
        int tabCount = ReadListCount(kTabBoxSection, FormatText(L"Item%02d.TabCount", n), ini,
                                     [n](int m) { return FormatText(L"Item%02d.TabId%02d", n, m); });
        for (int m = 0; m < tabCount; ++m) {
            int id = ReadInt(kTabBoxSection, FormatText(L"Item%02d.TabId%02d", n, m), ini, 0);
            if (!IsPaneId(id))
                continue;
            m_site.CreatePane(id, box->m_hWnd, kDockLeft);
            tabBoxMask |= FindPaneKind(id)->maskBit;
        }
        if (box->GetTabCount() == 0) {
            box->DestroyWindow();  // none of its panes could be made: nothing to place
            continue;
        }
        QV_DOCK_POSITION state{};
        Stored read = ReadRecord(kTabBoxSection, FormatText(L"Item%02d.State", n).c_str(), ini, &state, sizeof(state));
        if (read != Stored::Sound || !IsUsablePlace(state)) {
            // The box keeps its panes and goes where a new pane goes.
            RECT client{};
            ::GetClientRect(docking.GetFrameWindow(), &client);
            docking.DockBoxAt(box, dock::DockPlace{kDockLeft, dock::kInnermostRow, 0, 0.0f, kDefaultPaneWidth,
                                                   (client.bottom - client.top) / 2});
        } else {
            KeepRectOnScreen(state.rcFloat);
            docking.SetBoxPosition(box, state);
        }
        int active = ReadInt(kTabBoxSection, FormatText(L"Item%02d.Active", n), ini, 0);
        ::SendMessageW(box->m_hWnd, WM_QV_TABBOX_QUERY, kTabBoxSetActive, active);
    }

    // Auto-hide bars: each bunch docked as one box on its side, then pinned; then the widths.
    for (int side : kBarOrder) {
        std::map<int, int> widths;
        int bunchCount = ReadListCount(kAutoHideSection, FormatText(L"%02d.BunchCount", side), ini,
                                       [side](int b) { return FormatText(L"%02d.Bunch%02d.00", side, b); });
        for (int b = 0; b < bunchCount; ++b) {
            int count = ReadListCount(kAutoHideSection, FormatText(L"%02d.Bunch%02d.Count", side, b), ini,
                                      [side, b](int p) { return FormatText(L"%02d.Bunch%02d.%02d", side, b, p); });
            BoxedDockingWindow* first = nullptr;
            for (int p = 0; p < count; ++p) {
                int id = ReadInt(kAutoHideSection, FormatText(L"%02d.Bunch%02d.%02d", side, b, p), ini, 0);
                if (!IsPaneId(id))
                    continue;
                HWND pane = m_site.CreatePane(id, first ? first->m_hWnd : nullptr, side);
                if (!first)
                    first = HostOf(pane);
                autoHideMask |= FindPaneKind(id)->maskBit;
                int width = ReadInt(kAutoHideSection, FormatText(L"%02d.Bunch%02d.%02d.Width", side, b, p), ini, -1);
                widths[id] = width > 0 && width <= kLargestSize ? width : -1;
            }
            if (first)
                first->Pin(false);
        }
        for (const dock::Bunch& bunch : docking.GetBars().Bunches(side)) {
            for (const dock::PinnedEntry& entry : bunch.entries) {
                auto width = widths.find(ContentIdOf(entry.host));
                auto* host = dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(entry.host));
                if (host && width != widths.end() && width->second != -1)
                    host->SetAutoHideWidth(width->second);
            }
        }
    }

    // Docked and floating panes, side by side in the order of their places along each side.
    struct Kept {
        BoxedDockingWindow* host;
        QV_DOCK_POSITION record;
    };
    std::vector<Kept> bySide[4];
    for (int id : kRestoreOrder) {
        const QV_PANE_KIND* kind = FindPaneKind(id);
        if ((tabBoxMask | autoHideMask) & kind->maskBit)
            continue;
        QV_DOCK_POSITION record{};
        Stored read = ReadRecord(kDockingSection, kind->key, ini, &record, sizeof(record));
        if (read == Stored::Missing)
            continue;
        record.nHeight = std::max(0, record.nHeight - kStoredHeightEdge);
        if (read == Stored::Damaged || !IsUsablePlace(record)) {
            // The pane was open: it comes back where a pane without a place goes.
            m_site.CreatePane(id, nullptr, kDockLeft);
            continue;
        }
        KeepRectOnScreen(record.rcFloat);
        BoxedDockingWindow* host = HostOf(m_site.CreatePane(id, nullptr, kDockNoSide));
        if (!host)
            continue;
        std::vector<Kept>& list = bySide[record.nSide & kDockSideMask];
        auto at = std::find_if(list.begin(), list.end(),
                               [&](const Kept& k) { return k.record.fPosition >= record.fPosition; });
        list.insert(at, Kept{host, record});
    }
    for (int side : kBarOrder)
        for (auto it = bySide[side].rbegin(); it != bySide[side].rend(); ++it)
            it->host->SetDockingPosition(it->record);
}

void CQVPaneLayout::LoadPaneInfo(const std::wstring& ini)
{
    if (!g_paneInfoUnread.exchange(false))
        return;
    // The newest search result's place is kept under its id too; it is read back with the panes'.
    for (int id = kGrepPaneId; id <= kLastPaneId; ++id) {
        if (m_paneInfo.count(id))
            continue;
        QV_PANE_INFO info{};
        // A place that cannot be used is forgotten: the pane opens where a new one would.
        if (ReadRecord(kPaneInfoSection, std::to_wstring(id).c_str(), ini, &info, sizeof(info)) == Stored::Sound
            && IsUsablePlace(info.position)) {
            KeepRectOnScreen(info.position.rcFloat);
            if (info.nSiblingId < kGrepPaneId || info.nSiblingId > kLastPaneId)
                info.nSiblingId = 0;
            m_paneInfo[id] = info;
        }
    }
}

bool CQVPaneLayout::FindPaneInfo(int paneId, QV_PANE_INFO* info) const
{
    auto it = m_paneInfo.find(paneId);
    if (it == m_paneInfo.end())
        return false;
    *info = it->second;
    return true;
}

void CQVPaneLayout::RememberPanePlacement(HWND hostWindow)
{
    KeepPlacement(hostWindow, false);
}

void CQVPaneLayout::KeepPlacement(HWND hostWindow, bool open)
{
    int key = ContentIdOf(hostWindow);
    auto* host = dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(hostWindow));
    if (key <= 998 || !host)
        return;
    QV_PANE_INFO info{};
    HWND box = host->GetParent();
    if (IsTabBox(box)) {
        for (HWND tab : TabsOf(box)) {
            int id = ContentIdOf(tab);
            if (tab != hostWindow && id > 998) {
                info.nSiblingId = id;
                break;
            }
        }
    }
    bool shown = open || host->IsPinned() || host->IsShownInPlace();
    info.position = RecordOf(host, shown);
    info.position.bShown = shown ? 1 : 0;
    ClearHandles(info.position);
    m_paneInfo[key] = info;
}

HWND CQVPaneLayout::DefaultColumnHost(int paneId) const
{
    for (const QV_PANE_KIND& kind : kPaneKinds) {
        BoxedDockingWindow* host = kind.id == paneId ? nullptr : HostOf(m_site.GetPaneWindow(kind.id));
        QV_DOCK_POSITION place{};
        if (host && host->GetBox() && !host->IsPinned() && host->GetDockPosition(&place) &&
            (place.nSide & kDockSideMask) == kDockLeft)
            return host->m_hWnd;
    }
    return nullptr;
}

HWND CQVPaneLayout::ShowPane(int paneId, const std::wstring& ini)
{
    LoadPaneInfo(ini);
    QV_PANE_INFO info{};
    bool known = FindPaneInfo(paneId, &info);
    BoxedDockingWindow* sibling = known && info.nSiblingId ? HostOf(m_site.GetPaneWindow(info.nSiblingId)) : nullptr;
    HWND target = sibling ? sibling->m_hWnd : nullptr;
    // A pane with no place of its own (each pane on a first start) goes as a tab beside the panes
    // docked on the left: stacked in one column each would get a strip too low to use.
    if (!known)
        target = DefaultColumnHost(paneId);
    HWND pane = m_site.CreatePane(paneId, target, !known || target ? kDockLeft : kDockNoSide);
    BoxedDockingWindow* host = HostOf(pane);
    // Back into its sibling's box, docked or floating, which stays where it is; any other pane
    // with a place goes back there, and so does one whose sibling has no box to join any more
    // (pinned, or floating on its own).
    bool joined = host && sibling && host->GetBox() && host->GetBox() == sibling->GetBox();
    if (known && host && !joined)
        host->SetDockingPosition(info.position);
    return pane;
}
