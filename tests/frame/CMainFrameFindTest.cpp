// The main frame's find and replace over real documents: the find dialog from Ctrl+F takes the
// word at the caret and searches the view, a replace-all over a generated document gives what the
// same replacement line by line gives and undoes in one step, the status texts, the dialogs'
// shared place and what the stored condition keeps.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <regex>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "frame/CChildFrame.h"
#include "resources/MainFrameIds.h"
#include "resources/SearchIds.h"
#include "resources/ViewIds.h"
#include "search/CQVFindDlg.h"
#include "search/CQVReplaceDlg.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

void TypeInto(HWND dialog, int comboId, const std::wstring& text)
{
    SetDlgItemTextW(dialog, comboId, text.c_str());
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, comboId)));
}

void Press(HWND dialog, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::wstring DocumentText(CQVDocument* document)
{
    std::wstring text;
    for (int32_t line = 0; line < document->GetLineCount(); ++line) {
        text.append(document->GetLineText(line), static_cast<size_t>(document->GetLineLength(line)));
        text += L'\n';
    }
    return text;
}

class CMainFrameFindTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    }

    // A file with the text opened in the frame, its view the frame's focused one.
    CQVEditorView* Open(ScopedFrame<>& frame, const wchar_t* name, const std::string& text)
    {
        const std::wstring path = m_folder / name;
        WriteFileBytes(path, text);
        if (!frame->OpenDocument(false, path, 0, 0, 0, 0, std::wstring()))
            return nullptr;
        CChildFrame* child = ChildFrameOf(frame->FindChildByPath(path));
        CQVDocument* document = child->GetDocument();
        PumpUntil([&] { return !document->IsLoadRunning(); });
        PumpMessages();
        CQVEditorView* view = child->GetView();
        frame->SetActiveView(view->m_hWnd);
        return view;
    }

    ScratchFolder m_folder;
};

}  // namespace

TEST_F(CMainFrameFindTest, FindDialogTakesTheWordAndSearchesTheView)
{
    ScopedFrame<> frame;
    CQVEditorView* view = Open(frame, L"find.txt", "alpha beta\r\ngamma beta\r\n");
    ASSERT_NE(view, nullptr);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_FIND, 0);
    CQVFindDlg* dialog = frame->GetFindDlg();
    ASSERT_TRUE(dialog && IsWindowVisible(dialog->m_hWnd));
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog->m_hWnd, IDC_QV_FIND_TEXT, text, 64);
    EXPECT_STREQ(text, L"alpha");

    // Incremental search is on by default: typing finds the first "beta" already.
    TypeInto(dialog->m_hWnd, IDC_QV_FIND_TEXT, L"beta");
    EXPECT_EQ(view->GetCursor().GetCaret().line, 0);
    EXPECT_EQ(view->GetCursor().GetCaret().column, 10);
    Press(dialog->m_hWnd, IDC_QV_FIND_DOWN);
    EXPECT_EQ(view->GetCursor().GetCaret().line, 1);
    // F3 repeats the stored search (here from the end round to the start); Shift+F3 goes back.
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_FIND_NEXT, 0);
    EXPECT_EQ(view->GetCursor().GetCaret().line, 0);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_FIND_PREV, 0);
    EXPECT_EQ(view->GetCursor().GetCaret().line, 1);
    TypeInto(dialog->m_hWnd, IDC_QV_FIND_TEXT, L"zeta");
    Press(dialog->m_hWnd, IDC_QV_FIND_DOWN);
    EXPECT_EQ(StatusText(frame->GetStatusBar()), L"↓見つかりませんでした: \"zeta\"");
}

