// Regular-expression find over a large document: every match of a pattern found by searching
// the document on from each match's end, against the regex library alone searching the same
// lines with an expression compiled once, in the same run.
// Then find next near the end of one long line, 1,000,000 units against 10,000 (a line 100 times
// longer), plain and as a regular expression: the ratio of the two times shows whether a find
// next costs what its place in the line costs or what the line costs.
// Then Escape during a find in one line of 20,000,000 units that holds no match (backward as a
// regular expression, which passes over every match of the line): the time from the stop to the
// search's end against the whole search's time.
// Usage: SearchBench.exe [line count]
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <boost/regex.hpp>
#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"
#include "search/CQVFindCondition.h"

namespace {

using bench::Now;

// Lines of ordinary text; every seventh holds a word the rare pattern looks for.
void Fill(CQVDocument& doc, long lines)
{
    doc.SetLoadState(QV_LOAD_LOADING);
    doc.ReserveLines(static_cast<uint32_t>(lines) + 1);
    for (long i = 0; i < lines; ++i) {
        std::wstring text = L"    result = compute(value_" + std::to_wstring(i % 1000) + L", \x691C\x7D22);";
        if (i % 7 == 0)
            text += L" // needle" + std::to_wstring(i % 100);
        QV_TEXT_POS pos = MakeTextPos(-1, static_cast<int32_t>(i));
        doc.InsertText(pos, text.data(), static_cast<int32_t>(text.size()), i + 1 < lines ? QV_EOL_CRLF : QV_EOL_NONE,
                       nullptr, nullptr, 0, 0, 0);
    }
    doc.SetLoadState(QV_LOAD_IDLE);
}

long FindAll(CQVDocument& doc, const CQVFindCondition& condition)
{
    long count = 0;
    QV_TEXT_POS from = MakeTextPos(0, 0), s, e;
    const QV_TEXT_POS end = MakeTextPos(-1, doc.GetLineCount());
    while (doc.FindForward(condition, from, end, s, e, false)) {
        ++count;
        from = e;
    }
    return count;
}

// The library alone: the same line texts (each with the LF the document search sees), every
// match of each line.
long LibraryAll(CQVDocument& doc, const boost::wregex& re)
{
    long count = 0;
    const int32_t lines = doc.GetLineCount();
    for (int32_t i = 0; i < lines; ++i) {
        const wchar_t* text = doc.GetLineText(i);
        const wchar_t* end = text + doc.GetLineLength(i) + (i + 1 < lines ? 1 : 0);
        for (boost::wcregex_iterator it(text, end, re, boost::match_not_dot_newline), last; it != last; ++it)
            ++count;
    }
    return count;
}

void Measure(CQVDocument& doc, const wchar_t* pattern, int matchCase)
{
    CQVFindCondition condition;
    condition.Text = pattern;
    condition.Regexp = 1;
    condition.MatchCase = matchCase;
    double t0 = Now();
    const long found = FindAll(doc, condition);
    double t1 = Now();
    const boost::wregex re(pattern, matchCase ? boost::regex::perl : boost::regex::perl | boost::regex::icase);
    const long reference = LibraryAll(doc, re);
    double t2 = Now();
    std::printf("  %-28ls %s %9ld %9ld %9.3f %9.3f %6.2f\n", pattern, matchCase ? "case  " : "nocase", found,
                reference, t1 - t0, t2 - t1, (t1 - t0) / (t2 - t1));
}

// One line of words of the given length.
void FillOneLine(CQVDocument& doc, size_t units)
{
    std::wstring text;
    text.reserve(units + 8);
    for (size_t i = 0; text.size() < units; ++i)
        text += L"word" + std::to_wstring(i % 10) + L" ";
    text.resize(units);
    doc.SetLoadState(QV_LOAD_LOADING);
    QV_TEXT_POS pos = MakeTextPos(-1, 0);
    doc.InsertText(pos, text.data(), static_cast<int32_t>(text.size()), QV_EOL_NONE, nullptr, nullptr, 0, 0, 0);
    doc.SetLoadState(QV_LOAD_IDLE);
}

// The best time of a find next from 40 units before the end of the line.
double FindNextNearTheEnd(CQVDocument& doc, const CQVFindCondition& condition)
{
    const int32_t length = doc.GetLineLength(0);
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
        QV_TEXT_POS s, e;
        const double t0 = Now();
        doc.FindForward(condition, MakeTextPos(length - 40, 0), MakeTextPos(length, 0), s, e, false);
        best = std::min(best, Now() - t0);
    }
    return best;
}

