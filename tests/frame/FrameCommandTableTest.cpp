// Every command the main frame answers, given one by one to a frame with two saved documents,
// as a user would give it from the menu, a shortcut or a tool bar. Each either runs and changes
// something the user can see (a window, a dialog, a menu, a tab, the text, the clipboard, the
// focus), or is greyed in this frame for the reason the table gives. A command whose effect
// cannot be shown here without leaving the test (ending the frame, starting Explorer) is at least
// enabled and reaches a handler. Commands not built yet are listed in one place and printed on
// every run; one that starts to work fails the test until it is taken off that list.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <functional>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/CUpdateCmdUI.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "frame/CChildFrame.h"
#include "platform/CommandProbe.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorView.h"

namespace {

// What the user sees, in text: the windows of the frame's thread and their children (class,
// shown, place, styles, caption, focus), the open documents (path, changed mark, text), the
// active view's caret and the clipboard's text.
void DescribeWindow(HWND window, std::wstring& out)
{
    wchar_t name[64] = L"";
    ::GetClassNameW(window, name, 64);
    // Tool tips come and go with the pointer.
    if (wcscmp(name, TOOLTIPS_CLASSW) == 0)
        return;
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    wchar_t text[80] = L"";
    ::GetWindowTextW(window, text, 80);
    out += std::wstring(name) + L" " + (::IsWindowVisible(window) ? L"shown " : L"hidden ") +
           std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L"," + std::to_wstring(rect.right) + L"," +
           std::to_wstring(rect.bottom) + L" " + std::to_wstring(::GetWindowLongPtrW(window, GWL_STYLE)) + L"/" +
           std::to_wstring(::GetWindowLongPtrW(window, GWL_EXSTYLE)) + L" '" + text + L"'" +
           (::GetFocus() == window ? L" focus" : L"") + L"\n";
}

BOOL CALLBACK AddChild(HWND window, LPARAM out)
{
    DescribeWindow(window, *reinterpret_cast<std::wstring*>(out));
    return TRUE;
}

BOOL CALLBACK AddTopLevel(HWND window, LPARAM out)
{
    DescribeWindow(window, *reinterpret_cast<std::wstring*>(out));
    ::EnumChildWindows(window, AddChild, out);
    return TRUE;
}

std::wstring ClipboardText()
{
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return L"(clipboard busy)";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

std::wstring Snapshot(CMainFrame& frame)
{
    std::wstring out;
    ::EnumThreadWindows(::GetCurrentThreadId(), AddTopLevel, reinterpret_cast<LPARAM>(&out));
    for (CQVDocument* document : frame.GetOpenDocuments()) {
        out += L"document " + document->GetPathName() + (document->IsModified() ? L" changed\n" : L"\n");
        for (int32_t line = 0; line < document->GetLineCount() && line < 20; ++line)
            if (const wchar_t* text = document->GetLineText(line))
                out += std::wstring(text, static_cast<size_t>(document->GetLineLength(line))) + L"\n";
    }
    CChildFrame* child = frame.GetActiveChild() ? ChildFrameOf(frame.GetActiveChild()) : nullptr;
    if (CQVEditorView* view = child ? child->GetView() : nullptr) {
        const QV_TEXT_POS& caret = view->GetCursor().GetCaret();
        const QV_TEXT_POS& anchor = view->GetCursor().GetAnchor();
        out += L"caret " + std::to_wstring(caret.line) + L":" + std::to_wstring(caret.column) + L" anchor " +
               std::to_wstring(anchor.line) + L":" + std::to_wstring(anchor.column) + L"\n";
    }
    out += L"clipboard '" + ClipboardText() + L"'\n";
    return out;
}

// Closes what a command opens in a loop of its own, and notes it: a dialog (Cancel, then the
// window's close, then No for a question without Cancel) or a popup menu. A thread timer runs
// inside those loops.
class LoopCloser {
public:
    LoopCloser() : m_timer(::SetTimer(nullptr, 0, 100, &LoopCloser::Tick))
    {
        s_seen.clear();
        s_buttons.clear();
    }
    ~LoopCloser() { ::KillTimer(nullptr, m_timer); }
    LoopCloser(const LoopCloser&) = delete;
    LoopCloser& operator=(const LoopCloser&) = delete;
    std::vector<std::wstring> Take() { return std::move(s_seen); }

private:
    static BOOL CALLBACK Close(HWND window, LPARAM)
    {
        if (!::IsWindowVisible(window))
            return TRUE;
        wchar_t name[16] = L"";
        ::GetClassNameW(window, name, 16);
        if (wcscmp(name, L"#32768") == 0) {
            // The items of the open menu: its first command and how many there are.
            HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(window, MN_GETHMENU, 0, 0));
            const int count = menu ? ::GetMenuItemCount(menu) : 0;
            s_seen.push_back(L"menu " + std::to_wstring(count) + L" from " +
                             std::to_wstring(count > 0 ? static_cast<int>(::GetMenuItemID(menu, 0)) : 0));
            ::EndMenu();
            return TRUE;
        }
        if (wcscmp(name, L"#32770") != 0)
            return TRUE;
        const int tries = static_cast<int>(reinterpret_cast<INT_PTR>(::GetPropW(window, L"VemoWalkTries")));
        ::SetPropW(window, L"VemoWalkTries", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(tries + 1)));
        if (tries == 0) {
            wchar_t caption[128] = L"";
            ::GetWindowTextW(window, caption, 128);
            s_seen.push_back(std::wstring(L"dialog '") + caption + L"'");
            ::EnumChildWindows(window, NoteButton, 0);
            ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        } else if (tries == 5) {
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        } else if (tries == 10) {
            ::PostMessageW(window, WM_COMMAND, IDNO, 0);
        } else if (tries == 15) {
            ::PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
        return TRUE;
    }
    static BOOL CALLBACK NoteButton(HWND window, LPARAM)
    {
        wchar_t name[16] = L"", text[64] = L"";
        ::GetClassNameW(window, name, 16);
        ::GetWindowTextW(window, text, 64);
        if (_wcsicmp(name, L"Button") == 0 && ::IsWindowVisible(window))
            s_buttons.push_back(text);
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ::EnumThreadWindows(::GetCurrentThreadId(), Close, 0);
    }

    UINT_PTR m_timer;
    static std::vector<std::wstring> s_seen;

public:
    // The shown buttons of the dialogs seen, by their text.
    static std::vector<std::wstring> s_buttons;
};
std::vector<std::wstring> LoopCloser::s_seen;
std::vector<std::wstring> LoopCloser::s_buttons;

// A frame whose message boxes are noted instead of shown.
class CWalkFrame : public CMainFrame {
public:
    std::vector<std::wstring> boxes;
    int ShowMessageBox(const std::wstring& text, UINT) override
    {
        boxes.push_back(L"box '" + text + L"'");
        return IDCANCEL;
    }
};

enum class Expect {
    Runs,     // enabled; running it changes what the user sees
    Toggles,  // enabled; running it changes what the user sees, running it again brings it back
    Hands,    // enabled and handled; its effect leaves the test (the frame ends, the shell starts)
    Greyed,   // greyed here, for the reason in the note
    Gap,      // should run, but does not yet: the note says what is missing
};

struct Fixture;
using Prepare = void (*)(Fixture&);

// What earlier tests of the program left in the settings folder must not decide a greyed state.
void ForgetLastOpen(Fixture&)
{
    CQVProfile::GetInstance()->WriteInt(L"FileOpenState", L"Count", 0, (GetSettingsFolder() + L"LastOpen.ini").c_str());
}
void ForgetStartupGroup(Fixture&)
{
    CQVProfile::GetInstance()->WriteInt(L"スタートアップ", L"Count", 0, (GetSettingsFolder() + L"FavoriteGroup.ini").c_str());
}

struct CommandCase {
    UINT id;
    const char* text;  // the menu text, or what the command is
    Expect expect;
    const char* note;  // the reason for Greyed, Hands and Gap
    Prepare prepare = nullptr;
};

struct Fixture {
    CWalkFrame* frame;
    std::wstring a;
    std::wstring b;