// Before anything was searched for, F3 and Shift+F3 open the find dialog with the word at the
// caret instead of doing nothing; the caret stays where it was. With the dialog open and focused,
// they search for what was typed into it.
TEST_F(CMainFrameFindTest, FindNextWithNothingSearchedAsksWhatToFind)
{
    for (UINT id : {ID_SEARCH_FIND_NEXT, ID_SEARCH_FIND_PREV}) {
        SCOPED_TRACE(id);
        ScopedFrame<> frame;
        CQVEditorView* view = Open(frame, L"next.txt", "alpha beta\r\nalpha\r\n");
        ASSERT_NE(view, nullptr);
        frame->SetFindCondition(CQVFindCondition());
        SendMessageW(frame.hwnd(), WM_COMMAND, id, 0);
        CQVFindDlg* dialog = frame->GetFindDlg();
        ASSERT_TRUE(dialog && IsWindowVisible(dialog->m_hWnd));
        wchar_t text[64] = {};
        GetDlgItemTextW(dialog->m_hWnd, IDC_QV_FIND_TEXT, text, 64);
        EXPECT_STREQ(text, L"alpha");
        EXPECT_EQ(view->GetCursor().GetCaret().line, 0);
        EXPECT_EQ(view->GetCursor().GetCaret().column, 0);
    }
    // A text typed into the open dialog but not searched for yet is what F3 searches for.
    ScopedFrame<> frame;
    CQVEditorView* view = Open(frame, L"typed.txt", "\r\nalpha beta\r\n");
    ASSERT_NE(view, nullptr);
    frame->SetFindCondition(CQVFindCondition());
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_FIND, 0);  // no word at the caret
    CQVFindDlg* dialog = frame->GetFindDlg();
    ASSERT_TRUE(dialog && IsWindowVisible(dialog->m_hWnd));
    SetDlgItemTextW(dialog->m_hWnd, IDC_QV_FIND_TEXT, L"beta");
    SetFocus(GetDlgItem(dialog->m_hWnd, IDC_QV_FIND_TEXT));
    ASSERT_TRUE(IsChild(dialog->m_hWnd, GetFocus()));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_FIND_NEXT, 0);
    EXPECT_EQ(view->GetCursor().GetCaret().line, 1);
    EXPECT_EQ(view->GetCursor().GetCaret().column, 10);
}

TEST_F(CMainFrameFindTest, ReplaceAllEqualsTheLineByLineReplacementAndUndoesInOneStep)
{
    // Lines of words and numbers; the expression takes every "a" followed by digits.
    std::string file;
    for (int i = 0; i < 3000; ++i)
        file += "item" + std::to_string(i) + " a" + std::to_string(i % 97) + (i % 3 ? " b a7x" : " c") + "\r\n";
    ScopedFrame<> frame;
    CQVEditorView* view = Open(frame, L"replace.txt", file);
    ASSERT_NE(view, nullptr);
    CQVDocument* document = view->GetDocument();
    const std::wstring before = DocumentText(document);
    const std::wregex pattern(L"a(\\d+)");
    std::wstring expected;
    int matches = 0;
    for (int32_t line = 0; line < document->GetLineCount(); ++line) {
        const std::wstring text(document->GetLineText(line), static_cast<size_t>(document->GetLineLength(line)));
        matches += static_cast<int>(std::distance(std::wsregex_iterator(text.begin(), text.end(), pattern),
                                                  std::wsregex_iterator()));
        expected += std::regex_replace(text, pattern, L"<$1>") + L"\n";
    }

    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_REPLACE, 0);
    CQVReplaceDlg* dialog = frame->GetReplaceDlg();
    ASSERT_TRUE(dialog && IsWindowVisible(dialog->m_hWnd));
    TypeInto(dialog->m_hWnd, IDC_QV_FIND_TEXT, L"a(\\d+)");
    TypeInto(dialog->m_hWnd, IDC_QV_REPLACE_TEXT, L"<$1>");
    CheckDlgButton(dialog->m_hWnd, IDC_QV_FIND_REGEXP, BST_CHECKED);
    Press(dialog->m_hWnd, IDC_QV_FIND_REGEXP);
    Press(dialog->m_hWnd, IDC_QV_REPLACE_ALL);
    EXPECT_EQ(DocumentText(document), expected);
    EXPECT_EQ(frame->GetReplaceRequest().count, matches);
    EXPECT_EQ(StatusText(frame->GetStatusBar()),
              L"全て置換: \"a(\\d+)\"→\"<$1>\": " + std::to_wstring(matches) + L"個のアイテムを交換しました");
    SendMessageW(view->m_hWnd, WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(DocumentText(document), before);
    EXPECT_FALSE(document->CanUndo());

    // Nothing to replace: "not found" without a prefix.
    TypeInto(dialog->m_hWnd, IDC_QV_FIND_TEXT, L"qqq");
    Press(dialog->m_hWnd, IDC_QV_REPLACE_ALL);
    EXPECT_EQ(StatusText(frame->GetStatusBar()), L"見つかりませんでした: \"qqq\"");
    EXPECT_EQ(DocumentText(document), before);

    // An expression that does not compile (from a script or the stored condition: the dialog
    // greys its buttons for it) is told as such, not as text that is not there.
    CQVFindCondition broken;
    broken.Text = L"a(";
    broken.Regexp = 1;
    QV_REPLACE_REQUEST request;
    request.text = L"x";
    request.replaceAll = 1;
    EXPECT_EQ(frame->Replace(broken, request), 0);
    EXPECT_EQ(StatusText(frame->GetStatusBar()), L"正規表現が正しくありません: \"a(\"");
    EXPECT_EQ(DocumentText(document), before);
}

