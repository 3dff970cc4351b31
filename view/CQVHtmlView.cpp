// The HTML preview: its window over the editor view, the control's history and events, where
// links go, and the preview's own context menu.
#include "view/CQVHtmlView.h"

#include <windowsx.h>

#include <algorithm>
#include <cwctype>
#include <initializer_list>

#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "resources/FrameCommandIds.h"
#include "resources/ViewIds.h"
#include "settings/LinkOpening.h"
#include "view/IQVViewHost.h"

namespace {

// The web-preview pop-up of the command-list menu: its own menu, 戻る, 進む, 更新.
constexpr int kPreviewMenuPopup = 12;
// The control's command-state numbers.
constexpr long kCommandForward = 1;
constexpr long kCommandBack = 2;

CQVHtmlView::HandOverFunction g_handOver = nullptr;
CQVHtmlView::LongPathLookup g_longPathLookup = nullptr;


bool HasControlCharacter(const std::wstring& text)
{
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// A file address as the path it names ("file:///C:/a%20b.html#top" is "C:\a b.html"); any other
// text as it stands. Empty when the path would hold a control character (an encoded NUL ends
// the name the system looks up, but not the one the control opens).
std::wstring PathOfAddress(const std::wstring& address)
{
    if (HasControlCharacter(address))
        return std::wstring();
    if (!StartsWithAsciiNoCase(address, L"file:"))
        return address;
    std::wstring rest = address.substr(5);
    const size_t fragment = rest.find_first_of(L"#?");
    if (fragment != std::wstring::npos)
        rest.erase(fragment);
    size_t slashes = 0;
    while (slashes < rest.size() && (rest[slashes] == L'/' || rest[slashes] == L'\\'))
        ++slashes;
    // "file:///C:/x" names a drive path; "file://server/share/x" a network path.
    std::wstring path = slashes == 2 ? L"\\\\" : L"";
    rest.erase(0, slashes);
    std::string bytes;  // escapes give UTF-8 bytes
    auto flush = [&] {
        if (bytes.empty())
            return;
        const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
        std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
        if (n > 0)
            MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), &wide[0], n);
        path += wide;
        bytes.clear();
    };
    for (size_t i = 0; i < rest.size(); ++i) {
        const wchar_t c = rest[i];
        if (c == L'%' && i + 2 < rest.size() && HexDigitValue(rest[i + 1]) >= 0 && HexDigitValue(rest[i + 2]) >= 0) {
            bytes += char(HexDigitValue(rest[i + 1]) * 16 + HexDigitValue(rest[i + 2]));
            i += 2;
            continue;
        }
        flush();
        path += c == L'/' ? L'\\' : c;
    }
    flush();
    return HasControlCharacter(path) ? std::wstring() : path;
}

// Whether a path lies on a drive of this computer ("C:\..."), not on a share or network drive.
bool IsLocalDrivePath(const std::wstring& path)
{
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\' || !iswalpha(path[0]))
        return false;
    const wchar_t root[] = {path[0], L':', L'\\', 0};
    const UINT drive = GetDriveTypeW(root);
    return drive != DRIVE_REMOTE && drive != DRIVE_NO_ROOT_DIR;
}

// The long form of an existing file's path ("C:\\Users\\ADMINI~1\\..." is
// "C:\\Users\\Administrator\\..."); a path that names nothing as it stands.
// Only a path on a drive of this computer is looked up: a lookup on a share would contact its
// server (and send the user's credentials) for a page's link.
std::wstring LongPathOf(const std::wstring& path)
{
    if (!IsLocalDrivePath(path))
        return path;
    const CQVHtmlView::LongPathLookup lookup = g_longPathLookup ? g_longPathLookup : &GetLongPathNameW;
    const DWORD needed = lookup(path.c_str(), nullptr, 0);
    if (needed == 0 || needed > 32768)
        return path;
    std::wstring longPath(needed, L'\0');
    const DWORD written = lookup(path.c_str(), &longPath[0], needed);
    if (written == 0 || written >= needed)
        return path;
    longPath.resize(written);
    return longPath;
}

// Two names of one file: equal as the file system compares names, or once short (8.3) names are
// taken to their long forms.
bool SameFileOnDisk(const std::wstring& a, const std::wstring& b)
{
    if (a.empty() || b.empty())
        return false;
    return ::SamePath(a, b) || ::SamePath(LongPathOf(a), LongPathOf(b));
}

// A file address's path when it lies on a drive of this computer ("C:\\..."), with "." and ".."
// folded; empty for a share, a network drive or anything else.
std::wstring LocalPathOf(const std::wstring& address)
{
    const std::wstring path = PathOfAddress(address);
    if (path.size() < 4 || !IsLocalDrivePath(path))
        return std::wstring();
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0 || needed > 32768)
        return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (written == 0 || written >= needed)
        return std::wstring();
    full.resize(written);
    return full;
}

bool HasExtension(const std::wstring& path, std::initializer_list<const wchar_t*> extensions)
{
    const size_t slash = path.rfind(L'\\');
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return false;
    for (const wchar_t* extension : extensions) {
        if (_wcsicmp(path.c_str() + dot, extension) == 0)
            return true;
    }
    return false;
}

