// The update notice.
#include "frame/CQVUpdateConfirmDlg.h"

#include "base/Utility.h"
#include "platform/WideFormat.h"
#include "settings/LinkOpening.h"

namespace {

CQVUpdateConfirmDlg::HandOverFunction g_handOver = nullptr;

bool IsWebAddress(const std::wstring& address)
{
    return StartsWithAsciiNoCase(address, L"https://") || StartsWithAsciiNoCase(address, L"http://");
}

}  // namespace

// The tick is printed as a signed number, so from 2^31 up it appears negative; it only has to
// differ between showings.
std::wstring CQVUpdateConfirmDlg::PageAddress(const std::wstring& noticeAddress, DWORD tick)
{
    if (noticeAddress.empty())
        return L"about:blank";
    return noticeAddress + FormatText(L"?refresh_token=%d", static_cast<int>(tick));
}

// Narrower than IsWebAddress: a plain http notice is not shown in the dialog, yet its button may
// still open it in the user's browser.
bool CQVUpdateConfirmDlg::ShowsInBrowser(const std::wstring& noticeAddress)
{
    return StartsWithAsciiNoCase(noticeAddress, L"https://");
}

// Only scheme and host are lowered, since case can matter in the path, query and fragment. Under
// https, a host part "Host:443" followed by "?A" becomes "host" followed by "/?A". Text without
// "://" comes back unchanged.
std::wstring CQVUpdateConfirmDlg::NormalWebAddress(const std::wstring& address)
{
    const size_t schemeEnd = address.find(L"://");
    if (schemeEnd == std::wstring::npos)
        return address;
    // The host ends at the first slash, question mark or hash, or at the end of the text when
    // there is none.
    size_t hostEnd = address.find_first_of(L"/?#", schemeEnd + 3);
    if (hostEnd == std::wstring::npos)
        hostEnd = address.size();
    std::wstring head = address.substr(0, hostEnd);
    for (wchar_t& c : head) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    const std::wstring scheme = head.substr(0, schemeEnd);
    const wchar_t* defaultPort = scheme == L"https" ? L":443" : scheme == L"http" ? L":80" : nullptr;
    if (defaultPort) {
        const size_t length = wcslen(defaultPort);
        // The length test keeps at least one character of host in front of the port. For https
        // that means a head longer than 5 + 3 + 4 = 12 characters.
        if (head.size() > schemeEnd + 3 + length && head.compare(head.size() - length, length, defaultPort) == 0)
            head.resize(head.size() - length);
    }
    std::wstring rest = address.substr(hostEnd);
    // After this the host is always followed by a slash, which ClassifyNavigation relies on to
    // find where the server part ends.
    if (rest.empty() || rest[0] != L'/')
        rest.insert(0, L"/");
    return head + rest;
}

// The order of the tests matters: about:blank passes for page and frames alike, then frames are
// settled completely, so a frame is never handed to the user's browser. Only top-level addresses
// reach the last two tests.
QV_NOTICE_NAVIGATION CQVUpdateConfirmDlg::ClassifyNavigation(const std::wstring& address, bool topLevel,
                                                             const std::wstring& page)
{
    if (_wcsicmp(address.c_str(), L"about:blank") == 0)
        return QV_NOTICE_NAVIGATION::Show;
    // The control reports addresses in its own spelling (scheme and host in small letters, no
    // default port): both sides are compared in that spelling.
    const std::wstring spelled = NormalWebAddress(address);
    const std::wstring ownPage = page.empty() ? std::wstring() : NormalWebAddress(page);
    if (!topLevel) {
        // A frame of the page only from the update server itself, over https.
        const size_t schemeEnd = ownPage.find(L"://");
        // A page without "://" carries npos through to the test below, which then refuses the
        // frame.
        const size_t hostEnd = schemeEnd == std::wstring::npos ? schemeEnd : ownPage.find(L'/', schemeEnd + 3);
        // The compared part includes the slash after the host, so a longer host name with the same
        // beginning does not match. For the host "a.b" the slash is at index 11 and 12 characters
        // are compared; "a.bc" differs at the last of them.
        return hostEnd != std::wstring::npos && ownPage.compare(0, 8, L"https://") == 0 &&
                       spelled.compare(0, hostEnd + 1, ownPage, 0, hostEnd + 1) == 0
                   ? QV_NOTICE_NAVIGATION::Show
                   : QV_NOTICE_NAVIGATION::Refuse;
    }
    // Beginning alike is not enough: the address must end where the page's does or go on with a
    // hash, which is a jump within the page. If the token ends in 12, an address ending in 123 is
    // another page.
    if (!ownPage.empty() && spelled.size() >= ownPage.size() && spelled.compare(0, ownPage.size(), ownPage) == 0 &&
        (spelled.size() == ownPage.size() || spelled[ownPage.size()] == L'#'))
        return QV_NOTICE_NAVIGATION::Show;
    return IsWebAddress(address) ? QV_NOTICE_NAVIGATION::HandOver : QV_NOTICE_NAVIGATION::Refuse;
}

void CQVUpdateConfirmDlg::SetHandOver(HandOverFunction handOver) { g_handOver = handOver; }

