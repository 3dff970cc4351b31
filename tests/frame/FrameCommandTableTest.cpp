// Every command the main frame answers, given one by one to a frame with two saved documents,
// as a user would give it from the menu, a shortcut or a tool bar. Each either runs and does what
// the table says the user sees (a dialog or a menu with its caption or first item, a question, a
// window, a tab, a line of text, the clipboard, where the focus goes), or is greyed in this frame
// for the reason the table gives, and where the test can take that reason away, it is enabled
// then. A command whose effect cannot be shown here without leaving the test (ending the frame,
// starting Explorer) is at least enabled and reaches a handler. Commands not built yet are listed
// in one place and printed on every run; one that starts to work fails the test until it is taken
// off that list.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <imm.h>
#include <shlobj.h>
#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/CUpdateCmdUI.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "frame/CChildFrame.h"
#include "panes/CQVTabHistory.h"
#include "platform/AppModule.h"
#include "platform/CommandProbe.h"
#include "platform/WebBrowserHost.h"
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
    if (::IsIconic(window))
        out += std::wstring(name) + L" shown minimised\n";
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

// Which vertical bar stands right of the view's text and where, from the view's own bar and the
// system's account of the window's standard bar, never from the screen, which a window on top
// would change: the owner-drawn bar with its lanes, or the standard one.
std::wstring VerticalBar(CQVEditorView& view)
{
    auto size = [](const RECT& r) {
        return std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top);
    };
    std::wstring out;
    CQVVScrollBar& bar = view.GetVScrollBar();
    if (bar.IsActive()) {
        const CQVVScrollBar::Layout layout = bar.GetLayout();
        out += L"lanes " + size(layout.bar) + L" thumb " + std::to_wstring(layout.thumbTop) + L"-" +
               std::to_wstring(layout.thumbBottom);
    }
    SCROLLBARINFO standard = {};
    standard.cbSize = sizeof(standard);
    if (::GetScrollBarInfo(view.m_hWnd, OBJID_VSCROLL, &standard) &&
        !(standard.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)))
        out += (out.empty() ? L"" : L" ") + std::wstring(L"standard ") + size(standard.rcScrollBar);
    return out.empty() ? L"none" : out;
}

// What the view hands an input method that asks for the text to convert again: the target of
// its IMR_RECONVERTSTRING answer. Asked only of a selection, as the asking selects the word at
// the caret.
std::wstring ReconvertAnswer(CQVEditorView& view)
{
    if (!view.GetCursor().HasSelection())
        return std::wstring();
    const LRESULT size = ::SendMessageW(view.m_hWnd, WM_IME_REQUEST, IMR_RECONVERTSTRING, 0);
    if (size < static_cast<LRESULT>(sizeof(RECONVERTSTRING)))
        return std::wstring();
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    auto* record = reinterpret_cast<RECONVERTSTRING*>(bytes.data());
    record->dwSize = static_cast<DWORD>(size);
    if (::SendMessageW(view.m_hWnd, WM_IME_REQUEST, IMR_RECONVERTSTRING, reinterpret_cast<LPARAM>(record)) == 0)
        return std::wstring();
    const size_t offset = size_t{record->dwStrOffset} + record->dwTargetStrOffset;
    const size_t length = record->dwTargetStrLen;
    if (offset + length * sizeof(wchar_t) > bytes.size())
        return L"(beyond the record)";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + offset), length);
}

