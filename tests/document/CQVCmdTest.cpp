// Undo commands: the edge cases of each command, and random edit scripts that must undo and
// redo exactly.
#include <gtest/gtest.h>
#include <functional>
#include <atomic>
#include <random>
#include <thread>
#include "base/SingleLock.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdEOL.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVCmdReplace.h"
#include "tests/document/DocumentTestDoubles.h"
#include "tests/document/EditScripts.h"
#include "text/CQVText.h"

namespace {

std::unique_ptr<CQVCmdBase> InsertCmd(int32_t column, int32_t line, const std::wstring& text)
{
    return std::make_unique<CQVCmdInsert>(MakeTextPos(column, line), text.c_str(), static_cast<int32_t>(text.size()));
}

}  // namespace

TEST(CQVCmdTest, EmptyGroupIsNotApplicable)
{
    CQVCmdBlock group;
    EXPECT_FALSE(group.IsApplicable());
    group.Add(InsertCmd(0, 0, L"a"));
    EXPECT_TRUE(group.IsApplicable());
}

TEST(CQVCmdTest, GroupUndoRunsTheInversesLastFirst)
{
    CQVDocument doc;
    RecordingEventer ev;
    doc.AddEventer(&ev);
    CQVCmdBlock group;
    group.Add(InsertCmd(0, 0, L"abc"));
    group.Add(InsertCmd(1, 0, L"X"));  // depends on the first insert
    group.Add(InsertCmd(-1, 0, L"\nZ"));
    doc.ExecuteCommand(&group);
    EXPECT_EQ(DocText(doc), L"aXbc\nZ");
    EXPECT_EQ(ev.Count("text"), 1u);  // one merged notice for the group
    doc.Undo();
    EXPECT_EQ(DocText(doc), L"");
    EXPECT_EQ(doc.GetLineCount(), 1);
    doc.Redo();
    EXPECT_EQ(DocText(doc), L"aXbc\nZ");
}

TEST(CQVCmdTest, TypedTabWithSpaceTabInsertsBlanksToTheNextStop)
{
    struct Case {
        int32_t column;
        int32_t blanks;
    } cases[] = {{5, 3}, {8, 4}, {0, 4}, {3, 1}};
    for (const Case& c : cases) {
        TestFormat format;
        CQVDocument doc;
        format.settings.SpaceTab = 1;
        doc.SetFormat(&format);
        SetDocText(doc, L"0123456789");
        CQVCmdInsert tab(MakeTextPos(c.column, 0), L"\t", 1, 0, 1);
        doc.ExecuteCommand(&tab);
        EXPECT_EQ(doc.GetLineLength(0), 10 + c.blanks) << c.column;
        doc.Undo();
        EXPECT_EQ(DocText(doc), L"0123456789");
    }
}

TEST(CQVCmdTest, TypedTabInAProportionalFontCountsWideCharactersTwice)
{
    TestFormat format;
    CQVDocument doc;
    format.settings.SpaceTab = 1;
    format.settings.FontPitchAndFamily = 0x02;
    doc.SetFormat(&format);
    SetDocText(doc, L"\x3042" L"b");
    CQVCmdInsert tab(MakeTextPos(2, 0), L"\t", 1, 0, 1);  // three cells before the caret
    doc.ExecuteCommand(&tab);
    EXPECT_EQ(doc.GetLineLength(0), 3);

    CQVDocument doc2;
    doc2.SetFormat(&format);
    SetDocText(doc2, L"\xD842\xDFB7");  // one character of two cells, in two units
    CQVCmdInsert tab2(MakeTextPos(2, 0), L"\t", 1, 0, 1);
    doc2.ExecuteCommand(&tab2);
    EXPECT_EQ(doc2.GetLineLength(0), 4);
}

