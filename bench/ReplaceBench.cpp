// Replace all of a common word over a large document at the cursor (the scan, the changed lines
// gathered into one undo step with its inverse kept, the lexer run again over the changed lines)
// against a plain std::wstring replace of the same text (every occurrence found and the result
// built in one string), in paired rounds of the same run; the median ratio is the figure. The
// document's own pass of the lexer and the line widths over every line is shown beside them, and
// the undo and redo of the step, and the time to read every line's colours after the step (the
// changed lines are parsed when read); each round checks that the texts are the same. The
// program's own lexer parses the lines, as in the editor.
// Then replace all with a regular expression that matches every line, at a tenth of the line
// count and at ten times that: the cost per line at the larger size against the smaller one,
// measured in the same run, in paired rounds; the median ratio is the figure (target: within
// 1.2, so that the replace grows with the lines and not faster). Each round checks the text
// against the same replacement made line by line with the standard library, and that one undo
// gives the text back.
// Usage: ReplaceBench.exe [line count] [rounds] [small line count of the per-line figure]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchCursor.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVParser.h"
#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "settings/CQVFormat.h"

namespace {

using bench::CursorDocument;
using bench::Median;
using bench::Now;

// Ordinary source lines; the word occurs twice in each, and once more in every third line.
std::wstring MakeText(long lines)
{
    std::wstring text;
    text.reserve(static_cast<size_t>(lines) * 56);
    for (long i = 0; i < lines; ++i) {
        if (i)
            text += L"\r\n";
        text += L"    total = compute(value, limit_" + std::to_wstring(i % 1000) + L") + value;";
        if (i % 3 == 0)
            text += L" // value";
    }
    return text;
}

// Every occurrence, left to right, into a new string.
std::wstring PlainReplace(const std::wstring& text, const std::wstring& word, const std::wstring& by, long* count)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 8);
    size_t from = 0;
    for (size_t at = text.find(word); at != std::wstring::npos; at = text.find(word, from)) {
        out.append(text, from, at - from);
        out += by;
        from = at + word.size();
        ++*count;
    }
    out.append(text, from, std::wstring::npos);
    return out;
}

std::vector<std::wstring> MakeKeyLines(long lines)
{
    std::vector<std::wstring> out;
    out.reserve(static_cast<size_t>(lines));
    for (long i = 0; i < lines; ++i)
        out.push_back(L"key_" + std::to_wstring(i % 5000) + L" = " + std::to_wstring(i) + L"; // entry");
    return out;
}

struct LinesRound {
    double seconds = 0;
    bool same = false;
};

// Every line's key and number exchanged by one replace all.
LinesRound ReplaceEveryLine(const std::vector<std::wstring>& lines, CQVFormat& format)
{
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? L"\r\n" : L"") + lines[i];
    // What the replacement gives line by line, by the standard library.
    const std::wregex pattern(L"^(\\w+) = (\\d+)");
    std::wstring expected;
    for (size_t i = 0; i < lines.size(); ++i)
        expected += (i ? L"\r\n" : L"") + std::regex_replace(lines[i], pattern, L"$2 = $1");

    CursorDocument doc(text, format);
    CQVFindCondition condition;
    condition.Text = L"^(\\w+) = (\\d+)";
    condition.Regexp = 1;
    condition.MatchCase = 1;
    condition.Loop = 0;
    QV_REPLACE_REQUEST request;
    request.text = L"$2 = $1";
    request.replaceAll = 1;
    LinesRound round;
    const double t0 = Now();
    doc.cursor.ReplaceAll(condition, request);
    round.seconds = Now() - t0;
    round.same = request.count == static_cast<int32_t>(lines.size()) && doc.Text() == expected;
    doc.document.Undo();
    round.same = round.same && doc.Text() == text;
    return round;
}

