// Replace all with a regular expression that matches every line, at 10 000 and at 100 000 lines:
// the cost per line at the larger size against the smaller one, measured in the same run (the
// reference), in paired rounds; the median ratio is the figure (target: within 1.2, so that the
// replace grows with the lines and not faster). Each round checks the text against the same
// replacement made line by line with the standard library, and that one undo gives the text back.
// Usage: ReplaceAllLinesBench.exe [small line count] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVParser.h"
#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "settings/CQVFormat.h"
#include "tests/support/TestRender.h"

namespace {

using bench::Now;

class SilentView : public IQVCursorView {
public:
    HWND GetCaretWindow() override { return nullptr; }
    POINT GetTextOrigin() override { return POINT{0, 0}; }
    int32_t GetFirstColumn() override { return 0; }
    int32_t GetTopLine() override { return 0; }
    int32_t GetTopSubRow() override { return 0; }
    int32_t GetVisibleColumns() override { return 80; }
    int32_t GetVisibleRows() override { return 40; }
};

std::vector<std::wstring> MakeLines(long lines)
{
    std::vector<std::wstring> out;
    out.reserve(static_cast<size_t>(lines));
    for (long i = 0; i < lines; ++i)
        out.push_back(L"key_" + std::to_wstring(i % 5000) + L" = " + std::to_wstring(i) + L"; // entry");
    return out;
}

struct Round {
    double seconds = 0;
    bool same = false;
};

Round ReplaceAllOnce(const std::vector<std::wstring>& lines, CQVFormat& format)
{
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? L"\r\n" : L"") + lines[i];
    // What the replacement gives line by line, by the standard library.
    const std::wregex pattern(L"^(\\w+) = (\\d+)");
    std::wstring expected;
    for (size_t i = 0; i < lines.size(); ++i)
        expected += (i ? L"\r\n" : L"") + std::regex_replace(lines[i], pattern, L"$2 = $1");

    CQVDocument document;
    TestRender render;
    CQVDocumentArea area(&document);
    area.SetRender(&render);
    document.AddArea(&area);
    document.SetFormat(&format);
    CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
    document.ExecuteCommand(&insert, false);
    document.GetUndoList().Clear();
    area.RecalcAll(true);
    SilentView view;
    CQVCursor cursor;
    cursor.Attach(&view, &document, &area);
    CQVFindCondition condition;
    condition.Text = L"^(\\w+) = (\\d+)";
    condition.Regexp = 1;
    condition.MatchCase = 1;
    condition.Loop = 0;
    QV_REPLACE_REQUEST request;
    request.text = L"$2 = $1";
    request.replaceAll = 1;
    Round round;
    const double t0 = Now();
    cursor.ReplaceAll(condition, request);
    round.seconds = Now() - t0;
    auto documentText = [&document] {
        std::wstring all;
        for (int32_t i = 0; i < document.GetLineCount(); ++i) {
            if (i)
                all += L"\r\n";
            all.append(document.GetLineText(i), static_cast<size_t>(document.GetLineLength(i)));
        }
        return all;
    };
    round.same = request.count == static_cast<int32_t>(lines.size()) && documentText() == expected;
    document.Undo();
    round.same = round.same && documentText() == text;
    document.RemoveArea(&area);
    return round;
}

}  // namespace

int main(int argc, char** argv)
{
    const long small = argc > 1 ? std::atol(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (small < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: ReplaceAllLinesBench [small line count >= 1] [rounds >= 1]\n");
        return 2;
    }
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CQVParser::Register();
    bool allSame = true;
    {
        CQVFormat format(-1);
        const std::vector<std::wstring> smallLines = MakeLines(small), largeLines = MakeLines(small * 10);
        std::printf("replace all of ^(\\w+) = (\\d+) by \"$2 = $1\", every line, %ld and %ld lines (us per line)\n",
                    small, small * 10);
        std::printf("  %10s %10s %6s %s\n", "small", "large", "ratio", "same text");
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            const Round a = ReplaceAllOnce(smallLines, format);
            const Round b = ReplaceAllOnce(largeLines, format);
            const double perSmall = a.seconds / static_cast<double>(small) * 1e6;
            const double perLarge = b.seconds / static_cast<double>(small * 10) * 1e6;
            ratios.push_back(perLarge / perSmall);
            allSame = allSame && a.same && b.same;
            std::printf("  %10.2f %10.2f %6.2f %s\n", perSmall, perLarge, perLarge / perSmall,
                        a.same && b.same ? "yes" : "NO");
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("median ratio of the cost per line, large/small: %.2f; target: within 1.2\n",
                    ratios[ratios.size() / 2]);
    }
    g_pSmallObjectPool = nullptr;
    return allSame ? 0 : 1;
}
