// Copy, cut and paste through the Windows clipboard: the text and the box and whole-line
// markers written, pasting by those markers (box rows with padding and added lines, whole lines
// above the caret line), line ends, undo steps, and a clipboard another window holds open.
//
// The clipboard is shared with every program of the session, and test programs run side by
// side: a case whose clipboard another program changed meanwhile (it no longer belongs to this
// test's window) is run again.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "editing/CQVClipboard.h"
#include "settings/CQVOptionSet.h"
#include "settings/CQVSettings.h"
#include "tests/editing/EditTestDoubles.h"
#include "tests/support/LoadGate.h"

namespace {

// The test's own window, which the cursors hand to the clipboard.
class OwnWindow {
public:
    OwnWindow() : hwnd(MakeHiddenWindow(L"VemoClipboardTestWindow")) {}
    ~OwnWindow() { DestroyWindow(hwnd); }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    HWND hwnd;
};

bool OpenRetrying(HWND window)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(10)) {
        if (OpenClipboard(window))
            return true;
    }
    return false;
}

// Puts text (and a registered marker) as another program would.
void PutClipboard(HWND window, const std::wstring& text, const wchar_t* marker = nullptr)
{
    ASSERT_TRUE(OpenRetrying(window));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    if (marker) {
        HGLOBAL one = GlobalAlloc(GMEM_MOVEABLE, 1);
        SetClipboardData(RegisterClipboardFormatW(marker), one);
    }
    CloseClipboard();
}

// The clipboard's text and its markers ("box", "line" or "").
std::wstring ReadClipboard(HWND window, std::string* marker)
{
    std::wstring text;
    if (!OpenRetrying(window))
        return L"(taken)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    marker->clear();
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
        wchar_t name[260] = {};
        GetClipboardFormatNameW(f, name, 260);
        if (lstrcmpW(name, kBoxCopyFormat) == 0)
            *marker += "box";
        if (lstrcmpW(name, kLineCopyFormat) == 0)
            *marker += "line";
    }
    CloseClipboard();
    return text;
}

// The edit option word for the life of the scope.
class EditOptions {
public:
    explicit EditOptions(int flags) : m_saved(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::editFlag))
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.editFlag = flags; });
    }
    ~EditOptions()
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.editFlag = m_saved; });
    }
    EditOptions(const EditOptions&) = delete;
    EditOptions& operator=(const EditOptions&) = delete;

private:
    int m_saved;
};

constexpr int kDefaultEditFlags = QV_EDIT_COPY_LINE | QV_EDIT_CUT_LINE;

// Runs one case (check false: quietly, answering whether all went as expected) until it passes
// or fails while no other program touched the clipboard; a failure is then reported.
template <class F>
void RunUndisturbed(HWND window, F runCase)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (runCase(false))
            return;
        if (GetClipboardOwner() == window)
            break;
    }
    runCase(true);
}

}  // namespace

