// The HTML preview over a stand-in browser control: what it shows, the history it keeps, where
// links go, its menu, and that nothing is left behind when it closes or cannot be made.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ProgramMessages.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WebBrowserStandIn.h"
#include "tests/view/ViewWindow.h"
#include "view/CQVHtmlView.h"

namespace {

standin::Browser* g_browser = nullptr;
HRESULT g_createResult = S_OK;

HRESULT MakeStandIn(IUnknown** control)
{
    *control = nullptr;
    if (FAILED(g_createResult))
        return g_createResult;
    *control = static_cast<IWebBrowser2*>(g_browser);
    (*control)->AddRef();
    return S_OK;
}

std::vector<std::wstring>& HandedOver()
{
    static std::vector<std::wstring> addresses;
    return addresses;
}

void RecordHandOver(HWND, const std::wstring& address) { HandedOver().push_back(address); }

size_t FileCount(const std::wstring& folder)
{
    size_t n = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        n += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return n;
}

class HtmlViewTest : public testing::Test {
protected:
    standin::Browser browser;
    ScratchFolder temp;
    CQVDocument document;
    HWND parent = nullptr;

    void SetUp() override
    {
        g_browser = &browser;
        g_createResult = S_OK;
        HandedOver().clear();
        WebBrowserHost::SetControlFactory(&MakeStandIn);
        CQVHtmlView::SetHandOver(&RecordHandOver);
        parent = CreateWindowExW(0, L"STATIC", L"view", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 400, 300, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        document.SetPathName(L"C:\\site\\index.html");
        Type(L"<html><head><title>t</title></head></html>");
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        WebBrowserHost::SetControlFactory(nullptr);
        CQVHtmlView::SetHandOver(nullptr);
        g_browser = nullptr;
    }
    void Type(const std::wstring& text)
    {
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), int32_t(text.size()));
        document.ExecuteCommand(&insert);
    }
    HRESULT Create(CQVHtmlView& view)
    {
        view.SetCopyFolder(temp.Path());
        return view.CreatePreview(parent, RECT{0, 0, 400, 300});
    }
};

}  // namespace

