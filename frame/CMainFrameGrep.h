// CMainFrameGrep: a main frame's folder searches: the find-in-folder dialog and the progress
// window (made on first use), the worker that runs the searches, the choice of the kind of
// search, the result views with their numbers and captions, the lookups over them, and the
// commands that keep, save or close results. The main frame derives from it.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "search/CQVFindCondition.h"
#include "search/CQVFindInFolderThread.h"

class CCmdUI;
class CMainFrameFind;
class CMainFramePanes;
class CQVDocument;
class CQVEditorGrepView;
class CQVFindInFolderDlg;
class CQVReplaceInFolderDlg;
class CQVFindProgressDlg;
class CQVResultView;

// Thread: everything here belongs to the frame's UI thread; the worker reaches it only through
// the posted messages of the feeds.
class CMainFrameGrep {
public:
    // Search kinds, as the start routines take them.
    enum QV_GREP_KIND : int32_t {
        kGrepActiveDocument = 1,
        kGrepAllDocuments = 2,
        kGrepFolder = 3,
        kGrepRefine = 4,
        kGrepFileNames = 5,
    };

    CMainFrameGrep();
    virtual ~CMainFrameGrep();
    CMainFrameGrep(const CMainFrameGrep&) = delete;
    CMainFrameGrep& operator=(const CMainFrameGrep&) = delete;

    // The frame's map chains here: the find-in-folder command, next and previous result, and
    // the commands on results. A command that cannot run now is refused, so that it is greyed.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD mapId = 0);
    BOOL UpdateGrepCommand(UINT id, CCmdUI* ui);

    // Shows the find-in-folder dialog (made on first use); a folder given (a search handed
    // over from the shell) becomes its target first.
    void ShowFindInFolderDlg(const std::wstring& folder = std::wstring());
    // The condition stored, its histories fed, the kind chosen and started; the result view, or
    // null when none could be made.
    CQVEditorGrepView* StartGrep(const CQVFindCondition& condition);
    // The replace-in-folder dialog (made on first use), shown; a folder given becomes its target.
    void ShowReplaceInFolderDlg(const std::wstring& folder = std::wstring());
    // The replace-in-folder command: the find text picked up, the find and replace dialogs
    // hidden, the replace-in-folder dialog shown (for the folder, when one is given).
    void OpenReplaceInFolder(const std::wstring& folder = std::wstring());
    // The replace: the condition and the replacement stored, the histories fed, a new result
    // view and its job (a folder tree, or the active or all open documents by the target)
    // queued behind the frame's running search or replace. Null when no view could be made.
    CQVEditorGrepView* StartReplace(const CQVFindCondition& condition, const std::wstring& replacement);
    // A new result view of the kind, its worker job started; null when no view could be made.
    CQVEditorGrepView* StartFindInFolder(QV_GREP_KIND kind);
    std::wstring NextGrepTitle();
    std::wstring GetGrepDescription(const CQVFindCondition& condition, QV_GREP_KIND kind) const;
    static QV_GREP_KIND ChooseGrepKind(const CQVFindCondition& condition);

    // The result views and their captions, in creation order.
    std::vector<CQVEditorGrepView*> GetGrepEditorViews() const;
    std::vector<std::wstring> GetGrepCaptions() const;
    std::wstring GetActiveGrepCaption() const;
    std::wstring GetGrepCaption(CQVEditorGrepView* view) const;
    CQVDocument* FindGrepDocument(const std::wstring& title) const;
    // Closes the results of searches of the folder (any letter case), or of folders below it
    // with subFolders; the searched folder is the one kept with each view.
    void CloseGrepViewsOfFolder(const std::wstring& folder, bool subFolders);
    // Whether a search of searchedFolder is one of folder (any letter case of ASCII letters), or,
    // with subFolders, of a folder below it: the name must end at a backslash.
    static bool IsResultOfFolder(const std::wstring& searchedFolder, const std::wstring& folder, bool subFolders);

    // The result becomes an ordinary modified document in a tab; its pane goes.
    void KeepGrepAsDocument(CQVEditorGrepView* view);
    // Save-as of the result, proposing the caption up to its first comma, without quotes, as a
    // bare file name (characters no file name may hold become '_').
    HRESULT SaveGrepResult(CQVEditorGrepView* view);
    static std::wstring ProposeGrepFileName(const std::wstring& caption);
    // The view's search is still writing its result.
    static bool StillWriting(CQVEditorGrepView* view);
    void OnCloseGrepOfFolder();

    // What the result views ask of the frame.
    HWND GetFrameWindow() const;
    // A box on the frame (its caption "確認"); the button pressed.
    virtual int ShowGrepMessageBox(const std::wstring& text, UINT type) = 0;
    void ActivateNextResult(bool forward);
    void RunResultCommand(CQVResultView* view, UINT command);
    UINT TrackResultMenu(HMENU menu, UINT flags, int x, int y);

    CQVFindInFolderThread* GetFindThread() const { return m_pFindThread.get(); }
    CQVFindInFolderDlg* GetFindInFolderDlg() const { return m_pFindInFolderDlg.get(); }
    CQVReplaceInFolderDlg* GetReplaceInFolderDlg() const { return m_pReplaceInFolderDlg.get(); }
    CQVFindProgressDlg* GetFindProgressDlg() const { return m_pProgressDlg.get(); }

protected:
    virtual HWND GetFrameHandle() const = 0;
    virtual CMainFramePanes& GetGrepPanes() = 0;
    virtual CMainFrameFind& GetGrepFind() = 0;
    virtual HWND GetActiveChild() const = 0;
    virtual std::vector<HWND> GetTabWindows() const = 0;
    virtual bool AddDocumentWindow(CQVDocument* document) = 0;
    virtual UINT TrackGrepPopupMenu(HMENU menu, UINT flags, int x, int y) = 0;
    // The text a document is searched under: its path, or its title when untitled.
    virtual std::wstring GetChildDocumentName(HWND child) = 0;
    virtual CQVDocument* GetGrepChildDocument(HWND child) = 0;
    // The frame closes: the worker stops before the views go.
    void StopGrep();

private:
    int GrepCommandState(UINT id) const;
    void CreateFindProgressDlg();
    CQVEditorGrepView* CreateGrepView(QV_GREP_KIND kind, const CQVFindCondition& condition);
    CQVEditorGrepView* CurrentOrContextView(bool context);
    std::vector<QV_GREP_SOURCE> CopySources(QV_GREP_KIND kind, const CQVFindCondition& condition);
    // The worker, made on first use; null when it cannot be made.
    CQVFindInFolderThread* GetOrMakeFindThread();
    // The progress for a new result view (handed the view when its host is pinned).
    // The progress window made ready for a job, under the labels of a search or of a replace.
    void PrepareProgress(CQVEditorGrepView* view, bool replacing);
    // The job queued with the view's feed as its output; folder: the searched folder the view keeps.
    void StartJob(CQVEditorGrepView* view, QV_FIND_IN_FOLDER_REQUEST request, const std::wstring& folder);

    std::unique_ptr<CQVFindInFolderDlg> m_pFindInFolderDlg;
    std::unique_ptr<CQVReplaceInFolderDlg> m_pReplaceInFolderDlg;
    std::unique_ptr<CQVFindProgressDlg> m_pProgressDlg;
    std::unique_ptr<CQVFindInFolderThread> m_pFindThread;
};
