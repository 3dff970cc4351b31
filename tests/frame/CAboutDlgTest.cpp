// The about box: its name, version and build-tag texts from the version block's parts, the hand
// cursor over the maker's name and logo, and the name drawn as a blue link.
#include <gtest/gtest.h>
#include <string>
#include "base/VersionInfo.h"
#include "frame/CAboutDlg.h"

TEST(CAboutDlgTest, TextsFromTheVersionBlock)
{
    const struct {
        const wchar_t *name, *privateBuild, *specialBuild;
        const wchar_t *shownName, *shownVersion;
        bool tagShown;
    } cases[] = {
        {L"Vemo", L"beta0", L"test0", L"Vemo(x64)", L"ver 3.1.0a beta0", false},
        // An empty private build leaves no trailing blank.
        {L"Vemo", L"", L"test0", L"Vemo(x64)", L"ver 3.1.0a", false},
        // The name keeps its "(x64)" whatever the template says.
        {L"エディタ", L"", L"rc1", L"エディタ(x64)", L"ver 3.1.0a", true},
        // Only exactly "test0" hides the tag; an empty one and other cases show.
        {L"Vemo", L"", L"", L"Vemo(x64)", L"ver 3.1.0a", true},
        {L"Vemo", L"", L"Test0", L"Vemo(x64)", L"ver 3.1.0a", true},
        {L"Vemo", L"", L"test0 ", L"Vemo(x64)", L"ver 3.1.0a", true},
    };
    const std::wstring version = FormatProgramVersion(L"3.1.0.1", true, true);
    ASSERT_EQ(version, L"ver 3.1.0a");
    for (const auto& c : cases) {
        const AboutTexts texts = MakeAboutTexts(c.name, version, c.privateBuild, c.specialBuild);
        EXPECT_EQ(texts.name, c.shownName) << c.specialBuild;
        EXPECT_EQ(texts.version, c.shownVersion) << c.specialBuild;
        EXPECT_EQ(texts.buildTag, c.specialBuild);
        EXPECT_EQ(texts.showBuildTag, c.tagShown) << c.specialBuild;
    }
}

TEST(CAboutDlgTest, DialogShowsTheProgramsTextsAndTheLinkLook)
{
    CAboutDlg dialog;
    const HWND box = dialog.Create(nullptr);
    ASSERT_NE(box, nullptr);
    wchar_t text[128];
    GetWindowTextW(box, text, 128);
    EXPECT_STREQ(text, L"Vemoのバージョン情報");
    GetDlgItemTextW(box, IDC_ABOUT_PRODUCT_NAME, text, 128);
    EXPECT_STREQ(text, L"Vemo(x64)");
    const AboutTexts own = MakeAboutTexts(L"Vemo", GetProgramVersion(true, true), GetPrivateBuild(),
                                          GetSpecialBuild());
    GetDlgItemTextW(box, IDC_ABOUT_VERSION, text, 128);
    EXPECT_EQ(std::wstring(text), own.version);
    const HWND tag = GetDlgItem(box, IDC_ABOUT_BUILD_TAG);
    EXPECT_EQ((GetWindowLongW(tag, GWL_STYLE) & WS_VISIBLE) != 0, own.showBuildTag);
    GetWindowTextW(tag, text, 128);
    EXPECT_EQ(std::wstring(text), own.showBuildTag ? own.buildTag : std::wstring(L"testx"));

    // The hand over the maker's name and logo only.
    const HWND name = GetDlgItem(box, IDC_ABOUT_MAKER_NAME);
    EXPECT_EQ(SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(name), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    const HWND logo = GetDlgItem(box, IDC_ABOUT_MAKER_LOGO);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(logo), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    SendMessageW(box, WM_SETCURSOR, reinterpret_cast<WPARAM>(GetDlgItem(box, IDOK)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_HAND));

    // The maker's name in blue on the face colour; other statics keep their text colour.
    const HDC dc = GetDC(box);
    SetTextColor(dc, RGB(1, 2, 3));
    EXPECT_EQ(SendMessageW(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(name)),
              reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0xFF0000));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    SetTextColor(dc, RGB(1, 2, 3));
    SendMessageW(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDC_ABOUT_VERSION)));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    ReleaseDC(box, dc);

    dialog.EndDialog(IDOK);
    EXPECT_FALSE(IsWindow(box));
}