// Whether a frame may load a file: only a page, picture or text on a drive of this computer. A
// file on a share would open a connection (and send the user's credentials) with no click, and
// a program's file would be offered for running.
bool IsLocalFrameFile(const std::wstring& address)
{
    return HasExtension(LocalPathOf(address), {L".html", L".htm", L".xhtml", L".svg", L".xml", L".txt", L".png",
                                               L".jpg", L".jpeg", L".gif", L".bmp"});
}

bool IsInFolder(const std::wstring& path, const std::wstring& folder)
{
    std::wstring prefix = folder;
    if (prefix.empty())
        return false;
    if (prefix.back() != L'\\')
        prefix += L'\\';
    return path.size() > prefix.size() && _wcsnicmp(path.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Whether an address is another page of the previewed document's own site: a page in the
// document's folder or below it, on a drive of this computer. The user may move between those.
bool IsSitePage(const std::wstring& address, const std::wstring& site)
{
    if (site.empty() || !(StartsWithAsciiNoCase(address, L"file:") || (address.size() > 2 && address[1] == L':')))
        return false;
    const std::wstring path = LocalPathOf(address);
    if (!HasExtension(path, {L".html", L".htm", L".xhtml", L".svg", L".xml"}))
        return false;
    return IsInFolder(path, site) || IsInFolder(LongPathOf(path), LongPathOf(site));
}

void OpenInBrowser(HWND owner, const std::wstring& address) { OpenUrl(owner, address); }

// Characters that change how the text around them is drawn: line breaks and other controls,
// and the marks that turn the direction of the text.
bool IsLayoutControl(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::wstring CQVHtmlView::StatusAddress(const std::wstring& address)
{
    // A page's address can be of any length; the status bar shows its beginning.
    constexpr size_t kShown = 200;
    std::wstring shown;
    size_t i = 0;
    for (; i < address.size() && shown.size() < kShown; ++i) {
        const wchar_t c = address[i];
        if (IsLayoutControl(c)) {
            static const wchar_t digits[] = L"0123456789ABCDEF";
            shown += c < 0x100 ? L"%" : L"<U+";
            for (int shift = c < 0x100 ? 4 : 12; shift >= 0; shift -= 4)
                shown += digits[(c >> shift) & 0xF];
            if (c >= 0x100)
                shown += L'>';
        } else
            shown += c;
    }
    if (i < address.size())
        shown += L"\x2026";
    return shown;
}

QV_HTML_NAVIGATION CQVHtmlView::ClassifyNavigation(const std::wstring& address, bool topLevel,
                                                   const std::wstring& shown, const std::wstring& site)
{
    const bool web = StartsWithAsciiNoCase(address, L"http://") || StartsWithAsciiNoCase(address, L"https://");
    if (!topLevel) {
        return web || _wcsicmp(address.c_str(), L"about:blank") == 0 ||
                       (StartsWithAsciiNoCase(address, L"file:") && IsLocalFrameFile(address))
                   ? QV_HTML_NAVIGATION::Show
                   : QV_HTML_NAVIGATION::Refuse;
    }
    if (_wcsicmp(address.c_str(), L"about:blank") == 0)
        return QV_HTML_NAVIGATION::Show;
    if (web)
        return QV_HTML_NAVIGATION::HandOver;
    // The previewed page itself (a jump within it included), named as a path or a file address.
    if (!shown.empty() && (StartsWithAsciiNoCase(address, L"file:") || (address.size() > 2 && address[1] == L':') ||
                           StartsWithAsciiNoCase(address, L"\\\\"))) {
        if (SameFileOnDisk(PathOfAddress(address), shown))
            return QV_HTML_NAVIGATION::Show;
    }
    return IsSitePage(address, site) ? QV_HTML_NAVIGATION::Show : QV_HTML_NAVIGATION::Refuse;
}

void CQVHtmlView::SetHandOver(HandOverFunction handOver) { g_handOver = handOver; }

void CQVHtmlView::SetLongPathLookup(LongPathLookup lookup) { g_longPathLookup = lookup; }

CQVHtmlView::CQVHtmlView(CQVDocument* document) : m_document(document) {}

CQVHtmlView::~CQVHtmlView()
{
    if (m_hWnd)
        DestroyWindow();
    m_host.Destroy();
    m_copy.Remove();
}

HRESULT CQVHtmlView::CreatePreview(HWND parent, const RECT& rect)
{
    m_failure = QV_HTML_FAILURE::Control;
    if (!Create(parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, kControlId))
        return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INVALID_WINDOW_HANDLE);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HRESULT hr = m_host.Create(m_hWnd, client);
    if (hr == REGDB_E_CLASSNOTREG)
        m_failure = QV_HTML_FAILURE::NoBrowser;
    if (SUCCEEDED(hr)) {
        const DWORD error = Preview();
        if (error != ERROR_SUCCESS)
            hr = HRESULT_FROM_WIN32(error);
    }
    if (FAILED(hr)) {
        DestroyWindow();
        m_host.Destroy();
        m_copy.Remove();
        m_address.clear();
    }
    return hr;
}

DWORD CQVHtmlView::Preview()
{
    if (!m_document)
        return ERROR_INVALID_PARAMETER;
    std::wstring address;
    const DWORD error = m_copy.Prepare(*m_document, &address);
    if (error != ERROR_SUCCESS) {
        m_failure = QV_HTML_FAILURE::Copy;
        return error;
    }
    // The control asks about its own navigation before Navigate returns: by then the page it
    // is sent to must already be the one shown.
    const std::wstring previous = m_address;
    m_address = address;
    // The control's spelling of the address is not read back: its first question is this one.
    m_ownNavigation = true;
    const HRESULT hr = m_host.Navigate(address);
    m_ownNavigation = false;
    if (FAILED(hr)) {
        m_address = previous;
        m_failure = QV_HTML_FAILURE::Control;
        return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr)) : DWORD(hr);
    }
    m_navigated = true;
    m_failure = QV_HTML_FAILURE::None;
    return ERROR_SUCCESS;
}

