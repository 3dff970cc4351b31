// What the caret points at (word, selected text, file name, file and line, completion context),
// links around a position and opening them, line-end changes and the selection helpers.
#include <gtest/gtest.h>

#include "base/Folders.h"
#include "settings/CQVSettings.h"
#include "tests/editing/EditTestDoubles.h"

// A marked string gives each case its text, with '|' for the caret and '^' for the anchor, and
// EditFixture loads it before one cursor query or command is called. The queries are compared with
// the expected string or range, the commands also by undo count, document state or recorded
// events. Fixtures are not shared between cases, but the browser setting and the environment
// variable in the link test belong to the whole process and have to be put back at its end.
TEST(CQVCursorText, WordsAndSelectedText)
{
    const struct {
        const wchar_t* text;
        const wchar_t* word;
    } cases[] = {
        {L"ab|c.def", L"abc"},
        {L"abc|.def", L"."},                          // the run that starts at the caret
        {L"abc.def|", L"def"},                        // at the line end: the last word
        {L"|  abc", L"  "},
        {L"\x6F22|\x5B57\x304B\x306A", L"\x6F22\x5B57"},  // kanji before kana
        {L"a\r\n|", L""},
        {L"a^bc|d", L"bc"},                           // a selection on one line
        {L"a^b\r\nc|d", L""},                         // a selection over two lines
    };
    for (const auto& c : cases) {
        EditFixture f(c.text);
        EXPECT_EQ(f.cursor.GetSelectedTextOrWord(), c.word) << c.text;
        EXPECT_EQ(f.cursor.GetSelectedTextOrWordLength(), wcslen(c.word)) << c.text;
    }
}

// The length of the selected text, counted without copying it, is the length of the text a
// copy gives: line ends of each kind inside a stream, a CRLF between the rows of a box.
TEST(CQVCursorText, SelectionLengthWithoutACopy)
{
    // Line ends count with their real length: "b\r\ncd\ne" is 1 + 2 + 2 + 1 + 1 = 7. A character
    // outside the basic plane counts as two units, so the last entry gives 2 + 2 + 2 = 6.
    const wchar_t* streams[] = {
        L"ab|c", L"a^bc|d", L"a|bc^d", L"a^b\r\ncd\ne|f", L"^ab\r\n\r\n|", L"x|y\r\nz^", L"^\x6F22\x5B57\r\n\xD83D\xDE00|",
    };
    for (const wchar_t* marked : streams) {
        EditFixture f(marked);
        CQVText text;
        f.cursor.GetSelectionText(&text);
        EXPECT_EQ(f.cursor.GetSelectionTextLength(), text.ToString().size()) << marked;
    }
    EditFixture f(L"abcdef\r\nxy\r\n\r\nlonger line");
    QV_TEXT_POS from = MakeTextPos(1, 0), to = MakeTextPos(4, 3);
    // The edges of a box are display cells, so x is set on both corners beside the column.
    from.x = 1;
    to.x = 4;
    f.cursor.SelectBox(from, to);
    ASSERT_EQ(QV_SELMODE_BOX, f.cursor.GetSelMode());
    CQVText text;
    f.cursor.GetSelectionText(&text);
    // Cells 1 to 4 of the four rows give 3, 1, 0 and 3 characters. With three line ends of two
    // units that makes 13, and the empty row still adds its line end.
    EXPECT_EQ(L"bcd\r\ny\r\n\r\nong", text.ToString());
    EXPECT_EQ(f.cursor.GetSelectionTextLength(), text.ToString().size());
}

TEST(CQVCursorText, FileNameAtTheCaret)
{
    const struct {
        const wchar_t* text;
        // Blanks and angle brackets end a name, path separators do not. Kanji before the caret end
        // it too, while half-width katakana belong to it.
        const wchar_t* name;
    } cases[] = {
        {L"open src\\ma|in.cpp now", L"src\\main.cpp"},
        {L"#include <std|io.h>", L"stdio.h"},
        {L"op|en src\\main.cpp", L""},  // a word without a full stop is no name
        {L"readme|", L""},
        {L"\x8CC7\x6599|a.txt", L"a.txt"},  // Japanese ends the name
        {L"\xFF71\xFF72|.txt", L"\xFF71\xFF72.txt"},
        {L"./a|.b", L"./a.b"},
        {L"see ^a.txt| x", L"a.txt"},
    };
    for (const auto& c : cases) {
        EditFixture f(c.text);
        EXPECT_EQ(f.cursor.GetFileNameAtCaret(), c.name) << c.text;
    }
}

