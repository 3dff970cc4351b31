// CQVTagsFileDlg: "タグファイルの作成・削除" (dialog 244): a folder, whether its sub-folders count,
// and the buttons that make its tag file with ctags or delete the tag files below it; and
// CQVTagsProgressDlg (dialog 245), the modal window that shows while ctags runs and stops it.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/DialogImpl.h"
#include "resources/SearchIds.h"
#include "search/CQVCtagsRun.h"
#include "widgets/CQVFolderSwitch.h"

class CQVHistoryData;

// What deleting the tag files of a folder did.
struct QV_TAGS_DELETE_RESULT {
    int deleted = 0;
    std::vector<std::wstring> failed;   // tag files that could not be deleted
    std::vector<std::wstring> skipped;  // files of the name that are no tag files, left alone
    bool stopped = false;               // the walk was stopped before it saw every folder
};

// The tag files to delete: those called name in the folder and, with subFolders, below it.
struct QV_TAGS_DELETION {
    std::wstring name;
    std::wstring folder;
    bool subFolders = false;
};

// Threads: constructed, run and destroyed on one UI thread. The worker thread runs only
// CQVCtagsRun::Run (or the deletion's walk) and writes m_result (m_deleteResult) before it sets
// m_finished and posts IDOK; the UI thread reads them only after m_finished is set and the
// worker is joined. A stop goes through CQVCtagsRun::Cancel and m_stop, which any thread may
// set. The UI thread never waits for a worker that has not finished, except in the destructor
// after asking it to stop.
class CQVTagsProgressDlg : public DialogImpl<CQVTagsProgressDlg> {
public:
    enum { IDD = IDD_QV_TAGS_PROGRESS };

    // exe: ctags.exe; folder: the folder whose tag file is made.
    CQVTagsProgressDlg(std::wstring exe, std::wstring folder, bool subFolders);
    // Deletes tag files instead, showing the same window with the deletion's texts.
    explicit CQVTagsProgressDlg(QV_TAGS_DELETION deletion);
    ~CQVTagsProgressDlg() override;

    VM_BEGIN_MSG_MAP(CQVTagsProgressDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnDone)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnStop)
    VM_END_MSG_MAP()

    const QV_CTAGS_RESULT& GetResult() const { return m_result; }
    const QV_TAGS_DELETE_RESULT& GetDeleteResult() const { return m_deleteResult; }
    // The message for the user: created (with ctags's warnings), failed (with its output or
    // reason) or stopped.
    std::wstring GetResultText() const;
    // ctags's output is cut to its first kShownLines lines of at most kShownLineLength
    // characters, and the number of lines left out.
    static constexpr size_t kShownLines = 20;
    static constexpr size_t kShownLineLength = 200;
    static std::wstring DescribeResult(const QV_CTAGS_RESULT& result);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDone(WORD, WORD, HWND, BOOL&);
    LRESULT OnStop(WORD, WORD, HWND, BOOL&);

    CQVCtagsRun m_run;
    QV_CTAGS_RESULT m_result;
    bool m_deleting = false;
    QV_TAGS_DELETION m_deletion;
    QV_TAGS_DELETE_RESULT m_deleteResult;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_worker;
};

// UI thread of its owner only.
class CQVTagsFileDlg : public DialogImpl<CQVTagsFileDlg> {
public:
    enum { IDD = IDD_QV_TAGS_FILE };

    // folder: the folder to show (empty: the history's); history: the frame's (not owned);
    // closeAfterCreate: end the dialog after a run that was not stopped.
    CQVTagsFileDlg(std::wstring folder, CQVHistoryData* history, bool closeAfterCreate);

    VM_BEGIN_MSG_MAP(CQVTagsFileDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDC_QV_TAGS_CREATE, OnCreate)
        VM_COMMAND_ID_HANDLER(IDC_QV_TAGS_DELETE, OnDelete)
        VM_COMMAND_ID_HANDLER(IDC_QV_TAGS_BROWSE, OnBrowse)
        VM_COMMAND_ID_HANDLER(IDC_QV_TAGS_PARENT, OnParent)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_HANDLER(IDC_QV_TAGS_FOLDER, CBN_SELCHANGE, OnSelChange)
        VM_COMMAND_HANDLER(IDC_QV_TAGS_FOLDER, CBN_EDITCHANGE, OnEditChange)
    VM_END_MSG_MAP()

    // The tag files called name in the folder and, with subFolders, in every folder below it.
    // Linked folders (junctions, symbolic links) are not entered, and a file of that name that
    // does not look like a tag file is left alone. The walk ends early once stop is set; any
    // thread may run it.
    static QV_TAGS_DELETE_RESULT DeleteTags(const std::wstring& name, const std::wstring& folder, bool subFolders,
                                            const std::atomic<bool>* stop = nullptr);
    static std::wstring DescribeDeletion(const QV_TAGS_DELETE_RESULT& result);
    // Whether the file begins as ctags writes tag files (pseudo-tags, or a tag line: name, file,
    // address); an empty file counts too.
    static bool LooksLikeTagFile(const std::wstring& path);

    // Where ctags.exe is taken from; the program's "ctags" folder unless set (tests).
    void SetCtagsPath(const std::wstring& exe) { m_exe = exe; }
    // The last run's message, for the tests; the user sees it in a message box.
    const std::wstring& GetLastMessage() const { return m_lastMessage; }
    const std::wstring& GetFolder() const { return m_switch.m_folder; }
    int GetSubFolder() const { return m_switch.m_subFolder; }

    static int LoadSubFolderOption();
    static void SaveSubFolderOption(int value);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCreate(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnParent(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnEditChange(WORD, WORD, HWND, BOOL&);
    void UpdateButtons();
    void CreateTags();
    void ShowMessage(const std::wstring& text, UINT captionId);

    CQVFolderSwitch m_switch;
    CQVHistoryData* m_pHistory;
    bool m_closeAfterCreate;
    std::wstring m_exe;
    std::wstring m_lastMessage;
};
