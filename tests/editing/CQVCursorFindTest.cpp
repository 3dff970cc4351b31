// Find, replace next and replace all at the cursor over small documents: where the search
// starts and stops, wrapping, selection-only in streams and boxes, empty matches, matches that
// take in a line end, expanded replacements, one undo step per replace all, and Escape.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/SingleLock.h"
#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "tests/document/DocumentTestDoubles.h"
#include "tests/editing/EditTestDoubles.h"
#include "tests/search/LineEndPatternCases.h"

namespace {

// flags: c match case, w whole word, r regular expression, b backwards, l wrap, s selection only.
CQVFindCondition Condition(const wchar_t* pattern, const char* flags)
{
    const std::string f = flags;
    CQVFindCondition c;
    c.Text = pattern;
    c.MatchCase = f.find('c') != std::string::npos;
    c.WordLap = f.find('w') != std::string::npos;
    c.Regexp = f.find('r') != std::string::npos;
    c.Reverse = f.find('b') != std::string::npos;
    c.Loop = f.find('l') != std::string::npos;
    c.SelectOnly = f.find('s') != std::string::npos;
    return c;
}

// Escape pressed while the view's thread is busy: its key message waits in that thread's queue.
// Posted from a thread of its own, as the system queues a user's press.
void PressEscape(DWORD uiThread)
{
    std::thread([uiThread] { PostThreadMessageW(uiThread, WM_KEYDOWN, VK_ESCAPE, 0x00010001); }).join();
}

// A press that came after the work ended is not left for later tests.
void DropEscape()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
}

std::wstring Lines(int count, const std::wstring& line)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += (i ? L"\n" : L"") + line;
    return text;
}

}  // namespace