TEST(CQVCmdTest, BufferIsCutAtEveryKindOfLineEnd)
{
    CQVDocument doc;
    doc.SetDefaultLineEnd(QV_EOL_LF);
    RecordingEventer ev;
    doc.AddEventer(&ev);
    CQVCmdInsert cmd(MakeTextPos(0, 0), L"a\r\nb", 4);
    doc.ExecuteCommand(&cmd);
    EXPECT_EQ(doc.GetLineCount(), 2);
    EXPECT_EQ(doc.GetLineEnd(0), QV_EOL_CRLF);
    EXPECT_EQ(doc.GetMixedLineEnds(), 1);
    EXPECT_EQ(ev.Count("eol:0:1"), 1u);

    CQVDocument doc2;
    CQVCmdInsert all(MakeTextPos(0, 0), L"1\n\r2\n3\r4\r\n5", 11);
    doc2.ExecuteCommand(&all);
    EXPECT_EQ(DocText(doc2), L"1\n\r2\n3\r4\r\n5");
    std::vector<int32_t> kinds = LineEnds(doc2);
    kinds.pop_back();
    EXPECT_EQ(kinds, (std::vector<int32_t>{QV_EOL_LFCR, QV_EOL_LF, QV_EOL_CR, QV_EOL_CRLF}));
}

TEST(CQVCmdTest, TrailingNulIsNotStored)
{
    CQVDocument doc;
    const wchar_t text[] = L"ab";
    CQVCmdInsert cmd(MakeTextPos(0, 0), text, 3);
    doc.ExecuteCommand(&cmd);
    EXPECT_EQ(doc.GetLineLength(0), 2);
}

TEST(CQVCmdTest, UndoingAMultiLineDeleteReinsertsTheMiddleLineObjects)
{
    CQVDocument doc;
    SetDocText(doc, L"aaaa\nbbbb\ncccc\ndddd\neeee");
    CQVLine* b = doc.GetLine(1);
    CQVLine* c = doc.GetLine(2);
    CQVCmdDelete del(MakeTextPos(2, 0), MakeTextPos(2, 3));
    doc.ExecuteCommand(&del);
    EXPECT_EQ(DocText(doc), L"aadd\neeee");
    doc.Undo();
    EXPECT_EQ(DocText(doc), L"aaaa\nbbbb\ncccc\ndddd\neeee");
    EXPECT_EQ(doc.GetLine(1), b);
    EXPECT_EQ(doc.GetLine(2), c);
    doc.Redo();
    EXPECT_EQ(DocText(doc), L"aadd\neeee");
}

TEST(CQVCmdTest, ReplaceWithEmptyTextHasNoInsertPart)
{
    CQVDocument doc;
    SetDocText(doc, L"hello world");
    CQVCmdReplace rep(MakeTextPos(5, 0), MakeTextPos(11, 0), L"", 0);
    EXPECT_EQ(rep.GetInsertPart(), nullptr);
    std::unique_ptr<CQVCmdBase> inverse = rep.Execute(&doc, true);
    EXPECT_EQ(DocText(doc), L"hello");
    auto* inv = dynamic_cast<CQVCmdReplace*>(inverse.get());
    ASSERT_NE(inv, nullptr);
    EXPECT_NE(inv->GetInsertPart(), nullptr);
    EXPECT_EQ(inv->GetDeletePart(), nullptr);
    inverse->Execute(&doc, false);
    EXPECT_EQ(DocText(doc), L"hello world");
}

TEST(CQVCmdTest, ReplaceGivenEndFirstReplacesTheSameRange)
{
    CQVDocument doc;
    SetDocText(doc, L"abcdef");
    CQVCmdReplace rep(MakeTextPos(4, 0), MakeTextPos(1, 0), L"XY", 2);
    doc.ExecuteCommand(&rep);
    EXPECT_EQ(DocText(doc), L"aXYef");
    doc.Undo();
    EXPECT_EQ(DocText(doc), L"abcdef");
}

TEST(CQVCmdTest, DocumentWideLineEndChangeIsUndone)
{
    CQVDocument doc;
    RecordingEventer ev;
    doc.AddEventer(&ev);
    CQVCmdEOL cmd(-1, QV_EOL_LF, 1);
    doc.ExecuteCommand(&cmd);
    EXPECT_EQ(doc.GetDefaultLineEnd(), QV_EOL_LF);
    EXPECT_EQ(doc.GetMixedLineEnds(), 1);
    EXPECT_EQ(ev.Count("eol:0:1"), 1u);  // two notices merged by the command
    doc.Undo();
    EXPECT_EQ(doc.GetDefaultLineEnd(), QV_EOL_CRLF);
    EXPECT_EQ(doc.GetMixedLineEnds(), 0);
}

