// CQVScriptStopDlg: the question a script macro that has kept its frame's thread for some seconds
// raises: stop it, or let it go on. It names the script, and it goes away by itself, as "go on",
// when the script ends while it is shown.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

#include "platform/DialogImpl.h"
#include "resources/AutomationIds.h"

// Modal, on the UI thread of the frame that runs the script; ended() is asked there too, on a
// timer of the dialog.
class CQVScriptStopDlg : public DialogImpl<CQVScriptStopDlg> {
public:
    enum { IDD = IDD_QV_SCRIPT_STOP };

    CQVScriptStopDlg(const std::wstring& script, std::function<bool()> ended)
        : m_script(script), m_ended(std::move(ended))
    {
    }

    VM_BEGIN_MSG_MAP(CQVScriptStopDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_COMMAND_ID_HANDLER(IDYES, OnAnswer)
        VM_COMMAND_ID_HANDLER(IDNO, OnAnswer)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnAnswer)
    VM_END_MSG_MAP()

    // True when the user chose to stop the script.
    static bool Ask(HWND owner, const std::wstring& script, std::function<bool()> ended);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAnswer(WORD, WORD id, HWND, BOOL&);

    std::wstring m_script;
    std::function<bool()> m_ended;
};
