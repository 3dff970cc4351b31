// The window list: its rows and their selection, activating, saving and closing several windows
// (a window that refuses to close stays listed), and its place, size and columns in "dlg.ini".
#include <gtest/gtest.h>

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ProgramMessages.h"
#include "chrome/CQVWindowSelectDlg.h"
#include "document/CQVDocument.h"
#include "platform/LocalRecord.h"
#include "settings/CQVProfile.h"
#include "tests/support/DialogScript.h"

namespace {

// A document window records its commands, may refuse to close and shows a document or none.
struct ListedWindow {
    // Command ids in the order of arrival, cut to the low word of wParam, so a notification code
    // in the high word is dropped.
    std::vector<UINT> commands;
    bool refuseClose = false;
    CQVDocument* document = nullptr;
};
// Shared by the window procedure and the tests. An entry outlives its window: it stays until the
// host's destructor erases it, so a test can still read what a closed window received.
std::map<HWND, ListedWindow>& Listed()
{
    static std::map<HWND, ListedWindow> windows;
    return windows;
}

LRESULT CALLBACK ListedProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // A look-up with find adds nothing. Messages sent while the window is being created come
    // before its entry exists and fall through to the default MDI handling, which they need.
    auto it = Listed().find(h);
    if (it != Listed().end()) {
        if (m == WM_COMMAND) {
            it->second.commands.push_back(LOWORD(w));
            return 0;
        }
        if (m == WM_CLOSE) {
            if (it->second.refuseClose)
                return 0;
            // An MDI child is closed through its client, which takes it off its own list and looks
            // after activation. The parent of a document window here is that client.
            SendMessageW(GetParent(h), WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
            return 0;
        }
        // wParam is read as a record only once IsLocalRecord has accepted it; otherwise the
        // message goes to the default procedure. A query of another kind is answered with 0 and
        // leaves pAnswer as it was.
        if (m == WM_QV_QUERY && IsLocalRecord(reinterpret_cast<void*>(w))) {
            auto* query = reinterpret_cast<QV_QUERY_RECORD*>(w);
            if (query->kind == QV_QUERY_DOCUMENT)
                query->pAnswer = it->second.document;
            return 0;
        }
    }
    return DefMDIChildProcW(h, m, w, l);
}

// DefFrameProcW needs the client's handle, but the client is created after its frame, so this is
// null for the frame's first messages. Being one global, it allows one host at a time.
HWND g_client = nullptr;

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefFrameProcW(h, g_client, m, w, l); }

