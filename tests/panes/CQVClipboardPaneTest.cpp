// The clipboard pane: texts that other programs put on the clipboard (xclip, and a window of this
// test standing in for another program) appear newest first, a repeat of the newest is merged,
// the 101st drops the oldest; an entry pastes into the active view as it was copied (a box as a
// box), copies back without a marker and without becoming an entry of its own; delete and clear.
// Other test programs may use the clipboard while these run: the tests look at their own texts
// (which start with "pane:") and find entries by their text.
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "editing/CQVClipboard.h"
#include "panes/CQVClipboardWnd.h"
#include "platform/WindowImpl.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/TestLayout.h"
#include "view/CQVEditorView.h"

namespace {

constexpr DWORD kClipPaneStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// A plain top-level window standing in for the docking host, and another for "another program".
class ClipHostWindow : public WindowImpl<ClipHostWindow> {
public:
    VM_BEGIN_MSG_MAP(ClipHostWindow)
    VM_END_MSG_MAP()
};

// The frame as the pane sees it: an active document window and its view.
class FakePaneHost : public IQVPaneHost {
public:
    HWND child = nullptr;
    CQVEditorView* view = nullptr;
    HWND GetActiveDocumentWindow() const override { return child; }
    CQVEditorView* GetActiveEditorView() const override { return view; }
};

void PumpClip()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits, pumping messages, until the condition holds or the time is up.
template <typename Condition>
bool WaitClip(Condition condition, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > milliseconds)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        PumpClip();
    }
    return true;
}

class ClipboardPaneTest : public ::testing::Test {
protected:
    ClipboardPaneTest()
    {
        RECT place{40, 40, 340, 520};
        host.Create(nullptr, &place, L"クリップボード", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        RECT other{0, 0, 10, 10};
        program.Create(nullptr, &other, L"other program", WS_POPUP);
        child.Create(nullptr, &other, L"document window", WS_POPUP);
        layout.SetText(L"abc\ndef\nghi");
        view.SetDocument(&layout.document);
        view.AttachArea(&layout.area);
        frame.child = child.m_hWnd;
        frame.view = &view;
    }
    ~ClipboardPaneTest() override
    {
        if (pane)
            ::DestroyWindow(pane->m_hWnd);
        pane.reset();
        host.DestroyWindow();
        program.DestroyWindow();
        child.DestroyWindow();
    }

    // The frame makes a pane with no size and gives it its place afterwards; emptyFirst does so.
    void OpenPane(bool emptyFirst = false)
    {
        pane = std::make_unique<CQVClipboardWnd>(&frame);
        RECT client{};
        host.GetClientRect(&client);
        RECT empty{};
        ASSERT_TRUE(pane->Create(host.m_hWnd, emptyFirst ? &empty : &client, nullptr, kClipPaneStyle, 0, 1005));
        if (emptyFirst) {
            // Drawn once at no size, as the frame's docking host shows it before its layout.
            PumpClip();
            Form().OnIdle();
            PumpClip();
            pane->MoveWindow(client);
        }
        PumpClip();
        ASSERT_TRUE(Form().m_hWnd);
    }
    CQVClipboardForm& Form() { return *pane->GetForm(); }

    // Another program copies: plain text, or with the editor's box or whole-line marker.
    void CopyFromOther(const std::wstring& text, const wchar_t* marker = nullptr)
    {
        ASSERT_TRUE(OpenForOther());
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        if (marker)
            SetClipboardData(RegisterClipboardFormatW(marker), GlobalAlloc(GMEM_MOVEABLE, 1));
        CloseClipboard();
        PumpClip();
    }
    bool OpenForOther()
    {
        return WaitClip([&] { return OpenClipboard(program.m_hWnd) != FALSE; }, 5000);
    }
    // This test's entries ("pane:" and what follows), newest first.
    std::vector<std::wstring> Texts()
    {
        std::vector<std::wstring> texts;
        for (int i = 0; i < Form().GetEntryCount(); ++i) {
            const std::wstring text = Form().GetEntry(i)->text.ToString();
            if (text.rfind(L"pane:", 0) == 0)
                texts.push_back(text.substr(5));
        }
        return texts;
    }
    int IndexOf(const std::wstring& text)
    {
        for (int i = 0; i < Form().GetEntryCount(); ++i)
            if (Form().GetEntry(i)->text.ToString() == text)
                return i;
        return -1;
    }
    void Select(std::vector<int> indexes)
    {
        Form().GetList().SendMessage(LB_SETSEL, FALSE, -1);
        for (int i : indexes)
            Form().GetList().SendMessage(LB_SETSEL, TRUE, i);
        SendMessageW(Form().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CLIPBOARD_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Form().GetList().m_hWnd));
    }
    void Command(WORD id) { SendMessageW(pane->m_hWnd, WM_COMMAND, id, 0); }
    std::wstring DocumentText()
    {
        std::wstring text;
        for (int32_t i = 0; i < layout.document.GetLineCount(); ++i) {
            if (i > 0)
                text += L"\n";
            text.append(layout.document.GetLineText(i), static_cast<size_t>(layout.document.GetLineLength(i)));
        }
        return text;
    }
    std::wstring Preview() { return Window(Form().GetPreview()).GetWindowText(); }