TEST(CQVCursorFind, FindTable)
{
    const struct {
        const char* what;
        const wchar_t* before;  // '|' caret, '^' anchor
        const wchar_t* keys;    // then pressed (box selections)
        const wchar_t* pattern;
        const char* flags;
        bool incremental;
        const wchar_t* after;
        int32_t result;
    } cases[] = {
        {"the next match is selected, caret at its end", L"|x abc abc", L"", L"abc", "", false, L"x ^abc| abc", QV_FIND_FOUND},
        {"on from a selected match", L"x ^abc| abc", L"", L"abc", "", false, L"x abc ^abc|", QV_FIND_FOUND},
        {"the last match wraps to the first", L"abc ^abc|", L"", L"abc", "l", false, L"^abc| abc", QV_FIND_FOUND | QV_FIND_WRAPPED},
        {"without wrap the last match stays", L"abc ^abc|", L"", L"abc", "", false, L"abc ^abc|", 0},
        {"no match with wrap: the second pass ran", L"ab|c", L"", L"zz", "l", false, L"ab|c", QV_FIND_WRAPPED},
        {"no match from the start: no second pass", L"|abc", L"", L"zz", "l", false, L"|abc", 0},
        {"backwards the caret ends at the match end", L"abc abc |x", L"", L"abc", "b", false, L"abc ^abc| x", QV_FIND_FOUND},
        {"backwards past a selected match", L"abc ^abc| x", L"", L"abc", "b", false, L"^abc| abc x", QV_FIND_FOUND},
        {"backwards wraps from the end", L"|x abc", L"", L"abc", "bl", false, L"x ^abc|", QV_FIND_FOUND | QV_FIND_WRAPPED},
        {"case", L"|ABC abc", L"", L"abc", "c", false, L"ABC ^abc|", QV_FIND_FOUND},
        {"without case", L"|ABC abc", L"", L"abc", "", false, L"^ABC| abc", QV_FIND_FOUND},
        {"whole word", L"|abcd abc", L"", L"abc", "w", false, L"abcd ^abc|", QV_FIND_FOUND},
        {"whole word, regex, Japanese runs", L"|\x691C\x7D22\x3059\x308B \x691C\x7D22", L"", L"\x691C\x7D22", "wr", false,
         L"\x691C\x7D22\x3059\x308B ^\x691C\x7D22|", QV_FIND_FOUND},
        {"a regex over the line end", L"|ab\ncd", L"", L"b\\n", "r", false, L"a^b\n|cd", QV_FIND_FOUND},
        {"a regex stops at the line end", L"|ab \ncd", L"", L"\\s+", "r", false, L"ab^ |\ncd", QV_FIND_FOUND},
        {"a regex over a CR LF", L"|ab\r\ncd", L"", L"b\\r\\n", "r", false, L"a^b\r\n|cd", QV_FIND_FOUND},
        {"backwards, a line's end", L"ab\ncd|", L"", L"$", "rb", false, L"ab|\ncd", QV_FIND_FOUND},
        {"a plain text over the line end", L"|ab\ncd", L"", L"b\n", "", false, L"a^b\n|cd", QV_FIND_FOUND},
        {"an empty match at the caret is passed", L"|ab\ncd", L"", L"^", "r", false, L"ab\n|cd", QV_FIND_FOUND},
        {"an expression that does not compile", L"a|bc", L"", L"(", "rl", false, L"a|bc", QV_FIND_WRAPPED},
        {"selection only: the first match inside", L"x ^abc abc| abc", L"", L"abc", "s", false, L"x ^abc| abc abc", QV_FIND_FOUND},
        {"selection only backwards", L"x ^abc abc| abc", L"", L"abc", "sb", false, L"x abc ^abc| abc", QV_FIND_FOUND},
        {"selection only, nothing inside: no wrap", L"abc ^xx| abc", L"", L"abc", "sl", false, L"abc ^xx| abc", 0},
        {"selection only, the selection a match: on", L"^abc| abc", L"", L"abc", "s", false, L"abc ^abc|", QV_FIND_FOUND},
        {"selection only in a box, top row first", L"abc |abc\nxyz abc", L"SA+Down SA+Right SA+Right SA+Right", L"abc", "s",
         false, L"abc ^abc|\nxyz abc", QV_FIND_FOUND},
        {"selection only in a box, backwards", L"abc |abc\nxyz abc", L"SA+Down SA+Right SA+Right SA+Right", L"abc", "sb",
         false, L"abc abc\nxyz ^abc|", QV_FIND_FOUND},
        {"selection only in a box: text outside it", L"abc |xbc\nabc xyz", L"SA+Down SA+Right SA+Right SA+Right", L"abc",
         "sl", false, L"box abc ^xbc\nabc xyz|", 0},
        {"incremental: the selection matches again", L"x ^ab|c", L"", L"abc", "l", true, L"x ^abc|", QV_FIND_FOUND},
        {"incremental, no longer matching: collapses", L"x ^ab|c", L"", L"abd", "l", true, L"x |abc", QV_FIND_WRAPPED},
    };
    for (const auto& c : cases) {
        EditFixture f(c.before);
        ASSERT_TRUE(f.Act(c.keys)) << c.what;
        EXPECT_EQ(f.cursor.Find(Condition(c.pattern, c.flags), c.incremental), c.result) << c.what;
        EXPECT_EQ(f.Marked(), c.after) << c.what;
    }
}

TEST(CQVCursorFind, ReplaceNext)
{
    const struct {
        const char* what;
        const wchar_t* before;
        const wchar_t* pattern;
        const char* flags;
        const wchar_t* replacement;
        const wchar_t* after;
        int32_t result;
    } cases[] = {
        {"a selected match is replaced at once", L"^abc| abc", L"abc", "", L"X", L"X ^abc|", QV_FIND_FOUND},
        {"otherwise the next match first", L"|x abc abc", L"abc", "", L"X", L"x X ^abc|", QV_FIND_FOUND},
        {"the last one: nothing selected after it", L"x ^abc|", L"abc", "", L"X", L"x X|", 0},
        {"no match: nothing changes", L"|x abc", L"zz", "", L"X", L"|x abc", 0},
        {"a group", L"|ab12 ab34", L"ab(\\d+)", "r", L"$1-", L"12- ^ab34|", QV_FIND_FOUND},
    };
    for (const auto& c : cases) {
        EditFixture f(c.before);
        QV_REPLACE_REQUEST request;
        request.text = c.replacement;
        EXPECT_EQ(f.cursor.ReplaceNext(Condition(c.pattern, c.flags), request), c.result) << c.what;
        EXPECT_EQ(f.Marked(), c.after) << c.what;
    }
}

