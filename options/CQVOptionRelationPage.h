// CQVOptionRelationPage: the options dialog's door to file associations and shell integration,
// which the helper program sets up: each button starts it, waits for it while this thread's
// windows keep painting, and reads "Vemo.ini" again afterwards.
#pragma once
#include <string>

#include "base/ProgramMessages.h"
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"

// How the page starts the helper; replaceable by tests. Returns the process handle (the caller
// closes it) when wait is set and the start succeeded; INVALID_HANDLE_VALUE when it started and
// no handle was asked for; null when it could not be started.
using QV_HELPER_STARTER = HANDLE (*)(HWND owner, const std::wstring& parameters, bool elevated, bool wait);

// Thread: the dialog's UI thread. While the helper runs, "Vemo.ini" is held in the ini store:
// other threads keep reading and writing their keys in the cache, none of it reaches the file,
// and afterwards the helper's section [Relation] is taken into what they changed.
class CQVOptionRelationPage : public CQVOptionDialogPageT<CQVOptionRelationPage> {
public:
    enum { IDD = IDD_QV_OPTION_RELATION };

    VM_BEGIN_MSG_MAP(CQVOptionRelationPage)
        VM_COMMAND_HANDLER(IDC_QV_OPT_RELATION_EXTENSIONS, BN_CLICKED, OnExtensions)
        VM_COMMAND_HANDLER(IDC_QV_OPT_RELATION_APPLICATIONS, BN_CLICKED, OnApplications)
        VM_MESSAGE_HANDLER(WM_QV_RELATION_DONE, OnDone)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionRelationPage>)
    VM_END_MSG_MAP()

    // Nothing to store: each button acted when pressed, and Cancel does not undo it.
    int Store(CQVOptionSet&) override { return 0; }

    static QV_HELPER_STARTER s_startHelper;
    // The program's own starter: "VemoHelper.exe" beside the program, with ShellExecuteEx.
    static HANDLE StartHelper(HWND owner, const std::wstring& parameters, bool elevated, bool wait);
    // The same for the helper in a folder (with its trailing backslash).
    static HANDLE StartHelperIn(const std::wstring& folder, HWND owner, const std::wstring& parameters, bool elevated,
                                bool wait);

    // Runs the helper with the command word and waits for it; then "AssociationLater" when
    // asked. False when it could not be started.
    bool RunHelper(const wchar_t* word, bool later);

protected:
    void Load(const CQVOptionSet&) override {}

private:
    LRESULT OnExtensions(WORD, WORD, HWND, BOOL&)
    {
        RunHelper(L"AssociationConfig", true);
        return 0;
    }
    LRESULT OnApplications(WORD, WORD, HWND, BOOL&)
    {
        RunHelper(L"ApplicationConfig", false);
        return 0;
    }
    LRESULT OnDone(UINT, WPARAM, LPARAM, BOOL&);
};