    ClipHostWindow host, program, child;
    TestLayout layout;
    CQVEditorView view;
    FakePaneHost frame;
    std::unique_ptr<CQVClipboardWnd> pane;
};

TEST(CQVClipboardCaptionTest, FirstLineThatIsNotBlank)
{
    const struct {
        const wchar_t* text;
        const wchar_t* caption;
    } cases[] = {
        {L"hello", L"hello"},
        {L"  \n\t\t\n\u3000\u3000\n  second  ", L"second"},
        {L"\u3000 \u3000", L" "},  // each kind in its own pass: the blank between stays
        {L"\t hello", L" hello"},  // blanks were trimmed before the TAB was
        {L" \u3000word\u3000 ", L"word"},
        {L"\r\n\r\n", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        CQVText text;
        text.SetText(c.text, static_cast<int32_t>(wcslen(c.text)));
        EXPECT_EQ(CQVClipboardForm::MakeCaption(text), c.caption) << c.text;
    }
}

// A copy longer than an entry keeps is cut at the bound, never between the halves of a surrogate
// pair or of a CR LF.
TEST(CQVClipboardCaptionTest, LongCopiesAreCutBetweenCharacters)
{
    const int32_t bound = CQVClipboardForm::kMaxEntryLength;
    const struct {
        int32_t count;
        int32_t at;             // where the two units below go (before the unit at the bound: bound - 1)
        wchar_t first, second;
        int32_t kept;
    } cases[] = {
        {bound, bound - 1, L'\r', L'\n', bound},          // at the bound: whole
        {bound + 1, bound - 1, L'x', L'y', bound},
        {bound + 1, bound - 1, 0xD83D, 0xDE00, bound - 1},  // the pair stays together, out
        {bound + 1, bound - 1, L'\r', L'\n', bound - 1},    // the CR LF stays together, out
        {bound + 1, bound - 1, 0xDE00, 0xDE00, bound},      // two lone low halves: no pair to keep
        {bound + 5, bound - 2, L'\r', L'\n', bound},
    };
    for (const auto& c : cases) {
        std::wstring text(static_cast<size_t>(c.count), L'a');
        text[static_cast<size_t>(c.at)] = c.first;
        text[static_cast<size_t>(c.at) + 1] = c.second;
        EXPECT_EQ(CQVClipboardForm::KeptLength(text.c_str(), c.count), c.kept) << c.count << " " << c.at << " " << int(c.first);
    }
}

TEST_F(ClipboardPaneTest, CopiesAppearNewestFirstAndRepeatsMerge)
{
    CopyFromOther(L"pane:there before");
    OpenPane();
    EXPECT_TRUE(Texts().empty());  // what was on the clipboard when the pane opened
    for (const wchar_t* text : {L"pane:A", L"pane:B", L"pane:A", L"pane:A", L"pane:  \n\tcaption line\nmore"})
        CopyFromOther(text);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"  \n\tcaption line\nmore", L"A", L"B", L"A"}));
    wchar_t caption[64] = L"";
    Form().GetList().SendMessage(LB_GETTEXT, static_cast<WPARAM>(IndexOf(L"pane:  \n\tcaption line\nmore")),
                                 reinterpret_cast<LPARAM>(caption));
    EXPECT_STREQ(caption, L"pane:");

    for (int i = 1; i <= CQVClipboardForm::kMaxEntries + 1; ++i)
        CopyFromOther(L"pane:text " + std::to_wstring(i));
    ASSERT_EQ(Form().GetEntryCount(), CQVClipboardForm::kMaxEntries);
    const std::vector<std::wstring> kept = Texts();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), L"text 101");
    EXPECT_EQ(IndexOf(L"pane:text 1"), -1);  // the oldest went
    EXPECT_LE(kept.size(), 100u);

    // A clipboard without text adds nothing.
    const int count = Form().GetEntryCount();
    const std::wstring newest = Form().GetEntry(0)->text.ToString();
    ASSERT_TRUE(OpenForOther());
    EmptyClipboard();
    CloseClipboard();
    PumpClip();
    EXPECT_EQ(Form().GetEntryCount(), count);
    EXPECT_EQ(Form().GetEntry(0)->text.ToString(), newest);
    // The pane never leaves the clipboard open.
    EXPECT_TRUE(OpenForOther());
    CloseClipboard();

    RECT r{};
    host.GetWindowRect(&r);
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH)) {
        Select({0});
        RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        HBITMAP shot = CaptureScreen(r);
        SaveBitmap(shot, std::wstring(folder) + L"\\clipboard-pane-alone.bmp");
        DeleteObject(shot);
    }
}