TEST(CQVCursorFind, ReplaceAllTable)
{
    const struct {
        const char* what;
        const wchar_t* before;  // '|' caret, '^' anchor
        const wchar_t* keys;    // then pressed (box selections)
        const wchar_t* pattern;
        const char* flags;
        const wchar_t* replacement;
        const wchar_t* after;
        int32_t count;
    } cases[] = {
        {"every match of every line", L"|abc abc\nx\nabc", L"", L"abc", "", L"X", L"X X\nx\nX", 3},
        {"case", L"|ABC abc", L"", L"abc", "c", L"X", L"ABC X", 1},
        {"whole word", L"|abc abcd\nabc", L"", L"abc", "w", L"X", L"X abcd\nX", 2},
        {"whole word, regex, Japanese runs", L"|\x691C\x7D22 \x691C\x7D22\x3059\x308B", L"", L"\x691C\x7D22", "wr", L"X",
         L"X \x691C\x7D22\x3059\x308B", 1},
        {"groups swapped", L"|ab12 cd34", L"", L"([a-z]+)(\\d+)", "r", L"$2$1", L"12ab 34cd", 2},
        {"the whole match twice", L"|ab", L"", L"ab", "r", L"$&$&", L"abab", 1},
        {"upper case", L"|ab cd", L"", L"[a-z]+", "r", L"\\U$&", L"AB CD", 2},
        {"a dollar", L"|a b", L"", L"b", "r", L"$$", L"a $", 1},
        {"empty matches everywhere, the end of the text too", L"|ab\ncd", L"", L"x*", "r", L"-", L"-a-b-\n-c-d-", 6},
        {"an empty line has its empty match", L"|a\n\nb", L"", L"^$", "r", L"-", L"a\n-\nb", 1},
        {"line starts", L"|ab\ncd", L"", L"^", "r", L"> ", L"> ab\n> cd", 2},
        {"line ends", L"|ab\ncd", L"", L"$", "r", L";", L"ab;\ncd;", 2},
        {"a match that takes the line end joins lines", L"|ab\ncd\nab\ncd", L"", L"b\\n", "r", L"-", L"a-cd\na-cd", 2},
        {"line ends removed", L"|a\nb\nc", L"", L"\\n", "r", L"", L"abc", 2},
        {"trailing blanks go, the lines stay", L"|a  \nb\t\nc \n", L"", L"\\s+$", "r", L"", L"a\nb\nc\n", 3},
        {"blanks up to the line end only", L"|a \n b", L"", L"\\s+", "r", L"_", L"a_\n_b", 2},
        {"a class without a line end in it", L"|a\nb", L"", L"[^x]", "r", L"-", L"-\n-", 2},
        {"CR LF named as such", L"|a\r\nb\r\nc", L"", L"\\r\\n", "r", L",", L"a,b,c", 2},
        {"CR LF or LF", L"|a\r\nb\nc", L"", L"\\r?\\n", "r", L",", L"a,b,c", 2},
        {"a line end put in is the document's", L"|a,b,c", L"", L",", "r", L"\\n", L"a\r\nb\r\nc", 2},
        {"so is one from the match", L"|a\nb", L"", L"a(\\n)", "r", L"x$1y$1", L"x\r\ny\r\nb", 1},
        {"a plain replacement keeps its own", L"|a,b", L"", L",", "", L"\n", L"a\nb", 1},
        {"a plain text over the line end", L"|a \nb", L"", L" \n", "", L"", L"ab", 1},
        {"replacements that break lines", L"|ab\nab", L"", L"b", "", L"1\n2", L"a1\n2\na1\n2", 2},
        {"lines changed in place between lines that join", L"|ab\nxc\nab\nac\nd", L"", L"a|c\\n", "r", L"-",
         L"-b\nx--b\n--d", 5},
        {"selection only: nothing before or after it", L"abc ^abc abc\nabc abc| abc", L"", L"abc", "s", L"X",
         L"abc X X\nX X abc", 4},
        {"selection only: an end at a line start", L"^abc\n|abc", L"", L"abc", "s", L"X", L"X\nabc", 1},
        {"selection only: a match cut by the end", L"^abc ab|c", L"", L"abc", "s", L"X", L"X abc", 1},
        {"selection only in a box", L"abc |abc\nabc abc\nabc abc", L"SA+Down SA+Right SA+Right SA+Right", L"abc", "s",
         L"X", L"abc X\nabc X\nabc abc", 2},
        {"selection only in a box, empty matches", L"|ab\nab", L"SA+Down SA+Right SA+Right", L"x*", "sr", L"-",
         L"-a-b-\n-a-b-", 6},
        {"selection only in a box, regex groups", L"|a1 b2\na3 b4", L"SA+Down SA+Right SA+Right", L"([a-z])(\\d)", "sr",
         L"$2$1", L"1a b2\n3a b4", 2},
        {"no match: no step", L"|abc", L"", L"zz", "", L"X", L"abc", 0},
    };
    for (const auto& c : cases) {
        EditFixture f(c.before);
        ASSERT_TRUE(f.Act(c.keys)) << c.what;
        const std::wstring before = f.Text();
        const int undo = f.UndoCount();
        CQVFindCondition condition = Condition(c.pattern, c.flags);
        QV_REPLACE_REQUEST request;
        request.text = c.replacement;
        request.replaceAll = 1;
        f.cursor.ReplaceAll(condition, request);
        EXPECT_EQ(request.count, c.count) << c.what;
        EXPECT_FALSE(f.cursor.HasSelection()) << c.what;
        f.ExpectUndoSteps(undo, c.count ? 1 : 0, before, c.after, c.what);
    }
}