void MeasureLongLine()
{
    CQVDocument shortDoc, longDoc;
    FillOneLine(shortDoc, 10000);
    FillOneLine(longDoc, 1000000);
    std::printf("find next 40 units before the end of a line of 1,000,000 units against 10,000 (ms)\n");
    std::printf("  %-12s %9s %9s %8s\n", "pattern", "10,000", "1,000,000", "ratio");
    for (int regexp = 0; regexp < 2; ++regexp) {
        CQVFindCondition condition;
        condition.Text = regexp ? L"word\\d" : L"word";
        condition.Regexp = regexp;
        condition.MatchCase = 1;
        const double a = FindNextNearTheEnd(shortDoc, condition), b = FindNextNearTheEnd(longDoc, condition);
        std::printf("  %-12ls %9.3f %9.3f %8.1f\n", condition.Text.c_str(), a * 1e3, b * 1e3, b / a);
    }
    std::printf("in proportion to the place, not the line: ratio near 1 (100 when the line is scanned)\n");
}

// The time of a find over the whole line, and the time it goes on once a stop is asked for
// 5 ms after it began.
void StopTimes(CQVDocument& doc, const CQVFindCondition& condition, double& whole, double& afterStop)
{
    const int32_t length = doc.GetLineLength(0);
    QV_TEXT_POS s, e;
    const auto search = [&](const std::function<bool()>& stop) {
        return condition.Reverse ? doc.FindBackward(condition, MakeTextPos(length, 0), MakeTextPos(0, 0), s, e, false, stop)
                                 : doc.FindForward(condition, MakeTextPos(0, 0), MakeTextPos(length, 0), s, e, false, stop);
    };
    double t0 = Now();
    search(nullptr);
    whole = Now() - t0;
    constexpr double kStopAfter = 0.005;
    t0 = Now();
    double asked = 0;
    search([&] {
        if (Now() - t0 < kStopAfter)
            return false;
        if (asked == 0)
            asked = Now();
        return true;
    });
    afterStop = asked == 0 ? whole : Now() - asked;
}

void MeasureStopInALongLine()
{
    CQVDocument doc;
    FillOneLine(doc, 20000000);
    std::printf("Escape in a line of 20,000,000 units without a match: the search after the stop vs the whole (ms)\n");
    std::printf("  %-22s %9s %9s %8s\n", "search", "whole", "stopping", "ratio");
    const struct {
        const wchar_t* name;
        const wchar_t* text;
        int regexp, matchCase, reverse;
    } searches[] = {
        {L"plain", L"absent", 0, 1, 0},
        {L"plain, any case", L"ABSENT", 0, 0, 0},
        {L"plain, backward", L"absent", 0, 1, 1},
        {L"regex, backward", L"word[5-9]x", 1, 1, 1},
        {L"regex, many matches", L"word\\d(?=x)|\\bword", 1, 1, 1},
    };
    for (const auto& c : searches) {
        CQVFindCondition condition;
        condition.Text = c.text;
        condition.Regexp = c.regexp;
        condition.MatchCase = c.matchCase;
        condition.Reverse = c.reverse;
        double whole = 0, stopping = 0;
        StopTimes(doc, condition, whole, stopping);
        std::printf("  %-22ls %9.1f %9.3f %8.4f\n", c.name, whole * 1e3, stopping * 1e3, stopping / whole);
    }
    std::printf("target: stopping within a few ms whatever the whole takes (ratio near 0)\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (lines < 1) {
        std::fprintf(stderr, "usage: SearchBench [lines >= 1]\n");
        return 2;
    }
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    {
        CQVDocument doc;
        Fill(doc, lines);
        std::printf("regular-expression find over %ld lines: document search vs the library alone (s)\n", lines);
        std::printf("  %-28s %s %9s %9s %9s %9s %6s\n", "pattern", "      ", "found", "library", "document",
                    "library", "ratio");
        Measure(doc, L"needle\\d+", 1);
        Measure(doc, L"NEEDLE[0-4]", 0);
        Measure(doc, L"value_\\d+", 1);
        Measure(doc, L"\\w+\\)", 1);
        Measure(doc, L"[a-z]+", 1);
        std::printf("target: ratio within 3\n");
        MeasureLongLine();
        MeasureStopInALongLine();
    }
    g_pSmallObjectPool = nullptr;
    return 0;
}