// A huge copy is kept cut, and its caption says so; one at the bound is kept whole.
TEST_F(ClipboardPaneTest, HugeCopiesAreKeptCutAndMarked)
{
    OpenPane();
    const size_t bound = static_cast<size_t>(CQVClipboardForm::kMaxEntryLength);
    std::wstring whole = L"pane:whole\n";
    whole.resize(bound, L'w');
    std::wstring huge = L"pane:huge\n";
    huge.resize(bound * 4, L'h');
    CopyFromOther(whole);
    CopyFromOther(huge);
    const struct {
        const wchar_t* start;
        bool cut;
        size_t length;
        std::wstring caption;
    } cases[] = {
        {L"pane:whole", false, bound, L"pane:whole"},
        {L"pane:huge", true, bound, std::wstring(CQVClipboardForm::kCutMark) + L"pane:huge"},
    };
    for (const auto& c : cases) {
        int index = -1;
        for (int i = 0; i < Form().GetEntryCount() && index < 0; ++i)
            if (Form().GetEntry(i)->text.ToString().rfind(c.start, 0) == 0)
                index = i;
        ASSERT_GE(index, 0) << c.start;
        EXPECT_EQ(Form().GetEntry(index)->cut, c.cut) << c.start;
        EXPECT_EQ(Form().GetEntry(index)->text.ToString().size(), c.length) << c.start;
        wchar_t caption[64] = L"";
        Form().GetList().SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(caption));
        EXPECT_EQ(std::wstring(caption), c.caption);
    }
}

