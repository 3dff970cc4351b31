// CQVTagsListDlg: "タグ一覧" (dialog 246), the candidates of a tag jump in a list (file as seen
// from the document, line, kind, remark), starting on the row of the document's own file or of
// a file with its base name; the chosen row's index is the answer. Its size is kept in dlg.ini.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "base/GapBuffer.h"
#include "platform/DialogImpl.h"
#include "resources/SearchIds.h"

class CQVTagsItem;

// UI thread of its owner only; the candidates are borrowed for the dialog's run.
class CQVTagsListDlg : public DialogImpl<CQVTagsListDlg> {
public:
    enum { IDD = IDD_QV_TAGS_LIST };

    // title: the word looked up; documentPath: the path of the view's document (empty when it
    // has none), which picks the first row.
    CQVTagsListDlg(std::wstring title, const GapBuffer<CQVTagsItem*>& candidates, std::wstring documentPath);

    VM_BEGIN_MSG_MAP(CQVTagsListDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_COMMAND_ID_HANDLER(IDOK, OnJump)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_NOTIFY_HANDLER(IDC_QV_TAGS_LIST, NM_DBLCLK, OnDoubleClick)
    VM_END_MSG_MAP()

    // After IDOK: the chosen candidate's index; -1 when no row was selected.
    int GetResult() const { return m_result; }
    // The row to start on: the first candidate whose file name equals the document's (ignoring
    // case), else the first whose name up to its first '.' equals the document's so cut
    // (foo.h finds foo.cpp), else 0.
    static int ChooseInitialRow(const GapBuffer<CQVTagsItem*>& candidates, const std::wstring& documentPath);
    static std::wstring GetPlacementFile();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnJump(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnDoubleClick(int, LPNMHDR, BOOL&);
    void FillList();
    void Layout();
    void LoadPosition();
    void SavePosition();

    std::wstring m_title;
    const GapBuffer<CQVTagsItem*>& m_candidates;
    std::wstring m_documentPath;
    int m_result = -1;
};
