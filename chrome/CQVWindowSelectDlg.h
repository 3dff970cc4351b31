// CQVWindowSelectDlg: the window list of a main frame (dialog 253 "ウィンドウの選択"): every
// document window with its name and path; activate one, save or close several. The dialog can
// be resized and keeps its place, size and column widths in "dlg.ini".
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"
#include "widgets/CQVListViewCtrl.h"

// UI thread of the frame whose windows it lists.
class CQVWindowSelectDlg : public DialogImpl<CQVWindowSelectDlg> {
public:
    enum { IDD = IDD_QV_WINDOW_SELECT };
    // The save command that a document window answers.
    static constexpr UINT kSaveCommand = 57603;
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 200;

    // The frame's MDI client and its document windows in the frame's (tab) order, asked anew
    // whenever the list is filled.
    CQVWindowSelectDlg(HWND mdiClient, std::function<std::vector<HWND>()> listWindows)
        : m_hMdiClient(mdiClient), m_listWindows(std::move(listWindows))
    {
    }

    VM_BEGIN_MSG_MAP(CQVWindowSelectDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
        VM_COMMAND_ID_HANDLER(IDC_QV_WINDOW_ACTIVATE, OnActivate)
        VM_COMMAND_ID_HANDLER(IDC_QV_WINDOW_SAVE, OnSave)
        VM_COMMAND_ID_HANDLER(IDC_QV_WINDOW_CLOSE, OnCloseWindows)
        VM_COMMAND_ID_HANDLER(IDOK, OnEnd)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnEnd)
        VM_NOTIFY_HANDLER(IDC_QV_WINDOW_LIST, NM_DBLCLK, OnDoubleClick)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    // Where the dialog keeps its place: "dlg.ini" in the settings folder.
    static std::wstring GetPlacementFile();
    // Column 0 shows a window title after its last backslash (the whole title without one).
    static std::wstring GetWindowName(const std::wstring& title);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnActivate(WORD, WORD, HWND, BOOL&);
    LRESULT OnSave(WORD, WORD, HWND, BOOL&);
    LRESULT OnCloseWindows(WORD, WORD, HWND, BOOL&);
    LRESULT OnEnd(WORD, WORD id, HWND, BOOL&);
    LRESULT OnDoubleClick(int, LPNMHDR, BOOL&);

    // One row per document window, the active one selected; the row's data is the window's
    // place in the frame's list.
    void FillList();
    // The windows of the selected rows, in row order.
    std::vector<HWND> GetSelectedWindows() const;
    void ActivateSelected();
    void SaveSelected();
    void CloseSelected();
    void LayoutControls();
    void RestorePlacement();
    void SavePlacement();

    HWND m_hMdiClient;
    std::function<std::vector<HWND>()> m_listWindows;
    // The windows as FillList found them, indexed by the rows' data.
    std::vector<HWND> m_windows;
    CQVListViewCtrl m_list;
};