TEST(CQVCmdTest, LineEndChangeOfOneLineRestoresKindAndMark)
{
    CQVDocument doc;
    SetDocText(doc, L"a\nb");
    CQVCmdEOL cmd(0, QV_EOL_CR, 1);
    doc.ExecuteCommand(&cmd);
    EXPECT_EQ(doc.GetLineEnd(0), QV_EOL_CR);
    EXPECT_TRUE(doc.GetLine(0)->HasFlag(QV_LINE_MODIFIED));
    doc.Undo();
    EXPECT_EQ(doc.GetLineEnd(0), QV_EOL_LF);
    EXPECT_FALSE(doc.GetLine(0)->HasFlag(QV_LINE_MODIFIED));

    CQVCmdEOL gone(7, QV_EOL_CR, 1);  // a line that does not exist: no change, no undo step
    doc.ExecuteCommand(&gone);
    EXPECT_EQ(doc.GetUndoList().GetCount(), 1);
    EXPECT_TRUE(doc.CanRedo());
}

TEST(CQVCmdTest, TextBlockInsertKeepsEachLinesKind)
{
    CQVDocument doc;
    CQVText* text = new CQVText;
    text->AddLine(L"one", 3, QV_EOL_CR);
    text->AddLine(L"two", 3, QV_EOL_LFCR);
    text->AddLine(L"three", 5, QV_EOL_NONE);
    CQVCmdInsert cmd(MakeTextPos(0, 0), text);
    EXPECT_TRUE(cmd.ChangesLineCount());
    doc.ExecuteCommand(&cmd);
    EXPECT_EQ(DocText(doc), L"one\rtwo\n\rthree");
    doc.Undo();
    EXPECT_EQ(DocText(doc), L"");
}

TEST(CQVCmdTest, EmptyLineCommandAddsALineAfterThePreviousOne)
{
    CQVDocument doc;
    SetDocText(doc, L"a\r\nb");
    CQVCmdInsert cmd(MakeTextPos(0, 1));
    doc.ExecuteCommand(&cmd);
    EXPECT_EQ(DocText(doc), L"a\r\n\r\nb");
    doc.Undo();
    EXPECT_EQ(DocText(doc), L"a\r\nb");
}

TEST(CQVCmdTest, GroupThatKeepsTheLineCountSuspendsBookmarkShifts)
{
    class Probe : public CQVCmdBase {
    public:
        bool seen = false;
        Probe() : CQVCmdBase(QV_CMD_INSERT) {}
        std::unique_ptr<CQVCmdBase> Execute(CQVDocument* d, bool) override
        {
            seen = d->IsBookmarkShiftSuspended();
            return nullptr;
        }
    };
    CQVDocument doc;
    auto probe = std::make_unique<Probe>();
    Probe* p = probe.get();
    CQVCmdBlock group;
    group.Add(std::move(probe));
    doc.ExecuteCommand(&group);
    EXPECT_TRUE(p->seen);
    EXPECT_FALSE(doc.IsBookmarkShiftSuspended());
}

TEST(CQVCmdTest, PositionsPastTheLineEndUndoExactly)
{
    struct Case {
        const wchar_t* text;
        std::function<std::unique_ptr<CQVCmdBase>()> make;
        const wchar_t* after;
    } cases[] = {
        // A delete whose start lies past its line's end removes from the line's end.
        {L"ab\ncd\nef", [] { return std::make_unique<CQVCmdDelete>(MakeTextPos(9, 0), MakeTextPos(1, 1)); },
         L"abd\nef"},
        // An insert that adds nothing past the end must not take the line end on undo.
        {L"ab\ncd", [] { return std::make_unique<CQVCmdInsert>(MakeTextPos(9, 0), new CQVText); }, L"ab\ncd"},
        {L"ab\ncd", [] { return std::make_unique<CQVCmdInsert>(MakeTextPos(9, 0), L"", 0); }, L"ab\ncd"},
    };
    for (const Case& c : cases) {
        CQVDocument doc;
        SetDocText(doc, c.text);
        std::unique_ptr<CQVCmdBase> cmd = c.make();
        doc.ExecuteCommand(cmd.get());
        EXPECT_EQ(DocText(doc), c.after) << c.text;
        doc.Undo();
        EXPECT_EQ(DocText(doc), c.text);
    }
}

