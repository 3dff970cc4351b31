// The main frame and its skin: the skin the settings name is loaded as the frame is made, the
// status bar is drawn from it, the encoding pane's menu reopens the document in the encoding
// chosen, and the panes empty when the last document goes; with pictures of the frame in the
// shipped skin and in a second one.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "view/CQVEditorDocView.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVSettings.h"
#include "tests/support/DibCanvas.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SkinFixture.h"
#include "widgets/CQVSkinManager.h"

namespace {

// A frame whose popup menus choose one of their commands at once instead of waiting for the user.
class MenuChoosingFrame : public CMainFrame {
public:
    UINT choose = 0;
    std::vector<std::vector<UINT>> shown;

    UINT TrackPopupMenu(HMENU menu, UINT flags, int, int) override
    {
        std::vector<UINT> items;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            items.push_back(GetMenuItemID(menu, i));
        shown.push_back(items);
        if (!choose)
            return 0;
        if (flags & TPM_RETURNCMD)
            return choose;
        ::SendMessageW(m_hWnd, WM_COMMAND, choose, 0);
        return 0;
    }
};

// The settings name the skin while the test runs.
class SkinSetting {
public:
    explicit SkinSetting(const std::wstring& name)
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) {
            m_saved = o.skin;
            o.skin = name;
        });
    }
    ~SkinSetting()
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.skin = m_saved; });
        CQVSkinManager::GetInstance()->LoadSkin(L"");
    }

private:
    std::wstring m_saved;
};

class CMainFrameSkinTest : public ::testing::Test {
protected:
    ScratchFolder m_files;

    void SetUp() override { SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr); }

    template <class TFrame>
    HWND Open(ScopedFrame<TFrame>& frame, const wchar_t* name, const std::string& text)
    {
        return OpenWrittenFile(frame.get(), m_files / name, text);
    }
};

TEST_F(CMainFrameSkinTest, TheFrameLoadsTheNamedSkinAndItsStatusBarIsDrawnFromIt)
{
    const uint32_t top = 0xFF102030u;
    InstalledSkin skin(L"FrameStatusSkin", "", {},
                       [&](const std::wstring& file, int, int y) { return file == L"statusbar.png" && y < 2 ? top : 0xFF808080u; });
    ASSERT_TRUE(skin.Loaded());
    CQVSkinManager::GetInstance()->LoadSkin(L"");
    {
        SkinSetting setting(L"FrameStatusSkin");
        ScopedFrame<> frame;
        ASSERT_TRUE(IsWindow(frame.hwnd()));
        EXPECT_EQ(CQVSkinManager::GetInstance()->GetSkinName(), L"FrameStatusSkin");
        HWND bar = frame->GetStatusBar();
        RECT client{};
        GetClientRect(bar, &client);
        DibCanvas canvas(client.right, client.bottom);
        SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        EXPECT_EQ(canvas.At(client.right / 2, 0), RGB(0x10, 0x20, 0x30));
    }
    // A name that no skin folder has leaves the frame without a skin.
    {
        SkinSetting setting(L"..\\..\\FrameStatusSkin");
        ScopedFrame<> frame;
        EXPECT_EQ(CQVSkinManager::GetInstance()->GetSkinName(), L"");
    }
}

TEST_F(CMainFrameSkinTest, TheEncodingPanesMenuReopensTheDocumentInTheEncodingChosen)
{
    ScopedFrame<MenuChoosingFrame> frame;
    // "テスト" in UTF-16LE without a byte-order mark reads as something else in UTF-8.
    HWND child = Open(frame, L"utf16.txt", std::string("\xC6\x30\xB9\x30\xC8\x30", 6));
    ASSERT_NE(child, nullptr);
    CQVDocument* document = ChildFrameOf(child)->GetDocument();
    const int32_t before = document->GetCharCode();
    // The view fills the panes while it is the frame's active one.
    frame->SetActiveView(ChildFrameOf(child)->GetViewWindow());
    HWND bar = frame->GetStatusBar();
    RECT pane{};
    ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&pane)));
    frame->choose = 33155;  // "Unicode（UTF-16）"
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pane.left + 2, pane.top + 2));
    PumpUntil([&] { return !document->IsLoadRunning(); });
    PumpMessages();
    ASSERT_EQ(frame->shown.size(), 1u);
    EXPECT_EQ(frame->shown[0].front(), 33151u);
    EXPECT_NE(document->GetCharCode(), before);
    EXPECT_EQ(std::wstring(document->GetLineText(0), document->GetLineLength(0)), L"テスト");
    wchar_t text[100] = {};
    SendMessageW(bar, SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(text));
    EXPECT_NE(std::wstring(text).find(L"UTF-16"), std::wstring::npos) << std::wstring(text);
}

