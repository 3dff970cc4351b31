// ShellLaunch: paths are quoted so that the receiving program's command-line parser reads each
// back whole; a comma or blank in a file name must not split "/select," or the browser's address.
#include "frame/ShellLaunch.h"
#include <shellapi.h>
#include <shlwapi.h>
#include "base/Utility.h"

namespace {

std::wstring ExplorerProgram()
{
    wchar_t windows[MAX_PATH];
    const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return L"explorer.exe";
    return std::wstring(windows) + L"\\explorer.exe";
}

bool IsHtmlFile(const std::wstring& path)
{
    const wchar_t* extension = ::PathFindExtensionW(path.c_str());
    for (const wchar_t* html : {L".html", L".htm", L".xhtml", L".xht", L".mht", L".mhtml"}) {
        if (::lstrcmpiW(extension, html) == 0)
            return true;
    }
    return false;
}

std::wstring HtmlProgram()
{
    DWORD size = 0;
    if (::AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, L".html", L"open", nullptr, &size) != S_FALSE ||
        size == 0)
        return std::wstring();
    std::wstring program(size, L'\0');
    if (FAILED(::AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, L".html", L"open", program.data(), &size)))
        return std::wstring();
    program.resize(size > 0 ? size - 1 : 0);
    return program;
}

}  // namespace

ShellLaunch ExplorerSelectLaunch(const std::wstring& path)
{
    return {ExplorerProgram(), path.empty() ? std::wstring(L"/select,") : L"/select," + QuoteArgument(path)};
}

ShellLaunch ExplorerFolderLaunch(const std::wstring& folder)
{
    // Without its closing backslash: before the closing quote it would escape it for a parser
    // that reads arguments the usual way. A bare drive keeps it ("C:" alone is a drive's
    // current folder).
    std::wstring bare = folder;
    while (bare.size() > 1 && bare.back() == L'\\' && bare[bare.size() - 2] != L':')
        bare.pop_back();
    const std::wstring quoted = QuoteArgument(bare);
    return {ExplorerProgram(), L"/root," + quoted + L" /e," + quoted};
}

ShellLaunch BrowserLaunch(const std::wstring& path)
{
    if (!path.empty() && IsHtmlFile(path))
        return {path, std::wstring()};
    return {HtmlProgram(), QuoteArgument(path.empty() ? std::wstring(L"about:blank") : path)};
}

bool RunShellLaunch(HWND owner, const ShellLaunch& launch)
{
    if (launch.program.empty())
        return false;
    const HINSTANCE result = ::ShellExecuteW(owner, L"open", launch.program.c_str(),
                                             launch.parameters.empty() ? nullptr : launch.parameters.c_str(),
                                             nullptr, SW_SHOW);
    return reinterpret_cast<INT_PTR>(result) > 32;
}
