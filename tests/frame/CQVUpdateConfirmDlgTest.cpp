// The update notice: the version in its text, the notes page over its placeholder (or its address
// and why), where the page's links go, the answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utility.h"
#include "frame/CQVUpdateConfirmDlg.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/WebBrowserStandIn.h"

// An empty address becomes about:blank and the tick count is dropped. Any other address gets
// "?refresh_token=" and the count, so 1234 ends the address as "?refresh_token=1234" and
// 0xFFFFFFFF, read as a signed 32-bit number, as "-1".
TEST(CQVUpdateConfirmDlgTest, PageAddress)
{
    EXPECT_EQ(CQVUpdateConfirmDlg::PageAddress(L"", 5), L"about:blank");
    EXPECT_EQ(CQVUpdateConfirmDlg::PageAddress(L"https://update.vemo.jp/Vemo/n.html", 1234),
              L"https://update.vemo.jp/Vemo/n.html?refresh_token=1234");
    // The tick count is shown signed, as it wraps.
    EXPECT_EQ(CQVUpdateConfirmDlg::PageAddress(L"https://u.jp/n", 0xFFFFFFFFu), L"https://u.jp/n?refresh_token=-1");
}

// Built with an empty notice address, so the page window is there but holds about:blank and the
// test needs no server.
TEST(CQVUpdateConfirmDlgTest, ShowsTheVersionAndAnswers)
{
    CQVUpdateConfirmDlg dialog(L"1.2.3e", L"");
    const HWND box = dialog.Create(nullptr);
    ASSERT_NE(box, nullptr);
    ShowWindow(box, SW_SHOW);
    UpdateWindow(box);
    wchar_t text[256];
    GetDlgItemTextW(box, IDC_UPDATE_MESSAGE, text, 256);
    EXPECT_STREQ(text, L"アップデートファイルが見つかりました。\nVemo の最新バージョンは 1.2.3e です。\n\nアップデートを行いますか？");
    GetWindowTextW(box, text, 256);
    EXPECT_STREQ(text, L"確認");

    const HWND page = dialog.GetPageWindow();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetDlgCtrlID(page), CQVUpdateConfirmDlg::kPageId);
    RECT pageRect;
    RECT placeRect;
    GetWindowRect(page, &pageRect);
    GetWindowRect(GetDlgItem(box, IDC_UPDATE_NOTICE_PLACE), &placeRect);
    // Both rectangles come from GetWindowRect in screen coordinates, so they compare directly: the
    // page window covers its placeholder exactly.
    EXPECT_TRUE(EqualRect(&pageRect, &placeRect));
    GetWindowTextW(page, text, 256);
    EXPECT_STREQ(text, L"about:blank");
    EXPECT_NE(SendDlgItemMessageW(box, IDC_UPDATE_ICON, STM_GETICON, 0, 0), 0);
    // Paint messages still in the queue are dispatched first, so that the picture is taken of a
    // window that has drawn itself.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    SaveWindowPicture(box, L"update-notice.bmp");

    // SendMessageW returns only after the dialog has handled the answer, so the window must
    // already be gone on the next line. The handle is good for nothing but IsWindow from here on.
    SendMessageW(box, WM_COMMAND, IDYES, 0);
    EXPECT_FALSE(IsWindow(box));
}