TEST(CQVCursorText, FileAndLineOfALine)
{
    const struct {
        const wchar_t* line;
        // Without a number the whole line comes back as the name. Blanks before a name that has a
        // number are dropped.
        const wchar_t* name;
        // "(x86)" is passed over because it holds no number, and of "(12,5)" only the 12 is used.
        // "C:12" is not split, as a single letter before the colon reads as a drive. A number too
        // large for 32 bits stops at 2147483647 instead of wrapping round.
        int32_t number;  // -1: none found
    } cases[] = {
        {L"C:\\src\\a.c(120): error C2065", L"C:\\src\\a.c", 120},
        {L"C:\\Program Files (x86)\\a b\\a.c(12,5): warning", L"C:\\Program Files (x86)\\a b\\a.c", 12},
        {L"D:\\\x8CC7\x6599\\\x30E1\x30E2.txt(3):\x672C\x6587", L"D:\\\x8CC7\x6599\\\x30E1\x30E2.txt", 3},
        {L"\\\\server\\share\\a.c(7)", L"\\\\server\\share\\a.c", 7},
        {L"src/a.c:42:10: error: x", L"src/a.c", 42},
        {L"C:\\src\\a.c:9: note", L"C:\\src\\a.c", 9},
        {L"\\\\server\\share\\b.txt:15:", L"\\\\server\\share\\b.txt", 15},
        {L"  a.c(3)", L"a.c", 3},
        {L"C:\\My Documents\\a b.txt", L"C:\\My Documents\\a b.txt", -1},
        {L"(12) in the first column", L"(12) in the first column", -1},
        {L"a.c: 12 problems", L"a.c: 12 problems", -1},
        {L"C:12", L"C:12", -1},
        {L"a.c(99999999999)", L"a.c", 2147483647},
    };
    for (const auto& c : cases) {
        std::wstring name;
        int32_t number = -1;
        // The return value tells whether a number was found; the name is filled in either way.
        EXPECT_EQ(SplitFileLine(c.line, name, number), c.number >= 0) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(number, c.number) << c.line;
    }
    EditFixture f(L"x\r\nC:\\a.c(5): |y");
    std::wstring name;
    int32_t number = 0;
    // The caret stands behind the number on the second line, so the whole line is read and not
    // just the part after the caret.
    EXPECT_EQ(f.cursor.GetCaretLineText(name, number), 1);
    EXPECT_EQ(name, L"C:\\a.c");
    EXPECT_EQ(number, 5);
}

TEST(CQVCursorText, CompletionContext)
{
    const struct {
        const wchar_t* text;
        // True asks right behind the operator, false when part of the member name is already
        // typed, as in "std::vec".
        bool atCaret;
        // A name before "::" is the context itself. Before "." or "->" it is a variable, and its
        // type comes from the nearest declaration above: of "CBar b" and "CFoo b" the second wins.
        // Template arguments are cut off, and "return p;" does not pass for a declaration.
        const wchar_t* context;
    } cases[] = {
        {L"std::vec|", false, L"std"},
        {L"std::|", true, L"std"},
        {L"CFoo* p;\r\np->|", true, L"CFoo"},
        {L"std::vector<int>& v = w;\r\nv.|", true, L"vector"},
        {L"CBar b;\r\nCFoo b;\r\nb.x|", false, L"CFoo"},  // the nearest declaration
        {L"x.|", true, L""},
        {L"return p;\r\np.|", true, L""},
    };
    for (const auto& c : cases) {
        EditFixture f(c.text);
        EXPECT_EQ(c.atCaret ? f.cursor.GetCompletionContextAtCaret() : f.cursor.GetCompletionContext(), c.context)
            << c.text;
    }
}

TEST(CQVCursorText, LinksAroundAPosition)
{
    const struct {
        const wchar_t* text;
        // The end is exclusive: the first link starts at 4, is 24 characters long and ends at 28.
        // A caret at the end is therefore outside the link. A Latin letter right before the scheme
        // prevents a link, a Japanese character does not.
        int start, end;  // -1: no link
    } cases[] = {
        {L"see http://exa|mple.com/a?b=1 now", 4, 28},
        {L"see| http://example.com", -1, -1},
        {L"mailto:user@exam|ple.com", 0, 23},
        {L"(http://a.jp/|x", 1, 14},
        {L" xhttp://a|.jp", -1, -1},
        {L"ttp://a|.jp", 0, 10},
        {L"\x65E5\x672C\x8A9Ehttp://a|.jp", 3, 14},
        {L"http://a.jp/\x8CC7|\x6599 x", 0, 14},
        {L"http://a.jp/\x8CC7\x6599| x", -1, -1},  // on the blank after it
        {L"file://C:/a|.txt", 0, 15},
        {L"ftp://a.jp|", -1, -1},  // just past the link
    };
    for (const auto& c : cases) {
        EditFixture f(c.text);
        QV_TEXT_POS start, end;
        const bool found = f.cursor.FindLinkRange(f.cursor.GetCaret(), start, end);
        EXPECT_EQ(found, c.start >= 0) << c.text;
        // The range is compared only when a link was both found and expected, since start and end
        // need not be filled in otherwise.
        if (found && c.start >= 0) {
            EXPECT_EQ(start.column, c.start) << c.text;
            EXPECT_EQ(end.column, c.end) << c.text;
            EXPECT_EQ(start.line, f.cursor.GetCaret().line) << c.text;
        }
    }
}

