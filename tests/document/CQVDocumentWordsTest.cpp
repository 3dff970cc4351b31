// Word pick-up for completion: word runs, Japanese runs cut where the script changes, the caret
// line, control characters, the format's switches, the size limit, and a pick-up on another
// thread while the document is edited.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdExchangeLines.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVCmdReplaceLines.h"
#include "settings/CQVKeywordTable.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/document/DocumentTestDoubles.h"

namespace {

// Picks words into a fresh table and sorts them, so that results compare without regard to the
// table's order. With the default caret line of -1 no line is left out.
std::vector<std::wstring> Picked(CQVDocument& doc, int32_t caretLine = -1)
{
    CQVKeywordTable table;
    doc.PickupWord(&table, caretLine);
    std::vector<std::wstring> words;
    table.GetWords(words);
    std::sort(words.begin(), words.end());
    return words;
}

using Words = std::vector<std::wstring>;

TEST(CQVDocumentWordsTest, PicksWordRunsAndJapaneseRuns)
{
    const std::wstring fifty(50, L'a'), fiftyOne(51, L'b');
    // Words of 2 to 50 characters are kept: "x" and the run of 51 are dropped, and so is "2nd",
    // which starts with a digit. Japanese text is cut where the script changes, and neighbouring
    // pieces are also joined in pairs: コーヒー, を, 飲, む gives コーヒー, コーヒーを, を飲 and 飲む, the single
    // characters being dropped.
    const struct {
        std::wstring text;
        // Goes into InputSupportFlag. Adding 0x80 to 127 turns the Japanese runs off, so 変換する
        // yields nothing.
        uint32_t flag;
        int32_t caretLine;
        // An empty list can mean that the whole text was refused: the control character \x01 in
        // one line also costs "ok" and "more" on the others. A tab does not have this effect and
        // just separates words.
        Words words;
    } cases[] = {
        {L"count2 _tmp 2nd x", 127, -1, {L"_tmp", L"count2"}},
        {fifty + L" " + fiftyOne, 127, -1, {fifty}},
        {L"変換する", 127, -1, {L"する", L"変換", L"変換する"}},
        {L"コーヒーを飲む", 127, -1, {L"コーヒー", L"コーヒーを", L"を飲", L"飲む"}},
        {L"変換する", 127 | 0x80, -1, {}},
        {L"word\r\nlocal\r\nword", 127, 1, {L"word"}},
        {L"Foo foo", 127, -1, {L"Foo", L"foo"}},
        {L"ok\r\nab\x01" L"cd\r\nmore", 127, -1, {}},
        {L"tab\tseparated", 127, -1, {L"separated", L"tab"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        TestFormat format;
        format.settings.InputSupportFlag = c.flag;
        CQVDocument doc;
        doc.SetFormat(&format);
        SetDocText(doc, c.text);
        // The rows list their words in reading order, so they are sorted the same way as Picked
        // sorts its result.
        Words expected = c.words;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Picked(doc, c.caretLine), expected) << "case " << n++;
    }

    // Without case the table files "Foo" and "foo" as one word.
    TestFormat format;
    // Adding 0x100 makes the table ignore case.
    format.settings.InputSupportFlag = 127 | 0x100;
    CQVDocument doc;
    doc.SetFormat(&format);
    SetDocText(doc, L"Foo foo");
    EXPECT_EQ(Picked(doc).size(), 1u);
}

TEST(CQVDocumentWordsTest, FilesAboveTheLimitAreNotScanned)
{
    ScratchFolder folder;
    const struct {
        // The limit is inclusive: a file of exactly that size is still scanned, and one byte more
        // gives no words.
        uint64_t size;
        size_t words;
    } cases[] = {{CQVDocument::kPickupFileLimit, 1}, {CQVDocument::kPickupFileLimit + 1, 0}};
    for (const auto& c : cases) {
        const std::wstring path = folder / L"big.txt";
        ASSERT_TRUE(WriteBytes(path, std::string(static_cast<size_t>(c.size), 'a')));
        CQVDocument doc;
        // The text in memory is the same short word in both rows, so the size of the file at the
        // path decides the result.
        SetDocText(doc, L"word");
        doc.SetPathName(path);
        EXPECT_EQ(Picked(doc).size(), c.words) << c.size;
    }
}

// A closed document's text is copied for its words only while it is within the limit, whatever
// its file on disk holds by now (shrunk, or deleted by another program).
TEST(CQVDocumentWordsTest, AClosedDocumentLargerThanTheLimitIsNotCopied)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"shrunk.txt";
    // One byte on disk is far below the limit, so a refusal can come from the text in memory
    // alone.
    ASSERT_TRUE(WriteBytes(path, "a"));
    std::wstring full;
    // The sums work out when line breaks are not counted and the limit is 1024 * 1024: 1024 lines
    // of 1023 characters make 1047552, another 1024 reach 1048576 exactly, and 1025 pass it by
    // one.
    const std::wstring line(1023, L'a');
    for (uint64_t n = 0; n < CQVDocument::kPickupFileLimit / 1024; ++n)
        full += line + L"\r\n";  // 1023 characters a line and the line break
    const struct {
        const char* what;
        std::wstring text;
        bool copied;
    } cases[] = {
        {"at the limit", full + std::wstring(1024, L'b'), true},
        {"past the limit", full + std::wstring(1025, L'b'), false},
    };
    for (const auto& c : cases) {
        CQVDocument doc;
        SetDocText(doc, c.text);
        doc.SetPathName(path);
        std::vector<std::wstring> lines;
        EXPECT_EQ(doc.CopyLinesForWords(lines), c.copied) << c.what;
        // A refusal must leave the list empty, not partly filled.
        EXPECT_EQ(lines.empty(), !c.copied) << c.what;
    }
}

// Makes a whole copy and, if asked, the mark that CopyLinesChangedSince later needs to tell what
// changed after it. The check is an EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::vector<std::wstring> Copied(CQVDocument& doc, QV_TEXT_MARK* mark = nullptr)
{
    std::vector<std::wstring> lines;
    EXPECT_TRUE(doc.CopyLinesForWords(lines, mark));
    return lines;
}

// Lets a command be built right in the call. The temporary lives until the full expression ends,
// so its address stays valid while ExecuteCommand runs.
void Execute(CQVDocument& doc, CQVCmdBase&& command) { doc.ExecuteCommand(&command); }

// A copy of the text brought up to date with the lines changed since it was made is the text
// now, and only lines the changes touched are copied again.
TEST(CQVDocumentWordsTest, ACopyFollowsTheChangedLines)
{
    const std::wstring text = L"l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5";
    const struct {
        const char* what;
        std::function<void(CQVDocument&)> change;
        // False means that the document cannot list the changes, as after a clear or a load, and a
        // whole copy is needed.
        bool known;
        std::vector<int32_t> copied;  // the lines copied again, by their index now
    } cases[] = {
        {"nothing", [](CQVDocument&) {}, true, {}},
        {"a letter typed", [](CQVDocument& d) { Execute(d, CQVCmdInsert(MakeTextPos(2, 3), L"x", 1)); }, true, {3}},
        {"a line broken", [](CQVDocument& d) { Execute(d, CQVCmdInsert(MakeTextPos(1, 1), L"\r\n", 2)); }, true, {1, 2}},
        {"a line put in front", [](CQVDocument& d) { Execute(d, CQVCmdInsert(MakeTextPos(0, 2), L"new\r\n", 5)); },
         true, {2, 3}},
        {"lines deleted", [](CQVDocument& d) { Execute(d, CQVCmdDelete(MakeTextPos(1, 1), MakeTextPos(1, 4))); }, true,
         {1}},
        {"a delete taking the line end",
         [](CQVDocument& d) { Execute(d, CQVCmdDelete(MakeTextPos(0, 2), MakeTextPos(9, 2))); }, true, {2}},
        {"a replace", [](CQVDocument& d) { Execute(d, CQVCmdReplace(MakeTextPos(0, 5), MakeTextPos(2, 5), L"zz", 2)); },
         true, {5}},
        {"a replace all in lines",
         [](CQVDocument& d) {
             CQVCmdReplaceLines all;
             all.Add(1, 0, L"l", 1, L"L", 1);
             all.Add(4, 0, L"l", 1, L"L", 1);
             Execute(d, std::move(all));
         },
         true, {1, 4}},
        {"lines exchanged",
         [](CQVDocument& d) {
             CQVCmdExchangeLines exchange;
             exchange.Add(1, 2, {new CQVLine(L"a", 1, QV_EOL_CRLF), new CQVLine(L"b", 1, QV_EOL_CRLF),
                                 new CQVLine(L"c", 1, QV_EOL_CRLF)});
             Execute(d, std::move(exchange));
         },
         true, {1, 2, 3}},
        {"two changes, the later moving the earlier",
         [](CQVDocument& d) {
             Execute(d, CQVCmdInsert(MakeTextPos(2, 4), L"y", 1));
             Execute(d, CQVCmdInsert(MakeTextPos(0, 1), L"a\r\nb\r\n", 6));
         },
         true, {1, 2, 3, 6}},
        {"typed, then undone", [](CQVDocument& d) {
             Execute(d, CQVCmdInsert(MakeTextPos(2, 3), L"x\r\nz", 4));
             d.Undo();
         },
         true, {3}},
        {"cleared", [](CQVDocument& d) { d.Clear(); }, false, {}},
        {"a load",
         [](CQVDocument& d) {
             // In the loading state the text goes in through InsertText directly, without a
             // command.
             d.SetLoadState(QV_LOAD_LOADING);
             QV_TEXT_POS end = MakeTextPos(-1, -1);
             d.InsertText(end, L"more", 4, QV_EOL_NONE, nullptr, nullptr, 0, 0, 0);
             d.SetLoadState(QV_LOAD_IDLE);
         },
         false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQVDocument doc;
        SetDocText(doc, text);
        QV_TEXT_MARK mark;
        // The copy and its mark are taken before the change, as the starting point for the update.
        std::vector<std::wstring> copy = Copied(doc, &mark);
        c.change(doc);
        QV_CHANGED_LINES changed;
        ASSERT_EQ(doc.CopyLinesChangedSince(mark, changed), c.known);
        if (!c.known)
            continue;
        std::vector<int32_t> copied;
        for (const auto& line : changed.lines)
            copied.push_back(line.first);
        EXPECT_EQ(copied, c.copied);
        ASSERT_TRUE(CQVDocument::ApplyChangedLines(copy, changed));
        // The updated copy must equal a whole copy made now, which also shows that untouched lines
        // were moved to the right index.
        EXPECT_EQ(copy, Copied(doc));
        // From there on, the next change follows as well.
        Execute(doc, CQVCmdInsert(MakeTextPos(0, 0), L"w", 1));
        // The field now is the mark that belongs to the updated copy, so updates can be chained
        // without another whole copy.
        ASSERT_TRUE(doc.CopyLinesChangedSince(changed.now, changed));
        ASSERT_TRUE(CQVDocument::ApplyChangedLines(copy, changed));
        EXPECT_EQ(copy, Copied(doc));
    }
}

// Changes beyond those a document keeps, or a mark that does not fit the run of changes, leave
// the copy to be made whole again.
TEST(CQVDocumentWordsTest, TooManyChangesAskForAWholeCopy)
{
    CQVDocument doc;
    SetDocText(doc, L"a\r\nb");
    QV_TEXT_MARK mark;
    Copied(doc, &mark);
    QV_CHANGED_LINES changed;
    // 2000 separate insertions are more than the document keeps, so the first mark can no longer
    // be followed.
    for (int i = 0; i < 2000; ++i)
        Execute(doc, CQVCmdInsert(MakeTextPos(0, i % 2), L"x", 1));
    EXPECT_FALSE(doc.CopyLinesChangedSince(mark, changed));
    // A whole copy brings a new mark, from which changes can be followed again.
    std::vector<std::wstring> copy = Copied(doc, &mark);
    Execute(doc, CQVCmdInsert(MakeTextPos(0, 0), L"y", 1));
    EXPECT_TRUE(doc.CopyLinesChangedSince(mark, changed));
    // A mark the document never gave (another document's, or one taken at another text) is
    // refused, not applied.
    const struct {
        const char* what;
        int32_t lineCount;
        uint32_t serial;
    } foreign[] = {
        {"another line count", 7, mark.serial},
        {"another text at the same change", mark.lineCount, mark.serial - 1},
    };
    for (const auto& f : foreign) {
        SCOPED_TRACE(f.what);
        // Starts from a valid mark and alters one field per row, so either mismatch must be enough
        // for a refusal. The document has 2 lines, not 7.
        QV_TEXT_MARK other = mark;
        other.lineCount = f.lineCount;
        other.serial = f.serial;
        EXPECT_FALSE(doc.CopyLinesChangedSince(other, changed));
    }
}

// A copy kept up to date by changes alone, on one thread, while another edits the document.
TEST(CQVDocumentWordsTest, ACopyFollowsChangesMadeOnAnotherThread)
{
    CQVDocument doc;
    SetDocText(doc, L"a0\r\nb1\r\nc2\r\nd3\r\ne4");
    QV_TEXT_MARK mark;
    std::vector<std::wstring> copy = Copied(doc, &mark);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 3000; ++i) {
            // Multiplying by 7 spreads the edits over the lines, and max keeps the divisor from
            // being 0.
            const int32_t line = (i * 7) % std::max(1, doc.GetLineCount());
            // In three steps one line is put in, one is taken out while more than three remain,
            // and one is edited in place, so the text stays short and lines keep moving.
            if (i % 3 == 0)
                Execute(doc, CQVCmdInsert(MakeTextPos(0, line), L"q\r\n", 3));
            else if (i % 3 == 1 && doc.GetLineCount() > 3)
                Execute(doc, CQVCmdDelete(MakeTextPos(0, line), MakeTextPos(0, line + 1)));
            else
                Execute(doc, CQVCmdInsert(MakeTextPos(1, line), L"zz", 2));
        }
        done = true;
    });
    // The copy and its mark must move on together. If the changes are not known or do not fit,
    // both are replaced by a whole copy, which also discards whatever a failed update left.
    const auto follow = [&] {
        QV_CHANGED_LINES changed;
        if (doc.CopyLinesChangedSince(mark, changed) && CQVDocument::ApplyChangedLines(copy, changed))
            mark = changed.now;
        else
            copy = Copied(doc, &mark);
    };
    while (!done)
        follow();
    editor.join();
    // The editor may have made changes after the last round of the loop, so one more is needed
    // once it has ended.
    follow();
    EXPECT_EQ(copy, Copied(doc));
}

