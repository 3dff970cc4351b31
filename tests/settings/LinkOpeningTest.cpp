// The link opener: local paths and network links ask first, and nothing named by a link is run.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "settings/LinkOpening.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/TempFolderAndBox.h"

namespace {

int g_boxAnswer = IDOK;
int g_boxesSeen = 0;
std::wstring g_openedInEditor;

void CALLBACK AnswerBoxTimer(HWND, UINT, UINT_PTR, DWORD)
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBoxProc, reinterpret_cast<LPARAM>(&box));
    if (!box || GetPropW(box, L"VemoAnswered"))
        return;
    SetPropW(box, L"VemoAnswered", reinterpret_cast<HANDLE>(1));
    ++g_boxesSeen;
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(g_boxAnswer), 0);
}

bool OpenInEditor(const std::wstring& path)
{
    g_openedInEditor = path;
    return true;
}

}  // namespace

TEST(OpenUrl, LocalPathsAskFirstAndNeverRun)
{
    std::wstring folder = TempFolder(L"VemoOpenUrlTest");
    std::wstring text = folder + L"notes.txt";
    WriteBytes(text, "x", 1);
    QV_LINK_HOOKS hooks;
    hooks.openTextFile = OpenInEditor;
    SetLinkHooks(hooks);
    UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerBoxTimer);

    struct Case {
        std::wstring link;
        int answer;
        int boxes;
        std::wstring opened;
    } cases[] = {
        {text, IDCANCEL, 1, L""},                                // the user declines: nothing happens
        {text, IDOK, 1, text},                                   // agreed: the editor opens it
        {L"file:///" + text.substr(0, 2) + L"/" + text.substr(3), IDOK, 1, L""},  // forward slashes: see below
        {L"javascript:alert(1)", IDOK, 1, L""},                  // refused with a message
        {folder + L"missing.txt", IDOK, 1, L""},                 // refused: nothing there
    };
    // A file: URL names the same file as its path.
    for (wchar_t& c : cases[2].link)
        if (c == L'\\')
            c = L'/';
    cases[2].opened = text;

    for (const Case& c : cases) {
        g_boxAnswer = c.answer;
        g_boxesSeen = 0;
        g_openedInEditor.clear();
        OpenUrl(nullptr, c.link);
        EXPECT_EQ(g_boxesSeen, c.boxes) << c.link;
        EXPECT_EQ(_wcsicmp(g_openedInEditor.c_str(), c.opened.c_str()), 0) << c.link << " opened " << g_openedInEditor;
    }
    KillTimer(nullptr, timer);
    SetLinkHooks(QV_LINK_HOOKS{});
}

TEST(OpenUrl, NetworkLinksAreNotTouchedBeforeTheUserAgrees)
{
    // Looking at a path on another computer connects to it with the user's credentials: the
    // question comes first, and a declined link is never looked at.
    const std::wstring link = L"file://vemo-test-no-such-host/share/notes.txt";
    {
        BoxAnswerer answerer(IDCANCEL);
        OpenUrl(nullptr, link);
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_TRUE(answerer.Seen()[0].question) << answerer.Seen()[0].text;
    }
    {
        BoxAnswerer answerer(IDOK);
        OpenUrl(nullptr, link);
        ASSERT_EQ(answerer.Seen().size(), 2u);  // agreed, then told that nothing is there
        EXPECT_TRUE(answerer.Seen()[0].question);
        EXPECT_FALSE(answerer.Seen()[1].question);
    }
}