TEST_F(ClipboardPaneTest, EntriesPasteAsTheyWereCopied)
{
    OpenPane();
    CopyFromOther(L"X\nY", kBoxCopyFormat);
    CopyFromOther(L"line\n", kLineCopyFormat);
    CopyFromOther(L"1\n2");
    const int box = IndexOf(L"X\nY"), lines = IndexOf(L"line"), plain = IndexOf(L"1\n2");
    ASSERT_TRUE(box >= 0 && lines >= 0 && plain >= 0) << box << " " << lines << " " << plain << " " << Form().GetEntryCount();
    EXPECT_TRUE(Form().GetEntry(box)->box);
    EXPECT_TRUE(Form().GetEntry(lines)->lines);
    EXPECT_FALSE(Form().GetEntry(plain)->box || Form().GetEntry(plain)->lines);

    const struct {
        const wchar_t* entry;
        std::wstring after;
    } cases[] = {
        {L"X\nY", L"aXbc\ndYef\nghi"},          // a box goes into the rows below the caret
        {L"line", L"line\nabc\ndef\nghi"},    // whole lines go above the caret's line
        {L"1\n2", L"a1\n2bc\ndef\nghi"},        // plain text at the caret
    };
    for (const auto& c : cases) {
        layout.SetText(L"abc\ndef\nghi");
        view.GetCursor().SetPosition(MakeTextPos(1, 0), false);
        Select({IndexOf(c.entry)});
        Command(ID_CLIPBOARD_PASTE);
        EXPECT_EQ(DocumentText(), c.after) << c.entry;
        EXPECT_EQ(GetFocus(), child.m_hWnd);
    }

    // Several selected, or a read-only document: nothing is pasted.
    layout.SetText(L"abc");
    Select({box, plain});
    Command(ID_CLIPBOARD_PASTE);
    EXPECT_EQ(DocumentText(), L"abc");
    layout.document.SetReadOnly(true);
    Select({plain});
    Command(ID_CLIPBOARD_PASTE);
    EXPECT_EQ(DocumentText(), L"abc");
    layout.document.SetReadOnly(false);

    // Enter in the list pastes; Enter and Escape in the preview do nothing.
    view.GetCursor().SetPosition(MakeTextPos(0, 0), false);
    Select({IndexOf(L"1\n2")});
    EXPECT_EQ(Preview(), L"1\r\n2");  // the preview breaks lines whatever their ends
    SendMessageW(Form().GetPreview(), WM_CHAR, VK_RETURN, 0);
    SendMessageW(Form().GetPreview(), WM_CHAR, VK_ESCAPE, 0);
    PumpClip();
    EXPECT_EQ(DocumentText(), L"abc");
    EXPECT_TRUE(IsWindow(Form().m_hWnd));
    SendMessageW(Form().GetList(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(DocumentText(), L"1\n2abc");
}

TEST_F(ClipboardPaneTest, CopyBackIsPlainAndNoNewEntry)
{
    OpenPane();
    CopyFromOther(L"pane:X\nY", kBoxCopyFormat);
    CopyFromOther(L"pane:other");
    Select({IndexOf(L"pane:X\nY")});
    Command(ID_CLIPBOARD_COPY);
    PumpClip();
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"other", L"X\nY"}));
    ASSERT_TRUE(OpenForOther());
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatW(kBoxCopyFormat)));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(data);
    EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(data)), L"pane:X\nY");
    GlobalUnlock(data);
    CloseClipboard();
    // The next copy by another program is captured again.
    CopyFromOther(L"pane:after");
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"after", L"other", L"X\nY"}));
}

TEST_F(ClipboardPaneTest, DeleteAndClear)
{
    OpenPane();
    for (const wchar_t* text : {L"pane:d", L"pane:c", L"pane:b", L"pane:a"})
        CopyFromOther(text);
    Select({IndexOf(L"pane:a"), IndexOf(L"pane:c")});
    const int first = IndexOf(L"pane:a");
    Command(ID_CLIPBOARD_DELETE);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"b", L"d"}));
    EXPECT_EQ(Form().GetList().SendMessage(LB_GETSEL, static_cast<WPARAM>(first)), 1);  // the item now at the first deleted place
    EXPECT_EQ(Preview(), Form().GetEntry(first)->text.ToString());
    const int last = Form().GetEntryCount() - 1;
    Select({last});
    Command(ID_CLIPBOARD_DELETE);
    EXPECT_EQ(Form().GetEntryCount(), last);
    EXPECT_EQ(Form().GetList().SendMessage(LB_GETSEL, static_cast<WPARAM>(last - 1)), 1);  // past the end: the last one
    Command(ID_CLIPBOARD_CLEAR);
    EXPECT_EQ(Form().GetEntryCount(), 0);
    EXPECT_EQ(Preview(), L"");
    Command(ID_CLIPBOARD_DELETE);  // nothing selected: nothing happens
    EXPECT_EQ(Form().GetEntryCount(), 0);
}