// A web link goes to the configured browser as exactly one argument, however it is written.
TEST(CQVCursorText, OpenLinkHandsTheBrowserOneArgument)
{
    ScratchFolder folder;
    const std::wstring out = folder / L"args.txt";
    // A child process inherits the environment as it is when it starts, so the variable must be
    // set before OpenLink runs.
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", out.c_str());
    CQVSettings* settings = CQVSettings::GetInstance();
    const std::wstring saved = settings->GetOptions().browser;
    const std::wstring browser = GetModuleFolder() + L"standins\\ArgsRecorderStandin.exe";
    settings->ChangeOptions([&](CQVOptionSet& o) { o.browser = browser; });
    const struct {
        const wchar_t* text;
        const wchar_t* handed;
    } cases[] = {
        {L"go to http://a.jp/p|ath?x=1&y=2;z now", L"http://a.jp/path?x=1&y=2;z\n"},
        {L"ttp://a.jp/\x8CC7|\x6599", L"http://a.jp/\x8CC7\x6599\n"},
    };
    for (const auto& c : cases) {
        // Output left by the case before would otherwise be read as the result of this one.
        DeleteFileW(out.c_str());
        EditFixture f(c.text);
        EXPECT_EQ(f.cursor.OpenLink(), S_OK) << c.text;
        std::wstring handed;
        // The browser runs as a separate process, so its file is awaited for up to a minute. The
        // continue below still goes through the Sleep.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
            HANDLE file = CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                continue;
            wchar_t buffer[1024] = {};
            DWORD read = 0;
            ReadFile(file, buffer, sizeof(buffer) - sizeof(wchar_t), &read, nullptr);
            CloseHandle(file);
            handed.assign(buffer, read / sizeof(wchar_t));
            break;
        }
        EXPECT_EQ(handed, c.handed) << c.text;
    }
    EditFixture none(L"no link| here");
    EXPECT_EQ(none.cursor.OpenLink(), E_FAIL);
    // The checks above are EXPECT and not ASSERT, so a failing case still gets here and the
    // settings are restored.
    settings->ChangeOptions([&](CQVOptionSet& o) { o.browser = saved; });
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", nullptr);
}

TEST(CQVCursorText, LineEndChange)
{
    EditFixture f(L"a\r\nb\rc\n|d");
    EXPECT_TRUE(f.cursor.ConvertLineEnds(QV_EOL_LF));
    EXPECT_EQ(f.Text(), L"a\nb\nc\nd");
    EXPECT_EQ(f.layout.document.GetDefaultLineEnd(), QV_EOL_LF);
    EXPECT_EQ(f.layout.document.GetMixedLineEnds(), 0);
    // All three line ends change in one undo step, and undoing it brings back each line's own kind
    // as well as the document's default.
    EXPECT_EQ(f.UndoCount(), 1);
    f.layout.document.Undo();
    EXPECT_EQ(f.Text(), L"a\r\nb\rc\nd");
    EXPECT_EQ(f.layout.document.GetDefaultLineEnd(), QV_EOL_CRLF);

    // A document that has the kind everywhere stays as it was, unmodified.
    EditFixture same(L"a\rb\r|c");
    same.layout.document.SetDefaultLineEnd(QV_EOL_CR);
    // Cleared after the default is set, so that the last check answers for ConvertLineEnds alone.
    same.layout.document.SetModified(false);
    EXPECT_TRUE(same.cursor.ConvertLineEnds(QV_EOL_CR));
    EXPECT_EQ(same.UndoCount(), 0);
    EXPECT_FALSE(same.layout.document.IsModified());
}

TEST(CQVCursorText, SetSelectionAndAllSelected)
{
    EditFixture f(L"a|b\r\ncd");
    f.cursor.SetSelection(MakeTextPos(0, 0), MakeTextPos(0, 99));
    EXPECT_EQ(f.Marked(), L"^ab\r\ncd|");
    EXPECT_TRUE(f.cursor.IsAllSelected());
    f.cursor.SetSelection(MakeTextPos(1, 0), MakeTextPos(1, 1));
    EXPECT_EQ(f.Marked(), L"a^b\r\nc|d");
    EXPECT_FALSE(f.cursor.IsAllSelected());
    // The new caret position is the last event here, with no "changed" after it.
    EXPECT_EQ(f.recorder.events.back(), "moved 1:1 00");
}