// A pattern that names CR sees each line's own line end; one that names LF only sees every line
// end as LF. Find stops where replace all replaces.
TEST(CQVCursorFind, ReplaceAllSeesEachLinesOwnLineEnd)
{
    for (const auto& c : kLineEndPatternCases) {
        EditFixture f(std::wstring(L"|") + c.text);
        const std::wstring before = f.Text();
        const int undo = f.UndoCount();
        CQVFindCondition condition = Condition(c.pattern, "r");
        QV_TEXT_POS s{}, e{};
        EXPECT_EQ(f.layout.document.FindForward(condition, MakeTextPos(0, 0), MakeTextPos(0, 1000), s, e, true),
                  c.count ? 1 : 0)
            << c.what;
        QV_REPLACE_REQUEST request;
        request.text = c.replacement;
        request.replaceAll = 1;
        f.cursor.ReplaceAll(condition, request);
        EXPECT_EQ(request.count, c.count) << c.what;
        f.ExpectUndoSteps(undo, c.count ? 1 : 0, before, c.after, c.what);
    }
}

// Joining many lines into one: the replace, its undo and its redo each measure every line they
// change a bounded number of times, not the growing line again at every join.
TEST(CQVCursorFind, ReplaceAllJoiningLinesCostsWhatItChanges)
{
    EditFixture f(L"|" + Lines(2000, L"item"));
    CQVDocument& d = f.layout.document;
    TestArea area;
    area.measured = &d;
    d.AddArea(&area);
    const std::wstring before = f.Text();
    const size_t bound = 4 * before.size();
    CQVFindCondition condition = Condition(L"\\n", "r");
    QV_REPLACE_REQUEST request;
    request.text = L",";
    f.cursor.ReplaceAll(condition, request);
    EXPECT_EQ(request.count, 1999);
    EXPECT_EQ(d.GetLineCount(), 1);
    EXPECT_LE(area.units, bound);
    area.units = 0;
    d.Undo();
    EXPECT_EQ(f.Text(), before);
    EXPECT_LE(area.units, bound);
    area.units = 0;
    d.Redo();
    EXPECT_EQ(d.GetLineCount(), 1);
    EXPECT_LE(area.units, bound);
    d.RemoveArea(&area);
}