// The text the input method is composing in the window: what its composition window shows.
std::wstring CompositionText(HWND window)
{
    HIMC context = ::ImmGetContext(window);
    if (!context)
        return std::wstring();
    std::wstring text;
    const LONG bytes = ::ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0);
    if (bytes > 0) {
        text.resize(static_cast<size_t>(bytes) / sizeof(wchar_t));
        ::ImmGetCompositionStringW(context, GCS_COMPSTR, text.data(), static_cast<DWORD>(bytes));
    }
    ::ImmReleaseContext(window, context);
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
    // Where the keyboard focus is: its window's class and those of the windows it lies in.
    out += L"focus";
    for (HWND window = ::GetFocus(); window && window != frame.m_hWnd; window = ::GetParent(window)) {
        wchar_t name[64] = L"";
        ::GetClassNameW(window, name, 64);
        out += std::wstring(L" ") + name;
    }
    out += L"\n";
    // The document whose window holds the focus: moving between documents of one kind of
    // window changes no class above.
    for (HWND window = ::GetFocus(); window && window != frame.m_hWnd; window = ::GetParent(window)) {
        wchar_t name[64] = L"";
        ::GetClassNameW(window, name, 64);
        if (wcscmp(name, L"VemoChildFrame") == 0) {
            wchar_t text[MAX_PATH + 8] = L"";
            ::GetWindowTextW(window, text, MAX_PATH + 8);
            out += std::wstring(L"focus document ") + text + L"\n";
        }
    }
    CChildFrame* child = frame.GetActiveChild() ? ChildFrameOf(frame.GetActiveChild()) : nullptr;
    if (CQVEditorView* view = child ? child->GetView() : nullptr) {
        const QV_TEXT_POS& caret = view->GetCursor().GetCaret();
        const QV_TEXT_POS& anchor = view->GetCursor().GetAnchor();
        out += L"caret " + std::to_wstring(caret.line) + L":" + std::to_wstring(caret.column) + L" anchor " +
               std::to_wstring(anchor.line) + L":" + std::to_wstring(anchor.column) + L"\n";
        RECT client = {};
        ::GetClientRect(view->m_hWnd, &client);
        out += L"view text area " + std::to_wstring(client.right) + L"x" + std::to_wstring(client.bottom) + L"\n";
        out += L"vertical bar " + VerticalBar(*view) + L"\n";
        out += L"reconvert '" + ReconvertAnswer(*view) + L"'\n";
        if (::ImmIsIME(::GetKeyboardLayout(0)))
            out += L"composition '" + CompositionText(view->m_hWnd) + L"'\n";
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
        s_menuItems.clear();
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
            NoteMenuItems(menu);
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
    // The commands of an open menu and its sub-menus, each with whether it is enabled.
    static void NoteMenuItems(HMENU menu)
    {
        const int count = menu ? ::GetMenuItemCount(menu) : 0;
        for (int i = 0; i < count; ++i) {
            if (HMENU sub = ::GetSubMenu(menu, i)) {
                NoteMenuItems(sub);
                continue;
            }
            const UINT id = ::GetMenuItemID(menu, i);
            if (id == 0 || id == 0xFFFFFFFF)
                continue;
            const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            s_menuItems.push_back({id, !(state & (MF_GRAYED | MF_DISABLED))});
        }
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
    struct MenuItem {
        UINT id;
        bool enabled;
    };
    // The items of the menus seen.
    static std::vector<MenuItem> s_menuItems;
};
std::vector<std::wstring> LoopCloser::s_seen;
std::vector<std::wstring> LoopCloser::s_buttons;
std::vector<LoopCloser::MenuItem> LoopCloser::s_menuItems;

// A frame whose message boxes are noted instead of shown.
class CWalkFrame : public CMainFrame {
public:
    std::vector<std::wstring> boxes;
    std::vector<UINT> types;
    int answer = IDCANCEL;
    int ShowMessageBox(const std::wstring& text, UINT type) override
    {
        boxes.push_back(L"box '" + text + L"'");
        types.push_back(type);
        return answer;
    }
};

enum class Expect {
    Runs,     // enabled; running it shows the user what the note says
    Toggles,  // the same, and running it again brings its check mark back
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
    // Runs and Toggles: a part of what the user is shown, as the walk writes it: "dialog
    // '<caption>'", "menu <items> from <first command>", "box '<text>'", or a line of the picture
    // that came ("+") or went ("-"): a window, a document and its lines, the caret, the clipboard,
    // "focus <class> <class of its parent> ...", "checked <state>".
    // Greyed, Hands and Gap: the reason.
    const char* note;
    Prepare prepare = nullptr;
    // Greyed: takes the reason away; the command is enabled then.
    Prepare ungrey = nullptr;
    // Greyed instead where the keyboard has no input method.
    bool needsInputMethod = false;
};

// The two documents every row starts from, as written before the walk.
const char kTextA[] = "one two one\r\ntwo\r\n";
const char kTextB[] = "two one two\r\none\r\n";

struct Fixture {
    CWalkFrame* frame;
    std::wstring a;
    std::wstring b;
    // Longer than a page, with a line wider than the window: the scroll bars show.
    std::wstring longer;

    std::string Written(const std::wstring& path) const { return path == a ? kTextA : kTextB; }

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
        // A row that typed into, inserted into or saved one of the two documents must not hand
        // its text to the rows after it: the path list once put the run folder's name, which
        // differs from run to run, at the top of b.txt, and the word searches then found
        // whatever letters that name held. Both are then dropped unsaved, written again and
        // opened afresh in their first order.
        bool astray = false;
        for (HWND tab : frame->GetTabWindows()) {
            const CQVDocument* document = GetChildDocument(tab);
            if (document && (document->GetPathName() == a || document->GetPathName() == b) &&
                (document->IsModified() || ReadBytes(document->GetPathName()) != Written(document->GetPathName())))
                astray = true;
        }
        for (HWND tab : frame->GetTabWindows()) {
            CQVDocument* document = GetChildDocument(tab);
            const bool ours = document && (document->GetPathName() == a || document->GetPathName() == b);
            if (ours && astray)  // as the answer "no" to the question whether to save it
                document->SetDropAnsweredAt(document->GetUndoList().GetCurrentSerial());
            if (!ours || astray || tab != frame->FindChildByPath(document->GetPathName()))
                ::SendMessageW(tab, WM_CLOSE, 0, 0);
        }
        for (const std::wstring& path : {a, b})
            if (ReadBytes(path) != Written(path))
                WriteBytes(path, Written(path));
        // What a row, or the closing above, recorded in the tab history (the store is saved when
        // the program ends).
        CQVTabHistory* history = CQVTabHistory::GetInstance();
        for (const QV_TAB_HISTORY_ITEM& item : history->GetItems())
            if (std::find(item.Files.begin(), item.Files.end(), a) != item.Files.end() ||
                std::find(item.Files.begin(), item.Files.end(), b) != item.Files.end())
                history->Remove(item.Id, -1);
        for (const std::wstring& path : {a, b}) {
            if (!frame->FindChildByPath(path))
                frame->OpenDocument(false, path, 0, 0, 0, 0, std::wstring());
        }
        HWND child = frame->FindChildByPath(b);
        ::SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
        for (HWND tab : frame->GetTabWindows()) {
            CQVDocument* document = GetChildDocument(tab);
            PumpUntil([&] { return document && !document->IsLoadRunning() && document->GetLoadState() == QV_LOAD_IDLE; });
            if (document)
                document->SetReadOnly(false);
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

// The long document, active with the focus in its view (the next row's reset closes it).
void OpenLonger(Fixture& fixture)
{
    fixture.frame->OpenDocument(false, fixture.longer, 0, 0, 0, 0, std::wstring());
    HWND child = fixture.frame->FindChildByPath(fixture.longer);
    ::SendMessageW(fixture.frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    CQVDocument* document = child ? GetChildDocument(child) : nullptr;
    PumpUntil([&] { return document && !document->IsLoadRunning() && document->GetLoadState() == QV_LOAD_IDLE; });
    PumpMessages();
    if (CQVEditorView* view = fixture.View())
        ::SetFocus(view->m_hWnd);
    PumpMessages();
}

// The check mark the command's menu item would show.
class CheckNote : public CCmdUI {
public:
    int checked = -1;
    void SetCheck(int state) override { checked = state; }
    void SetRadio(BOOL on) override { checked = on ? 1 : 0; }
};

bool IsChecked(Fixture& fixture, UINT id)
{
    CheckNote note;
    note.m_nID = id;
    fixture.frame->UpdateCommand(id, &note);
    return note.checked == 1;
}

// A pane by its toggle command, opened or closed whatever it was.
void SetPane(Fixture& fixture, UINT toggle, bool open)
{
    if (IsChecked(fixture, toggle) != open)
        Send(fixture, toggle);
    PumpMessages();
}

// Starting a recording empties what was recorded; one command (copying the file's path) is
// recorded when asked for.
void RecordMacro(Fixture& fixture, bool oneCommand)
{
    Send(fixture, 32788);
    if (oneCommand)
        Send(fixture, 33199);
    Send(fixture, 32788);
    PumpMessages();
}

std::wstring HelpFile() { return GetModuleFolder() + L"Vemo.chm"; }

// The commands of the frame's menus, by menu; a range is given by its first command.
const CommandCase kCommands[] = {
    // File
    {57600, "新規作成", Expect::Runs, "'Vemo - [無題-"},
    {32991, "前回開いていたファイル", Expect::Greyed, "no files were open when the last frame closed", ForgetLastOpen,
     [](Fixture&) {
         CQVProfile::GetInstance()->WriteInt(L"FileOpenState", L"Count", 1, (GetSettingsFolder() + L"LastOpen.ini").c_str());
     }},
    {32994, "スタートアップグループ", Expect::Greyed, "no start-up group is saved", ForgetStartupGroup,
     [](Fixture&) {
         CQVProfile::GetInstance()->WriteInt(L"スタートアップ", L"Count", 1, (GetSettingsFolder() + L"FavoriteGroup.ini").c_str());
     }},
    {57601, "開く", Expect::Runs, "dialog '開く'"},
    {36001, "履歴から開く", Expect::Runs, "dialog '履歴から開く'"},
    {33216, "現在のフォルダから開く", Expect::Runs, "dialog '開く'"},
    {57607, "印刷", Expect::Runs, "dialog '印刷'"},
    {57606, "ページ設定", Expect::Runs, "dialog 'ページ設定'"},
    {33181, "すべて上書き保存", Expect::Runs, "b.txt changed",
     [](Fixture& f) { f.View()->GetCursor().TypeChar(L'x', false, false, false); }},
    {32995, "閉じる", Expect::Runs, "-document "},
    {33399, "最後に閉じたファイル", Expect::Runs, "+document ", [](Fixture& f) { Send(f, 32995); }},
    {36093, "フォルダを指定して文字コードを変更", Expect::Runs, "dialog 'フォルダを指定して文字コードを変更'"},
    {57665, "終了", Expect::Hands, "ends the frame"},
    {33217, "全終了", Expect::Hands, "ends every frame"},
    // Edit
    {33199, "ファイルパスをクリップボードへ", Expect::Runs, "\\b.txt'"},
    {33278, "ファイル名をクリップボードへ", Expect::Runs, "+clipboard 'b.txt'"},
    {33204, "ファイルパス一覧", Expect::Runs, "\\a.txt\n"},
    // View
    {33396, "メニューバー", Expect::Toggles, "-VemoCommandBar shown"},
    {59392, "ツールバー", Expect::Toggles, "+ToolbarWindow32 hidden"},
    {33087, "検索バー", Expect::Toggles, "-VemoSkinComboBox shown"},
    {33317, "WEBプレビューバー", Expect::Toggles, "-ToolbarWindow32 hidden"},
    {33551, "外部ツールバー", Expect::Toggles, "+ToolbarWindow32 hidden"},
    {33218, "タブの複数列表示", Expect::Toggles, "+WTL_DotNetTabCtrl shown"},
    {33088, "ツールバーを固定にする", Expect::Toggles, "+VemoCommandBar shown"},
    {33130, "ユーザー設定", Expect::Runs, "dialog 'ツール バーのカスタマイズ'"},
    {33044, "アウトラインパネル", Expect::Toggles, "+CTabDockingBox shown"},
    {33219, "エクスプローラパネル", Expect::Toggles, "'エクスプローラ'"},
    {33277, "お気に入りパネル", Expect::Toggles, "'お気に入り'"},
    {33303, "マクロパネル", Expect::Toggles, "'マクロ'"},
    {33320, "クリップボードパネル", Expect::Toggles, "'クリップボード'"},
    {36002, "タブ履歴パネル", Expect::Toggles, "'タブ履歴'"},
    {59393, "ステータスバー", Expect::Toggles, "-WTL_MultiPaneStatusBar shown"},
    {34250, "エクスプローラパネルへ", Expect::Greyed, "the explorer pane is closed", [](Fixture& f) { SetPane(f, 33219, false); },
     [](Fixture& f) { SetPane(f, 33219, true); }},
    {34250, "エクスプローラパネルへ", Expect::Runs, "+focus SysTreeView32 #32770 VemoExplorerPane", [](Fixture& f) { SetPane(f, 33219, true); }},
    {34251, "お気に入りパネルへ", Expect::Greyed, "the favorites pane is closed", [](Fixture& f) { SetPane(f, 33277, false); },
     [](Fixture& f) { SetPane(f, 33277, true); }},
    {34251, "お気に入りパネルへ", Expect::Runs, "+focus SysTreeView32 VemoFavoritePane", [](Fixture& f) { SetPane(f, 33277, true); }},
    {34252, "アウトラインパネルへ", Expect::Greyed, "the outline pane is closed", [](Fixture& f) { SetPane(f, 33044, false); },
     [](Fixture& f) { SetPane(f, 33044, true); }},
    {34252, "アウトラインパネルへ", Expect::Runs, "+focus SysTreeView32 #32770 VemoOutlinePane", [](Fixture& f) { SetPane(f, 33044, true); }},
    {34253, "マクロパネルへ", Expect::Greyed, "the macro pane is closed", [](Fixture& f) { SetPane(f, 33303, false); },
     [](Fixture& f) { SetPane(f, 33303, true); }},
    {34253, "マクロパネルへ", Expect::Runs, "+focus SysTreeView32 #32770 VemoMacroPane", [](Fixture& f) { SetPane(f, 33303, true); }},
    {34254, "クリップボードパネルへ", Expect::Greyed, "the clipboard pane is closed", [](Fixture& f) { SetPane(f, 33320, false); },
     [](Fixture& f) { SetPane(f, 33320, true); }},
    {34254, "クリップボードパネルへ", Expect::Runs, "+focus ListBox #32770 VemoClipboardPane", [](Fixture& f) { SetPane(f, 33320, true); }},
    {36051, "タブ履歴パネルへ", Expect::Greyed, "the tab-history pane is closed", [](Fixture& f) { SetPane(f, 36002, false); },
     [](Fixture& f) { SetPane(f, 36002, true); }},
    {36051, "タブ履歴パネルへ", Expect::Runs, "+focus SysTreeView32 #32770 VemoTabHistoryPane", [](Fixture& f) { SetPane(f, 36002, true); }},
    {33944, "検索バーへ", Expect::Greyed, "the search bar is hidden", [](Fixture& f) { SetPane(f, 33087, false); },
     [](Fixture& f) { SetPane(f, 33087, true); }},
    {33944, "検索バーへ", Expect::Runs, "+focus Edit VemoSkinComboBox", [](Fixture& f) { SetPane(f, 33087, true); }},
    {34270, "コードビューへ", Expect::Runs, "+focus Vemo:", [](Fixture& f) { Send(f, 33944); }},
    {33135, "タスクトレイに入れる", Expect::Runs, "-VemoMainFrame shown"},
    {33285, "全画面表示", Expect::Toggles, "+VemoCommandBar hidden"},
    {33378, "最小化", Expect::Runs, "+VemoMainFrame shown minimised"},
    {33379, "上下に伸ばす", Expect::Runs, "+VemoMainFrame shown"},
    {33380, "左右に伸ばす", Expect::Runs, "+VemoMainFrame shown"},
    {36094, "マーカーを表示する", Expect::Toggles, "+vertical bar ", OpenLonger},
    {36095, "ホバーでプレビュー表示する", Expect::Toggles, "+checked 0",
     [](Fixture& f) {
         if (!f.frame->AreScrollBarMarkersOn())
             Send(f, 36094);
     }},
    {33267, "常に最前面", Expect::Hands, "the test's display keeps the frame's stacking style as it was"},
    // Favorites and tab history
    {33274, "お気に入りに追加", Expect::Runs, "dialog 'お気に入りの追加'"},
    {33275, "お気に入りの整理", Expect::Runs, "dialog 'お気に入りの整理'"},
    {36011, "現在のタブの状態を保存", Expect::Runs, "dialog '名前の入力'"},
    {36091, "clear the tab history", Expect::Greyed, "the tab-history pane is closed",
     [](Fixture& f) {
         SetPane(f, 36002, false);
         CQVTabHistory::GetInstance()->AddCurrentTabs(nullptr, {f.a});
     },
     [](Fixture& f) { SetPane(f, 36002, true); }},
    {36091, "clear the tab history", Expect::Runs, "box 'タブ履歴をすべて消去しますか？",
     [](Fixture& f) {
         SetPane(f, 36002, true);
         CQVTabHistory::GetInstance()->AddCurrentTabs(nullptr, {f.a});
     }},
    // Search
    {32824, "フォルダを指定して検索", Expect::Runs, "dialog 'フォルダを指定して検索'"},
    {32826, "フォルダを指定して置換", Expect::Runs, "dialog 'フォルダを指定して置換'"},
    {32832, "次の場所へ移動", Expect::Greyed, "no search result is open"},
    {32836, "前の場所へ移動", Expect::Greyed, "no search result is open"},
    {33063, "タグファイルの作成・削除", Expect::Runs, "dialog 'タグファイルの作成・削除'"},
    {32791, "検索", Expect::Runs, "dialog '検索'"},
    {32809, "次を検索", Expect::Runs, "+caret 0:3 anchor 0:0"},
    {32808, "前を検索", Expect::Runs, "+caret 0:3 anchor 0:0",
     [](Fixture& f) {
         // Something to find backwards from the end.
         f.View()->GetCursor().SelectWord(QV_TEXT_POS());
         Send(f, 32810);
     }},
    {32810, "単語で次を検索", Expect::Runs, "+caret 0:3 anchor 0:0"},
    {32811, "単語で前を検索", Expect::Runs, "+caret 0:11 anchor 0:8"},
    {32817, "置換", Expect::Runs, "dialog '置換'"},
    // Tools
    {32788, "マクロの記録", Expect::Toggles, "+checked 1"},
    {32789, "マクロの実行", Expect::Greyed, "nothing is recorded", [](Fixture& f) { RecordMacro(f, false); },
     [](Fixture& f) { RecordMacro(f, true); }},
    {33363, "マクロの実行を回数指定", Expect::Greyed, "nothing is recorded", [](Fixture& f) { RecordMacro(f, false); },
     [](Fixture& f) { RecordMacro(f, true); }},
    {33300, "マクロの保存", Expect::Greyed, "nothing is recorded", [](Fixture& f) { RecordMacro(f, false); },
     [](Fixture& f) { RecordMacro(f, true); }},
    {33301, "マクロの読込", Expect::Runs, "dialog '開く'"},
    {33331, "the first macro of the macro list", Expect::Greyed, "no macro file is in the list"},
    {32845, "書式設定", Expect::Runs, "dialog '書式設定'"},
    {32988, "オプション", Expect::Runs, "dialog 'オプション'"},
    {33325, "スキン", Expect::Runs, "dialog 'スキン'"},
    {33940, "ユーザー設定フォルダを開く", Expect::Hands, "starts Explorer"},
    {33941, "マクロフォルダを開く", Expect::Hands, "starts Explorer"},
    {33942, "スキンフォルダを開く", Expect::Hands, "starts Explorer"},
    {33268, "show the document in Explorer", Expect::Hands, "starts Explorer"},
    {33269, "open the document in the web browser", Expect::Hands, "starts the web browser"},
    {33411, "the first external tool", Expect::Hands, "starts the tool's program"},
    {33462, "外部ツールの設定", Expect::Runs, "dialog '外部ツールの設定'"},
    // Window
    {33291, "新しいフレームを開く", Expect::Hands, "the program's main thread starts the frame"},
    {33209, "新しいウィンドウを開く", Expect::Runs, "b.txt:2"},
    {57650, "重ねて表示", Expect::Runs, "+VemoChildFrame shown"},
    {57651, "上下に並べて表示", Expect::Runs, "+VemoChildFrame shown"},
    {57652, "左右に並べて表示", Expect::Runs, "+VemoChildFrame shown"},
    {57649, "アイコンの整列", Expect::Hands, "moves minimised document windows; tabbed ones never stay minimised"},
    {33297, "上下２列に並べて表示", Expect::Runs, "+VemoChildFrame shown"},
    {33298, "左右２列に並べて表示", Expect::Runs, "+VemoChildFrame shown"},
    {33024, "左のタブ", Expect::Runs, "+focus document "},
    {33026, "右のタブ", Expect::Runs, "+focus document "},
    {33030, "左側のタブを閉じる", Expect::Runs, "-document "},
    {33031, "右側のタブを閉じる", Expect::Runs, "-document "},
    {33032, "全てのタブを閉じる", Expect::Runs, "-document "},
    {33035, "現在のタブ以外を閉じる", Expect::Runs, "-document "},
    {33171, "the second item of the window list", Expect::Runs, "+focus document "},
    {33180, "ウィンドウの選択", Expect::Runs, "dialog 'ウィンドウの選択'"},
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
    {33183, "ヘルプ", Expect::Greyed, "no help file lies beside the program",
     [](Fixture&) { ::DeleteFileW(HelpFile().c_str()); }, [](Fixture&) { WriteBytes(HelpFile(), "ITSF"); }},
    {33912, "アップデートを確認する", Expect::Hands, "asks the update server"},
    {33914, "ファイルを指定してアップデートする", Expect::Runs, "dialog '確認'"},
    {33943, "お買い物／カンパして開発支援", Expect::Greyed, "the program knows no support page"},
    {57664, "バージョン情報", Expect::Runs, "dialog 'Vemoのバージョン情報'"},
    // Popups and lists
    {33000, "ポップアップメニュー", Expect::Runs, "menu 13 from 32995"},
    {34272, "the window menu at the pointer", Expect::Runs, "menu 10 from 57600"},
    {32900, "the newest recent file", Expect::Runs, "+focus document ",
     [](Fixture& f) { ::SendMessageW(f.frame->FindChildByPath(f.b), WM_CLOSE, 0, 0); }},
    {32950, "the newest recent folder", Expect::Runs, "dialog '開く'"},
    {34300, "the first item of the tab list", Expect::Greyed, "the tab list is not open"},
    {34399, "the last item of the tab list", Expect::Greyed, "the tab list is not open"},
    {34400, "the first item of the tab list as a tree", Expect::Greyed, "the tab list is not open"},
    {34499, "the last item of the tab list as a tree", Expect::Greyed, "the tab list is not open"},
    {33125, "the 36th file type", Expect::Greyed, "no 36th file type is set up"},
    {35200, "the first item of the history list", Expect::Greyed, "the history list is not open"},
    {33601, "the first stroke of a two-stroke shortcut", Expect::Runs, "2 番目のキーを待っています"},
    // The document window's own
    {57603, "上書き保存", Expect::Runs, "b.txt changed", [](Fixture& f) { f.View()->GetCursor().TypeChar(L'x', false, false, false); }},
    {57604, "名前を付けて保存", Expect::Runs, "dialog '名前を付けて保存'"},
    {33040, "アウトラインバー", Expect::Toggles, "+VemoLiteCombo shown"},
    {34271, "水平スクロールバー", Expect::Toggles, "+view text area ",
     [](Fixture& f) {
         if (f.frame->AreScrollBarMarkersOn())
             Send(f, 36094);
         OpenLonger(f);
     }},
    {34271, "水平スクロールバー (beside the marker bar)", Expect::Toggles, "+view text area ",
     [](Fixture& f) {
         if (!f.frame->AreScrollBarMarkersOn())
             Send(f, 36094);
         OpenLonger(f);
     }},
    {33391, "再変換", Expect::Greyed, "the document is read-only", [](Fixture& f) { f.View()->GetDocument()->SetReadOnly(true); },
     [](Fixture& f) { f.View()->GetDocument()->SetReadOnly(false); }},
    {33391, "再変換", Expect::Greyed, "no input method is attached to the window",
     [](Fixture& f) { ::ImmAssociateContext(f.View()->m_hWnd, nullptr); },
     [](Fixture& f) { ::ImmAssociateContextEx(f.View()->m_hWnd, nullptr, IACE_DEFAULT); }},
    // The word at the caret goes to the input method as the text it converts again.
    {33391, "再変換", Expect::Runs, "+reconvert 'line'",
     [](Fixture& f) {
         OpenLonger(f);
         f.View()->GetCursor().SetPosition(MakeTextPos(0, 1), false);
     },
     nullptr, true},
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
std::wstring CheckOf(CMainFrame& frame, UINT id)
{
    CheckNote note;
    note.m_nID = id;
    frame.UpdateCommand(id, &note);
    return L"checked " + std::to_wstring(note.checked) + L"\n";
}

std::wstring Picture(Fixture& fixture, UINT id) { return Snapshot(*fixture.frame) + CheckOf(*fixture.frame, id); }

// What differs between two pictures: "+line" for each line that came, "-line" for each that went.
std::wstring Changes(const std::wstring& before, const std::wstring& after)
{
    auto lines = [](const std::wstring& text) {
        std::multiset<std::wstring> set;
        size_t start = 0;
        for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            set.insert(text.substr(start, end - start));
        return set;
    };
    const std::multiset<std::wstring> was = lines(before), is = lines(after);
    std::vector<std::wstring> gone, came;
    std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(gone));
    std::set_difference(is.begin(), is.end(), was.begin(), was.end(), std::back_inserter(came));
    std::wstring out;
    for (const std::wstring& line : came)
        out += L"+" + line + L"\n";
    for (const std::wstring& line : gone)
        out += L"-" + line + L"\n";
    return out;
}

// Runs the command and describes what the user was shown: the windows it opened in loops of
// their own, the boxes it showed, and the changes of the picture.
std::string RunAndSee(Fixture& fixture, UINT id)
{
    const std::wstring before = Picture(fixture, id);
    LoopCloser closer;
    fixture.frame->boxes.clear();
    Send(fixture, id);
    PumpMessages();
    ::Sleep(50);
    PumpMessages();
    std::wstring seen;
    for (const std::wstring& loop : closer.Take())
        seen += loop + L"\n";
    for (const std::wstring& box : fixture.frame->boxes)
        seen += box + L"\n";
    return Utf8(seen + Changes(before, Picture(fixture, id)));
}

}  // namespace

TEST(FrameCommandTableTest, EveryCommandRunsOrIsGreyedForItsReason)
{
    InitTestAppModule();
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    ScratchFolder folder;
    WriteBytes(folder / L"a.txt", kTextA);
    WriteBytes(folder / L"b.txt", kTextB);
    std::string longer(600, 'w');
    for (int line = 0; line < 300; ++line)
        longer += "\r\nline " + std::to_string(line);
    WriteBytes(folder / L"long.txt", longer);
    // The bars and the status bar as a first start shows them: the rows that toggle them name
    // which way they go, and earlier tests of the program may have saved them otherwise.
    ForgetSavedBars();
    ScopedFrame<CWalkFrame> frame;
    frame->ShowWindow(SW_SHOW);
    Fixture fixture{frame.get(), folder / L"a.txt", folder / L"b.txt", folder / L"long.txt"};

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
        if (command.needsInputMethod && !::ImmIsIME(::GetKeyboardLayout(0))) {
            EXPECT_FALSE(enabled) << "should be greyed: the keyboard has no input method";
            continue;
        }
        if (command.expect == Expect::Greyed) {
            EXPECT_FALSE(enabled) << "should be greyed: " << command.note;
            if (command.ungrey) {
                LoopCloser closer;
                command.ungrey(fixture);
                PumpMessages();
                EXPECT_TRUE(IsEnabled(*frame.get(), command.id)) << "still greyed once this is not so: " << command.note;
            }
            continue;
        }
        if (command.expect == Expect::Hands) {
            EXPECT_TRUE(enabled && handled) << "enabled " << enabled << ", handled " << handled;
            continue;
        }
        const std::wstring before = Picture(fixture, command.id);
        const std::string seen = enabled && handled ? RunAndSee(fixture, command.id) : std::string();
        if (command.expect == Expect::Gap) {
            gaps += "  " + std::to_string(command.id) + " " + command.text + ": " + command.note + "\n";
            EXPECT_TRUE(seen.empty()) << "works now: take it off the list of gaps";
            continue;
        }
        EXPECT_TRUE(enabled && handled && *command.note && seen.find(command.note) != std::string::npos)
            << ExpectName(command.expect) << ": enabled " << enabled << ", handled " << handled << ", should show '"
            << command.note << "', showed:\n"
            << seen;
        if (command.expect == Expect::Toggles && enabled && handled) {
            const std::string again = RunAndSee(fixture, command.id);
            EXPECT_EQ(Utf8(CheckOf(*frame.get(), command.id)), Utf8(before.substr(before.rfind(L"checked "))))
                << "the second time does not bring it back:\n" << again;
        }
    }
    if (!gaps.empty())
        std::printf("Commands not built yet:\n%s", gaps.c_str());
    // What the rows that took a reason away left behind.
    ::DeleteFileW(HelpFile().c_str());
    ForgetLastOpen(fixture);
    ForgetStartupGroup(fixture);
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
// Every item a list shows enabled reaches a handler.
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
        for (const LoopCloser::MenuItem& item : LoopCloser::s_menuItems) {
            EXPECT_TRUE(!item.enabled || platform::HasCommandHandler(frame.hwnd(), item.id))
                << "enabled, but nothing handles it: " << item.id;
        }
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

namespace {

std::string FileBytes(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(none)";
    char chunk[4096];
    DWORD read = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    ::CloseHandle(file);
    return bytes;
}

int TreeItems(HWND pane)
{
    HWND tree = ::FindWindowExW(::FindWindowExW(pane, nullptr, nullptr, nullptr), nullptr, WC_TREEVIEWW, nullptr);
    return tree ? static_cast<int>(::SendMessageW(tree, TVM_GETCOUNT, 0, 0)) : -1;
}

}  // namespace

// Clearing the tab history asks first, naming the file that keeps it, with "no" as the default
// answer; "no" keeps the history and its file byte for byte; "yes" empties the history, the
// pane's tree and the file.
TEST(FrameCommandTableTest, ClearingTheTabHistoryAsksAndThePaneShowsTheEmptyHistory)
{
    InitTestAppModule();
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    ScratchFolder folder;
    ScopedFrame<CWalkFrame> frame;
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(OpenWrittenFile(frame.get(), folder / L"a.txt", "one\r\n"));
    CQVTabHistory* store = CQVTabHistory::GetInstance();
    ASSERT_TRUE(store->AddCurrentTabs(L"kept", {folder / L"a.txt"}));
    ASSERT_TRUE(store->Save());
    ::SendMessageW(frame.hwnd(), WM_COMMAND, 36002, 0);
    PumpMessages();
    HWND pane = frame->GetPaneWindow(1006);
    ASSERT_TRUE(pane);
    PumpUntil([&] { return TreeItems(pane) > 0; }, 5000);
    const std::string file = FileBytes(store->GetFilePath());

    frame->answer = IDNO;
    ::SendMessageW(frame.hwnd(), WM_COMMAND, 36091, 0);
    PumpMessages();
    ASSERT_EQ(frame->boxes.size(), 1u);
    EXPECT_NE(frame->boxes[0].find(store->GetFilePath()), std::wstring::npos) << Utf8(frame->boxes[0]);
    EXPECT_EQ(frame->types[0] & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(frame->types[0] & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
    EXPECT_GT(store->GetCount(), 0u);
    EXPECT_GT(TreeItems(pane), 0);
    EXPECT_EQ(FileBytes(store->GetFilePath()), file);

    // The file cannot be written (another program holds it open unshared): the file, the
    // history and the pane stay as they were, and the user is told, naming the file, each
    // time the clear is asked for.
    {
        static std::vector<std::wstring> reported;
        reported.clear();
        CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { reported.push_back(path); });
        HANDLE held = ::CreateFileW(store->GetFilePath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        frame->answer = IDYES;
        for (int asked = 0; asked < 2; ++asked) {
            ::SendMessageW(frame.hwnd(), WM_COMMAND, 36091, 0);
            PumpMessages();
        }
        ::CloseHandle(held);
        CQVProfile::SetWriteFailureReporter(nullptr);
        EXPECT_EQ(frame->boxes.size(), 3u);  // the questions only
        EXPECT_EQ(reported, std::vector<std::wstring>(2, store->GetFilePath()));
        EXPECT_GT(store->GetCount(), 0u);
        EXPECT_GT(TreeItems(pane), 0);
        EXPECT_EQ(FileBytes(store->GetFilePath()), file);
        EXPECT_TRUE(IsEnabled(*frame.get(), 36091));
    }

    frame->answer = IDYES;
    ::SendMessageW(frame.hwnd(), WM_COMMAND, 36091, 0);
    PumpMessages();
    EXPECT_EQ(store->GetCount(), 0u);
    EXPECT_EQ(TreeItems(pane), 0);
    EXPECT_EQ(FileBytes(store->GetFilePath()).find("kept"), std::string::npos);
    // Nothing is left to clear: the command is greyed.
    EXPECT_FALSE(IsEnabled(*frame.get(), 36091));
    frame->CloseAllTabs();
    PumpMessages();
}

// Every button of the tool bar (all a user may place) and of the web preview bar shows as its
// tip the name its command's string gives after the line feed.
namespace {
// A system that has no browser control: the web preview's button is greyed and its tip says why.
HRESULT MakeNoBrowser(IUnknown** control)
{
    *control = nullptr;
    return REGDB_E_CLASSNOTREG;
}
}  // namespace

TEST(FrameCommandTableTest, EveryBarButtonShowsItsNameAsItsTip)
{
    WebBrowserHost::SetControlFactory(&MakeNoBrowser);
    InitTestAppModule();
    ScopedFrame<CWalkFrame> frame;
    struct Bar {
        const char* what;
        HWND bar;
        std::vector<UINT> ids;
    };
    std::vector<UINT> tools, web;
    for (const TBBUTTON& button : frame->GetToolBarWrapper().GetAvailableButtons())
        if (!(button.fsStyle & BTNS_SEP))
            tools.push_back(static_cast<UINT>(button.idCommand));
    const int count = static_cast<int>(::SendMessageW(frame->GetWebBar(), TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button = {};
        if (::SendMessageW(frame->GetWebBar(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) && !(button.fsStyle & BTNS_SEP))
            web.push_back(static_cast<UINT>(button.idCommand));
    }
    ASSERT_FALSE(tools.empty());
    ASSERT_FALSE(web.empty());
    for (const Bar& bar : {Bar{"tool bar", frame->GetToolBar(), tools}, Bar{"web preview bar", frame->GetWebBar(), web}}) {
        HWND tips = reinterpret_cast<HWND>(::SendMessageW(bar.bar, TB_GETTOOLTIPS, 0, 0));
        ASSERT_TRUE(tips) << bar.what;
        for (UINT id : bar.ids) {
            SCOPED_TRACE(std::string(bar.what) + " " + std::to_string(id));
            wchar_t resource[256] = L"";
            ::LoadStringW(g_appModule.GetResourceInstance(), id, resource, 256);
            const wchar_t* feed = wcschr(resource, L'\n');
            ASSERT_TRUE(feed && feed[1]) << "the command's string gives no name";
            // The tip control asks for the text as it does when the pointer rests on the button;
            // a button the user has not placed on the bar has no tip yet.
            if (::SendMessageW(bar.bar, TB_COMMANDTOINDEX, id, 0) < 0)
                continue;
            wchar_t shown[256] = L"";
            TTTOOLINFOW tool = {};
            tool.cbSize = sizeof tool;
            tool.hwnd = bar.bar;
            tool.uId = id;
            tool.lpszText = shown;
            ::SendMessageW(tips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
            if (id == 33309) {
                const std::wstring tip = shown;
                EXPECT_EQ(tip.substr(0, tip.find(L'\r')), feed + 1);
                EXPECT_NE(tip.find(L"\r\n"), std::wstring::npos);
                EXPECT_NE(tip.find(L"ブラウザー部品がありません"), std::wstring::npos);
                continue;
            }
            EXPECT_STREQ(shown, feed + 1);
        }
    }
    WebBrowserHost::SetControlFactory(nullptr);
}