TEST(CQVCmdTest, PastedTextAfterALineEndKeepsTheAutomaticIndentInFront)
{
    TestFormat format;
    CQVDocument doc;
    format.settings.Indent = QV_INDENT_BLOCK;
    doc.SetFormat(&format);
    SetDocText(doc, L"\tx");
    CQVCmdInsert cmd(MakeTextPos(2, 0), L"\ny\nz", 5, 1, 0);
    doc.ExecuteCommand(&cmd);
    EXPECT_EQ(DocText(doc), L"\tx\n\ty\nz");
    doc.Undo();
    EXPECT_EQ(DocText(doc), L"\tx");
}

// Pasting many lines into a long line, its undo and its redo measure the long line's text a
// bounded number of times, not once for every pasted line.
TEST(CQVCmdTest, ManyLinesPastedIntoALongLineCostWhatTheyChange)
{
    std::wstring pasted;
    for (int i = 0; i < 1000; ++i)
        pasted += L"ab\r\n";
    pasted += L"end";
    const std::wstring line(20000, L'x');
    const struct {
        const char* what;
        std::function<std::unique_ptr<CQVCmdBase>()> make;
    } cases[] = {
        {"a buffer", [&] { return InsertCmd(10, 0, pasted); }},
        {"a text block", [&] {
             auto* text = new CQVText;
             text->SetText(pasted.c_str(), static_cast<int32_t>(pasted.size()));
             return std::make_unique<CQVCmdInsert>(MakeTextPos(10, 0), text);
         }},
    };
    for (const auto& c : cases) {
        CQVDocument doc;
        TestArea area;
        area.measured = &doc;
        doc.AddArea(&area);
        SetDocText(doc, line);
        const size_t bound = 4 * (line.size() + pasted.size());
        area.units = 0;
        auto cmd = c.make();
        doc.ExecuteCommand(cmd.get());
        EXPECT_EQ(doc.GetLineCount(), 1001) << c.what;
        EXPECT_LE(area.units, bound) << c.what;
        area.units = 0;
        doc.Undo();
        EXPECT_EQ(DocText(doc), line) << c.what;
        EXPECT_LE(area.units, bound) << c.what << ", undone";
        area.units = 0;
        doc.Redo();
        EXPECT_EQ(DocText(doc), line.substr(0, 10) + pasted + line.substr(10)) << c.what;
        EXPECT_LE(area.units, bound) << c.what << ", redone";
        doc.RemoveArea(&area);
    }
}