TEST(CQVCursorFind, ReplaceAllGivesLineMarksBackOnUndo)
{
    // Lines changed in place: undo gives each line its mark back, redo marks them again, and a
    // step taken back past the save point marks what then differs from the file.
    EditFixture f(L"|ab\ncd\nab ab\nab");
    CQVDocument& d = f.layout.document;
    ASSERT_TRUE(f.Act(L"End =x"));
    d.GetUndoList().MarkSaved();
    d.SetModified(false);
    for (int32_t i = 0; i < d.GetLineCount(); ++i)
        d.GetLine(i)->ClearFlags(QV_LINE_MODIFIED);
    auto marks = [&d] {
        std::string m;
        for (int32_t i = 0; i < d.GetLineCount(); ++i)
            m += d.GetLine(i)->HasFlag(QV_LINE_MODIFIED) ? 'M' : '-';
        return m;
    };
    CQVFindCondition condition = Condition(L"ab", "c");
    QV_REPLACE_REQUEST request;
    request.text = L"xyz";
    f.cursor.ReplaceAll(condition, request);
    EXPECT_EQ(request.count, 4);
    EXPECT_EQ(f.Text(), L"xyzx\ncd\nxyz xyz\nxyz");
    EXPECT_EQ(marks(), "M-MM");
    d.Undo();
    EXPECT_EQ(f.Text(), L"abx\ncd\nab ab\nab");
    EXPECT_EQ(marks(), "----");
    d.Redo();
    EXPECT_EQ(marks(), "M-MM");
    d.Undo();
    d.Undo();
    EXPECT_EQ(f.Text(), L"ab\ncd\nab ab\nab");
    EXPECT_EQ(marks(), "M---");
    d.Redo();
    d.Redo();
    EXPECT_EQ(f.Text(), L"xyzx\ncd\nxyz xyz\nxyz");
    EXPECT_EQ(marks(), "M-MM");
    // The save point is after the replace now: undoing it makes its lines differ from the file.
    d.GetUndoList().MarkSaved();
    d.Undo();
    EXPECT_EQ(marks(), "M-MM");
}

TEST(CQVCursorFind, ReplaceAllInABoxSearchesForward)
{
    EditFixture f(L"abc |abc\nabc abc");
    ASSERT_TRUE(f.Act(L"SA+Down SA+Right SA+Right SA+Right"));
    CQVFindCondition condition = Condition(L"abc", "sb");
    QV_REPLACE_REQUEST request;
    request.text = L"X";
    EXPECT_EQ(f.cursor.ReplaceAll(condition, request), 1);
    EXPECT_EQ(condition.Reverse, 0);
    EXPECT_EQ(f.Text(), L"abc X\nabc X");

    EditFixture none(L"abc |xyz\nabc xyz");
    ASSERT_TRUE(none.Act(L"SA+Down SA+Right SA+Right SA+Right"));
    condition = Condition(L"abc", "s");
    EXPECT_EQ(none.cursor.ReplaceAll(condition, request), 0);
    EXPECT_EQ(request.count, 0);
    EXPECT_EQ(none.UndoCount(), 0);
}