TEST(CQVCursorClipboard, CopiesWriteTheTextAndTheMarkerOfItsKind)
{
    OwnWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    const struct {
        const char* what;
        const wchar_t* before;
        const wchar_t* keys;  // EditFixture::Act: a box
        int flags;
        bool (CQVCursor::*command)();
        const wchar_t* clipboard;  // "(untouched)": the command wrote nothing
        const char* marker;
    } cases[] = {
        {"a stream selection", L"ab^cd\nef|gh", L"", kDefaultEditFlags, &CQVCursor::Copy, L"cd\nef", ""},
        {"a box: one line per row", L"a|bcd\nefgh\nij", L"SA+Right SA+Right SA+Down SA+Down", kDefaultEditFlags,
         &CQVCursor::Copy, L"bc\r\nfg\r\nj", "box"},
        {"no selection: the caret line with its line end", L"ab\ncd|ef\ngh", L"", kDefaultEditFlags,
         &CQVCursor::Copy, L"cdef\n", "line"},
        {"no selection on the last line: its text", L"ab\ncd|ef", L"", kDefaultEditFlags, &CQVCursor::Copy,
         L"cdef", "line"},
        {"no selection and no caret-line copy", L"ab\ncd|ef", L"", 0, &CQVCursor::Copy, L"(untouched)", ""},
        {"line ends as CR LF", L"^ab\ncd\ne|f", L"", kDefaultEditFlags | QV_EDIT_COPY_CRLF, &CQVCursor::Copy,
         L"ab\r\ncd\r\ne", ""},
        {"quoted", L"^ab\r\nc|d", L"", kDefaultEditFlags, &CQVCursor::CopyQuoted, L">ab\r\n>c", ""},
        {"quoted up to a line start: no trailing quote", L"^ab\nc\n|d", L"", kDefaultEditFlags,
         &CQVCursor::CopyQuoted, L">ab\n>c\n", ""},
        {"quoted box: plain text", L"a|bcd\nefgh", L"SA+Right SA+Down", kDefaultEditFlags, &CQVCursor::CopyQuoted,
         L">b\r\n>f", ""},
        {"quoted without a selection and no caret-line copy", L"ab|cd", L"", 0, &CQVCursor::CopyQuoted,
         L"(untouched)", ""},
        {"the link at the caret", L"see http://a.jp/|x now", L"", kDefaultEditFlags, &CQVCursor::CopyLink,
         L"http://a.jp/x", ""},
        {"no link", L"see |x now", L"", kDefaultEditFlags, &CQVCursor::CopyLink, L"(untouched)", ""},
        {"Cut keeps the text's own line ends", L"^ab\ncd\ne|f", L"", kDefaultEditFlags | QV_EDIT_COPY_CRLF,
         &CQVCursor::Cut, L"ab\ncd\ne", ""},
        {"Cut of the caret line", L"ab\ncd|ef\ngh", L"", kDefaultEditFlags, &CQVCursor::Cut, L"cdef\n", ""},
    };
    for (const auto& c : cases) {
        EditOptions options(c.flags);
        RunUndisturbed(window.hwnd, [&](bool check) {
            PutClipboard(window.hwnd, L"(untouched)");
            EditFixture f(c.before);
            f.view.window = window.hwnd;
            f.Act(c.keys);
            (f.cursor.*c.command)();
            std::string marker;
            const std::wstring text = ReadClipboard(window.hwnd, &marker);
            if (check) {
                EXPECT_EQ(text, c.clipboard) << c.what;
                EXPECT_EQ(marker, c.marker) << c.what;
                EXPECT_EQ(f.view.clipboardFailures, 0) << c.what;
            }
            return text == c.clipboard && marker == c.marker && f.view.clipboardFailures == 0;
        });
    }
}

