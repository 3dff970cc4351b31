// CMainFrameFind: a main frame's side of finding and replacing in a document: its one find
// condition and replace record, its input histories, the find and replace dialogs (made on first
// use, then only shown and hidden, sharing one place on the screen), the commands that search
// again without a dialog, and the replace with its status texts. The main frame derives from it.
#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include "search/CQVFindCondition.h"
#include "search/IQVFolderReplaceHost.h"
#include "search/QVReplaceRequest.h"
#include "settings/CQVHistoryData.h"

class CCmdUI;
class CQVAccelTable;
class CQVFindDlg;
class CQVReplaceDlg;

// Thread: everything here belongs to the frame's UI thread.
class CMainFrameFind : public IQVFolderReplaceHost {
public:
    CMainFrameFind();
    virtual ~CMainFrameFind();
    CMainFrameFind(const CMainFrameFind&) = delete;
    CMainFrameFind& operator=(const CMainFrameFind&) = delete;

    // The frame's map chains here: the find commands while a view has had the focus, replace
    // while a document is open.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD mapId = 0);
    // Their enabled states; false for another command.
    BOOL UpdateFindCommand(UINT id, CCmdUI* ui);

    // ---- What the dialogs ask (IQVFindHost) ----
    HWND GetFindHostWindow() override { return GetFrameHandle(); }
    void GetFindCondition(CQVFindCondition& condition) override;
    void SetFindCondition(const CQVFindCondition& condition) override;
    bool IsMultiLineSelection() override;
    HWND GetFocusViewWindow() override { return GetFocusedViewHandle(); }
    // The replace in the active child with the status texts before and after it: 1 when
    // something was found or replaced. Without an active child the condition and the record are
    // kept and 0 is answered.
    int32_t Replace(const CQVFindCondition& condition, QV_REPLACE_REQUEST& request) override;
    CQVHistoryData& GetHistories() override { return m_histories; }
    std::wstring GetShortcutText(UINT command) override;
    BOOL TranslateFindAccelerator(MSG* msg) override;
    void RememberDialogPlace(QV_FIND_DIALOG_PAIR pair, POINT topLeft) override;

    // ---- Commands ----
    // The text the last focused view offers (its one-line selection or the word at the caret).
    std::wstring GetActiveViewFindText();
    // That text, when there is one, becomes the condition's text.
    void PickUpFindText();
    // Ctrl+F and Ctrl+H: the text picked up, the other dialog hidden, this one shown where the
    // other was (or refilled and brought forward when it is shown already).
    void OnFind();
    void OnReplace();
    // Searches again with the stored condition (the entries of a focused find or replace dialog
    // over it), forward or backward; nothing with an empty stored text.
    void OnFindNext(bool backward);
    // Searches for the view's text (selection or word) without changing the stored condition.
    void OnFindWord(bool backward);
    // SW_SHOW makes the dialog first when needed; SW_HIDE hides it when it exists.
    void ShowFindDlg(int command);
    void ShowReplaceDlg(int command);
    CQVFindDlg* GetFindDlg() const { return m_pFindDlg.get(); }
    CQVReplaceDlg* GetReplaceDlg() const { return m_pReplaceDlg.get(); }
    const QV_REPLACE_REQUEST& GetReplaceRequest() const { return m_replaceRequest; }
    // The condition to Vemo.ini [Find] and the histories the options allow.
    void SaveFindState();

protected:
    virtual HWND GetFrameHandle() const = 0;
    // The editor view that last had the focus, and the active MDI child; null when none.
    virtual HWND GetFocusedViewHandle() = 0;
    virtual HWND GetActiveChildHandle() const = 0;
    virtual const CQVAccelTable* GetShortcutTable() const = 0;
    // The status texts of finds and replaces (the frame's message pane, for a while) and the
    // hold that keeps the views from writing it while a replace runs.
    virtual void ShowFindStatus(const std::wstring& text) = 0;
    virtual void ResetFindStatus() = 0;
    virtual void HoldStatus(bool hold) = 0;

private:
    CQVFindCondition& Condition();
    void CreateFindDlg();
    void CreateReplaceDlg();
    // Shows one dialog of the document pair in place of its partner (see OnFind).
    template <class Dialog, class Partner>
    void ShowInPlaceOf(Dialog& dialog, Partner* partner);
    template <class Dialog, class Partner>
    void ShowOrHide(Dialog* dialog, Partner* partner, int command);
    // Sends WM_QV_FIND with the condition to the last focused view.
    void SendFind(const CQVFindCondition& condition);

    std::unique_ptr<CQVFindCondition> m_pCondition;
    QV_REPLACE_REQUEST m_replaceRequest;
    CQVHistoryData m_histories;
    std::unique_ptr<CQVFindDlg> m_pFindDlg;
    std::unique_ptr<CQVReplaceDlg> m_pReplaceDlg;
    // Where a dialog of each pair was last hidden (top-left corner, screen coordinates).
    POINT m_pairPlace[2] = {{0, 0}, {0, 0}};
};
