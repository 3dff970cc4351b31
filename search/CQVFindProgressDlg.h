// CQVFindProgressDlg: the modeless progress window of the folder searches (dialog 219): the
// count found so far, the file and folder being searched, and "中断", which stops the search.
// A replace in folders and a folder conversion show it under their own caption and count label.
#pragma once
#include <functional>
#include <memory>
#include "platform/DialogImpl.h"
#include "platform/MessageLoop.h"
#include "resources/SearchIds.h"
#include "search/CQVFindBaseDlgT.h"
#include "search/CQVGrepFeed.h"

// Created hidden by its frame. UI thread of the frame only: the worker never calls it; it
// writes the shared progress, whose message (WM_QV_GREP_PROGRESS) shows the dialog as a job
// starts and hides it as it ends; in between the dialog fills itself from the progress on its
// own timer.
class CQVFindProgressDlg : public DialogImpl<CQVFindProgressDlg>,
                           public CMessageFilter,
                           public CQVFindBaseDlgT<CQVFindProgressDlg> {
public:
    enum { IDD = IDD_QV_FIND_PROGRESS };

    // onCancel runs (once per showing) when the user stops the search.
    CQVFindProgressDlg(IQVFindHost* host, std::function<void()> onCancel);
    CQVFindProgressDlg(const CQVFindProgressDlg&) = delete;
    CQVFindProgressDlg& operator=(const CQVFindProgressDlg&) = delete;

    VM_BEGIN_MSG_MAP(CQVFindProgressDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        VM_MESSAGE_HANDLER(WM_QV_GREP_PROGRESS, OnProgress)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()

    IQVFindHost* GetFindHost() const { return m_pHost; }
    // The dialog keys only: the frame's find shortcuts stay out while a search runs.
    BOOL PreTranslateMessage(MSG* msg) override { return IsWindowVisible() && IsDialogMessage(msg); }

    // The progress the jobs of the frame write; the dialog is told of its changes.
    const std::shared_ptr<CQVGrepProgress>& GetProgress() const { return m_progress; }
    // The window that gets the focus when the dialog shows (a result view sliding out of an
    // auto-hide bar); null activates the dialog.
    void SetFocusWindow(HWND window) { m_focusWindow = window; }
    // Another job than a search shows its own caption and the name of what it counts.
    void SetLabels(const std::wstring& caption, const std::wstring& countLabel)
    {
        SetWindowText(caption.c_str());
        SetDlgItemText(IDC_QV_PROGRESS_COUNT_LABEL, countLabel.c_str());
    }
    // The search's own caption and count label back, after another job's.
    void SetSearchLabels() { SetLabels(m_searchCaption, m_searchCountLabel); }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnProgress(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    // Takes the progress and shows it, taking again on the timer while a job runs.
    void TakeProgress(bool timerRuns);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    IQVFindHost* m_pHost;
    std::function<void()> m_onCancel;
    std::shared_ptr<CQVGrepProgress> m_progress = std::make_shared<CQVGrepProgress>();
    HWND m_focusWindow = nullptr;
    std::wstring m_searchCaption;     // as the resource gives them
    std::wstring m_searchCountLabel;
    enum : UINT_PTR { kTakeTimer = 1 };
};
