// The view's input extras: input-method results, reconversion and document-feed records,
// completion triggers and the completion popup's start, prefix and hiding.
#include <gtest/gtest.h>

#include <imm.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/view/ViewWindow.h"
#include "view/IQVCompletionPopup.h"

namespace {

// A record buffer of a given size, its unused bytes marked so that writes past the header show.
struct Record {
    explicit Record(DWORD size) : bytes(size + 64, 0xAB)
    {
        Get()->dwSize = size;
    }
    RECONVERTSTRING* Get() { return reinterpret_cast<RECONVERTSTRING*>(bytes.data()); }
    std::wstring String() const
    {
        const auto* r = reinterpret_cast<const RECONVERTSTRING*>(bytes.data());
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + r->dwStrOffset), r->dwStrLen);
    }
    std::vector<BYTE> bytes;
};

LRESULT Request(WindowedView& w, WPARAM kind, RECONVERTSTRING* record)
{
    return SendMessageW(w.view.m_hWnd, WM_IME_REQUEST, kind, reinterpret_cast<LPARAM>(record));
}

std::wstring Line(WindowedView& w, int line)
{
    return std::wstring(w.layout.document.GetLineText(line), w.layout.document.GetLineLength(line));
}

}  // namespace

TEST(CQVEditorViewInput, ReconversionRecordsAreFilledOnlyWhenTheyAreLargeEnough)
{
    WindowedView w(400, 200);
    w.layout.SetText(L"abc 日本語\nsecond\n");
    w.view.GetCursor().SetPosition(MakeTextPos(1, 0), false);
    // No selection: the word at the caret is selected and offered.
    const LRESULT size = Request(w, IMR_RECONVERTSTRING, nullptr);
    EXPECT_EQ(size, 32 + 2 * 3 + 2);
    EXPECT_TRUE(w.view.GetCursor().HasSelection());

    Record small(static_cast<DWORD>(size) - 2);
    const std::vector<BYTE> before = small.bytes;
    EXPECT_EQ(Request(w, IMR_RECONVERTSTRING, small.Get()), 0);
    EXPECT_EQ(small.bytes, before);  // not a byte written

    Record right(static_cast<DWORD>(size));
    EXPECT_EQ(Request(w, IMR_RECONVERTSTRING, right.Get()), size);
    const RECONVERTSTRING* r = right.Get();
    EXPECT_EQ(r->dwSize, static_cast<DWORD>(size));
    EXPECT_EQ(r->dwVersion, 0u);
    EXPECT_EQ(r->dwStrLen, 3u);
    EXPECT_EQ(r->dwStrOffset, 32u);
    EXPECT_EQ(r->dwCompStrLen, 3u);
    EXPECT_EQ(r->dwCompStrOffset, 0u);
    EXPECT_EQ(r->dwTargetStrLen, 3u);
    EXPECT_EQ(r->dwTargetStrOffset, 0u);
    EXPECT_EQ(right.String(), L"abc");
    EXPECT_EQ(reinterpret_cast<const wchar_t*>(right.bytes.data() + 32)[3], L'\0');

    // A selection over two lines is never offered.
    w.view.GetCursor().SetPosition(MakeTextPos(1, 0), false);
    w.view.GetCursor().SetPosition(MakeTextPos(2, 1), true);
    EXPECT_EQ(Request(w, IMR_RECONVERTSTRING, nullptr), 0);
    // Requests the view does not answer.
    EXPECT_EQ(Request(w, IMR_CANDIDATEWINDOW, nullptr), 0);
}

