// The one-line input dialog: caption and prompt from the string table, the text in and out,
// and the text read back on Cancel too.
#include <gtest/gtest.h>
#include <string>
#include "widgets/CQVInputDlg.h"

namespace {

struct Script {
    std::wstring type;   // typed over the text
    int button;          // pressed
    std::wstring caption, prompt, shownText;
};
Script* g_script = nullptr;

void CALLBACK Drive(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", L"名前の入力");
    if (!dialog)
        return;
    KillTimer(nullptr, timer);
    wchar_t text[256];
    GetWindowTextW(dialog, text, 256);
    g_script->caption = text;
    GetDlgItemTextW(dialog, IDC_QV_INPUT_PROMPT, text, 256);
    g_script->prompt = text;
    GetDlgItemTextW(dialog, IDC_QV_INPUT_TEXT, text, 256);
    g_script->shownText = text;
    SetDlgItemTextW(dialog, IDC_QV_INPUT_TEXT, g_script->type.c_str());
    PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(g_script->button), 0);
}

TEST(CQVInputDlgTest, TextGoesInAndComesBackOnBothButtons)
{
    const struct {
        int button;
        INT_PTR result;
    } cases[] = {{IDOK, IDOK}, {IDCANCEL, IDCANCEL}};
    for (const auto& c : cases) {
        Script script{L"新しい名前", c.button, L"", L"", L""};
        g_script = &script;
        CQVInputDlg dialog(9001, 9002, L"古い名前");
        UINT_PTR timer = SetTimer(nullptr, 0, 50, &Drive);
        UINT_PTR guard = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) {
            PostMessageW(FindWindowW(L"#32770", L"名前の入力"), WM_COMMAND, IDCANCEL, 0);  // a stuck test ends
        });
        EXPECT_EQ(dialog.DoModal(nullptr), c.result);
        KillTimer(nullptr, timer);
        KillTimer(nullptr, guard);
        EXPECT_EQ(script.caption, L"名前の入力");
        EXPECT_EQ(script.prompt, L"名前を入力してください。\n\n二行目");
        EXPECT_EQ(script.shownText, L"古い名前");
        EXPECT_EQ(dialog.m_text, L"新しい名前");
    }
    // An id without a string leaves the caption empty.
    CQVInputDlg unnamed(9999, 9002);
    EXPECT_EQ(unnamed.m_caption, L"");
    EXPECT_EQ(unnamed.m_text, L"");
}

}  // namespace