    CQVEditorView* View() const
    {
        CChildFrame* child = frame->GetActiveChild() ? ChildFrameOf(frame->GetActiveChild()) : nullptr;
        return child ? child->GetView() : nullptr;
    }

    // Two saved documents, the second one active with the focus in its view and the caret at
    // the start; the frame shown as it was made; nothing else open.
    void Reset()
    {
        if (frame->IsInTray()) {
            frame->RemoveTrayIcon();
            frame->ShowWindow(SW_SHOW);
        }
        if (frame->IsIconic() || frame->IsZoomed())
            frame->ShowWindow(SW_RESTORE);
        for (HWND tab : frame->GetTabWindows()) {
            const CQVDocument* document = GetChildDocument(tab);
            if (!document || (document->GetPathName() != a && document->GetPathName() != b) ||
                tab != frame->FindChildByPath(document->GetPathName()))
                ::SendMessageW(tab, WM_CLOSE, 0, 0);
        }
        for (const std::wstring& path : {a, b}) {
            if (!frame->FindChildByPath(path))
                frame->OpenDocument(false, path, 0, 0, 0, 0, std::wstring());
        }
        HWND child = frame->FindChildByPath(b);
        ::SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        for (HWND tab : frame->GetTabWindows()) {
            CQVDocument* document = GetChildDocument(tab);
            PumpUntil([&] { return document && !document->IsLoadRunning() && document->GetLoadState() == QV_LOAD_IDLE; });
        }
        PumpMessages();
        if (CQVEditorView* view = View()) {
            ::SetFocus(view->m_hWnd);
            view->GetCursor().SetPosition(QV_TEXT_POS(), false);
        }
        PumpMessages();
    }
};

void Send(Fixture& fixture, UINT id) { ::SendMessageW(fixture.frame->m_hWnd, WM_COMMAND, id, 0); }

// The commands of the frame's menus, by menu; a range is given by its first command.
const CommandCase kCommands[] = {
    // File
    {57600, "新規作成", Expect::Runs, ""},
    {32991, "前回開いていたファイル", Expect::Greyed, "no files were open when the last frame closed", ForgetLastOpen},
    {32994, "スタートアップグループ", Expect::Greyed, "no start-up group is saved", ForgetStartupGroup},
    {57601, "開く", Expect::Runs, ""},
    {36001, "履歴から開く", Expect::Runs, ""},
    {33216, "現在のフォルダから開く", Expect::Runs, ""},
    {57607, "印刷", Expect::Runs, ""},
    {57606, "ページ設定", Expect::Runs, ""},
    {33181, "すべて上書き保存", Expect::Runs, "",
     [](Fixture& f) { f.View()->GetCursor().TypeChar(L'x', false, false, false); }},
    {32995, "閉じる", Expect::Runs, ""},
    {33399, "最後に閉じたファイル", Expect::Runs, "", [](Fixture& f) { Send(f, 32995); }},
    {36093, "フォルダを指定して文字コードを変更", Expect::Runs, ""},
    {57665, "終了", Expect::Hands, "ends the frame"},
    {33217, "全終了", Expect::Hands, "ends every frame"},
    // Edit
    {33199, "ファイルパスをクリップボードへ", Expect::Runs, ""},
    {33278, "ファイル名をクリップボードへ", Expect::Runs, ""},
    {33204, "ファイルパス一覧", Expect::Runs, ""},
    // View
    {33396, "メニューバー", Expect::Toggles, ""},
    {59392, "ツールバー", Expect::Toggles, ""},
    {33087, "検索バー", Expect::Toggles, ""},
    {33317, "WEBプレビューバー", Expect::Toggles, ""},
    {33551, "外部ツールバー", Expect::Toggles, ""},
    {33218, "タブの複数列表示", Expect::Toggles, ""},
    {33088, "ツールバーを固定にする", Expect::Toggles, ""},
    {33130, "ユーザー設定", Expect::Runs, ""},
    {33044, "アウトラインパネル", Expect::Toggles, ""},
    {33219, "エクスプローラパネル", Expect::Toggles, ""},
    {33277, "お気に入りパネル", Expect::Toggles, ""},
    {33303, "マクロパネル", Expect::Toggles, ""},
    {33320, "クリップボードパネル", Expect::Toggles, ""},
    {36002, "タブ履歴パネル", Expect::Toggles, ""},
    {59393, "ステータスバー", Expect::Toggles, ""},
    {34250, "エクスプローラパネルへ", Expect::Runs, "", [](Fixture& f) { Send(f, 33219); }},
    {36051, "タブ履歴パネルへ", Expect::Runs, "", [](Fixture& f) { Send(f, 36002); }},
    {33944, "検索バーへ", Expect::Runs, ""},
    {34270, "コードビューへ", Expect::Runs, "", [](Fixture& f) { Send(f, 33944); }},
    {33135, "タスクトレイに入れる", Expect::Runs, ""},
    {33285, "全画面表示", Expect::Toggles, ""},
    {33378, "最小化", Expect::Runs, ""},
    {33379, "上下に伸ばす", Expect::Runs, ""},
    {33380, "左右に伸ばす", Expect::Runs, ""},
    {36094, "マーカーを表示する", Expect::Toggles, ""},
    {36095, "ホバーでプレビュー表示する", Expect::Toggles, "",
     [](Fixture& f) {
         if (!f.frame->AreScrollBarMarkersOn())
             Send(f, 36094);
     }},
    {33267, "常に最前面", Expect::Hands, "the test's display keeps the frame's stacking style as it was"},
    // Favorites and tab history
    {33274, "お気に入りに追加", Expect::Runs, ""},
    {33275, "お気に入りの整理", Expect::Runs, ""},
    {36011, "現在のタブの状態を保存", Expect::Runs, ""},
    // Search
    {32824, "フォルダを指定して検索", Expect::Runs, ""},
    {32826, "フォルダを指定して置換", Expect::Runs, ""},
    {32832, "次の場所へ移動", Expect::Greyed, "no search result is open"},
    {32836, "前の場所へ移動", Expect::Greyed, "no search result is open"},
    {33063, "タグファイルの作成・削除", Expect::Runs, ""},
    {32791, "検索", Expect::Runs, ""},
    {32809, "次を検索", Expect::Runs, ""},
    {32808, "前を検索", Expect::Runs, "",
     [](Fixture& f) {
         // Something to find backwards from the end.
         f.View()->GetCursor().SelectWord(QV_TEXT_POS());
         Send(f, 32810);
     }},
    {32810, "単語で次を検索", Expect::Runs, ""},
    {32811, "単語で前を検索", Expect::Runs, ""},
    {32817, "置換", Expect::Runs, ""},
    // Tools
    {32788, "マクロの記録", Expect::Toggles, ""},
    {32789, "マクロの実行", Expect::Greyed, "nothing is recorded"},
    {33363, "マクロの実行を回数指定", Expect::Greyed, "nothing is recorded"},
    {33300, "マクロの保存", Expect::Greyed, "nothing is recorded"},
    {33301, "マクロの読込", Expect::Runs, ""},
    {33331, "the first macro of the macro list", Expect::Greyed, "no macro file is in the list"},
    {32845, "書式設定", Expect::Runs, ""},
    {32988, "オプション", Expect::Runs, ""},
    {33325, "スキン", Expect::Runs, ""},
    {33940, "ユーザー設定フォルダを開く", Expect::Hands, "starts Explorer"},
    {33941, "マクロフォルダを開く", Expect::Hands, "starts Explorer"},
    {33942, "スキンフォルダを開く", Expect::Hands, "starts Explorer"},
    {33268, "show the document in Explorer", Expect::Hands, "starts Explorer"},
    {33269, "open the document in the web browser", Expect::Hands, "starts the web browser"},
    {33411, "the first external tool", Expect::Hands, "starts the tool's program"},
    {33462, "外部ツールの設定", Expect::Runs, ""},
    // Window
    {33291, "新しいフレームを開く", Expect::Hands, "the program's main thread starts the frame"},
    {33209, "新しいウィンドウを開く", Expect::Runs, ""},
    {57650, "重ねて表示", Expect::Runs, ""},
    {57651, "上下に並べて表示", Expect::Runs, ""},
    {57652, "左右に並べて表示", Expect::Runs, ""},
    {57649, "アイコンの整列", Expect::Hands, "moves minimised document windows; tabbed ones never stay minimised"},
    {33297, "上下２列に並べて表示", Expect::Runs, ""},
    {33298, "左右２列に並べて表示", Expect::Runs, ""},
    {33024, "左のタブ", Expect::Runs, ""},
    {33026, "右のタブ", Expect::Runs, ""},
    {33030, "左側のタブを閉じる", Expect::Runs, ""},
    {33031, "右側のタブを閉じる", Expect::Runs, ""},
    {33032, "全てのタブを閉じる", Expect::Runs, ""},
    {33035, "現在のタブ以外を閉じる", Expect::Runs, ""},
    {33171, "the second item of the window list", Expect::Runs, ""},
    {33180, "ウィンドウの選択", Expect::Runs, ""},
    // Search results
    {33286, "現在の検索結果をドキュメントへ", Expect::Greyed, "no search result is open"},
    {33287, "全ての検索結果をドキュメントへ", Expect::Greyed, "no search result is open"},
    {33288, "現在の検索結果を保存", Expect::Greyed, "no search result is open"},
    {33289, "全ての検索結果を保存", Expect::Greyed, "no search result is open"},
    {33279, "現在の検索結果を閉じる", Expect::Greyed, "no search result is open"},
    {33281, "現在の検索結果以外を閉じる", Expect::Greyed, "no search result is open"},
    {33280, "全ての検索結果を閉じる", Expect::Greyed, "no search result is open"},
    {33282, "現在より前の検索結果を閉じる", Expect::Greyed, "no search result is open"},
    {33283, "現在より後の検索結果を閉じる", Expect::Greyed, "no search result is open"},
    {33351, "現在のフォルダの検索結果を閉じる", Expect::Greyed, "no search result is open"},
    // Help
    {33183, "ヘルプ", Expect::Greyed, "no help file lies beside the program"},
    {33912, "アップデートを確認する", Expect::Hands, "asks the update server"},
    {33914, "ファイルを指定してアップデートする", Expect::Runs, ""},
    {33943, "お買い物／カンパして開発支援", Expect::Greyed, "the program knows no support page"},
    {57664, "バージョン情報", Expect::Runs, ""},
    // Popups and lists
    {33000, "ポップアップメニュー", Expect::Runs, ""},
    {34272, "the window menu at the pointer", Expect::Runs, ""},
    {32900, "the newest recent file", Expect::Runs, "",
     [](Fixture& f) { ::SendMessageW(f.frame->FindChildByPath(f.b), WM_CLOSE, 0, 0); }},
    {32950, "the newest recent folder", Expect::Runs, ""},
    {34300, "the first item of the tab list", Expect::Greyed, "the tab list is not open"},
    {34399, "the last item of the tab list", Expect::Greyed, "the tab list is not open"},
    {34400, "the first item of the tab list as a tree", Expect::Greyed, "the tab list is not open"},
    {34499, "the last item of the tab list as a tree", Expect::Greyed, "the tab list is not open"},
    {33125, "the 36th file type", Expect::Greyed, "no 36th file type is set up"},
    {35200, "the first item of the history list", Expect::Greyed, "the history list is not open"},
    {33601, "the first stroke of a two-stroke shortcut", Expect::Runs, ""},
    // The document window's own
    {57603, "上書き保存", Expect::Runs, "", [](Fixture& f) { f.View()->GetCursor().TypeChar(L'x', false, false, false); }},
    {57604, "名前を付けて保存", Expect::Runs, ""},
    {33040, "アウトラインバー", Expect::Toggles, ""},
    {34271, "水平スクロールバー", Expect::Toggles, ""},
};

const char* ExpectName(Expect expect)
{
    switch (expect) {
    case Expect::Runs: return "runs";
    case Expect::Toggles: return "toggles";
    case Expect::Hands: return "hands over";
    case Expect::Greyed: return "greyed";
    case Expect::Gap: return "gap";
    }
    return "";
}

std::string Utf8(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The command's state as its menu item would show it.
bool IsEnabled(CMainFrame& frame, UINT id)
{
    CPreCmdUI probe;
    probe.m_nID = id;
    frame.UpdateCommand(id, &probe);
    return probe.IsEnabled() != 0;
}

// Runs the command and answers what it changed: the windows it opened in loops of their own and
// the boxes it showed, or else whether the picture differs.
// The check mark the command's menu item would show.
class CheckNote : public CCmdUI {
public:
    int checked = -1;
    void SetCheck(int state) override { checked = state; }
    void SetRadio(BOOL on) override { checked = on ? 1 : 0; }
};

std::wstring CheckOf(CMainFrame& frame, UINT id)
{
    CheckNote note;
    note.m_nID = id;
    frame.UpdateCommand(id, &note);
    return L"checked " + std::to_wstring(note.checked) + L"\n";
}

bool RunsVisibly(Fixture& fixture, UINT id, std::string& seen)
{
    const std::wstring before = Snapshot(*fixture.frame) + CheckOf(*fixture.frame, id);
    LoopCloser closer;
    fixture.frame->boxes.clear();
    Send(fixture, id);
    PumpMessages();
    ::Sleep(50);
    PumpMessages();
    std::vector<std::wstring> loops = closer.Take();
    loops.insert(loops.end(), fixture.frame->boxes.begin(), fixture.frame->boxes.end());
    for (const std::wstring& loop : loops)
        seen += Utf8(loop) + " ";
    return !loops.empty() || Snapshot(*fixture.frame) + CheckOf(*fixture.frame, id) != before;
}

}  // namespace

TEST(FrameCommandTableTest, EveryCommandRunsOrIsGreyedForItsReason)
{
    InitTestAppModule();
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    ScratchFolder folder;
    WriteBytes(folder / L"a.txt", "one two one\r\ntwo\r\n");
    WriteBytes(folder / L"b.txt", "two one two\r\none\r\n");
    ScopedFrame<CWalkFrame> frame;
    frame->ShowWindow(SW_SHOW);
    Fixture fixture{frame.get(), folder / L"a.txt", folder / L"b.txt"};

    std::string gaps;
    for (const CommandCase& command : kCommands) {
        SCOPED_TRACE(std::to_string(command.id) + " " + command.text);
        fixture.Reset();
        if (command.prepare) {
            LoopCloser closer;
            command.prepare(fixture);
            PumpMessages();
        }
        const bool enabled = IsEnabled(*frame.get(), command.id);
        const bool handled = platform::HasCommandHandler(frame.hwnd(), command.id);
        if (command.expect == Expect::Greyed) {
            EXPECT_FALSE(enabled) << "should be greyed: " << command.note;
            continue;
        }
        if (command.expect == Expect::Hands) {
            EXPECT_TRUE(enabled && handled) << "enabled " << enabled << ", handled " << handled;
            continue;
        }
        std::string seen;
        bool works = enabled && handled && RunsVisibly(fixture, command.id, seen);
        if (works && command.expect == Expect::Toggles) {
            seen += "(the second time) ";
            works = RunsVisibly(fixture, command.id, seen);
        }
        if (command.expect == Expect::Gap) {
            gaps += "  " + std::to_string(command.id) + " " + command.text + ": " + command.note + "\n";
            EXPECT_FALSE(works) << "works now: take it off the list of gaps";
            continue;
        }
        EXPECT_TRUE(works) << ExpectName(command.expect) << ": enabled " << enabled << ", handled " << handled
                           << ", seen " << seen;
    }
    if (!gaps.empty())
        std::printf("Commands not built yet:\n%s", gaps.c_str());
    LoopCloser closer;
    frame->CloseAllTabs();
    PumpMessages();
}

namespace {

// The drop-down arrows of the frame's tool bar, with the first command of the list each opens.
const struct {
    UINT button;
    UINT first;
} kDropDowns[] = {
    {57600, 57600},  // new: new, the last files, the start-up group
    {57601, 36001},  // open: from the history, the recent files and folders
    {57603, 57603},  // save: save, save as, save all
    {32845, 33090},  // format settings: the formats to switch the document to
    {33193, 33193},  // display mode: normal, comma- and tab-separated
    {33309, 33311},  // web preview: back, forward, refresh, the sides
};

}  // namespace

// Each arrow opens its list; the format settings' arrow lists the two built-in formats at least.
TEST(FrameCommandTableTest, EveryDropDownArrowOpensItsList)
{
    InitTestAppModule();
    ScratchFolder folder;
    WriteBytes(folder / L"a.txt", "one\r\n");
    ScopedFrame<CWalkFrame> frame;
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(OpenWrittenFile(frame.get(), folder / L"a.txt", "one\r\n"));
    for (const auto& drop : kDropDowns) {
        SCOPED_TRACE(drop.button);
        NMTOOLBARW notice = {};
        notice.hdr.hwndFrom = frame->GetToolBar();
        notice.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(frame->GetToolBar()));
        notice.hdr.code = TBN_DROPDOWN;
        notice.iItem = static_cast<int>(drop.button);
        LoopCloser closer;
        ::SendMessageW(frame.hwnd(), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
        PumpMessages();
        const std::vector<std::wstring> seen = closer.Take();
        ASSERT_EQ(1u, seen.size());
        EXPECT_NE(std::wstring::npos, seen[0].find(L" from " + std::to_wstring(drop.first))) << Utf8(seen[0]);
        if (drop.button == 32845) {
            EXPECT_GE(_wtoi(seen[0].c_str() + 5), 2) << Utf8(seen[0]);  // "menu <count> from <id>"
        }
    }
    frame->CloseAllTabs();
    PumpMessages();
}

// A format list anywhere (a user's right-click menu may hold one) is filled when it opens: the
// built-in formats first, each with its access key, up to the 36th file type, which has none
// past Z and, chosen, gives the document its type.
TEST(FrameCommandTableTest, AFormatListListsTheFormatsWhenItOpens)
{
    InitTestAppModule();
    ScratchFolder folder;
    ScopedFrame<CWalkFrame> frame;
    ASSERT_TRUE(OpenWrittenFile(frame.get(), folder / L"typed.txt", "one\r\n"));
    CQVFormatManager* manager = CQVFormatManager::GetInstance();
    std::vector<std::wstring> added;
    for (int n = manager->GetRegisteredCount(); n < 34; ++n) {
        const std::wstring name = L"種類" + std::to_wstring(n);
        if (manager->Add(name.c_str()))
            added.push_back(name);
    }
    ASSERT_EQ(manager->GetRegisteredCount(), 34);
    HMENU popup = ::CreatePopupMenu();
    ::AppendMenuW(popup, MF_STRING, 33090, L"placeholder");
    ::SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    ASSERT_EQ(::GetMenuItemCount(popup), 36);
    const struct {
        int position;
        UINT id;
        std::wstring text;
    } rows[] = {
        {1, 33091, L"&2) " + manager->GetBuiltinFormat(1)->GetName()},
        {9, 33099, L"&A) " + manager->GetRegistered(7)->GetName()},
        {34, 33124, L"&Z) " + manager->GetRegistered(32)->GetName()},
        {35, 33125, manager->GetRegistered(33)->GetName()},
    };
    for (const auto& row : rows) {
        wchar_t text[128] = L"";
        ::GetMenuStringW(popup, static_cast<UINT>(row.position), text, 128, MF_BYPOSITION);
        EXPECT_EQ(row.id, ::GetMenuItemID(popup, row.position)) << row.position;
        EXPECT_EQ(row.text, text) << Utf8(text);
        EXPECT_TRUE(IsEnabled(*frame.get(), row.id)) << row.position;
    }
    ::DestroyMenu(popup);

    // The 36th chosen: the document takes that type.
    ::SendMessageW(frame.hwnd(), WM_COMMAND, 33125, 0);
    PumpMessages();
    CChildFrame* child = ChildFrameOf(frame->GetActiveChild());
    ASSERT_TRUE(child && child->GetView());
    EXPECT_EQ(child->GetView()->GetFormat(), manager->GetRegistered(33));
    ::SendMessageW(frame.hwnd(), WM_COMMAND, 33090, 0);
    PumpMessages();
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        EXPECT_TRUE(manager->Delete(it->c_str()));
    // With no 36th type its command is greyed, not a command that does nothing.
    EXPECT_FALSE(IsEnabled(*frame.get(), 33125));
    frame->CloseAllTabs();
    PumpMessages();
}

// The customise dialog's help button is there only while the help it gives is there.
TEST(FrameCommandTableTest, TheCustomiseDialogOffersHelpOnlyWithAHelpFile)
{
    InitTestAppModule();
    const std::wstring help = GetModuleFolder() + L"Vemo.chm";
    ScopedFrame<CWalkFrame> frame;
    frame->ShowWindow(SW_SHOW);
    auto helpShown = [&] {
        LoopCloser closer;
        ::SendMessageW(frame.hwnd(), WM_COMMAND, 33130, 0);
        PumpMessages();
        bool shown = false;
        for (const std::wstring& text : LoopCloser::s_buttons)
            shown = shown || text.find(L"Help") != std::wstring::npos || text.find(L"ヘルプ") != std::wstring::npos;
        EXPECT_FALSE(closer.Take().empty()) << "no dialog";
        return shown;
    };
    ::DeleteFileW(help.c_str());
    EXPECT_FALSE(helpShown());
    ASSERT_TRUE(WriteBytes(help, "ITSF"));
    EXPECT_TRUE(helpShown());
    ::DeleteFileW(help.c_str());
}

// The whole frame as a user meets it: every bar of the rebar shown, two documents (one split in
// two panes), the outline and explorer panes open and the status bar.
TEST(FrameCommandTableTest, PictureOfTheWholeFrame)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    InitTestAppModule();
    ScratchFolder folder;
    ScopedFrame<CWalkFrame> frame;
    frame->ShowWindow(SW_SHOW);
    ::SetWindowPos(frame.hwnd(), nullptr, 0, 0, 1200, 800, SWP_NOZORDER);
    ASSERT_TRUE(OpenWrittenFile(frame.get(), folder / L"notes.txt", "first line\r\nsecond line\r\n"));
    HWND code = OpenWrittenFile(frame.get(), folder / L"main.cpp",
                                "#include <cstdio>\r\n\r\n// The program's start.\r\nint main()\r\n{\r\n"
                                "    std::puts(\"hello\");\r\n    return 0;\r\n}\r\n");
    ASSERT_TRUE(code);
    ChildFrameOf(code)->GetSplitter().ToggleRows();
    for (UINT pane : {33044u, 33219u})
        ::SendMessageW(frame.hwnd(), WM_COMMAND, pane, 0);
    PumpMessages();
    for (UINT band : {33396u, 59392u, 33087u, 33551u}) {
        CheckNote note;
        frame->UpdateCommand(band, &note);
        if (note.checked == 0)
            ::SendMessageW(frame.hwnd(), WM_COMMAND, band, 0);
    }
    PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(frame->GetStatusBar()));
    SaveFrameShot(frame.hwnd(), L"whole-frame.bmp");
    frame->CloseAllTabs();
    PumpMessages();
}