TEST(CQVEditorViewInput, DocumentFeedOffersTheTextAroundTheCaret)
{
    WindowedView w(400, 200);
    w.layout.SetText(L"日本語abc\n\nabc\n");
    struct Case {
        int line, column;
        LRESULT size;
        const wchar_t* text;
        DWORD compOffset;
    } cases[] = {
        {1, 0, 0, L"", 0},                      // an empty line
        {2, 0, 0, L"", 0},                      // nothing before, a word after: no text of another script
        {0, 3, 32 + 2 * 3 + 2, L"日本語", 6},   // the run before the caret
        {0, 1, 32 + 2 * 3 + 2, L"日本語", 2},   // one before, the rest of the run after
        {2, 3, 32 + 2 * 1 + 2, L"c", 2},        // at least the character before the caret
    };
    for (const Case& c : cases) {
        w.view.GetCursor().SetPosition(MakeTextPos(c.column, c.line), false);
        const LRESULT size = Request(w, IMR_DOCUMENTFEED, nullptr);
        EXPECT_EQ(size, c.size) << c.line << ":" << c.column;
        if (size == 0)
            continue;
        Record record(static_cast<DWORD>(size));
        ASSERT_EQ(Request(w, IMR_DOCUMENTFEED, record.Get()), size);
        EXPECT_EQ(record.String(), c.text);
        EXPECT_EQ(record.Get()->dwCompStrOffset, c.compOffset);
        EXPECT_EQ(record.Get()->dwCompStrLen, 0u);
        Record small(static_cast<DWORD>(size) - 1);
        EXPECT_EQ(Request(w, IMR_DOCUMENTFEED, small.Get()), 0);
    }
}