// A group of deletes that each join the next line onto one line (lines joined one by one), its
// undo and its redo parse the growing line a bounded number of times, not once for every member,
// and leave its colours, the text's width and the separated-value columns as a change of that
// text made at once would.
TEST(CQVCmdTest, AGroupJoiningLinesOntoOneLineCostsWhatItChanges)
{
    const int kLines = 400;
    std::wstring text;
    for (int i = 0; i < kLines; ++i)
        text += (i ? L"\r\n" : L"") + std::wstring(i == 150 ? L"x/*y," : L"ab,cd");
    // The first 300 lines become one; the comment opened on line 150 goes on into the lines left.
    std::wstring joined;
    for (int i = 0; i < 300; ++i)
        joined += i == 150 ? L"x/*y," : L"ab,cd";
    const struct {
        const char* what;
        int32_t displayMode;
    } cases[] = {{"normal", QV_DISPLAY_NORMAL}, {"separated values", QV_DISPLAY_CSV}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFormat format;
        format.settings.DisplayMode = c.displayMode;
        CQVDocument doc;
        TestArea area;
        doc.AddArea(&area);
        doc.SetFormat(&format);
        SetDocText(doc, text);
        for (int32_t i = 0; i < doc.GetLineCount(); ++i)
            doc.GetLineAttributes(i);
        CQVCmdBlock group;
        int32_t length = doc.GetLineLength(0);
        for (int i = 1; i < 300; ++i) {
            group.Add(std::make_unique<CQVCmdDelete>(MakeTextPos(length, 0), MakeTextPos(0, 1)));
            length += doc.GetLineLength(i);
        }
        const size_t bound = 4 * text.size();
        const auto check = [&](const char* step, const std::function<void()>& run, const std::wstring& line0,
                               int32_t lineCount, uint8_t afterJoined) {
            format.parsedUnits = 0;
            run();
            EXPECT_LE(format.parsedUnits, bound) << step;
            EXPECT_EQ(std::wstring(doc.GetLineText(0), doc.GetLineLength(0)), line0) << step;
            EXPECT_EQ(doc.GetLineCount(), lineCount) << step;
            for (int32_t i = 0; i < doc.GetLineCount(); ++i)
                doc.GetLineAttributes(i);
            EXPECT_LE(format.parsedUnits, bound) << step << ", colours read";
            EXPECT_EQ(doc.GetLineAttributes(lineCount - 1)[0], afterJoined) << step;
        };
        check("run", [&] { doc.ExecuteCommand(&group); }, joined, kLines - 299, 5);
        // The joined line is as wide as its text (in cells, one more for the caret), or holds a
        // column for every separator in it.
        if (c.displayMode == QV_DISPLAY_NORMAL)
            EXPECT_EQ(doc.GetTextWidth(), static_cast<int32_t>(joined.size()) + 1);
        else
            EXPECT_EQ(doc.GetColumnCount(), 301);
        check("undo", [&] { doc.Undo(); }, L"ab,cd", kLines, 5);
        EXPECT_EQ(DocText(doc), text);
        EXPECT_EQ(doc.GetLineAttributes(150)[1], 3);  // the comment opens where it was typed
        EXPECT_EQ(doc.GetLineAttributes(149)[0], 0);
        check("redo", [&] { doc.Redo(); }, joined, kLines - 299, 5);
        doc.RemoveArea(&area);
    }
}

namespace {

// What a save does to the marks: the lines match the file, and the history learns the save point.
void Save(CQVDocument& doc)
{
    for (int32_t i = 0; i < doc.GetLineCount(); ++i)
        doc.GetLine(i)->ClearFlags(QV_LINE_MODIFIED);
    doc.GetUndoList().MarkSaved();
    doc.SetModified(false);
}

bool Marked(CQVDocument& doc, int32_t line)
{
    return doc.GetLine(line)->HasFlag(QV_LINE_MODIFIED);
}

}  // namespace

TEST(CQVCmdTest, SaveDistanceDecidesTheLineMarksOfUndoAndRedo)
{
    CQVDocument doc;
    SetDocText(doc, L"abc\nxyz");
    CQVCmdInsert typed(MakeTextPos(1, 0), L"Q", 1);
    doc.ExecuteCommand(&typed);
    Save(doc);
    doc.Undo();  // the text now differs from the saved file: the line is marked again
    EXPECT_TRUE(Marked(doc, 0));
    EXPECT_TRUE(doc.IsModified());
    doc.Redo();  // back at the saved text: the piece brings back the mark it had then
    EXPECT_FALSE(Marked(doc, 0));
    EXPECT_FALSE(doc.IsModified());

    // A line end added after the save: undoing and redoing around a save made in between.
    CQVDocument doc2;
    SetDocText(doc2, L"abc\nxyz");
    CQVCmdInsert enter(MakeTextPos(3, 0), L"\n", 1);
    doc2.ExecuteCommand(&enter);
    doc2.Undo();
    Save(doc2);   // saved without the line end: the redo step is one away
    doc2.Redo();  // only a line end was added: the line's own text is still the saved one
    EXPECT_EQ(DocText(doc2), L"abc\n\nxyz");
    EXPECT_FALSE(Marked(doc2, 0));
    EXPECT_TRUE(doc2.IsModified());

    // Whole lines deleted before a save, the first of them empty: undoing brings back lines the
    // saved file does not have, the empty one too.
    CQVDocument doc3;
    SetDocText(doc3, L"abc\n\nxyz\nend");
    CQVCmdDelete lines(MakeTextPos(0, 1), MakeTextPos(0, 3));
    doc3.ExecuteCommand(&lines);
    Save(doc3);
    doc3.Undo();
    EXPECT_EQ(DocText(doc3), L"abc\n\nxyz\nend");
    EXPECT_TRUE(Marked(doc3, 1));
    EXPECT_TRUE(Marked(doc3, 2));
}