TEST(CQVCursorClipboard, PasteGoesInByTheKindOfCopy)
{
    OwnWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    const struct {
        const char* what;
        const wchar_t* source;  // copied from (with its selection), or null: clipboard as given
        const wchar_t* keys;    // EditFixture::Act on the source, or on the target without a source
        std::wstring clipboard;
        const wchar_t* marker;
        const wchar_t* target;
        const wchar_t* after;
        int flags = kDefaultEditFlags;
        int wrapColumn = 0;
    } cases[] = {
        {"a box copy: rows below the caret, padded, lines added", L"|X\nY\nZ", L"SA+Right SA+Down SA+Down", L"",
         nullptr, L"0123|456\nab", L"0123X456\nab  Y\r\n    Z|"},
        {"a box copy whose text ends with a line break adds no row", nullptr, L"", L"P\r\nQ\r\n", kBoxCopyFormat,
         L"a|bc\nde\nfg", L"aPbc\ndQ|e\nfg"},
        {"a box copy over a box replaces it", nullptr, L"SA+Right SA+Down", L"P\r\nQ", kBoxCopyFormat,
         L"a|bc\ndef", L"aPc\ndQ|f"},
        {"a box copy over a box on the rows of one wrapped line", nullptr, L"SA+Right SA+Right SA+Down",
         L"XY\r\nZW", kBoxCopyFormat, L"a|bcdefghij\nxy", L"aXYdefZW|ij\nxy", kDefaultEditFlags, 5},
        {"a box copy over stream lines goes below them", nullptr, L"", L"P\r\nQ", kBoxCopyFormat,
         L"ab^c\nd|ef\ngh\ni", L"abPef\nghQ|\ni"},
        {"a caret-line copy goes above the caret line, the caret stays", L"one\ntw|o\nthree", L"", L"",
         nullptr, L"a\nb|c", L"a\ntwo\nb|c"},
        {"several whole lines from another editor", nullptr, L"", L"x\ny\n", kLineCopyFormat, L"a\nb|c",
         L"a\nx\ny\nb|c"},
        {"the last line copied whole gets the default line end", L"a\nl|ast", L"", L"", nullptr, L"on|e",
         L"last\r\non|e"},
        {"whole lines replace the selection first", nullptr, L"", L"x\n", kLineCopyFormat, L"a^b|c",
         L"x\na|c"},
        {"a stream copy replaces the selection", L"a^bc|d", L"", L"", nullptr, L"x^y|z", L"xbc|z"},
        {"lines over a box go at its top-left corner", nullptr, L"SA+Right SA+Down", L"P\r\nQ", nullptr,
         L"a|bc\ndef", L"aP\r\nQ|c\ndf"},
        {"one line over a box of several rows goes into every row", nullptr, L"SA+Right SA+Down SA+Down", L"X",
         nullptr, L"a|bc\ndef\nghi", L"box aX|bc\ndXef\ngXh^i"},
        {"a Unicode block ends at its first NUL", nullptr, L"", std::wstring(L"abc\0def", 7), nullptr,
         L"|", L"abc|"},
        {"line ends follow the line above", nullptr, L"", L"p\r\nq", nullptr, L"a\nb|", L"a\nbp\nq|",
         kDefaultEditFlags | QV_EDIT_PASTE_MATCH_EOL},
        {"without the option they stay", nullptr, L"", L"p\r\nq", nullptr, L"a\nb|", L"a\nbp\r\nq|"},
    };
    for (const auto& c : cases) {
        EditOptions options(c.flags);
        RunUndisturbed(window.hwnd, [&](bool check) {
            if (c.source) {
                EditFixture source(c.source);
                source.view.window = window.hwnd;
                source.Act(c.keys);
                source.cursor.Copy();
            } else {
                PutClipboard(window.hwnd, c.clipboard, c.marker);
            }
            EditFixture f(c.target, c.wrapColumn);
            f.view.window = window.hwnd;
            if (!c.source)
                f.Act(c.keys);
            const int undo = f.UndoCount();
            const std::wstring before = f.Text();
            const bool pasted = f.cursor.Paste();
            const std::wstring after = f.Marked();
            const int steps = f.UndoCount() - undo;
            f.layout.document.Undo();
            const std::wstring undone = f.Text();
            f.layout.document.Redo();
            const std::wstring redone = f.Text();
            if (check) {
                EXPECT_TRUE(pasted) << c.what;
                EXPECT_EQ(after, c.after) << c.what;
                EXPECT_EQ(steps, 1) << c.what;
                EXPECT_EQ(undone, before) << c.what;
                EXPECT_EQ(redone, Unmarked(c.after)) << c.what;
            }
            return pasted && after == c.after && steps == 1 && undone == before && redone == Unmarked(c.after);
        });
    }

    // A read-only document and a clipboard without text take nothing.
    PutClipboard(window.hwnd, L"x");
    EditFixture f(L"a|b");
    f.view.window = window.hwnd;
    f.layout.document.SetReadOnly(true);
    EXPECT_FALSE(f.cursor.Paste());
    f.layout.document.SetReadOnly(false);
    ASSERT_TRUE(OpenRetrying(window.hwnd));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(f.cursor.Paste());
    EXPECT_EQ(f.Marked(), L"a|b");
}