TEST(CQVEditorViewInput, AnInputMethodResultIsOneUndoStepAndNothingWhenReadOnly)
{
    WindowedView w(400, 200);
    w.layout.SetText(L"ab\n");
    w.view.GetCursor().SetPosition(MakeTextPos(1, 0), false);
    w.view.InsertImeResult(L"日本語");
    EXPECT_EQ(Line(w, 0), L"a日本語b");
    EXPECT_EQ(w.view.GetCursor().GetCaret().column, 4);
    w.layout.document.Undo();
    EXPECT_EQ(Line(w, 0), L"ab");

    w.layout.document.SetReadOnly(true);
    w.view.InsertImeResult(L"x");
    EXPECT_EQ(Line(w, 0), L"ab");
    // A composition message without a result string inserts nothing either.
    w.layout.document.SetReadOnly(false);
    SendMessageW(w.view.m_hWnd, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    EXPECT_EQ(Line(w, 0), L"ab");
}

TEST(CQVEditorViewInput, TheCompositionWindowFollowsTheSelectionStartAndTheScroll)
{
    WindowedView w(300, 200);
    w.layout.SetText(L"abc word\n");
    w.view.OnFormatReset();
    w.view.Relayout();
    HIMC context = ImmGetContext(w.view.m_hWnd);
    if (!context)
        GTEST_SKIP() << "no input context";
    // The request selects the word at the caret and puts the window at its start.
    auto place = [&]() {
        Record record(static_cast<DWORD>(Request(w, IMR_RECONVERTSTRING, nullptr)));
        Request(w, IMR_RECONVERTSTRING, record.Get());
        COMPOSITIONFORM form{};
        ImmGetCompositionWindow(context, &form);
        return form.ptCurrentPos;
    };
    w.view.GetCursor().SetPosition(MakeTextPos(5, 0), false);
    const POINT first = place();
    EXPECT_EQ(first.x, w.view.GetCharClientPos(0, 4).x + 2);
    w.view.ScrollBy(3, 0);
    const POINT scrolled = place();
    EXPECT_EQ(first.x - scrolled.x, 3 * w.view.GetCellWidth());
    ImmReleaseContext(w.view.m_hWnd, context);
}

namespace {

// The frame's completion popup as the view drives it.
class PopupDouble : public IQVCompletionPopup {
public:
    bool shown = false;
    int starts = 0, hides = 0, moves = 0;
    QV_TEXT_POS start;
    std::wstring prefix, context;
    int kind = -1, contextKind = -1;

    bool IsShown() override { return shown; }
    QV_TEXT_POS GetStartPosition() override { return start; }
    void Start(CQVEditorView*, const QV_TEXT_POS& s, const std::wstring& p, POINT, int k, const std::wstring* c,
               int ck) override
    {
        ++starts;
        shown = true;
        start = s;
        prefix = p;
        kind = k;
        context = c ? *c : L"<none>";
        contextKind = ck;
    }
    void UpdatePrefix(const std::wstring& p) override { prefix = p; }
    void MoveTo(POINT) override { ++moves; }
    void Hide() override
    {
        if (shown)
            ++hides;
        shown = false;
    }
};

class CompletionHost : public ViewHostDouble {
public:
    PopupDouble popup;
    IQVCompletionPopup* GetCompletionPopup() override { return &popup; }
};

struct CompletionView : WindowedView {
    CompletionHost host;
    // The file type's file names its comment markers.
    CompletionView(const std::wstring& text)
        : WindowedView(400, 200, 0, "[LineComment]\r\nItem00=//\r\n[BlockComment]\r\nItemS00=/*\r\nItemE00=*/\r\n")
    {
        view.SetHost(&host);
        layout.SetText(text);
    }
    void Type(const std::wstring& text)
    {
        for (wchar_t ch : text)
            SendMessageW(view.m_hWnd, WM_CHAR, ch, 0);
    }
    // Whether timer 2 was running (it is gone afterwards).
    bool TakeTimer() { return KillTimer(view.m_hWnd, CQVEditorView::QV_TIMER_INPUT_SUPPORT) != 0; }
};

}  // namespace

TEST(CQVEditorViewInput, CompletionTriggers)
{
    struct Case {
        const wchar_t* line;
        wchar_t typed;
        bool trigger;
    } cases[] = {
        {L"obj.", L'.', true},
        {L"a::", L':', true},
        {L"p->", L'>', true},
        {L"f().", L'.', true},
        {L"x9.", L'.', true},
        {L" .", L'.', false},            // after a blank
        {L".", L'.', false},             // at the line start
        {L"a:", L':', false},            // one colon
        {L"a=>", L'>', false},           // not an arrow
        {L"a..", L'.', false},           // after a full stop
        {L"// see obj.", L'.', false},   // in a comment
        {L"/* obj.", L'.', false},       // in a block comment
        {L"s = \"obj.", L'.', false},    // in a string
        {L"s = \"a\"; obj.", L'.', true},  // after the string
    };
    for (const Case& c : cases) {
        CompletionView w(std::wstring(c.line) + L"\n");
        w.view.GetCursor().SetPosition(MakeTextPos(static_cast<int32_t>(wcslen(c.line)), 0), false);
        EXPECT_EQ(w.view.IsCompletionTrigger(c.typed), c.trigger) << std::string(c.line, c.line + wcslen(c.line));
    }
}

TEST(CQVEditorViewInput, TypingStartsTheTimerAndThePopupOpensWithThePrefixOrTheContext)
{
    CompletionView w(L"Widget obj;\n\n");
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.Type(L"ob");
    EXPECT_TRUE(w.TakeTimer());
    w.view.OnInputSupport(0);
    EXPECT_EQ(w.host.popup.starts, 1);
    EXPECT_EQ(w.host.popup.prefix, L"ob");
    EXPECT_EQ(w.host.popup.start.column, 0);
    EXPECT_EQ(w.host.popup.context, L"<none>");
    // Typing on follows with the prefix; moving before the word start hides the popup.
    w.Type(L"j");
    EXPECT_EQ(w.host.popup.prefix, L"obj");
    EXPECT_FALSE(w.TakeTimer());  // no new request while the popup is up
    w.view.GetCursor().MoveCaret(MakeTextPos(0, 0), false, true, false);
    EXPECT_FALSE(w.host.popup.shown);
    EXPECT_EQ(w.host.popup.hides, 1);

    // A dot after the declared name: the class of the name, kind 3.
    w.view.GetCursor().SetPosition(MakeTextPos(3, 1), false);
    w.Type(L".");
    EXPECT_TRUE(w.TakeTimer());
    w.view.OnInputSupport(0);
    EXPECT_EQ(w.host.popup.starts, 2);
    EXPECT_EQ(w.host.popup.context, L"Widget");
    EXPECT_EQ(w.host.popup.contextKind, 3);
}

TEST(CQVEditorViewInput, NoTimerWithCompletionOffOrAfterABlank)
{
    CompletionView w(L"\n");
    w.Type(L" .");
    EXPECT_FALSE(w.TakeTimer());
    // Switched as a saved file type hands it out (the view reads what was saved).
    const auto completion = [&](uint32_t flag) {
        CQVFormatRecord record;
        record.CopyFrom(w.layout.format.GetRecord());
        record.InputSupportFlag = flag;
        w.layout.format.AssignRecord(record);
    };
    completion(126);  // completion off
    w.Type(L"abc");
    EXPECT_FALSE(w.TakeTimer());
    // Asked for explicitly before a blank: an empty prefix at the caret.
    completion(127);
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.view.OnInputSupport(1);
    EXPECT_EQ(w.host.popup.starts, 1);
    EXPECT_EQ(w.host.popup.prefix, L"");
    EXPECT_EQ(w.host.popup.kind, 1);
}

namespace {

int g_menuRequests = 0;

// What the Alt served before it is let go.
enum class AltUse { None, Drag, Arrow };

// The view's parent counts the requests to open its menu bar instead of opening one.
LRESULT CALLBACK MenuCountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        ++g_menuRequests;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void SetAltState(bool down)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_MENU] = state[VK_LMENU] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

}  // namespace