LRESULT CQVHtmlView::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const RECT rect{0, 0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_host.Move(rect);
    return 0;
}

LRESULT CQVHtmlView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_host.Destroy();
    m_copy.Remove();
    handled = FALSE;
    return 0;
}

LRESULT CQVHtmlView::OnMouseActivate(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    // A click in the page makes the editor view the frame's active one, as a click in its text does.
    if (LOWORD(lParam) == HTCLIENT)
        ::SetFocus(::GetParent(m_hWnd));
    handled = FALSE;
    return 0;
}

LRESULT CQVHtmlView::OnContextMenuMessage(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    HMENU menu = ::LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_COMMAND_LIST));
    if (!menu)
        return 0;
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    HMENU popup = ::GetSubMenu(menu, kPreviewMenuPopup);
    const UINT flags = TPM_VERTICAL | TPM_RIGHTBUTTON;
    if (popup) {
        // The chosen command reaches the frame's command routing like a menu's.
        if (IQVViewHost* host = FindViewHost(::GetParent(m_hWnd)))
            host->TrackPopupMenu(popup, flags, x, y);
        else
            ::TrackPopupMenu(popup, flags, x, y, 0, ::GetParent(m_hWnd), nullptr);
    }
    ::DestroyMenu(menu);
    return 0;
}

void CQVHtmlView::OnBrowserContextMenu(POINT screen)
{
    // After the control's call has returned: the menu's loop must not run inside it.
    if (m_hWnd)
        ::PostMessageW(m_hWnd, WM_QV_HTML_CONTEXT_MENU, 0, MAKELPARAM(screen.x, screen.y));
}

bool CQVHtmlView::OnBrowserNavigate(const std::wstring& address, bool topLevel)
{
    if (topLevel && m_ownNavigation) {
        m_ownNavigation = false;
        ++m_downloads;
        return true;
    }
    const std::wstring path = m_document ? m_document->GetPathName() : std::wstring();
    switch (ClassifyNavigation(address, topLevel, m_address, path.empty() ? path : GetFileFolder(path))) {
    case QV_HTML_NAVIGATION::Show:
        if (topLevel)
            ++m_downloads;
        return true;
    case QV_HTML_NAVIGATION::HandOver:
        HandOver(address);
        return false;
    case QV_HTML_NAVIGATION::Refuse:
        break;
    }
    // A click that does nothing says so; a frame's refused page shows as an empty frame.
    if (topLevel && m_hWnd) {
        if (IQVViewHost* host = FindViewHost(::GetParent(m_hWnd)))
            host->SetStatusMessage(FillPlaceholder(LoadResourceString(IDS_VIEW_PREVIEW_LINK_REFUSED), StatusAddress(address)));
    }
    return false;
}

void CQVHtmlView::OnBrowserNewWindow(const std::wstring& address)
{
    if (ClassifyNavigation(address, true, std::wstring()) == QV_HTML_NAVIGATION::HandOver)
        HandOver(address);
}

void CQVHtmlView::HandOver(const std::wstring& address)
{
    (g_handOver ? g_handOver : &OpenInBrowser)(m_hWnd, address);
}

void CQVHtmlView::OnBrowserCommandState(long command, bool enabled)
{
    if (command == kCommandForward)
        m_canGoForward = enabled;
    else if (command == kCommandBack)
        m_canGoBack = enabled;
}

void CQVHtmlView::OnBrowserDownloadBegin() { ++m_downloads; }

void CQVHtmlView::OnBrowserDownloadComplete()
{
    if (m_downloads > 0 && --m_downloads == 0 && m_navigated)
        ForgetHistory();
}

void CQVHtmlView::OnBrowserDocumentComplete(bool topLevel)
{
    // A frame's page may finish before the preview's own: the history goes only with the latter.
    if (!topLevel)
        return;
    m_downloads = 0;
    if (m_navigated)
        ForgetHistory();
}

void CQVHtmlView::ForgetHistory()
{
    // A control without a travel log keeps its history; the preview still shows the page.
    if (SUCCEEDED(m_host.ClearTravelLog())) {
        m_canGoBack = false;
        m_canGoForward = false;
    }
    m_navigated = false;
}