TEST(CQVDocumentWordsTest, PickupOnAWorkerWhileTheDocumentIsEdited)
{
    CQVDocument doc;
    std::wstring text;
    for (int i = 0; i < 2000; ++i)
        text += L"alpha beta gamma\r\n";
    SetDocText(doc, text);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<bool> wrong{false};
    std::thread worker([&] {
        CQVKeywordTable table;
        while (!stop) {
            doc.PickupWord(&table, -1);
            std::vector<std::wstring> words;
            table.GetWords(words);
            // The text holds alpha, beta and gamma throughout, so fewer than three words means a
            // pick-up saw a broken text. More is fine, since "delta" comes in with the edits.
            if (words.size() < 3)
                wrong = true;
            ++rounds;
        }
    });
    // Goes on past 400 edits until the worker has finished three rounds, so the two are sure to
    // overlap even when the worker starts late.
    for (int i = 0; i < 400 || rounds < 3; ++i) {
        CQVCmdInsert insert(MakeTextPos(0, i % 50), L"delta\r\n", 7);
        doc.ExecuteCommand(&insert);
        // Odd steps are undone at once, so the worker meets lines being removed as well as added,
        // and half of the insertions stay.
        if (i % 2)
            doc.Undo();
    }
    stop = true;
    // The worker uses the document and the flags on this stack, so it is joined before the result
    // is read and they go away.
    worker.join();
    EXPECT_FALSE(wrong);
}

}  // namespace
