// CQVOpenFromHistoryDlg: picks files to open again from the files whose caret positions the
// program remembers, narrowed while typing by a wildcard or a regular expression, sortable by
// name or by last use, with the arrow keys moving between the filter box and the list.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <memory>
#include <string>
#include <vector>
#include "document/CQVFileLastData.h"
#include "panes/CQVExpImageListManager.h"
#include "platform/DialogImpl.h"
#include "resources/PaneIds.h"
#include "widgets/CQVListViewCtrl.h"

// One listed file; the list row's data.
struct QV_HISTORY_ROW {
    int order = 0;           // its place when listed, 0 for the first
    std::wstring path;       // what OK hands back, whatever its length
    std::wstring lowerPath;  // for sorting by name
    SYSTEMTIME accessTime{};
};

// Thread: the UI thread of the frame that runs it; the store is read as a copy.
class CQVOpenFromHistoryDlg : public DialogImpl<CQVOpenFromHistoryDlg> {
public:
    enum { IDD = IDD_OPEN_FROM_HISTORY };
    enum : int { kWildcard = 0, kRegex = 1 };
    static constexpr UINT WM_QV_HISTORY_FILTER_KEY = WM_APP + 1;
    static constexpr UINT WM_QV_HISTORY_LIST_KEY = WM_APP + 2;
    static constexpr UINT kTypingDelayMs = 500;
    static constexpr UINT kKindDelayMs = 100;

    // store null: the process's; dlgIni empty: "dlg.ini" of the settings folder; frame: the
    // window whose place decides whether the dialog's last place is used again.
    explicit CQVOpenFromHistoryDlg(CQVFileLastData* store = nullptr, std::wstring dlgIni = {}, HWND frame = nullptr);
    ~CQVOpenFromHistoryDlg() override;

    // Whether a path is listed for the filter text: a wildcard matches anywhere in the path, a
    // regular expression (case ignored) has a match in it; an empty text lists every path and a
    // broken expression none.
    static bool Matches(int kind, const std::wstring& text, const std::wstring& path);
    // Whether row a goes before row b when sorted by the column in the direction: by name A to Z
    // for direction 0, else Z to A; by date newest first for direction 0, else oldest first;
    // without a sort column in listing order.
    static bool RowBefore(const QV_HISTORY_ROW& a, const QV_HISTORY_ROW& b, int column, int direction);
    // The time column's text.
    static std::wstring FormatTime(const SYSTEMTIME& time);

    // The chosen paths after IDOK, in the list's order.
    std::vector<std::wstring> m_result;

    // What a column click does (also from tests).
    void SortByColumn(int column);
    // Rereads the filter and lists the matching files again.
    void Refill();
    HWND GetList() const { return m_list.m_hWnd; }

    VM_BEGIN_MSG_MAP(CQVOpenFromHistoryDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_QV_HISTORY_FILTER_KEY, OnFilterKey)
        VM_MESSAGE_HANDLER(WM_QV_HISTORY_LIST_KEY, OnListKey)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_HANDLER(IDC_OPEN_HISTORY_FILTER, EN_CHANGE, OnFilterChange)
        VM_COMMAND_HANDLER(IDC_OPEN_HISTORY_KIND, CBN_SELCHANGE, OnKindChange)
        VM_NOTIFY_HANDLER(IDC_OPEN_HISTORY_LIST, LVN_COLUMNCLICK, OnColumnClick)
        VM_NOTIFY_HANDLER(IDC_OPEN_HISTORY_LIST, LVN_ITEMCHANGED, OnItemChanged)
        VM_NOTIFY_HANDLER(IDC_OPEN_HISTORY_LIST, NM_DBLCLK, OnDoubleClick)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

private:
    // The filter edit: Down hands the keys to the list.
    class CEditEx : public WindowImpl<CEditEx> {
    public:
        VM_BEGIN_MSG_MAP(CEditEx)
            VM_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        VM_END_MSG_MAP()
        LRESULT OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled);
    };
    // The list: Up on its first row hands the keys back to the edit.
    class CListViewCtrlEx : public CQVListViewCtrl {
    public:
        BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                  DWORD mapId = 0) override;
    };

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL&);
    LRESULT OnFilterKey(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnListKey(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnFilterChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnKindChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnColumnClick(int, NMHDR* header, BOOL&);
    LRESULT OnItemChanged(int, NMHDR*, BOOL&);
    LRESULT OnDoubleClick(int, NMHDR*, BOOL&);
    void Fill();
    void SelectFirst();
    void Layout();
    void PlaceWindow();

    CQVFileLastData* const m_store;
    const std::wstring m_dlgIni;
    const HWND m_frame;
    CEditEx m_edit;
    CListViewCtrlEx m_list;
    HICON m_icon = nullptr;
    std::shared_ptr<CQVExpImageListManager> m_icons;
    std::wstring m_filter;
    int m_sortColumn = -1;
    int m_sortDirection = 0;
    std::vector<std::unique_ptr<QV_HISTORY_ROW>> m_rows;  // every row listed while the dialog lives
};