TEST(CQVCursorFind, EscapeStopsReplaceAllKeepingWhatWasDone)
{
    const std::wstring line = L"abc x abc";
    const std::wstring text = Lines(400, line);
    EditFixture f(L"|" + text);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here on
    PressEscape(GetCurrentThreadId());
    CQVFindCondition condition = Condition(L"abc", "");
    QV_REPLACE_REQUEST request;
    request.text = L"Y";
    EXPECT_EQ(f.cursor.ReplaceAll(condition, request), 1);
    // The press is spent on stopping.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    // The key is looked at after the first line: that line is done, the rest is not.
    EXPECT_EQ(request.count, 2);
    const std::wstring after = L"Y x Y" + text.substr(line.size());
    f.ExpectUndoSteps(0, 1, text, after, "stopped at once");
}

// A pattern that backtracks hard on every line takes a long while over a document: Escape stops
// the find, and nothing is selected.
TEST(CQVCursorFind, EscapeStopsALongFind)
{
    std::wstring line;
    for (int i = 0; i < 100; ++i)
        line += L"word another thing ";
    const std::wstring text = Lines(100, line);
    for (const char* flags : {"rl", "rbl"}) {
        EditFixture f(flags[1] == 'b' ? text + L"|" : L"|" + text);
        const std::wstring before = f.Marked();
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        PressEscape(GetCurrentThreadId());
        EXPECT_EQ(f.cursor.Find(Condition(L"(\\w+\\s?)*x", flags), false), QV_FIND_STOPPED) << flags;
        // The press is spent on stopping.
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << flags;
        DropEscape();
        EXPECT_EQ(f.Marked(), before) << flags;
    }
}

// One very long line (a minified file): Escape is looked at within the line as well, and what
// was done up to the stop stays, as one step.
TEST(CQVCursorFind, EscapeStopsReplaceAllWithinOneLongLine)
{
    const int count = 1000000;
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += L"abc x ";
    EditFixture f(L"|" + text);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    PressEscape(GetCurrentThreadId());
    CQVFindCondition condition = Condition(L"abc", "");
    QV_REPLACE_REQUEST request;
    request.text = L"Y";
    EXPECT_EQ(f.cursor.ReplaceAll(condition, request), 1);
    DropEscape();
    ASSERT_GE(request.count, 1);
    ASSERT_LT(request.count, count);
    std::wstring after;
    for (int i = 0; i < request.count; ++i)
        after += L"Y x ";
    after += text.substr(static_cast<size_t>(request.count) * 6);
    f.ExpectUndoSteps(0, 1, text, after, "stopped within the line");
}

TEST(CQVCursorFind, EscapeDuringALongReplaceAll)
{
    const std::wstring line = L"abc x abc";
    const int count = 60000;
    const std::wstring text = Lines(count, line);
    EditFixture f(L"|" + text);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> started{false};
    std::thread presser([&] {
        while (!started.load())
            Sleep(0);
        PressEscape(uiThread);
    });
    // A reader on another thread, as the painter and the highlight worker read while edits run.
    std::atomic<bool> done{false};
    std::atomic<bool> reading{false};
    size_t seen = 0;
    std::thread reader([&] {
        while (!done.load()) {
            {
                CSingleLock lock(f.layout.document.GetLock());
                for (int32_t i = 0; i < f.layout.document.GetLineCount(); i += 97)
                    seen += f.layout.document.GetLineText(i)[0];
            }
            reading = true;
        }
    });
    CQVFindCondition condition = Condition(L"abc", "");
    QV_REPLACE_REQUEST request;
    request.text = L"Y";
    // The replacement starts once the reader has read: on a busy machine it may otherwise not
    // have run at all before the replacement ends.
    while (!reading.load())
        Sleep(0);
    started = true;
    f.cursor.ReplaceAll(condition, request);
    presser.join();
    DropEscape();
    done = true;
    reader.join();
    EXPECT_GT(seen, 0u);
    // However far the scan got, the lines before the stop are all done and the rest untouched.
    ASSERT_EQ(request.count % 2, 0);
    const int replaced = request.count / 2;
    ASSERT_GE(replaced, 1);
    ASSERT_LE(replaced, count);
    std::wstring after = Lines(replaced, L"Y x Y");
    if (replaced < count)
        after += L"\n" + Lines(count - replaced, line);
    f.ExpectUndoSteps(0, 1, text, after, "stopped on the way");
}