// The tool bar shows which commands would do something now.
TEST_F(ClipboardPaneTest, ButtonsAreGreyedWhileTheyWouldDoNothing)
{
    OpenPane();
    const WORD commands[] = {ID_CLIPBOARD_COPY, ID_CLIPBOARD_PASTE, ID_CLIPBOARD_DELETE, ID_CLIPBOARD_CLEAR};
    auto enabled = [&] {
        Form().OnIdle();
        std::wstring states;
        for (WORD id : commands)
            states += ::SendMessageW(Form().GetToolBar(), TB_ISBUTTONENABLED, id, 0) ? L'1' : L'0';
        return states;
    };
    Command(ID_CLIPBOARD_CLEAR);
    EXPECT_EQ(L"0000", enabled()) << "copy, paste, delete, clear with no entry";
    CopyFromOther(L"pane:one");
    CopyFromOther(L"pane:two");
    ASSERT_GE(IndexOf(L"pane:one"), 0);
    Form().GetList().SendMessage(LB_SETSEL, FALSE, -1);
    EXPECT_EQ(L"0001", enabled()) << "nothing selected";
    Select({IndexOf(L"pane:one")});
    EXPECT_EQ(L"1111", enabled()) << "one selected";
    Select({IndexOf(L"pane:one"), IndexOf(L"pane:two")});
    EXPECT_EQ(L"0011", enabled()) << "two selected";
    Select({IndexOf(L"pane:one")});
    layout.document.SetReadOnly(true);
    EXPECT_EQ(L"1011", enabled()) << "a read-only document takes no paste";
    layout.document.SetReadOnly(false);
    frame.child = nullptr;
    EXPECT_EQ(L"1011", enabled()) << "no document window";
}

// The tool bar shows its pictures from the pane's first paint on, also when the pane is made with
// no size and placed afterwards as the frame does: nothing repaints it before it is read.
TEST_F(ClipboardPaneTest, ToolBarShowsItsPicturesAtFirstShow)
{
    OpenPane(true);
    HWND bar = Form().GetToolBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(WaitClip([&] { return !GetUpdateRect(bar, nullptr, FALSE) && !GetUpdateRect(host.m_hWnd, nullptr, FALSE); }, 5000));
    const int buttons = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    ASSERT_EQ(buttons, 4);
    // What the bar's window shows now, read from the window itself so that no other window
    // on the screen stands in the way.
    RECT client{};
    GetClientRect(bar, &client);
    ASSERT_GT(client.right, 0);
    ASSERT_GT(client.bottom, 0);
    HDC barDc = GetDC(bar);
    HDC dc = CreateCompatibleDC(barDc);
    HBITMAP shot = CreateCompatibleBitmap(barDc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, shot);
    BitBlt(dc, 0, 0, client.right, client.bottom, barDc, 0, 0, SRCCOPY);
    ReleaseDC(bar, barDc);
    for (int i = 0; i < buttons; ++i) {
        RECT r{};
        ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
        // A resting button's corner is the bar's background; its picture is what differs.
        const COLORREF background = GetPixel(dc, r.left, r.top);
        int drawn = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                drawn += GetPixel(dc, x, y) != background;
        EXPECT_GT(drawn, 20) << "button " << i << " shows no picture";
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        SaveBitmap(shot, std::wstring(folder) + L"\\clipboard-pane-first-show.bmp");
    DeleteObject(shot);
}

// A well-behaved viewer of its own that joins the chain after the pane.
struct OtherViewer {
    HWND next = nullptr;
    int changes = 0;
};
OtherViewer g_otherViewer;

LRESULT CALLBACK OtherViewerProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DRAWCLIPBOARD) {
        ++g_otherViewer.changes;
        if (g_otherViewer.next)
            SendMessageW(g_otherViewer.next, m, wp, lp);
        return 0;
    }
    if (m == WM_CHANGECBCHAIN) {
        if (reinterpret_cast<HWND>(wp) == g_otherViewer.next)
            g_otherViewer.next = reinterpret_cast<HWND>(lp);
        else if (g_otherViewer.next)
            SendMessageW(g_otherViewer.next, m, wp, lp);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(ClipboardPaneTest, LeavingTheChainKeepsItWhole)
{
    OpenPane();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OtherViewerProc;
    wc.lpszClassName = L"VemoTestClipboardViewer";
    RegisterClassW(&wc);
    HWND other = CreateWindowW(wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_otherViewer = OtherViewer();
    g_otherViewer.next = SetClipboardViewer(other);
    PumpClip();
    CopyFromOther(L"pane:one");
    const int before = g_otherViewer.changes;
    EXPECT_GE(before, 1);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"one"}));  // told on by the viewer before it
    const HWND gone = Form().m_hWnd;
    ::DestroyWindow(pane->m_hWnd);
    pane.reset();
    EXPECT_NE(g_otherViewer.next, gone);
    CopyFromOther(L"pane:two");
    EXPECT_GE(g_otherViewer.changes, before + 1);
    ChangeClipboardChain(other, g_otherViewer.next);
    DestroyWindow(other);
}

