// Checkpoints along long lines: a question about the end of a long line measures no more than
// one about its start, and every answer is the one a walk from the line's first character gives,
// across edits, undo and changes the log never heard of.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "layout/CQVLineMarks.h"
#include "tests/support/TestLayout.h"

namespace {

const wchar_t kMarkPair[] = L"\xD842\xDFB7";

// Characters the render measured while f ran.
int Measured(TestRender& render, const std::function<void()>& f)
{
    const int before = render.measured;
    f();
    return render.measured - before;
}

// Narrow and wide letters, blanks and tabs, as a long line of program text or prose has them.
std::wstring LongLine(int length)
{
    const std::wstring pieces[] = {L"value", L" ", L"\x3042\x3044", L"\t", L"x = y;", kMarkPair};
    std::wstring text;
    for (size_t i = 0; static_cast<int>(text.size()) < length; ++i)
        text += pieces[(i * 7 + i / 3) % std::size(pieces)];
    text.resize(static_cast<size_t>(length));
    // A lone high half at the cut would be another character than the one meant.
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.back() = L'z';
    return text;
}

void Insert(CQVDocument& document, int line, int column, const std::wstring& text)
{
    CQVCmdInsert insert(MakeTextPos(column, line), text.c_str(), static_cast<int32_t>(text.size()));
    document.ExecuteCommand(&insert);
}

}  // namespace

TEST(CQVLineMarks, AQuestionAtALongLinesEndMeasuresAboutAsMuchAsOneAtItsStart)
{
    constexpr int kLength = 100000;
    // A walk from a checkpoint passes fewer characters than lie between two checkpoints.
    constexpr int kBound = 2 * CQVDocumentArea::kMarkSpacing + 4;
    for (int wrap : {0, 80}) {
        SCOPED_TRACE(wrap ? "wrapped at 80" : "not wrapped");
        TestLayout layout(wrap);
        layout.SetText(L"first\n" + LongLine(kLength) + L"\nlast");
        CQVDocumentArea& area = layout.area;
        const int lastRow = area.GetLineRows(1) - 1;
        int endX = 0, endRow = 0;
        area.GetDisplayPos(1, kLength, &endX, &endRow);  // the first question may walk the line once
        ASSERT_EQ(endRow, lastRow);
        const QV_TEXT_POS origin = MakeTextPos(0, 1);
        const struct {
            const char* what;
            std::function<void()> ask;
        } questions[] = {
            {"display position at the start", [&] { int x, r; area.GetDisplayPos(1, 3, &x, &r); }},
            {"display position at the end", [&] { int x, r; area.GetDisplayPos(1, kLength - 3, &x, &r); }},
            {"index at the last row's end", [&] { area.GetCharIndex(1, endRow, endX, false); }},
            {"index far right, virtual space", [&] { area.GetCharIndex(1, endRow, endX + 40, true); }},
            {"nearest index at the last row", [&] { area.GetCharIndexNearest(1, endRow, endX * 8 - 20); }},
            {"width of the last row", [&] { area.GetRowWidth(1, lastRow); }},
            {"client point of the end", [&] { area.GetClientPoint(MakeTextPos(kLength, 1), origin); }},
        };
        for (const auto& q : questions)
            EXPECT_LE(Measured(layout.render, q.ask), kBound) << q.what;

        // Typing near the end measures the rows again from the checkpoint before the change only.
        const int typed = Measured(layout.render, [&] { Insert(layout.document, 1, kLength - 100, L"\x3042"); });
        EXPECT_LE(typed, wrap ? kBound + 100 : 0) << "typing near the end";
        EXPECT_LE(Measured(layout.render, [&] { int x, r; area.GetDisplayPos(1, kLength - 99, &x, &r); }), kBound)
            << "the caret after typing";
    }
}

