// What the options dialog holds of a page of any class, what the pages ask of the main frames,
// and CQVOptionDialogPageT, the options dialog's form of the shared page base.
#pragma once
#include <windows.h>

#include <functional>
#include <vector>

#include "options/CQVOptionPage.h"
#include "settings/CQVAccelTable.h"
#include "settings/CQVOptionSet.h"
#include "settings/CQVSettings.h"

// The main frames' side of the options dialog, which the program's frame supplies and tests
// replace. Thread: called on the dialog's UI thread; each call may reach frames on other threads
// only by posting.
class IQVOptionHost {
public:
    virtual ~IQVOptionHost() = default;
    // The windows of every open main frame.
    virtual std::vector<HWND> FrameWindows() = 0;
    // The history page's buttons, each at once: the list is emptied and its file written now.
    // Each answers the file that could not be written (the file on disk then stays as it was),
    // or an empty text. owner: the dialog's owner window, whose frame's lists are meant.
    virtual std::wstring ClearRecentFiles(HWND owner) = 0;
    virtual std::wstring ClearRecentFolders(HWND owner) = 0;
    // An input history kind of the owner frame (QV_HISTORY_FIND ... QV_HISTORY_FOLDER), written
    // whatever the history-save options say.
    virtual std::wstring ClearInputHistory(HWND owner, int kind) = 0;
    // The process's tab history and its file, also when no frame shows its pane.
    virtual std::wstring ClearTabHistory() = 0;
    // The keyboard shortcuts of the owner's frame, which the keyboard page edits a copy of;
    // false when no frame of this thread has a table (the page then reads the saved file).
    virtual bool GetShortcuts(HWND /*owner*/, CQVAccelItems& /*items*/) { return false; }
    // The owner's frame takes the applied shortcuts at once; the others read the saved file
    // when they are made.
    virtual void ApplyShortcuts(HWND /*owner*/, const CQVAccelItems& /*items*/) {}
};

// The dialog's record of what its pages change in the live set at once, before OK or Apply (a
// load, the built-in entry, a macro binding): each change is made under the settings' lock and
// noted, so that Cancel puts it back. change must not call the settings. Thread: the dialog's
// UI thread.
class IQVOptionChanges {
public:
    virtual ~IQVOptionChanges() = default;
    virtual void ChangeAtOnce(const std::function<void(CQVOptionSet&)>& change) = 0;
};

// Thread: the dialog's UI thread only.
class IQVOptionPage {
public:
    virtual ~IQVOptionPage() = default;
    // The modeless page as a child of the dialog, loaded from the live options; null when it
    // could not be made.
    // changes: the dialog's record of the pages' immediate changes.
    HWND CreatePage(HWND dialog, CQVSettings* settings, IQVOptionHost* host, IQVOptionChanges* changes)
    {
        m_pSettings = settings;
        m_pHost = host;
        m_pChanges = changes;
        return MakeWindow(dialog);
    }
    virtual HWND GetPageWindow() const = 0;
    // Store's answer when the page could not keep what it shows (a file it writes failed) and has
    // told the user so itself.
    static constexpr int kStoreFailedTold = -1;
    // Writes the page's controls into options, touching only the bits and fields it owns. 0, or
    // the id of a field whose value it refused (beeped and focused; options may be half written),
    // or kStoreFailedTold.
    virtual int Store(CQVOptionSet& options) = 0;
    // After every page stored without a refusal: writes what the page keeps outside the option
    // set (a file of its own), so that nothing is written while another page still refuses a
    // value. 0, or kStoreFailedTold.
    virtual int Commit() { return 0; }
    // After Store refused a number: the range it takes, for the message; false when the field
    // has no range to tell.
    virtual bool GetRefusedRange(int& low, int& high) const = 0;

protected:
    virtual HWND MakeWindow(HWND dialog) = 0;
    // A change of the live set at once, through the dialog's record, so that Cancel puts it back.
    void ChangeAtOnce(const std::function<void(CQVOptionSet&)>& change)
    {
        if (m_pChanges)
            m_pChanges->ChangeAtOnce(change);
        else
            (m_pSettings ? m_pSettings : CQVSettings::GetInstance())->ChangeOptions(change);
    }
    CQVSettings* m_pSettings = nullptr;
    IQVOptionHost* m_pHost = nullptr;
    IQVOptionChanges* m_pChanges = nullptr;
};

// T declares IDD, Load (the live options into the controls, called once the window exists) and
// Store, and a map chained to this one when it handles messages of its own.
template <class T>
class CQVOptionDialogPageT : public CQVOptionPageT<T>, public IQVOptionPage {
public:
    HWND GetPageWindow() const override { return this->m_hWnd; }
    bool GetRefusedRange(int& low, int& high) const override
    {
        low = this->m_refusedLow;
        high = this->m_refusedHigh;
        return low != INT_MIN || high != INT_MAX;
    }

    VM_BEGIN_MSG_MAP(CQVOptionDialogPageT)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitPage)
        VM_CHAIN_MSG_MAP(CQVOptionPageT<T>)
    VM_END_MSG_MAP()

protected:
    HWND MakeWindow(HWND dialog) override { return this->Create(dialog); }
    // Attaches controls and fills lists; then Load runs.
    virtual void Prepare() {}
    virtual void Load(const CQVOptionSet& options) = 0;

private:
    LRESULT OnInitPage(UINT, WPARAM, LPARAM, BOOL&)
    {
        Prepare();
        Load(m_pSettings ? m_pSettings->GetOptions() : CQVSettings::GetInstance()->GetOptions());
        return FALSE;  // no default focus
    }
};