// While another window holds the clipboard open, Cut leaves the text in the document and says
// so, as Copy and Paste do; the commands never leave the clipboard open themselves.
TEST(CQVCursorClipboard, ACutThatCannotReachTheClipboardKeepsTheText)
{
    OwnWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    EditOptions options(kDefaultEditFlags);
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> opened{false};
    std::thread holder([&] {
        OwnWindow other;
        opened = OpenRetrying(other.hwnd);
        SetEvent(held);
        WaitForSingleObject(release, 60000);
        if (opened)
            CloseClipboard();
    });
    ASSERT_EQ(WaitForSingleObject(held, 60000), WAIT_OBJECT_0);
    ASSERT_TRUE(opened.load());

    EditFixture f(L"ab^cd|ef");
    f.view.window = window.hwnd;
    const int undo = f.UndoCount();
    EXPECT_FALSE(f.cursor.Cut());
    EXPECT_EQ(f.Marked(), L"ab^cd|ef");
    EXPECT_EQ(f.UndoCount(), undo);
    EXPECT_EQ(f.view.clipboardFailures, 1);
    EXPECT_FALSE(f.cursor.Copy());
    EXPECT_FALSE(f.cursor.Paste());
    EXPECT_EQ(f.view.clipboardFailures, 3);
    EXPECT_EQ(f.Marked(), L"ab^cd|ef");

    SetEvent(release);
    holder.join();
    CloseHandle(held);
    CloseHandle(release);

    RunUndisturbed(window.hwnd, [&](bool check) {
        EditFixture g(L"ab^cd|ef");
        g.view.window = window.hwnd;
        const bool cut = g.cursor.Cut();
        // Another thread can open the clipboard at once: the cut closed it.
        std::atomic<bool> free{false};
        std::thread([&] {
            OwnWindow other;
            free = OpenClipboard(other.hwnd) != FALSE;
            if (free)
                CloseClipboard();
        }).join();
        std::string marker;
        const std::wstring text = ReadClipboard(window.hwnd, &marker);
        if (check) {
            EXPECT_TRUE(cut);
            EXPECT_EQ(g.Marked(), L"ab|ef");
            EXPECT_EQ(text, L"cd");
            EXPECT_TRUE(free.load());
        }
        return cut && g.Marked() == L"ab|ef" && text == L"cd" && free;
    });
}

// While the loader appends lines on its worker, the mouse and Copy read the lines already there
// under the document's lock; Cut and Paste are refused and the view is told.
TEST(CQVCursorClipboard, WhileTheDocumentLoadsCopyReadsAndCutAndPasteWait)
{
    ScratchFolder folder;
    FakeDocumentHost host;
    host.settingsFolder = folder / L"settings\\";
    HostScope scope(&host);
    const std::wstring path = folder / L"big.txt";
    const std::string bytes = WriteNumberedLines(path, 20000);
    ASSERT_FALSE(bytes.empty());

    OwnWindow window;
    EditOptions options(kDefaultEditFlags);
    EditFixture f(L"|");
    f.view.window = window.hwnd;
    CQVDocument& document = f.layout.document;
    // The first round runs while the loader is held mid-file, however fast the load would be.
    LoadGate gate(&document);
    ASSERT_EQ(document.Open(path, {}, 0), S_OK);
    document.StartLoad();
    ASSERT_TRUE(gate.WaitHeld());
    const int pitch = f.layout.area.GetPitch();
    int rounds = 0, copied = 0;
    bool changed = false;
    for (DWORD start = GetTickCount(); document.IsLoadRunning() && GetTickCount() - start < 60000;) {
        ++rounds;
        const POINT a = {f.view.origin.x + 9, f.view.origin.y + pitch / 2};
        const POINT b = {f.view.origin.x + 30, f.view.origin.y + 3 * pitch};
        f.cursor.MouseDown(0, a);
        f.cursor.MouseDrag(b);
        f.cursor.MouseUp(b, false);
        copied += f.cursor.Copy() ? 1 : 0;
        const int refused = f.view.refused;
        // The load may end between the test and a command; then the command goes through.
        changed = f.cursor.Cut() || f.cursor.Paste();
        if (changed)
            break;
        EXPECT_EQ(f.view.refused, refused + 2);
        gate.Release();
    }
    gate.Release();
    ASSERT_FALSE(document.IsLoadRunning());
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(copied, rounds);
    EXPECT_EQ(f.view.clipboardFailures, 0);
    if (!changed) {
        EXPECT_TRUE(f.Text() == std::wstring(bytes.begin(), bytes.end()));
    }
}

// A box of no width holds no text: its cut takes no character beside its column.
TEST(CQVCursorClipboard, CutOfABoxOfNoWidthTakesNoCharacter)
{
    OwnWindow window;
    EditOptions options(kDefaultEditFlags);
    RunUndisturbed(window.hwnd, [&](bool check) {
        EditFixture f(L"a|bc\ndef");
        f.view.window = window.hwnd;
        f.Act(L"SA+Down");
        const bool cut = f.cursor.Cut();
        std::string marker;
        const std::wstring text = ReadClipboard(window.hwnd, &marker);
        if (check) {
            EXPECT_TRUE(cut);
            EXPECT_EQ(f.Text(), L"abc\ndef");
            EXPECT_EQ(text, L"\r\n");
            EXPECT_EQ(marker, "box");
        }
        return cut && f.Text() == L"abc\ndef" && text == L"\r\n" && marker == "box";
    });
}