// Every question asked of an area that keeps checkpoints, against the same question asked of an
// area that walks from the line start each time, over long random lines with proportional
// letters, wide characters, tabs, pairs, lone halves, combining marks and controls, at random
// wrap and tab widths, while the line is edited, undone and changed behind the log's back.
TEST(CQVLineMarks, AnswersFromCheckpointsAreThoseOfAWalkFromTheLineStart)
{
    std::mt19937 random(71);
    const std::wstring pieces[] = {L"a",     L"i",      L"W",    L"\t",   L"\x3042", kMarkPair, L"\xDC01",
                                   L"\xD842", L"e\x0301", L"\x01", L" ", L"word\tword"};
    auto randomText = [&](int length) {
        std::wstring text;
        while (static_cast<int>(text.size()) < length)
            text += pieces[random() % std::size(pieces)];
        return text;
    };
    auto below = [&](int n) { return n > 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0; };
    for (int round = 0; round < 4; ++round) {
        const int wrap = round == 0 ? 0 : 1 + below(round == 1 ? 3 : 40);
        TestLayout layout(wrap, 1 + below(8));
        layout.format.GetRecord().CharGap = below(3);
        layout.Apply();
        layout.render.widths[L'i'] = 4;
        layout.render.widths[L'W'] = 13;
        layout.SetText(L"head\n" + randomText(2500 + below(3000)) + L"\ntail");
        CQVDocumentArea& area = layout.area;
        CQVDocumentArea fresh(&layout.document);
        fresh.SetRender(&layout.render);
        fresh.UpdateCharSize();
        CQVDocument& document = layout.document;
        for (int batch = 0; batch < 8; ++batch) {
            SCOPED_TRACE("round " + std::to_string(round) + " wrap " + std::to_string(wrap) + " batch " +
                         std::to_string(batch));
            const int length = document.GetLineLength(1);
            const int rows = area.GetLineRows(1);
            fresh.RecalcAll(true);
            ASSERT_EQ(rows, fresh.GetLineRows(1));
            for (int q = 0; q < 25; ++q) {
                fresh.RecalcAll(true);  // no checkpoints: the next question walks from the start
                const int subRow = below(rows + 1);
                const int index = below(length + 3);
                const int xPixels = below(wrap ? wrap * 8 + 40 : length * 20) - 10;
                switch (below(5)) {
                case 0: {
                    int x1, r1, x2, r2;
                    area.GetDisplayPos(1, index, &x1, &r1);
                    fresh.GetDisplayPos(1, index, &x2, &r2);
                    ASSERT_EQ(x1, x2) << "display x of " << index;
                    ASSERT_EQ(r1, r2) << "display row of " << index;
                    break;
                }
                case 1: {
                    const bool virtualSpace = below(2) != 0;
                    ASSERT_EQ(area.GetCharIndex(1, subRow, xPixels / 8, virtualSpace),
                              fresh.GetCharIndex(1, subRow, xPixels / 8, virtualSpace))
                        << "index at row " << subRow << " cell " << xPixels / 8;
                    break;
                }
                case 2:
                    ASSERT_EQ(area.GetCharIndexNearest(1, subRow, xPixels), fresh.GetCharIndexNearest(1, subRow, xPixels))
                        << "nearest index at row " << subRow << " x " << xPixels;
                    break;
                case 3:
                    ASSERT_EQ(area.GetRowWidth(1, subRow), fresh.GetRowWidth(1, subRow)) << "width of row " << subRow;
                    break;
                default: {
                    const QV_TEXT_POS origin = MakeTextPos(0, below(2));
                    const POINT a = area.GetClientPoint(MakeTextPos(index, 1), origin);
                    const POINT b = fresh.GetClientPoint(MakeTextPos(index, 1), origin);
                    ASSERT_EQ(a.x, b.x) << "client x of " << index;
                    ASSERT_EQ(a.y, b.y) << "client y of " << index;
                    break;
                }
                }
            }
            const int column = below(length + 1);
            switch (below(5)) {
            case 0:
                Insert(document, 1, column, randomText(1 + below(6)));
                break;
            case 1: {
                CQVCmdDelete erase(MakeTextPos(column, 1), MakeTextPos(std::min(length, column + 1 + below(5)), 1));
                document.ExecuteCommand(&erase);
                break;
            }
            case 2: {
                const std::wstring text = randomText(below(4));
                document.ReplaceInLine(1, column, below(4), text.c_str(), static_cast<int32_t>(text.size()), 1, 0);
                break;
            }
            case 3:
                if (document.CanUndo())
                    document.Undo();
                break;
            default: {
                // A change in place that no one notes: nothing measured before it may be trusted.
                CSingleLock lock(document.GetLock());
                CQVLine* line = document.GetLine(1);
                wchar_t& c = line->GetBuffer()[below(static_cast<int>(line->GetLength()))];
                c = c == L'a' ? L'\x3042' : L'a';
                line->Touch();
                break;
            }
            }
        }
    }
}

TEST(CQVLineMarks, TheLogFollowsAChainOfChangesAndStopsAtAGap)
{
    CQVLine line(L"abcdef", 6, 0);
    CQVLineChangeLog log;
    const int32_t first = line.GetStamp();
    EXPECT_EQ(log.UnchangedBefore(&line, first), INT_MAX) << "no change since";
    line.Insert(4, L"x", 1);
    log.Add(&line, first, line.GetStamp(), 4);
    const int32_t second = line.GetStamp();
    line.Remove(2, 1);
    log.Add(&line, second, line.GetStamp(), 2);
    EXPECT_EQ(log.UnchangedBefore(&line, first), 2) << "the first changed column of both";
    EXPECT_EQ(log.UnchangedBefore(&line, second), 2);
    line.Touch();  // a change the log never heard of
    EXPECT_EQ(log.UnchangedBefore(&line, first), 0);
    CQVLine other(L"abcdef", 6, 0);
    EXPECT_EQ(log.UnchangedBefore(&other, first), 0) << "another line's changes";
    for (int i = 0; i <= CQVLineChangeLog::kSize; ++i)
        log.Add(&other, i + 1, i + 2, 5);
    const int32_t third = line.GetStamp();
    line.Insert(3, L"y", 1);
    log.Add(&line, third, line.GetStamp(), 3);
    EXPECT_EQ(log.UnchangedBefore(&line, third), 3);
    EXPECT_EQ(log.UnchangedBefore(&line, first), 0) << "changes pushed out of the log";
}