// Fills the notice, then gives the page area one of three contents: the browser, the address with
// a reason, or an empty white box when there is no notice address.
LRESULT CQVUpdateConfirmDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(::GetParent(m_hWnd));
    RECT place{};
    // The marker control gives the page area's place. Its screen rectangle is turned into client
    // coordinates, which child windows are placed by; without the marker the rectangle stays
    // empty.
    if (HWND marker = ::GetDlgItem(m_hWnd, IDC_UPDATE_NOTICE_PLACE)) {
        ::GetWindowRect(marker, &place);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    }
    const std::wstring message = FillPlaceholder(LoadResourceString(IDS_UPDATE_FOUND), m_versionText);
    ::SetDlgItemTextW(m_hWnd, IDC_UPDATE_MESSAGE, message.c_str());
    ::SendDlgItemMessageW(m_hWnd, IDC_UPDATE_ICON, STM_SETICON,
                          reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_INFORMATION)), 0);
    // Built once and kept before navigating, because OnBrowserNavigate compares each address with
    // it; a second tick would make the page look foreign.
    m_pageAddress = PageAddress(m_noticeAddress, GetTickCount());
    if (!m_noticeAddress.empty() && !ShowsInBrowser(m_noticeAddress)) {
        ShowAddressInstead(place, IDS_UPDATE_NOTES_NOT_HTTPS);
        return 0;
    }
    if (!m_noticeAddress.empty()) {
        const HRESULT made = m_host.Create(m_hWnd, place);
        // Both making the control and starting the navigation must succeed. If either fails, the
        // host is destroyed before the substitute controls take its place.
        if (SUCCEEDED(made) && SUCCEEDED(m_host.Navigate(m_pageAddress)))
            return 0;
        m_host.Destroy();
        ShowAddressInstead(place, IDS_UPDATE_NOTES_NO_BROWSER);
        return 0;
    }
    // No notes: the page area as an empty page looks, white and framed.
    m_page = ::CreateWindowExW(0, L"Static", m_pageAddress.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | SS_WHITERECT,
                               place.left, place.top, place.right - place.left, place.bottom - place.top, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPageId)), nullptr, nullptr);
    return 0;
}

// Stacks three controls from the top of the area: the reason at 0 to 66, the address at 74 to 96,
// and the button at 104 to 130, against the right edge.
void CQVUpdateConfirmDlg::ShowAddressInstead(const RECT& place, UINT why)
{
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    const int width = place.right - place.left;
    const int line = 22, gap = 8;
    const std::wstring reason = LoadResourceString(why);
    m_page = ::CreateWindowExW(0, L"Static", reason.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, place.left,
                               place.top, width, 3 * line, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPageId)), nullptr, nullptr);
    // Read-only rather than disabled, so the address can still be selected and copied; it is shown
    // without the token.
    HWND address = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", m_noticeAddress.c_str(),
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, place.left,
                                     place.top + 3 * line + gap, width, line, m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAddressId)), nullptr, nullptr);
    const std::wstring open = LoadResourceString(IDS_UPDATE_NOTES_OPEN);
    const int buttonWidth = 150;
    HWND button = ::CreateWindowExW(0, L"Button", open.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                    place.right - buttonWidth, place.top + 4 * line + 2 * gap, buttonWidth, line + 4,
                                    m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOpenId)), nullptr, nullptr);
    // Controls made by hand start with the system font, so each gets the dialog's. One that could
    // not be made is skipped.
    for (HWND child : {m_page, address, button})
        if (child && font)
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// Covers a dialog that goes without an answer; after OnAnswer it destroys the host a second time.
// The message is left unhandled so that further processing still sees it.
LRESULT CQVUpdateConfirmDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_host.Destroy();
    handled = FALSE;
    return 0;
}

// Yes, No and Cancel all come here, and the command id becomes the dialog's result. The browser
// goes first, while its parent window still exists.
LRESULT CQVUpdateConfirmDlg::OnAnswer(WORD, WORD id, HWND, BOOL&)
{
    m_host.Destroy();
    EndDialog(id);
    return 0;
}

// Opens the notice address itself, not m_pageAddress, so the user's browser gets it without the
// token.
LRESULT CQVUpdateConfirmDlg::OnOpen(WORD, WORD, HWND, BOOL&)
{
    if (IsWebAddress(m_noticeAddress))
        HandOver(m_noticeAddress);
    return 0;
}

void CQVUpdateConfirmDlg::HandOver(const std::wstring& address)
{
    if (g_handOver)
        g_handOver(m_hWnd, address);
    else
        OpenUrl(m_hWnd, address);
}

// True only for Show. A followed link returns false as well, after it has been handed over, so the
// notes stay in the dialog.
bool CQVUpdateConfirmDlg::OnBrowserNavigate(const std::wstring& address, bool topLevel)
{
    switch (ClassifyNavigation(address, topLevel, m_pageAddress)) {
    case QV_NOTICE_NAVIGATION::Show:
        return true;
    case QV_NOTICE_NAVIGATION::HandOver:
        HandOver(address);
        return false;
    case QV_NOTICE_NAVIGATION::Refuse:
        break;
    }
    return false;
}

// A new window never opens in the dialog, so there is no Show case here: web addresses go to the
// user's browser, others are dropped.
void CQVUpdateConfirmDlg::OnBrowserNewWindow(const std::wstring& address)
{
    if (IsWebAddress(address))
        HandOver(address);
}