namespace {

// The carried state and the attribute bytes of every line, each line read in the order given
// (the lines' own order when none is).
std::vector<std::string> Colours(CQVDocument& d, std::vector<int32_t> order = {})
{
    if (order.empty())
        for (int32_t i = 0; i < d.GetLineCount(); ++i)
            order.push_back(i);
    std::vector<std::string> colours(static_cast<size_t>(d.GetLineCount()));
    for (int32_t line : order) {
        const uint8_t* attributes = d.GetLineAttributes(line);
        std::string& c = colours[static_cast<size_t>(line)];
        c = std::to_string(d.GetLine(line)->GetParserState()) + ":";
        for (int32_t i = 0; i < d.GetLineLength(line); ++i)
            c += static_cast<char>('0' + attributes[i]);
    }
    return colours;
}

void UseCComments(EditFixture& f)
{
    f.layout.format.GetRecord().LineComments = {L"//"};
    f.layout.format.GetRecord().BlockCommentStarts = {L"/*"};
    f.layout.format.GetRecord().BlockCommentEnds = {L"*/"};
    f.layout.Apply();
}

}  // namespace

TEST(CQVCursorFind, ReplaceAllColoursAsAFreshParse)
{
    // Replace all leaves its lines to be parsed when they are read: in whatever order they are
    // read, a replacement that opens or closes a block comment colours the lines below it as a
    // fresh parse of the same text does, and so do undo, redo and an edit after it.
    const std::wstring text = L"a X b\nc \"d\" e\nf Y g\nh // i\nj X \"k\"\nl\nm Y\nn";
    const struct {
        const char* what;
        const wchar_t* pattern;
        const wchar_t* replacement;
        std::vector<int32_t> order;
    } cases[] = {
        {"opens comments, read top down", L"X", L"/*", {}},
        {"opens comments, read bottom up", L"X", L"/*", {7, 6, 5, 4, 3, 2, 1, 0}},
        {"opens comments, a line below first", L"X", L"/*", {5, 1, 7, 0, 2, 3, 4, 6}},
        {"opens and closes them", L"[XY]", L"*/ /*", {3, 7, 0, 1, 2, 4, 5, 6}},
        {"a string left open", L"X", L"\"", {6, 0, 1, 2, 3, 4, 5, 7}},
    };
    for (const auto& c : cases) {
        EditFixture f(L"|" + text);
        UseCComments(f);
        CQVDocument& d = f.layout.document;
        const std::vector<std::string> colours = Colours(d);
        CQVFindCondition condition = Condition(c.pattern, c.pattern[0] == L'[' ? "r" : "");
        QV_REPLACE_REQUEST request;
        request.text = c.replacement;
        f.cursor.ReplaceAll(condition, request);
        const std::wstring after = f.Text();
        EditFixture fresh(L"|" + after);
        UseCComments(fresh);
        EXPECT_EQ(Colours(d, c.order), Colours(fresh.layout.document)) << c.what;

        d.Undo();
        EXPECT_EQ(Colours(d, c.order), colours) << c.what << ", undone";
        d.Redo();
        // An edit near the end, with the lines above not read since the redo.
        f.Place(6, 0);
        ASSERT_TRUE(f.Act(L"=/*")) << c.what;
        fresh.Load(L"|" + f.Text());
        EXPECT_EQ(Colours(d, c.order), Colours(fresh.layout.document)) << c.what << ", edited after";
    }
}
