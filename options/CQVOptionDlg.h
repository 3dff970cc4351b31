// CQVOptionDlg: the modal options dialog: a fixed tree of pages made on first view, OK, Apply and
// Cancel over the live and saved option sets, and the refresh that reaches every main frame.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "options/CQVOptionPageBase.h"
#include "platform/CQVStatic.h"
#include "platform/DialogImpl.h"
#include "resources/OptionDialogIds.h"
#include "widgets/CQVTreeViewCtrl.h"

class CQVSettings;

// Makes the page object of a page number (1-19); null for a number without a page.
std::unique_ptr<IQVOptionPage> MakeOptionPage(int number);

// Posts one WM_QV_OPTIONS_REFRESH per change bit set (layout, panel colours, panel flags, the
// frames' own options, in this order) to each window: each frame then does that part, and only
// that, on its own thread. The frame the dialog told itself (told) gets no frame part again.
void BroadcastOptionChanges(const std::vector<HWND>& frames, int changes, HWND told = nullptr);

// Thread: the UI thread of the frame that runs it. The settings are the process's; the pages'
// values reach the live set in Apply, as one copy handed back under the settings' lock, or at
// once through ChangeAtOnce, which Cancel undoes.
class CQVOptionDlg : public DialogImpl<CQVOptionDlg>, public IQVOptionChanges {
public:
    enum { IDD = IDD_QV_OPTION };
    static constexpr int kPageCount = 19;

    // Null settings: the process's own. The host must outlive the dialog.
    explicit CQVOptionDlg(IQVOptionHost& host, CQVSettings* settings = nullptr);
    ~CQVOptionDlg() override;

    VM_BEGIN_MSG_MAP(CQVOptionDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_NOTIFY_HANDLER(IDC_QV_OPTION_TREE, TVN_SELCHANGEDW, OnTreeSelChanged)
        VM_COMMAND_ID_HANDLER(IDC_QV_OPTION_APPLY, OnApplyButton)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()

    // Stores every page made so far into a copy of the live set, hands it back, tells the owner
    // frame and saves; then the frames refresh what changed. False, with nothing stored, when a
    // page refused a value: that page is shown, the field has the focus and the user is told
    // which field it was; or when a page could not write a file of its own (the page is shown and
    // has told the user). False too when the settings file could not be written (the store tells
    // the user); the live set holds the values then.
    bool Apply();
    // A page command that changes the live set at once, before OK or Apply: the change is made
    // under the settings' lock and noted, so that Cancel puts it back (change must not call the
    // settings).
    void ChangeAtOnce(const std::function<void(CQVOptionSet&)>& change) override;
    // The page window of a number (1-19), made on first request; null when it has no page.
    HWND CreatePage(int number);
    IQVOptionPage* GetPage(int number) const;
    HTREEITEM FindTreeItem(int number) const;
    void SelectPage(int number);
    const std::wstring& GetCaptionText() const { return m_captionText; }

    // The page number shown when a dialog last closed by OK or Cancel (every frame shares it).
    static int GetRememberedPage();
    static void SetRememberedPage(int number);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTreeSelChanged(int, NMHDR* header, BOOL&);
    LRESULT OnApplyButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    void ShowPage(HTREEITEM item);
    void Remember();
    // The live set was saved: from here Cancel has nothing of the dialog's to put back.
    void MarkSaved();
    // After a save that failed for some file: each of the dialog's changes the backup holds
    // reached its file and counts as saved; the rest stays for Cancel to put back.
    void KeepSaved(const CQVOptionSet& backup);
    void TellRefused(int number, int field);

    IQVOptionHost& m_host;
    CQVSettings* m_pSettings;
    CQVStatic m_caption;
    CQVTreeViewCtrl m_tree;
    std::wstring m_captionText;
    std::unique_ptr<IQVOptionPage> m_pages[kPageCount + 1];  // slot 0 unused
    HWND m_pageWindows[kPageCount + 1] = {};
    // What each open page shows the user as unchanged: the live options when it was made, then
    // what it stored at the last Apply. A page's change is what it stores that differs from this.
    CQVOptionSet m_pageLoaded[kPageCount + 1];
    // The live options at the dialog's last save (its opening or an Apply), and the same with
    // only the dialog's own changes since: Cancel puts back what differs between the two and
    // leaves what other threads and windows changed in the live set meanwhile.
    CQVOptionSet m_saved;
    CQVOptionSet m_ownChanges;
    bool m_unsavedApply = false;  // an apply since the last save reached the live set only
};
