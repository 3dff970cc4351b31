// The relation page.
#include "options/CQVOptionRelationPage.h"

#include <shellapi.h>

#include "base/Folders.h"
#include "base/VersionInfo.h"
#include "settings/CQVProfile.h"

QV_HELPER_STARTER CQVOptionRelationPage::s_startHelper = &CQVOptionRelationPage::StartHelper;

HANDLE CQVOptionRelationPage::StartHelper(HWND owner, const std::wstring& parameters, bool elevated, bool wait)
{
    return StartHelperIn(GetModuleFolder(), owner, parameters, elevated, wait);
}

HANDLE CQVOptionRelationPage::StartHelperIn(const std::wstring& folder, HWND owner, const std::wstring& parameters,
                                            bool elevated, bool wait)
{
    const std::wstring program = folder + L"VemoHelper.exe";
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = wait ? SEE_MASK_NOCLOSEPROCESS : 0;
    info.hwnd = owner;
    info.lpVerb = elevated ? L"runas" : nullptr;
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info) || reinterpret_cast<INT_PTR>(info.hInstApp) <= 32)
        return nullptr;
    if (!wait)
        return INVALID_HANDLE_VALUE;
    return info.hProcess;
}

bool CQVOptionRelationPage::RunHelper(const wchar_t* word, bool later)
{
    HWND dialog = GetParent();
    const std::wstring window = std::to_wstring(static_cast<long long>(reinterpret_cast<INT_PTR>(dialog)));
    // Windows of major version 5 have no elevation; the helper runs with the editor's rights.
    const bool elevated = !IsWindowsMajor5();
    CQVSettings* settings = m_pSettings ? m_pSettings : CQVSettings::GetInstance();
    CQVProfile* profile = settings->GetProfile() ? settings->GetProfile() : CQVProfile::GetInstance();
    const std::wstring ini = settings->GetIniPath();
    // The helper reads the editor's latest settings, and nothing of the editor's reaches the
    // file while the helper rewrites it.
    profile->HoldFile(ini.c_str());
    HANDLE process = s_startHelper(m_hWnd, std::wstring(word) + L" " + window, elevated, true);
    if (!process || process == INVALID_HANDLE_VALUE) {
        profile->ReleaseFile(ini.c_str(), L"Relation");
        return false;
    }
    ::EnableWindow(dialog, FALSE);
    // This thread's windows keep painting: one message per wait step.
    while (::WaitForSingleObject(process, 100) == WAIT_TIMEOUT) {
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    ::CloseHandle(process);
    if (later) {
        HANDLE next = s_startHelper(m_hWnd, L"AssociationLater " + window, false, false);
        if (next && next != INVALID_HANDLE_VALUE)
            ::CloseHandle(next);
    }
    profile->ReleaseFile(ini.c_str(), L"Relation");
    profile->LoadFile(ini.c_str());
    ::EnableWindow(dialog, TRUE);
    PostMessage(WM_QV_RELATION_DONE);
    return true;
}

LRESULT CQVOptionRelationPage::OnDone(UINT, WPARAM, LPARAM, BOOL&)
{
    // Back to the front once the helper's windows are gone: the frame, then the dialog over it.
    HWND dialog = GetParent();
    HWND frame = ::GetWindow(dialog, GW_OWNER);
    if (!frame)
        return 0;
    ::EnableWindow(frame, TRUE);
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE;
    ::SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, flags);
    ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, flags);
    ::SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    ::SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    // The dialog is still modal over the frame.
    ::EnableWindow(frame, FALSE);
    return 0;
}
