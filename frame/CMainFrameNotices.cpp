// The main frame in the notification area (its icon, the icon's menu, going there and coming
// back) and the documents' file locks and automatic saving as the options ask for them.
#include <shellapi.h>

#include <cwchar>
#include <set>
#include <string>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "frame/CMainFrame.h"
#include "platform/AppModule.h"
#include "resources/FrameCommandIds.h"
#include "settings/CQVSettings.h"

namespace {

const wchar_t kTrayTip[] = L"Vemo";

}  // namespace

NOTIFYICONDATAW CMainFrame::MakeTrayIconData(HWND owner, HICON icon, const wchar_t* tip)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 0;
    data.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE;
    data.uCallbackMessage = WM_QV_TRAY_NOTIFY;
    data.hIcon = icon;
    // A longer tip is cut to the field, which keeps its terminator, and never between the two
    // halves of a character outside the basic plane: half of one would show as garbage.
    if (tip) {
        const size_t room = ARRAYSIZE(data.szTip) - 1;
        size_t length = wcsnlen(tip, room + 1);
        if (length > room)
            length = IS_HIGH_SURROGATE(tip[room - 1]) ? room - 1 : room;
        wmemcpy(data.szTip, tip, length);
        data.szTip[length] = L'\0';
    }
    return data;
}

bool CMainFrame::AddTrayIcon(UINT iconId, const wchar_t* tip)
{
    HICON icon = static_cast<HICON>(::LoadImageW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(iconId),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
    NOTIFYICONDATAW data = MakeTrayIconData(m_hWnd, icon, tip);
    // The shell keeps its own copy of the icon.
    const bool added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    if (icon)
        ::DestroyIcon(icon);
    return added;
}

void CMainFrame::RemoveTrayIcon()
{
    NOTIFYICONDATAW data = MakeTrayIconData(m_hWnd, nullptr, nullptr);
    data.uFlags = 0;
    Shell_NotifyIconW(NIM_DELETE, &data);
    m_bInTray = false;
}

void CMainFrame::GoToTray()
{
    AddTrayIcon(IDR_MAINFRAME, kTrayTip);
    m_bInTray = true;
    ShowWindow(SW_HIDE);
}

LRESULT CMainFrame::OnTrayNotify(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (IsWindowVisible())
        return 0;
    if (lParam == WM_LBUTTONUP) {
        RemoveTrayIcon();
        ShowWindow(SW_SHOW);
        SetForegroundWindow();
    } else if (lParam == WM_RBUTTONUP) {
        ShowTrayMenu();
    }
    return 0;
}

LRESULT CMainFrame::ShowTrayMenu()
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // In the foreground, or the menu would not close when the user clicks elsewhere.
    SetForegroundWindow();
    HMENU menu = ::LoadMenuW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDR_TRAY_MENU));
    if (!menu)
        return 0;
    const UINT chosen = TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON,
                                       cursor.x, cursor.y);
    PostMessage(WM_NULL);
    ::DestroyMenu(menu);
    RunTrayCommand(chosen);
    return 0;
}

void CMainFrame::RunTrayCommand(UINT command)
{
    if (command != ID_FILE_NEW && command != ID_TRAY_RESTORE && command != ID_APP_EXIT)
        return;
    RemoveTrayIcon();
    if (command == ID_APP_EXIT) {
        // Closed for real, even where closing the frame would send it to the tray.
        m_bReallyClose = true;
        const HWND self = m_hWnd;
        SendMessage(WM_CLOSE);
        // A document the user kept open keeps the frame, whose icon is gone: it must be seen.
        if (::IsWindow(self))
            ShowWindow(SW_SHOW);
        return;
    }
    ShowWindow(SW_SHOW);
    if (command == ID_FILE_NEW)
        PostMessage(WM_COMMAND, ID_FILE_NEW);
}

void CMainFrame::RelockDocuments()
{
    const uint32_t wanted =
        GetFileLockMode(static_cast<uint32_t>(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::fileFlag)));
    std::set<CQVDocument*> done;
    for (HWND tab : GetTabWindows()) {
        CQVDocument* document = GetChildDocument(tab);
        // A load's end takes the lock in the mode of that moment; taken now from this thread, it
        // would refuse the loader's own reading and race with the lock the loader takes.
        if (!document || !done.insert(document).second || document->IsLoadRunning())
            continue;
        const int32_t held = document->GetLockShareMode();
        const uint32_t current = held == 1 || held == 2 ? static_cast<uint32_t>(held) : 0;
        if (current == wanted || document->LockFile())
            continue;
        ShowMessageBox(FormatResource(IDS_LOCK_WARNING, document->GetPathName()), MB_OK | MB_ICONERROR);
    }
}

void CMainFrame::UpdateAutoSaveTimers(bool on)
{
    std::set<CQVDocument*> done;
    for (HWND tab : GetTabWindows()) {
        CQVDocument* document = GetChildDocument(tab);
        if (document && done.insert(document).second)
            CQVDocument::UpdateAutoSaveTimer(document, on);
    }
}