TEST(HtmlViewNavigationTest, OnlyThePreviewStaysInTheControlAndOnlyWebLinksLeaveIt)
{
    using N = QV_HTML_NAVIGATION;
    const std::wstring shown = L"C:\\Temp\\vmo1-2-3.html";
    const struct {
        const wchar_t* address;
        bool topLevel;
        N expected;
    } cases[] = {
        {L"about:blank", true, N::Show},
        {L"C:\\Temp\\vmo1-2-3.html", true, N::Show},
        {L"file:///C:/Temp/VMO1-2-3.html#part", true, N::Show},
        {L"file:///C:/Temp/vmo1%2D2-3.html", true, N::Show},
        {L"http://example.jp/a", true, N::HandOver},
        {L"HTTPS://example.jp/a", true, N::HandOver},
        {L"file:///C:/site/other.html", true, N::Refuse},
        {L"file:///C:/Windows/system32/calc.exe", true, N::Refuse},
        {L"\\\\server\\share\\x.html", true, N::Refuse},
        {L"mailto:a@example.jp", true, N::Refuse},
        {L"javascript:alert(1)", true, N::Refuse},
        {L"res://ieframe.dll/navcancl.htm", true, N::Refuse},
        {L"about:home", true, N::Refuse},
        {L"file:///C:/site/frame.html", false, N::Show},
        {L"file:///C:/site/pic.PNG#x", false, N::Show},
        {L"file://server/share/x.html", false, N::Refuse},
        {L"file:////server/share/x.html", false, N::Refuse},
        {L"\\\\server\\share\\x.html", false, N::Refuse},
        {L"file:///C:/x.exe", false, N::Refuse},
        {L"file:///C:/site/tool.hta", false, N::Refuse},
        {L"file:///C:/site/pic.png%00.hta", false, N::Refuse},
        {L"file:///C:/site/", false, N::Refuse},
        {L"https://example.jp/ad", false, N::Show},
        {L"javascript:void(0)", false, N::Refuse},
        {L"ms-settings:", false, N::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVHtmlView::ClassifyNavigation(c.address, c.topLevel, shown), c.expected) << c.address;
}

// Other pages of the document's own site (its folder and below, on this computer) are followed
// in the preview; nothing outside it, and nothing there that is not a page.
TEST(HtmlViewNavigationTest, PagesOfTheSameSiteAreFollowed)
{
    using N = QV_HTML_NAVIGATION;
    const std::wstring shown = L"C:\\Temp\\vmo1-2-3.html";
    const std::wstring site = L"C:\\site";
    const struct {
        const wchar_t* address;
        N expected;
    } cases[] = {
        {L"file:///C:/site/about.html", N::Show},
        {L"file:///C:/Site/docs/Guide.HTM#part2", N::Show},
        {L"file:///C:/site/docs/../pic.svg", N::Show},
        {L"C:\\site\\news.xhtml", N::Show},
        {L"file:///C:/site/%E3%83%9A%E3%83%BC%E3%82%B8.html", N::Show},
        {L"file:///C:/site/../secret.html", N::Refuse},
        {L"file:///C:/site2/a.html", N::Refuse},
        {L"file:///C:/site", N::Refuse},
        {L"file:///C:/site/", N::Refuse},
        {L"file:///C:/site/run.hta", N::Refuse},
        {L"file:///C:/site/setup.exe", N::Refuse},
        {L"file:///C:/site/notes.txt", N::Refuse},
        {L"file://server/site/a.html", N::Refuse},
        {L"\\\\server\\site\\a.html", N::Refuse},
        {L"file:///C:/site/a.html%00.hta", N::Refuse},
        {L"file:///C:/site/a%01.html", N::Refuse},
        {L"C:\\site\\a.html\n.hta", N::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVHtmlView::ClassifyNavigation(c.address, true, shown, site), c.expected) << c.address;
    // An untitled page has no site.
    EXPECT_EQ(CQVHtmlView::ClassifyNavigation(L"file:///C:/site/about.html", true, shown, L""), N::Refuse);
}

// Deciding about a link to a share looks nothing up on that share: a lookup would contact its
// server and send it the user's credentials.
std::vector<std::wstring> g_lookedUp;

DWORD WINAPI RecordLookup(LPCWSTR path, LPWSTR buffer, DWORD size)
{
    g_lookedUp.push_back(path);
    return GetLongPathNameW(path, buffer, size);
}

TEST(HtmlViewNavigationTest, LinkToAShareIsRefusedWithoutContactingIt)
{
    g_lookedUp.clear();
    CQVHtmlView::SetLongPathLookup(&RecordLookup);
    const wchar_t* const addresses[] = {L"file://192.0.2.1/s/a.html", L"file:\\\\192.0.2.1\\s\\a.html",
                                        L"\\\\192.0.2.1\\s\\a.html", L"file:////192.0.2.1/s/a.html"};
    for (const wchar_t* address : addresses) {
        EXPECT_EQ(CQVHtmlView::ClassifyNavigation(address, true, L"C:\\Temp\\vmo1-2-3.html", L"C:\\site"),
                  QV_HTML_NAVIGATION::Refuse)
            << address;
        EXPECT_EQ(CQVHtmlView::ClassifyNavigation(address, false, L"C:\\Temp\\vmo1-2-3.html", L"C:\\site"),
                  QV_HTML_NAVIGATION::Refuse)
            << address;
    }
    CQVHtmlView::SetLongPathLookup(nullptr);
    for (const std::wstring& path : g_lookedUp)
        EXPECT_NE(path.compare(0, 2, L"\\\\"), 0) << path;
}

// The control names the page by its long path; the preview may know it by its short one.
TEST_F(HtmlViewTest, PageNamedByItsShortPathIsStillThePage)
{
    const std::wstring folder = temp.Path() + L"\\a folder with a long name";
    const std::wstring page = folder + L"\\vmo1-2-3.html";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    HANDLE file = CreateFileW(page.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD n = GetShortPathNameW(page.c_str(), shortPath, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, DWORD(MAX_PATH));
    std::wstring address = L"file:///" + page;
    std::replace(address.begin(), address.end(), L'\\', L'/');
    EXPECT_EQ(CQVHtmlView::ClassifyNavigation(address, true, shortPath), QV_HTML_NAVIGATION::Show) << shortPath;
    EXPECT_EQ(CQVHtmlView::ClassifyNavigation(address, true, page), QV_HTML_NAVIGATION::Show);
    DeleteFileW(page.c_str());
    RemoveDirectoryW(folder.c_str());
}

// A changed page is shown from its copy in a control that runs nothing and takes no drops;
// once a preview's page has loaded its history steps are gone; closing removes the copy and
// lets the control go.
TEST_F(HtmlViewTest, ChangedPageIsShownFromItsCopyWithoutHistory)
{
    std::wstring copy;
    {
        CQVHtmlView view(&document);
        ASSERT_EQ(Create(view), S_OK);
        ASSERT_TRUE(IsWindow(view.m_hWnd));
        EXPECT_EQ(GetDlgCtrlID(view.m_hWnd), 1001);
        copy = view.GetCopyPath();
        ASSERT_FALSE(copy.empty());
        EXPECT_EQ(browser.navigations, std::vector<std::wstring>{copy});
        EXPECT_NE(ReadFileBytes(copy).find("<html><head><base href=\"file:///C:/site/\"><title>"), std::string::npos);
        EXPECT_TRUE(browser.activated);
        EXPECT_FALSE(browser.dropTarget);
        EXPECT_EQ(browser.downloadControl & (DLCTL_NO_SCRIPTS | DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS |
                                             DLCTL_NO_JAVA),
                  DLCTL_NO_SCRIPTS | DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_JAVA);
        EXPECT_NE(browser.sink, nullptr);
        // The control follows the window's size.
        MoveWindow(view.m_hWnd, 0, 0, 300, 200, FALSE);
        const RECT resized{0, 0, 300, 200};
        EXPECT_TRUE(EqualRect(&browser.placed, &resized));

        browser.back = {1, 2};
        browser.forward = {3};
        browser.FireCommandState(2, true);
        browser.FireCommandState(1, true);
        EXPECT_TRUE(view.CanGoBack());
        EXPECT_TRUE(view.CanGoForward());
        browser.FireDocumentComplete(false);  // a frame's page: the preview's own is still loading
        EXPECT_EQ(browser.back, (std::vector<int>{1, 2}));
        browser.FireDocumentComplete();
        EXPECT_TRUE(browser.back.empty());
        EXPECT_TRUE(browser.forward.empty());
        EXPECT_FALSE(view.CanGoBack());
        EXPECT_FALSE(view.CanGoForward());

        // A later step of the user's own (not a preview) stays until the next preview.
        browser.back = {4};
        browser.FireDocumentComplete();
        EXPECT_EQ(browser.back, std::vector<int>{4});

        // After an edit the same copy takes the new text and is shown again.
        Type(L"<!-- edited -->");
        ASSERT_EQ(view.Preview(), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(view.GetCopyPath(), copy);
        EXPECT_EQ(browser.navigations, (std::vector<std::wstring>{copy, copy}));
        EXPECT_NE(ReadFileBytes(copy).find("<!-- edited --><html><head><base"), std::string::npos);
        browser.FireDocumentComplete();
        EXPECT_TRUE(browser.back.empty());

        // Saved and unchanged: its own file, and the copy is no longer needed for the page.
        document.SetModified(false);
        ASSERT_EQ(view.Preview(), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(browser.navigations.back(), L"C:\\site\\index.html");
        EXPECT_TRUE(browser.cancelledNavigations.empty());
        DestroyWindow(view.m_hWnd);
        EXPECT_EQ(GetFileAttributesW(copy.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(browser.sink, nullptr);
        EXPECT_TRUE(browser.closed);
        EXPECT_EQ(browser.site, nullptr);
    }
    EXPECT_EQ(browser.refs, 0);
    EXPECT_EQ(FileCount(temp.Path()), 0u);
}

// A control that will not be made, placed or sent to the page leaves no window and no copy.
TEST_F(HtmlViewTest, FailedCreateLeavesNothingBehind)
{
    const struct {
        const char* name;
        HRESULT create, doVerb, navigate;
    } cases[] = {
        {"no engine", REGDB_E_CLASSNOTREG, S_OK, S_OK},
        {"not placed", S_OK, E_OUTOFMEMORY, S_OK},
        {"not sent", S_OK, S_OK, E_ACCESSDENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_createResult = c.create;
        browser.doVerbResult = c.doVerb;
        browser.navigateResult = c.navigate;
        {
            CQVHtmlView view(&document);
            const HRESULT hr = Create(view);
            EXPECT_TRUE(FAILED(hr));
            if (FAILED(c.create)) {
                EXPECT_EQ(hr, c.create);
            }
            EXPECT_EQ(view.m_hWnd, nullptr);
            EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
            EXPECT_EQ(FileCount(temp.Path()), 0u);
            EXPECT_EQ(browser.sink, nullptr);
            EXPECT_EQ(browser.site, nullptr);
        }
        EXPECT_EQ(browser.refs, 0);
    }
}

// A control whose history does not shrink, or that has none, costs no hang and keeps its flags.
TEST_F(HtmlViewTest, HistoryThatCannotBeClearedIsLeft)
{
    CQVHtmlView view(&document);
    ASSERT_EQ(Create(view), S_OK);
    browser.back = {1};
    browser.FireCommandState(2, true);
    browser.removeFails = true;
    browser.FireDocumentComplete();
    EXPECT_EQ(browser.back, std::vector<int>{1});
    EXPECT_TRUE(view.CanGoBack());
    browser.removeFails = false;
    browser.hasTravelLog = false;
    ASSERT_EQ(view.Preview(), DWORD(ERROR_SUCCESS));
    browser.FireDocumentComplete();
    EXPECT_EQ(browser.back, std::vector<int>{1});
}

// Web links and new windows go to the user's browser; the page itself and the other pages of
// its site stay, with the user's own steps between them kept; nothing else is followed or
// handed to the shell, and a click that does nothing says so.
TEST_F(HtmlViewTest, LinksInThePage)
{
    static ViewHostDouble host;
    host.panes.clear();
    SetViewHostFinder([](HWND) -> IQVViewHost* { return &host; });
    struct FinderReset {
        ~FinderReset() { SetViewHostFinder(nullptr); }
    } finderReset;
    CQVHtmlView view(&document);
    ASSERT_EQ(Create(view), S_OK);
    browser.FireDocumentComplete();
    const std::wstring copy = view.GetCopyPath();
    EXPECT_FALSE(browser.FireBeforeNavigate(copy));
    EXPECT_FALSE(browser.FireBeforeNavigate(L"file:///C:/site/other.html"));
    browser.back = {1};
    browser.FireCommandState(2, true);
    browser.FireDocumentComplete();
    EXPECT_TRUE(view.CanGoBack());
    EXPECT_EQ(browser.back, std::vector<int>{1});
    EXPECT_TRUE(host.panes.empty());
    EXPECT_TRUE(browser.FireBeforeNavigate(L"https://example.jp/"));
    EXPECT_TRUE(browser.FireBeforeNavigate(L"file:///C:/other/page.html"));
    ASSERT_EQ(host.panes.size(), 1u);
    EXPECT_NE(host.panes[0].second.find(L"file:///C:/other/page.html"), std::wstring::npos);
    EXPECT_TRUE(browser.FireBeforeNavigate(L"javascript:alert(1)"));
    EXPECT_FALSE(browser.FireBeforeNavigate(L"file:///C:/site/frame.html", false));
    EXPECT_TRUE(browser.FireBeforeNavigate(L"file:///C:/x.exe", false));
    EXPECT_EQ(host.panes.size(), 2u);  // a frame's refused page shows as an empty frame
    EXPECT_TRUE(browser.FireNewWindow(L"http://example.jp/popup"));
    EXPECT_TRUE(browser.FireNewWindow(L"file:///C:/x.exe"));
    EXPECT_EQ(HandedOver(), (std::vector<std::wstring>{L"https://example.jp/", L"http://example.jp/popup"}));

    // The page's address is told by its beginning, nothing in it turning the text or the line.
    EXPECT_TRUE(browser.FireBeforeNavigate(L"data:text/html," + std::wstring(1 << 20, L'a')));
    EXPECT_LT(host.panes.back().second.size(), 400u);
    EXPECT_NE(host.panes.back().second.find(L"data:text/html,aaa"), std::wstring::npos);
    EXPECT_TRUE(browser.FireBeforeNavigate(L"file:///C:/x/\x202Elmth.exe\r\nb"));
    EXPECT_NE(host.panes.back().second.find(L"file:///C:/x/<U+202E>lmth.exe%0D%0Ab"), std::wstring::npos)
        << host.panes.back().second;
}

// The preview's own page is shown whatever its folder's name holds, from its file or its copy.
TEST_F(HtmlViewTest, PageInAFolderWithHashOrPercentIsShown)
{
    const struct {
        const wchar_t* folder;
        bool modified;
    } cases[] = {
        {L"C#", false},
        {L"100%41", false},
        {L"a#b", true},
        {L"50%25 off", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder);
        browser.navigations.clear();
        browser.cancelledNavigations.clear();
        const std::wstring folder = temp.Path() + c.folder;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        document.SetPathName(folder + L"\\index.html");
        document.SetModified(c.modified);
        {
            CQVHtmlView view(&document);
            view.SetCopyFolder(folder);
            ASSERT_EQ(view.CreatePreview(parent, RECT{0, 0, 400, 300}), S_OK);
            EXPECT_EQ(browser.navigations, std::vector<std::wstring>{view.GetAddress()});
            EXPECT_TRUE(browser.cancelledNavigations.empty());
        }
        RemoveDirectoryW(folder.c_str());
    }
}

// A right click in the page is answered by the host, which asks for its own menu at the point.
TEST_F(HtmlViewTest, RightClickAsksForThePreviewMenu)
{
    CQVHtmlView view(&document);
    ASSERT_EQ(Create(view), S_OK);
    EXPECT_TRUE(browser.RightClick(POINT{120, 45}));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, view.m_hWnd, WM_QV_HTML_CONTEXT_MENU, WM_QV_HTML_CONTEXT_MENU, PM_REMOVE));
    EXPECT_EQ(msg.lParam, MAKELPARAM(120, 45));
}