// An Alt that served the view (a box dragged with the mouse or made with the arrows) is let go
// without opening the menu bar, which would take the next shortcut; an Alt pressed alone still
// opens it, also right after a box.
TEST(CQVEditorViewInput, AnAltThatMadeABoxDoesNotOpenTheMenuBar)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MenuCountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"AltReleaseTestParent";
    RegisterClassW(&wc);
    HWND parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_TRUE(parent);
    TestLayout layout;
    RecordingView view;
    view.SetDocument(&layout.document);
    view.AttachArea(&layout.area);
    RECT r{0, 0, 400, 200};
    ASSERT_TRUE(view.Create(parent, &r, nullptr, WS_CHILD | WS_VISIBLE));
    layout.SetText(L"first line\nsecond line\nthird line\n");
    view.UpdateGutterWidth();
    const LPARAM altDown = 0x20380001;  // Alt held (context bit), the key's scan code
    const LPARAM altUp = static_cast<LPARAM>(0xC0380001u);

    const struct {
        const char* what;
        AltUse use;
        int requests;
    } cases[] = {
        {"Alt alone", AltUse::None, 1},
        {"Alt and a drag", AltUse::Drag, 0},
        {"Alt alone after a drag", AltUse::None, 1},
        {"Alt and an arrow", AltUse::Arrow, 0},
        {"Alt alone after an arrow", AltUse::None, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_menuRequests = 0;
        SetAltState(true);
        SendMessageW(view.m_hWnd, WM_SYSKEYDOWN, VK_MENU, altDown);
        if (c.use == AltUse::Drag) {
            const POINT origin = view.GetTextOrigin();
            SendMessageW(view.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(origin.x + 2, origin.y + 2));
            SendMessageW(view.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(origin.x + 40, origin.y + 30));
            SendMessageW(view.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(origin.x + 40, origin.y + 30));
            EXPECT_EQ(QV_SELMODE_BOX, view.GetCursor().GetSelMode());
        } else if (c.use == AltUse::Arrow) {
            SendMessageW(view.m_hWnd, WM_SYSKEYDOWN, VK_RIGHT, 0x204D0001);
            SendMessageW(view.m_hWnd, WM_SYSKEYUP, VK_RIGHT, static_cast<LPARAM>(0xE04D0001u));
        }
        SetAltState(false);
        SendMessageW(view.m_hWnd, WM_SYSKEYUP, VK_MENU, altUp);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        EXPECT_EQ(c.requests, g_menuRequests);
    }
    DestroyWindow(parent);
}