TEST_F(ClipboardPaneTest, AViewerAfterThePaneHearsAtOnce)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &OtherViewerProc;
    wc.lpszClassName = L"VemoTestClipboardViewer2";
    RegisterClassW(&wc);
    HWND other = CreateWindowW(wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_otherViewer = OtherViewer();
    g_otherViewer.next = SetClipboardViewer(other);
    PumpClip();
    OpenPane();  // the pane joins after it: the other viewer is next to the pane
    const int before = g_otherViewer.changes;
    ASSERT_TRUE(OpenForOther());
    EmptyClipboard();
    CloseClipboard();
    // Told while the change is the clipboard's news, not at some later turn of the loop.
    EXPECT_GE(g_otherViewer.changes, before + 1);
    ::DestroyWindow(pane->m_hWnd);
    pane.reset();
    ChangeClipboardChain(other, g_otherViewer.next);
    DestroyWindow(other);
}

// xclip, a program of the X display, owns the clipboard: the pane hears of it through Wine.
bool RunXclip(const std::wstring& text)
{
    wchar_t path[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, path);
    const std::wstring file = std::wstring(path) + L"vemo-xclip.txt";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    for (wchar_t c : text)
        bytes += static_cast<char>(c);  // ASCII texts only
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    char unixPath[MAX_PATH * 3] = "";
    // Wine gives the Unix name of a Windows path through its own export.
    using ToUnix = char*(CDECL*)(const wchar_t*);
    auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!toUnix)
        return false;
    char* name = toUnix(file.c_str());
    if (!name)
        return false;
    lstrcpynA(unixPath, name, sizeof unixPath);
    HeapFree(GetProcessHeap(), 0, name);
    std::wstring command = L"/usr/bin/xclip -selection clipboard -i ";
    for (const char* p = unixPath; *p; ++p)
        command += static_cast<wchar_t>(*p);
    STARTUPINFOW start{sizeof start};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
        return false;
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

TEST_F(ClipboardPaneTest, CopiesByAnXProgramAppear)
{
    if (GetFileAttributesW(L"Z:\\usr\\bin\\xclip") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "xclip is not installed";
    OpenPane();
    for (const wchar_t* text : {L"pane:xclip 1", L"pane:xclip 2", L"pane:xclip 2", L"pane:xclip 3"}) {
        ASSERT_TRUE(RunXclip(text));
        // A repeat shows as nothing new: wait for the copy after it instead.
        if (wcscmp(text, L"pane:xclip 2") == 0 && IndexOf(text) >= 0)
            continue;
        EXPECT_TRUE(WaitClip([&] { return IndexOf(text) >= 0; }, 10000)) << text;
    }
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"xclip 3", L"xclip 2", L"xclip 1"}));
}

}  // namespace