TEST_F(CMainFrameSkinTest, PanesEmptyWhenTheLastDocumentGoes)
{
    ScopedFrame<> frame;
    HWND first = Open(frame, L"a.txt", "abc\r\n");
    HWND second = Open(frame, L"b.txt", "def\n");
    ASSERT_TRUE(first && second);
    frame->SetStatusMessage(L"保存しました");
    HWND bar = frame->GetStatusBar();
    auto paneText = [&](int index) {
        wchar_t text[100] = {};
        SendMessageW(bar, SB_GETTEXTW, index, reinterpret_cast<LPARAM>(text));
        return std::wstring(text);
    };
    SendMessageW(second, WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_TRUE(IsWindow(first));
    frame->SetPaneText(ID_PANE_LINE_END, L"LF");
    SendMessageW(first, WM_CLOSE, 0, 0);
    PumpMessages();
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(paneText(i), L"") << "pane " << i;
    EXPECT_EQ(paneText(0), L"保存しました");
}

// Answers the go-to-line question on the test's own thread: the first visible dialog gets the line
// number typed into its box and is confirmed.
class LineAnswerer {
public:
    explicit LineAnswerer(const wchar_t* answer) : m_timer(SetTimer(nullptr, 0, 50, &LineAnswerer::Tick))
    {
        s_answer = answer;
        s_offered.clear();
    }
    ~LineAnswerer() { KillTimer(nullptr, m_timer); }
    static std::wstring Offered() { return s_offered; }

private:
    static BOOL CALLBACK Find(HWND window, LPARAM found)
    {
        wchar_t name[16];
        if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&dialog));
        HWND edit = dialog ? FindWindowExW(dialog, nullptr, L"Edit", nullptr) : nullptr;
        if (!edit)
            return;
        wchar_t text[64] = L"";
        GetWindowTextW(edit, text, 64);
        s_offered = text;
        SetWindowTextW(edit, s_answer);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    UINT_PTR m_timer;
    static inline const wchar_t* s_answer = L"";
    static inline std::wstring s_offered;
};

TEST_F(CMainFrameSkinTest, ADoubleClickOnThePositionPaneAsksForTheLineAndGoesThere)
{
    ScopedFrame<> frame;
    HWND child = Open(frame, L"lines.txt", "one\r\ntwo\r\nthree\r\nfour\r\n");
    ASSERT_NE(child, nullptr);
    CQVEditorDocView* view = ChildFrameOf(child)->GetView();
    frame->SetActiveView(view->m_hWnd);
    HWND bar = frame->GetStatusBar();
    RECT pane{};
    ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&pane)));
    LineAnswerer answerer(L"3");
    SendMessageW(bar, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pane.left + 2, pane.top + 2));
    PumpUntil([&] { return view->GetCursor().GetCaret().line == 2; });
    EXPECT_EQ(view->GetCursor().GetCaret().line, 2);
    EXPECT_EQ(LineAnswerer::Offered(), L"1");
}

// The shipped skin's files copied into the skins folder under a name of the frame tests.
void CopyShippedSkin(const std::wstring& name)
{
    const std::wstring from = std::wstring(VEMO_TEST_DATA) + L"\\..\\..\\resources\\skins\\Default";
    const std::wstring to = CQVSkinManager::GetDefaultSkinsFolder() + L"\\" + name;
    SHCreateDirectoryExW(nullptr, (to + L"\\controls").c_str(), nullptr);
    WIN32_FIND_DATAW found;
    for (const wchar_t* sub : {L"", L"\\controls"}) {
        HANDLE find = FindFirstFileW((from + sub + L"\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                CopyFileW((from + sub + L"\\" + found.cFileName).c_str(), (to + sub + L"\\" + found.cFileName).c_str(),
                          FALSE);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
}

// A warm second skin: a striped rebar laid in tiles, a brown status bar, white text with a shadow.
uint32_t SecondSkinPixel(const std::wstring& file, int x, int y)
{
    if (file == L"rebar.png")
        return (x / 4) % 2 ? 0xFFF3D9B1u : 0xFFEBC992u;
    if (file == L"gripper.png")
        return y % 4 < 2 ? 0xFF7A4A1Eu : 0u;
    if (file == L"chevron.png")
        return (x == y || x == 8 - y) ? 0xFF7A4A1Eu : 0u;
    if (file == L"statusbar.png") {
        const int third = x / 18, cx = x % 18;
        if (third == 0)
            return y < 2 ? 0xFF4A2A10u : 0xFF8B5A2Bu;
        if (third == 1)
            return y < 2 ? 0u : (cx == 0 || y == 2) ? 0xFF4A2A10u : (cx == 17 || y == 21) ? 0xFFC08A55u : 0xFF9C6A38u;
        return (y >= 12 && cx >= 10 && (x + y) % 3 == 0) ? 0xFFF0D0A0u : 0u;
    }
    return 0xFF8B5A2Bu;
}

const char kSecondSkinIni[] =
    "[Colors]\r\nStatusBarText=#FFFFFF\r\nStatusBarTextShadow=#2A1505\r\nReBarBorderTL=#B08850\r\n"
    "ReBarBorderBR=#FFF4E0\r\n[Controls]\r\nReBarSkinType=tile\r\nReBarGripSkinType=tile\r\n"
    "StatusBarTextShadow=true\r\n";

TEST_F(CMainFrameSkinTest, PicturesOfTheFrameInTheShippedSkinAndInASecondOne)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    CopyShippedSkin(L"FrameShotDefault");
    InstalledSkin second(L"FrameShotSecond", kSecondSkinIni, {}, &SecondSkinPixel);
    for (const wchar_t* name : {L"FrameShotDefault", L"FrameShotSecond"}) {
        SkinSetting setting(name);
        ScopedFrame<> frame;
        Open(frame, L"メモ.txt", "スキンの見本\r\n二行目\r\n");
        ShowWindow(frame.hwnd(), SW_SHOW);
        SetWindowPos(frame.hwnd(), HWND_TOP, 20, 20, 760, 420, SWP_SHOWWINDOW);
        frame->SetStatusMessage(L"スキン: " + std::wstring(name));
        SaveFrameShot(frame.hwnd(), L"frame-skin-" + std::wstring(name) + L".bmp");
    }
    ScratchFolder::Remove(CQVSkinManager::GetDefaultSkinsFolder() + L"\\FrameShotDefault\\");
}

}  // namespace