// A replace-all that the engine gave up on some lines (the expression backtracks past its bound
// there) leaves those lines as they are and says so beside the count, which alone would tell of
// a whole document replaced.
TEST_F(CMainFrameFindTest, ReplaceAllTellsOfLinesTheEngineGaveUp)
{
    ScopedFrame<> frame;
    CQVEditorView* view = Open(frame, L"backtrack.txt", std::string(60, 'a').append("b c\r\nc\r\n"));
    ASSERT_NE(view, nullptr);
    CQVFindCondition condition;
    condition.Text = L"(a|aa)*c";
    condition.Regexp = 1;
    condition.MatchCase = 1;
    QV_REPLACE_REQUEST request;
    request.text = L"X";
    request.replaceAll = 1;
    EXPECT_EQ(frame->Replace(condition, request), 1);
    EXPECT_EQ(DocumentText(view->GetDocument()), std::wstring(60, L'a') + L"b c\nX\n\n");
    EXPECT_EQ(StatusText(frame->GetStatusBar()),
              L"全て置換: \"(a|aa)*c\"→\"X\": 1個のアイテムを交換しました  "
              L"正規表現が複雑すぎるため検索できない行がありました: \"(a|aa)*c\"");
}

TEST_F(CMainFrameFindTest, TheDialogsShareAPlaceAndTheConditionDropsSelectionOnly)
{
    ScopedFrame<> frame;
    CQVEditorView* view = Open(frame, L"place.txt", "one two\r\nthree\r\n");
    ASSERT_NE(view, nullptr);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_FIND, 0);
    HWND find = frame->GetFindDlg()->m_hWnd;
    SetWindowPos(find, nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_REPLACE, 0);
    HWND replace = frame->GetReplaceDlg()->m_hWnd;
    EXPECT_FALSE(IsWindowVisible(find));
    ASSERT_TRUE(IsWindowVisible(replace));
    RECT place;
    GetWindowRect(replace, &place);
    EXPECT_EQ(place.left, 37);
    EXPECT_EQ(place.top, 41);

    CQVFindCondition condition;
    condition.Text = L"two";
    condition.SelectOnly = 1;
    frame->SetFindCondition(condition);
    CQVFindCondition stored;
    frame->GetFindCondition(stored);
    EXPECT_EQ(stored.SelectOnly, 0);

    // Find next from the focused replace dialog searches with its text.
    TypeInto(replace, IDC_QV_FIND_TEXT, L"three");
    SetFocus(GetDlgItem(replace, IDC_QV_FIND_TEXT));
    if (IsChild(replace, GetFocus())) {
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_FIND_NEXT, 0);
        EXPECT_EQ(view->GetCursor().GetCaret().line, 1);
    }
    // With an empty stored text, what the focused dialog holds is searched for.
    frame->SetFindCondition(CQVFindCondition());
    view->GetCursor().MoveCaret(MakeTextPos(0, 0), false, true, false);
    const bool inDialog = IsChild(replace, GetFocus()) != FALSE;
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_FIND_NEXT, 0);
    EXPECT_EQ(view->GetCursor().GetCaret().line, inDialog ? 1 : 0);
    EXPECT_EQ(view->GetCursor().GetCaret().column, inDialog ? 5 : 0);
}