// A frame window with an MDI client and document windows of the given titles, the last active.
class WindowListHost {
public:
    explicit WindowListHost(const std::vector<std::wstring>& titles)
    {
        // The static initialiser runs once in the process, however many hosts are made;
        // registering the same class names a second time would fail.
        static ATOM classes = [] {
            WNDCLASSW host{};
            host.lpfnWndProc = HostProc;
            host.hInstance = GetModuleHandleW(nullptr);
            host.lpszClassName = L"WindowListTestHost";
            RegisterClassW(&host);
            WNDCLASSW child{};
            child.lpfnWndProc = ListedProc;
            child.hInstance = GetModuleHandleW(nullptr);
            child.lpszClassName = L"WindowListTestChild";
            return RegisterClassW(&child);
        }();
        (void)classes;
        frame = CreateWindowW(L"WindowListTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        CLIENTCREATESTRUCT ccs{};
        // The client numbers its document windows upwards from this id, so the range must stay
        // clear of the frame's own command ids.
        ccs.idFirstChild = 0xFF00;
        client = CreateWindowW(L"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 400, frame,
                               nullptr, GetModuleHandleW(nullptr), &ccs);
        g_client = client;
        for (const std::wstring& title : titles) {
            MDICREATESTRUCTW mcs{};
            mcs.szClass = L"WindowListTestChild";
            mcs.szTitle = title.c_str();
            mcs.hOwner = GetModuleHandleW(nullptr);
            mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
            mcs.style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW;
            HWND child = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
            // Indexing creates the default entry: no commands, closing allowed, no document. From
            // here on ListedProc treats the window as a listed one.
            Listed()[child];
            windows.push_back(child);
        }
    }
    ~WindowListHost()
    {
        // Entries go before the windows, so the messages of the teardown get the default handling,
        // and no entry is left for a handle the system may use again. g_client is cleared last
        // because the frame's procedure still passes it on during DestroyWindow.
        for (HWND child : windows)
            Listed().erase(child);
        DestroyWindow(frame);
        g_client = nullptr;
    }
    // The windows still there, in the order they were made.
    std::vector<HWND> Alive() const
    {
        // Closed windows are filtered out here but stay in the vector, so host.windows[1] means
        // the same window before and after a close.
        std::vector<HWND> alive;
        for (HWND child : windows)
            if (IsWindow(child))
                alive.push_back(child);
        return alive;
    }

    HWND frame = nullptr;
    HWND client = nullptr;
    std::vector<HWND> windows;
};

HWND FindWindowList() { return DialogScript::Find(L"ウィンドウの選択"); }

std::wstring CellText(HWND list, int row, int column)
{
    // The buffer starts zeroed, so a cell that delivers nothing reads as an empty string; a text
    // longer than MAX_PATH - 1 characters is cut.
    wchar_t text[MAX_PATH] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

std::vector<int> SelectedRows(HWND list)
{
    std::vector<int> rows;
    // The search begins after the given row, so -1 includes row 0, and it returns -1 at the end.
    // With rows 0 and 2 selected it goes -1, 0, 2, -1 and collects {0, 2}.
    for (int row = -1; (row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0;)
        rows.push_back(row);
    return rows;
}

void SelectRows(HWND list, const std::vector<int>& rows)
{
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    // Row -1 addresses all rows at once, and a zero state under the selection mask clears them.
    // Without this, selecting {0, 1} after {0, 2} would leave row 2 selected and close that window
    // too.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    for (int row : rows) {
        LVITEMW item{};
        item.stateMask = item.state = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
}

// Removes the stored placement, so a test starts from a dialog that has never been placed.
void ForgetPlacement() { CQVProfile::GetInstance()->DeleteSection(L"WindowSelect", CQVWindowSelectDlg::GetPlacementFile().c_str()); }

}  // namespace

TEST(CQVWindowSelectDlgTest, RowsSaveCloseAndActivateTheFramesWindows)
{
    ForgetPlacement();
    // The star is part of the third window's title but not of its document's path, which shows
    // where each column comes from: names from titles, paths from documents. The second window has
    // no document, hence its empty path.
    WindowListHost host({L"C:\\src\\one.txt", L"無題-1", L"C:\\src\\three.txt*"});
    CQVDocument first, third;
    first.SetPathName(L"C:\\src\\one.txt");
    third.SetPathName(L"C:\\src\\three.txt");
    Listed()[host.windows[0]].document = &first;
    Listed()[host.windows[2]].document = &third;
    Listed()[host.windows[1]].refuseClose = true;  // the user cancels its question

    CQVWindowSelectDlg dialog(host.client, [&] { return host.Alive(); });
    std::vector<std::wstring> names, paths;
    std::vector<int> selectedAtStart, selectedAfterSave;
    int rowsAfterClose = 0;
    std::wstring firstAfterClose;
    // DoModal does not return until the dialog ends, so the script is set up before it. The step
    // works on the open dialog and stores what it sees in the locals above; they are compared
    // after DoModal. It returns false while the dialog is not there.
    DialogScript script({
        [&] {
            HWND box = FindWindowList();
            if (!box)
                return false;
            HWND list = GetDlgItem(box, IDC_QV_WINDOW_LIST);
            for (int row = 0; row < 3; ++row) {
                names.push_back(CellText(list, row, 0));
                paths.push_back(CellText(list, row, 1));
            }
            selectedAtStart = SelectedRows(list);
            DialogScript::Picture(box, L"window-list.bmp");
            // Save the first and the last.
            SelectRows(list, {0, 2});
            // SendMessageW returns after the command has been handled, so the selection can be
            // read on the next line without waiting.
            SendMessageW(box, WM_COMMAND, IDC_QV_WINDOW_SAVE, 0);
            selectedAfterSave = SelectedRows(list);
            // Close the first two: the second refuses.
            SelectRows(list, {0, 1});
            SendMessageW(box, WM_COMMAND, IDC_QV_WINDOW_CLOSE, 0);
            // Window 0 is destroyed and window 1 ignores WM_CLOSE, so of three rows two are left,
            // and the refusing window has moved from row 1 to row 0.
            rowsAfterClose = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            firstAfterClose = CellText(list, 0, 0);
            // A double click on the refusing window's row activates it and ends the list.
            SelectRows(list, {0});
            // The same notification the list control would send its parent; the cast is needed
            // because NM_DBLCLK is a negative constant and the field is unsigned.
            NMHDR click{list, IDC_QV_WINDOW_LIST, static_cast<UINT>(NM_DBLCLK)};
            SendMessageW(box, WM_NOTIFY, IDC_QV_WINDOW_LIST, reinterpret_cast<LPARAM>(&click));
            return true;
        },
    });
    EXPECT_EQ(IDOK, dialog.DoModal(host.frame));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ((std::vector<std::wstring>{L"one.txt", L"無題-1", L"three.txt*"}), names);
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\src\\one.txt", L"", L"C:\\src\\three.txt"}), paths);
    EXPECT_EQ(std::vector<int>{2}, selectedAtStart) << "the active window's row";
    for (int saved : {0, 2})
        EXPECT_EQ((std::vector<UINT>{CQVWindowSelectDlg::kSaveCommand}), Listed()[host.windows[saved]].commands);
    // Its row was not selected for saving, and the request to close reached it as WM_CLOSE, which
    // is not recorded as a command.
    EXPECT_TRUE(Listed()[host.windows[1]].commands.empty());
    EXPECT_EQ(std::vector<int>({0, 2}), selectedAfterSave);
    EXPECT_FALSE(IsWindow(host.windows[0]));
    EXPECT_EQ(2, rowsAfterClose);
    EXPECT_EQ(L"無題-1", firstAfterClose);
    // The last window made was active at the start, so a different one here shows that the double
    // click took effect.
    EXPECT_EQ(host.windows[1], reinterpret_cast<HWND>(SendMessageW(host.client, WM_MDIGETACTIVE, 0, 0)));
}

TEST(CQVWindowSelectDlgTest, PlaceSizeAndColumnsComeBackWithinLimits)
{
    const std::wstring ini = CQVWindowSelectDlg::GetPlacementFile();
    CQVProfile* profile = CQVProfile::GetInstance();
    WindowListHost host({L"C:\\a.txt"});
    // A 0 stands for a key that is not written. Without column widths the first column is expected
    // to take half of the list.
    const struct {
        const char* what;
        int x, y, cx, cy, column1, column2;
        bool centred;
    } cases[] = {
        {"no keys", 0, 0, 0, 0, 0, 0, true},
        {"X of 0 centres even with the others set", 0, 50, 500, 300, 0, 0, true},
        {"all set", 120, 80, 520, 330, 150, 200, false},
        {"from another screen", 9000, 7000, 520, 330, 150, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetPlacement();
        // Zeros are skipped, so the second case has Y, CX and CY in the file but no X, and the
        // dialog must still centre.
        for (const auto& [key, value] : {std::pair{L"X", c.x}, {L"Y", c.y}, {L"CX", c.cx}, {L"CY", c.cy},
                                        {L"Column1", c.column1}, {L"Column2", c.column2}})
            if (value)
                profile->WriteInt(L"WindowSelect", key, value, ini.c_str());
        CQVWindowSelectDlg dialog(host.client, [&] { return host.Alive(); });
        RECT shown{}, small{}, work{};
        int column0 = 0, column1 = 0, listWidth = 0, column0AfterGrow = -1;
        DialogScript script({
            [&] {
                HWND box = FindWindowList();
                if (!box)
                    return false;
                // Measured before the resizing below, and kept in locals because the window no
                // longer exists when DoModal returns.
                GetWindowRect(box, &shown);
                MONITORINFO monitor{sizeof monitor};
                GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
                work = monitor.rcWork;
                HWND list = GetDlgItem(box, IDC_QV_WINDOW_LIST);
                column0 = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
                column1 = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
                RECT inside;
                GetClientRect(list, &inside);
                // A client rectangle starts at 0, so its right edge is the width.
                listWidth = inside.right;
                // It cannot be made smaller than 400 by 200, and growing widens only the file column.
                SetWindowPos(box, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
                GetWindowRect(box, &small);
                SetWindowPos(box, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
                // Read at a width of 600, after the box had been down at its smallest, and
                // compared with the width read on opening.
                column0AfterGrow = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
                DialogScript::Click(box, IDOK);
                return true;
            },
        });
        EXPECT_EQ(IDOK, dialog.DoModal(nullptr));
        if (c.centred) {
            // Two pixels of tolerance absorb the halves lost in the integer divisions.
            EXPECT_NEAR((work.left + work.right) / 2, (shown.left + shown.right) / 2, 2);
            EXPECT_NEAR((work.top + work.bottom) / 2, (shown.top + shown.bottom) / 2, 2);
        } else {
            EXPECT_EQ(c.cx, shown.right - shown.left);
            EXPECT_EQ(c.cy, shown.bottom - shown.top);
            EXPECT_TRUE(shown.left >= work.left && shown.right <= work.right && shown.top >= work.top &&
                        shown.bottom <= work.bottom);
            // A stored X inside the work area must come back exactly, as 120 does. For 9000 on a
            // smaller screen, the size and lying fully inside the work area are what counts.
            if (c.x < work.right) {
                EXPECT_EQ(c.x, shown.left);
            }
        }
        if (c.column1) {
            EXPECT_EQ(c.column1, column0);
            EXPECT_EQ(c.column2, column1);
        } else {
            EXPECT_EQ(listWidth / 2, column0);
        }
        EXPECT_EQ(400, small.right - small.left);
        EXPECT_EQ(200, small.bottom - small.top);
        EXPECT_EQ(column0, column0AfterGrow);
        // OK keeps what the dialog was left at.
        std::wstring value;
        // The assertion stops the test when the key is missing, so the comparison below never runs
        // on a value left from elsewhere.
        ASSERT_TRUE(profile->GetString(L"WindowSelect", L"CX", ini.c_str(), value));
        EXPECT_EQ(L"600", value);
        ASSERT_TRUE(profile->GetString(L"WindowSelect", L"Column1", ini.c_str(), value));
        // The keys count columns from 1 and the list from 0, so "Column1" holds the width of
        // column 0. In the first two cases the key was not written beforehand, so it must come
        // from OK.
        EXPECT_EQ(std::to_wstring(column0), value);
    }
    // Leaves no placement behind for a later test that opens the dialog.
    ForgetPlacement();
}