namespace {

// At the top level the notes page, with or without a fragment, and about:blank show; other http
// and https addresses go to the user's browser and other schemes are refused. A frame is never
// handed over: it shows if it is https on the page's own host and is refused otherwise.
TEST(CQVUpdateConfirmDlgTest, OnlyTheNotesPageStaysInTheBrowserAndOnlyWebLinksLeaveIt)
{
    using N = QV_NOTICE_NAVIGATION;
    const std::wstring page = L"https://update.vemo.jp/Vemo/notes.html?refresh_token=12";
    // Two rows rule out a bare prefix comparison. Token 123 starts with the page's token 12 yet is
    // another address, and update.vemo.jp.example.com starts with the page's host name yet is
    // another host.
    const struct {
        const wchar_t* address;
        bool topLevel;
        N expected;
    } cases[] = {
        {L"https://update.vemo.jp/Vemo/notes.html?refresh_token=12", true, N::Show},
        {L"https://update.vemo.jp/Vemo/notes.html?refresh_token=12#fixes", true, N::Show},
        {L"about:blank", true, N::Show},
        {L"https://update.vemo.jp/Vemo/notes.html?refresh_token=123", true, N::HandOver},
        {L"https://update.vemo.jp/Vemo/other.html", true, N::HandOver},
        {L"http://example.com/", true, N::HandOver},
        {L"file:///C:/Windows/win.ini", true, N::Refuse},
        {L"javascript:alert(1)", true, N::Refuse},
        {L"res://ieframe.dll/navcancl.htm", true, N::Refuse},
        {L"C:\\Windows\\notepad.exe", true, N::Refuse},
        {L"https://update.vemo.jp/Vemo/frame.html", false, N::Show},
        {L"https://cdn.example.com/frame.html", false, N::Refuse},
        {L"http://update.vemo.jp/Vemo/frame.html", false, N::Refuse},
        {L"https://update.vemo.jp.example.com/frame.html", false, N::Refuse},
        {L"file:///C:/Windows/win.ini", false, N::Refuse},
    };
    for (const auto& c : cases) {
        // The distance of c from the start of the array is the row's index, printed when a row
        // fails. It works only because c is a reference into the array, not a copy.
        EXPECT_EQ(CQVUpdateConfirmDlg::ClassifyNavigation(c.address, c.topLevel, page), c.expected)
            << static_cast<int>(&c - cases);
    }
    // The server named with capitals or its default port: the control reports the page in its own
    // spelling, and the page still shows instead of going to the user's browser by itself.
    const struct {
        // Scheme and host compare without regard to case, and port 443 equals no port for https.
        // Port 8443 makes it a different server, and the path keeps its case, so /vemo/ is not
        // /Vemo/. The last row applies the same host rule to a frame.
        const wchar_t* page;
        const wchar_t* reported;
        bool topLevel;
        N expected;
    } spellings[] = {
        {L"https://Update.Vemo.jp/Vemo/notes.html?refresh_token=12",
         L"https://update.vemo.jp/Vemo/notes.html?refresh_token=12", true, N::Show},
        {L"https://update.vemo.jp:443/Vemo/notes.html?refresh_token=12",
         L"https://update.vemo.jp/Vemo/notes.html?refresh_token=12", true, N::Show},
        {L"HTTPS://UPDATE.VEMO.JP:443/Vemo/notes.html?refresh_token=12",
         L"https://update.vemo.jp/Vemo/notes.html?refresh_token=12#top", true, N::Show},
        {L"https://update.vemo.jp:8443/Vemo/notes.html?refresh_token=12",
         L"https://update.vemo.jp/Vemo/notes.html?refresh_token=12", true, N::HandOver},
        {L"https://update.vemo.jp/Vemo/notes.html?refresh_token=12",
         L"https://update.vemo.jp/vemo/notes.html?refresh_token=12", true, N::HandOver},
        {L"https://Update.vemo.jp:443/Vemo/notes.html?refresh_token=12", L"https://update.vemo.jp/Vemo/f.html",
         false, N::Show},
    };
    for (const auto& c : spellings) {
        EXPECT_EQ(CQVUpdateConfirmDlg::ClassifyNavigation(c.reported, c.topLevel, c.page), c.expected)
            << static_cast<int>(&c - spellings);
    }
    // The scheme alone separates these rows, in either case of letters: https shows in the
    // control, while plain http and an empty address do not.
    EXPECT_TRUE(CQVUpdateConfirmDlg::ShowsInBrowser(L"https://update.vemo.jp/n.html"));
    EXPECT_TRUE(CQVUpdateConfirmDlg::ShowsInBrowser(L"HTTPS://update.vemo.jp/n.html"));
    EXPECT_FALSE(CQVUpdateConfirmDlg::ShowsInBrowser(L"http://127.0.0.1:8080/n.html"));
    EXPECT_FALSE(CQVUpdateConfirmDlg::ShowsInBrowser(L""));
}

// MakeStandIn takes no context argument, so the test reaches it through these globals. The pointer
// is borrowed from a browser on the test's stack and is valid only during one row of the table.
standin::Browser* g_browser = nullptr;
HRESULT g_createResult = S_OK;
int g_made = 0;

HRESULT MakeStandIn(IUnknown** control)
{
    // Counted ahead of the failure return, so an attempt that fails still counts as one request
    // for the control.
    ++g_made;
    *control = nullptr;
    if (FAILED(g_createResult))
        return g_createResult;
    *control = static_cast<IWebBrowser2*>(g_browser);
    (*control)->AddRef();
    // The caller receives a reference of its own, as COM requires of an out parameter, and has to
    // release it. On the failure path the pointer stays null.
    return S_OK;
}

// Takes the place of the real hand-over, so no browser is started and the test can read which
// addresses left the dialog, in order.
std::vector<std::wstring> g_handedOver;
void RecordHandOver(HWND, const std::wstring& address) { g_handedOver.push_back(address); }

std::wstring TextOf(HWND window)
{
    // Starts empty, so a window without text gives an empty string. Text beyond 511 characters
    // would be cut off.
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

// The notes page shows in the browser control when it can be made; otherwise the dialog names the
// address, says why, and its button hands the address to the user's browser.
TEST(CQVUpdateConfirmDlgTest, TheNotesPageShowsInTheBrowserOrItsAddressWithTheReason)
{
    // A static local runs its initializer once, however often the test body is entered. OLE has to
    // be ready on this thread before the dialog hosts a control.
    static const HRESULT ole = OleInitialize(nullptr);
    (void)ole;
    // The last row would get a working control if it asked, since its create result is S_OK. It is
    // the http scheme alone that keeps the factory from being called, unlike the row above it,
    // where the control is requested and fails.
    const struct {
        const char* what;
        const wchar_t* notice;
        HRESULT create;
        bool makes;       // whether the control is asked for at all
        UINT why;         // 0: the page shows
        const wchar_t* picture;
    } cases[] = {
        {"the page shows", L"https://update.vemo.jp/Vemo/notes.html", S_OK, true, 0, nullptr},
        {"no engine for pages", L"https://update.vemo.jp/Vemo/notes.html", REGDB_E_CLASSNOTREG, true,
         IDS_UPDATE_NOTES_NO_BROWSER, L"update-notice-no-browser.bmp"},
        {"not https", L"http://127.0.0.1:8080/notes.html", S_OK, false, IDS_UPDATE_NOTES_NOT_HTTPS,
         L"update-notice-not-https.bmp"},
    };
    for (const auto& c : cases) {
        // Declared outside the inner block so that it outlives the dialog, which holds a reference
        // to it, and can still be examined after the dialog is gone.
        standin::Browser browser;
        g_browser = &browser;
        g_createResult = c.create;
        g_made = 0;
        g_handedOver.clear();
        // Both hooks have to be in place before the dialog is created, because the control has
        // been requested and the page navigated to by the time the checks below run.
        WebBrowserHost::SetControlFactory(&MakeStandIn);
        CQVUpdateConfirmDlg::SetHandOver(&RecordHandOver);
        {
            CQVUpdateConfirmDlg dialog(L"1.2.3e", c.notice);
            const HWND box = dialog.Create(nullptr);
            ASSERT_NE(box, nullptr) << c.what;
            ShowWindow(box, SW_SHOW);
            UpdateWindow(box);
            EXPECT_EQ(g_made, c.makes ? 1 : 0) << c.what;
            EXPECT_EQ(dialog.ShowsPage(), c.why == 0) << c.what;
            if (c.why == 0) {
                ASSERT_EQ(browser.navigations.size(), 1u) << c.what;
                // rfind with position 0 matches only at the start, making this a "begins with"
                // test. The token changes from run to run, so its value is not compared.
                EXPECT_EQ(browser.navigations[0].rfind(std::wstring(c.notice) + L"?refresh_token=", 0), 0u) << c.what;
                EXPECT_NE(browser.downloadControl & DLCTL_NO_SCRIPTS, 0) << c.what;
                // A link the user follows leaves for the user's browser; the page stays.
                BSTR link = SysAllocString(L"https://example.com/more.html");
                browser.Navigate(link, nullptr, nullptr, nullptr, nullptr);
                SysFreeString(link);
                EXPECT_EQ(g_handedOver, std::vector<std::wstring>{L"https://example.com/more.html"}) << c.what;
                EXPECT_EQ(browser.navigations.size(), 1u) << c.what;
                // A file address is refused outright: it is neither opened in the control nor
                // handed over, so both counts stay at 1.
                BSTR local = SysAllocString(L"file:///C:/Windows/win.ini");
                browser.Navigate(local, nullptr, nullptr, nullptr, nullptr);
                SysFreeString(local);
                EXPECT_EQ(g_handedOver.size(), 1u) << c.what;
                EXPECT_EQ(browser.navigations.size(), 1u) << c.what;
            } else {
                // Without a page, the window in its place carries the reason from the string
                // resources. The address beside it is the notice as given, without the refresh
                // token, and the button hands over that same form.
                EXPECT_EQ(TextOf(dialog.GetPageWindow()), LoadResourceString(c.why)) << c.what;
                EXPECT_EQ(TextOf(GetDlgItem(box, CQVUpdateConfirmDlg::kAddressId)), c.notice) << c.what;
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&msg);
                SaveWindowPicture(box, c.picture);
                // Opening the address does not answer the question: the dialog still has to take
                // IDNO below.
                SendMessageW(box, WM_COMMAND, CQVUpdateConfirmDlg::kOpenId, 0);
                EXPECT_EQ(g_handedOver, std::vector<std::wstring>{c.notice}) << c.what;
            }
            SendMessageW(box, WM_COMMAND, IDNO, 0);
            EXPECT_FALSE(IsWindow(box)) << c.what;
        }
        // Checked only after the inner block, when the dialog has been destroyed. In the other
        // rows the browser was never given to the dialog, so there is nothing to close.
        if (c.why == 0) {
            EXPECT_TRUE(browser.closed) << c.what;
        }
        // The hooks and the pointer are cleared while the browser still exists, so nothing later
        // can reach it through them once this round ends.
        WebBrowserHost::SetControlFactory(nullptr);
        CQVUpdateConfirmDlg::SetHandOver(nullptr);
        g_browser = nullptr;
    }
}

}  // namespace
