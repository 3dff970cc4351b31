// Opening a link: the browser of the settings, the shell, or the editor for a local text file.
#include "settings/LinkOpening.h"

#include <shellapi.h>
#include "base/Folders.h"
#include "base/Utility.h"
#include "resources/UtilityIds.h"
#include "settings/CQVSettings.h"

namespace {

QV_LINK_HOOKS g_linkHooks;

void ShowLinkRefused(HWND owner, const std::wstring& text)
{
    CenteredMessageBox(owner, FormatResource(IDS_LINK_REFUSED, text).c_str(),
                       LoadResourceString(IDS_LINK_CAPTION).c_str(), MB_OK | MB_ICONWARNING);
}

// A path on another computer, or on a drive that stands for one: looking at it opens a
// connection with the user's credentials, so nothing touches it before the user agrees.
bool IsRemotePath(const std::wstring& path)
{
    if (IsNetworkPath(path))
        return true;
    if (path.size() < 2 || path[1] != L':')
        return false;
    const wchar_t root[] = {path[0], L':', L'\\', 0};
    return GetDriveTypeW(root) == DRIVE_REMOTE;
}

void OpenLocalPath(HWND owner, const std::wstring& path)
{
    const bool remote = IsRemotePath(path);
    DWORD attributes = remote ? 0 : GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        ShowLinkRefused(owner, path);
        return;
    }
    int answer = CenteredMessageBox(owner, FormatResource(IDS_LINK_LOCAL_ASK, path).c_str(),
                                    LoadResourceString(IDS_LINK_CAPTION).c_str(),
                                    MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDOK)
        return;
    if (remote && (attributes = GetFileAttributesW(path.c_str())) == INVALID_FILE_ATTRIBUTES) {
        ShowLinkRefused(owner, path);
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && g_linkHooks.openTextFile &&
        g_linkHooks.openTextFile(path))
        return;
    // Explorer only shows the item; nothing named by the link is started.
    wchar_t windows[MAX_PATH];
    UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    std::wstring explorer = std::wstring(windows) + L"\\explorer.exe";
    std::wstring parameters = L"/select," + QuoteArgument(path);
    ShellExecuteW(owner, L"open", explorer.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace

void SetLinkHooks(const QV_LINK_HOOKS& hooks) { g_linkHooks = hooks; }

void OpenUrl(HWND owner, const std::wstring& text)
{
    std::wstring target;
    switch (ClassifyLink(text, target)) {
    case QV_LINK_WEB: {
        const std::wstring browser = CQVSettings::GetInstance()->GetOptions().browser;
        if (!browser.empty())
            ShellExecuteW(owner, nullptr, browser.c_str(), QuoteArgument(target).c_str(), nullptr, SW_SHOWNORMAL);
        else
            ShellExecuteW(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        break;
    }
    case QV_LINK_MAIL:
        ShellExecuteW(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        break;
    case QV_LINK_LOCAL_PATH:
        OpenLocalPath(owner, target);
        break;
    case QV_LINK_OTHER:
        ShowLinkRefused(owner, text);
        break;
    }
}

void OpenWebLookup(HWND owner, int kind, std::wstring_view text)
{
    std::wstring url = BuildWebLookupUrl(kind, text);
    if (!url.empty())
        OpenUrl(owner, url);
}