// Undo and redo put a line's mark back while a reader's parse sets the flags that share its byte
// under the document's lock on another thread: neither loses the other's bits.
TEST(CQVCmdTest, MarksComeBackWhileAnotherThreadParses)
{
    CQVDocument doc;
    SetDocText(doc, L"abc\nxyz");
    Save(doc);
    const struct {
        const char* name;
        std::function<std::unique_ptr<CQVCmdBase>()> make;
    } cases[] = {
        {"insert", [] { return InsertCmd(1, 0, L"Q"); }},
        {"line end", [] { return std::make_unique<CQVCmdEOL>(0, QV_EOL_CR, 1); }},
        {"replace", [] {
             return std::make_unique<CQVCmdReplace>(std::make_unique<CQVCmdDelete>(MakeTextPos(0, 0), MakeTextPos(2, 0)),
                                                    InsertCmd(0, 0, L"R"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cmd = c.make();
        doc.ExecuteCommand(cmd.get());
        std::atomic<bool> stop{false};
        std::thread parser([&] {
            for (bool on = false; !stop; on = !on) {
                CSingleLock lock(doc.GetLock());
                CQVLine* line = doc.GetLine(0);
                if (on)
                    line->AddFlags(QV_LINE_COMBINING_CHECKED);
                else
                    line->ClearFlags(QV_LINE_COMBINING_CHECKED);
            }
        });
        int wrong = 0;
        for (int round = 0; round < 20000; ++round) {
            doc.Undo();
            wrong += Marked(doc, 0) ? 1 : 0;
            doc.Redo();
            wrong += Marked(doc, 0) ? 0 : 1;
        }
        stop = true;
        parser.join();
        EXPECT_EQ(wrong, 0);
        doc.Undo();
    }
}

// ---- Random edit scripts -------------------------------------------------------------------

TEST(CQVCmdTest, RandomScriptsUndoAndRedoExactly)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        ScriptMaker maker(seed);
        TestFormat format;
        CQVDocument doc;
        format.settings.SpaceTab = maker.Next(2);
        format.settings.Indent = maker.Next(4);
        doc.SetFormat(&format);
        SetDocText(doc, maker.Text(20));

        std::vector<DocState> states{Capture(doc)};
        const int steps = 25;
        const int saveAt = maker.Next(steps + 1);
        if (saveAt == 0) {
            doc.GetUndoList().MarkSaved();
            doc.SetModified(false);
        }
        for (int i = 1; i <= steps; ++i) {
            std::unique_ptr<CQVCmdBase> cmd = maker.Command(doc, 0);
            if (!cmd->IsApplicable())
                continue;
            doc.ExecuteCommand(cmd.get());
            if (doc.GetUndoList().GetCount() != static_cast<int32_t>(states.size())) {
                // A command that had nothing to undo (a line end of a missing line) adds no step.
                ASSERT_EQ(Capture(doc), states.back()) << "seed " << seed;
                continue;
            }
            states.push_back(Capture(doc));
            if (static_cast<int>(states.size()) - 1 == saveAt) {
                doc.GetUndoList().MarkSaved();
                doc.SetModified(false);
            }
        }
        const int applied = static_cast<int>(states.size()) - 1;
        for (int i = applied; i > 0; --i) {
            doc.Undo();
            ASSERT_EQ(Capture(doc), states[i - 1]) << "seed " << seed << " undo to " << i - 1;
            ASSERT_EQ(doc.IsModified(), i - 1 != saveAt) << "seed " << seed;
        }
        EXPECT_FALSE(doc.CanUndo());
        for (int i = 1; i <= applied; ++i) {
            doc.Redo();
            ASSERT_EQ(Capture(doc), states[i]) << "seed " << seed << " redo to " << i;
            ASSERT_EQ(doc.IsModified(), i != saveAt) << "seed " << seed;
        }
        EXPECT_FALSE(doc.CanRedo());
    }
}