// The per-line cost of ReplaceEveryLine at ten times the lines against small; false when a text
// differed.
bool PerLineFigure(long small, int rounds, CQVFormat& format)
{
    const std::vector<std::wstring> smallLines = MakeKeyLines(small), largeLines = MakeKeyLines(small * 10);
    std::printf("replace all of ^(\\w+) = (\\d+) by \"$2 = $1\", every line, %ld and %ld lines (us per line)\n",
                small, small * 10);
    std::printf("  %10s %10s %6s %s\n", "small", "large", "ratio", "same text");
    std::vector<double> ratios;
    bool allSame = true;
    for (int r = 0; r < rounds; ++r) {
        const LinesRound a = ReplaceEveryLine(smallLines, format);
        const LinesRound b = ReplaceEveryLine(largeLines, format);
        const double perSmall = a.seconds / static_cast<double>(small) * 1e6;
        const double perLarge = b.seconds / static_cast<double>(small * 10) * 1e6;
        ratios.push_back(perLarge / perSmall);
        allSame = allSame && a.same && b.same;
        std::printf("  %10.2f %10.2f %6.2f %s\n", perSmall, perLarge, perLarge / perSmall,
                    a.same && b.same ? "yes" : "NO");
    }
    std::printf("median ratio of the cost per line, large/small: %.2f; target: within 1.2\n", Median(ratios));
    return allSame;
}

}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const long small = argc > 3 ? std::atol(argv[3]) : 10000;
    if (lines < 1 || rounds < 1 || small < 1) {
        std::fprintf(stderr, "usage: ReplaceBench [lines >= 1] [rounds >= 1] [small line count >= 1]\n");
        return 2;
    }
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CQVParser::Register();
    bool allSame = true;
    {
        const std::wstring text = MakeText(lines);
        const std::wstring word = L"value", by = L"amount";
        std::printf("replace all of \"%ls\" by \"%ls\" over %ld lines, %d paired rounds (s)\n", word.c_str(),
                    by.c_str(), lines, rounds);
        std::printf("  %9s %9s %9s %6s %9s %6s %9s %9s %9s %8s %s\n", "replaced", "plain", "cursor", "ratio", "lexer",
                    "ratio", "read all", "undo", "redo", "pool MB", "same text");
        std::vector<double> ratios, lexerRatios;
        // The best time of each: on a shared machine the least disturbed round shows the cost.
        double bestPlain = 0, bestCursor = 0;
        CQVFormat format(-1);
        for (int round = 0; round < rounds; ++round) {
            double t0 = Now();
            long plainCount = 0;
            const std::wstring replaced = PlainReplace(text, word, by, &plainCount);
            const double plain = Now() - t0;

            CursorDocument doc(text, format);
            CQVDocument& document = doc.document;
            t0 = Now();
            document.ParseLines(0, document.GetLineCount() - 1);
            const double parse = Now() - t0;

            CQVFindCondition condition;
            condition.Text = word;
            condition.MatchCase = 1;
            condition.Loop = 0;
            QV_REPLACE_REQUEST request;
            request.text = by;
            request.replaceAll = 1;
            const double poolBefore = static_cast<double>(pool.GetChunkBytes());
            t0 = Now();
            doc.cursor.ReplaceAll(condition, request);
            const double atCursor = Now() - t0;
            // What the changed lines took from the pool beyond what the old ones gave back.
            const double poolGrowth = (static_cast<double>(pool.GetChunkBytes()) - poolBefore) / (1024 * 1024);

            // The result must be the same text, or the figures compare different work; undo and
            // redo must give back both texts.
            auto documentText = [&doc] { return doc.Text(); };
            bool same = documentText() == replaced;
            // The changed lines are parsed when they are read: reading every line's colours once
            // (a view scrolled through the whole document) shows the cost left for later.
            t0 = Now();
            for (int32_t i = 0; i < document.GetLineCount(); ++i)
                document.GetLineAttributes(i);
            const double readAll = Now() - t0;
            t0 = Now();
            document.Undo();
            const double undo = Now() - t0;
            same = same && documentText() == text;
            t0 = Now();
            document.Redo();
            const double redo = Now() - t0;
            same = same && documentText() == replaced;
            allSame = allSame && same;
            ratios.push_back(atCursor / plain);
            bestPlain = round ? std::min(bestPlain, plain) : plain;
            bestCursor = round ? std::min(bestCursor, atCursor) : atCursor;
            lexerRatios.push_back(parse / plain);
            std::printf("  %9d %9.3f %9.3f %6.2f %9.3f %6.2f %9.3f %9.3f %9.3f %+8.0f %s\n", request.count, plain,
                        atCursor, atCursor / plain, parse, parse / plain, readAll, undo, redo, poolGrowth,
                        same ? "yes" : "NO");
        }
        std::printf("median ratio cursor/plain %.2f (lexer alone %.2f), best times %.3f / %.3f = %.2f; target: within 3\n",
                    Median(ratios), Median(lexerRatios), bestCursor, bestPlain, bestCursor / bestPlain);
        allSame = PerLineFigure(small, rounds, format) && allSame;
    }
    g_pSmallObjectPool = nullptr;
    return allSame ? 0 : 1;
}
