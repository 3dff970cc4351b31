// Keyword matching speed: a 2000-word table matched at every word start of one megabyte of
// source-like text, against a plain std::unordered_set lookup of the same words in the same run.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "bench/BenchSupport.h"
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "settings/CQVKeywordTable.h"
#include "text/CharClass.h"

using bench::Seconds;

namespace {

std::wstring RandomWord(std::mt19937& rng)
{
    static const wchar_t first[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static const wchar_t rest[] = L"abcdefghijklmnopqrstuvwxyz0123456789_";
    std::wstring w(1, first[rng() % (std::size(first) - 1)]);
    for (int n = 2 + int(rng() % 10); n > 0; --n) w += rest[rng() % (std::size(rest) - 1)];
    return w;
}

}  // namespace

int main()
{
    g_pSmallObjectPool = new CQVSmallObjectPool;
    std::mt19937 rng(20261214);

    std::vector<std::wstring> words;
    std::unordered_set<std::wstring> unique;
    while (words.size() < 2000) {
        std::wstring w = RandomWord(rng);
        if (unique.insert(w).second) words.push_back(w);
    }

    // About one megabyte (UTF-16 units) of text: keywords, other identifiers, numbers, punctuation.
    static const wchar_t* const seps[] = {L" ", L" ", L"(", L");\r\n", L", ", L" = ", L".", L"\r\n    ", L" // "};
    std::wstring text;
    text.reserve(1 << 20);
    while (text.size() < (1u << 20)) {
        switch (rng() % 4) {
        case 0:
        case 1: text += words[rng() % words.size()]; break;
        case 2: text += RandomWord(rng); break;
        default: text += std::to_wstring(rng() % 100000); break;
        }
        text += seps[rng() % std::size(seps)];
    }

    CQVKeywordTable table;
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& w : words) table.Add(w.data(), int32_t(w.size()));
    const double buildTable = Seconds(t0);

    std::unordered_set<std::wstring_view> set;
    t0 = std::chrono::steady_clock::now();
    for (const auto& w : words) set.insert(w);
    const double buildSet = Seconds(t0);

    // Word starts: the painters try a keyword where the class changes.
    std::vector<int32_t> starts;
    const wchar_t* p = text.data();
    const int32_t n = int32_t(text.size());
    for (int32_t i = 0; i < n; ++i) {
        int c = GetCharClass(p + i);
        if (c != QV_CHARCLASS_SPACE && c != QV_CHARCLASS_CONTROL && (i == 0 || GetCharClass(p + i - 1) != c))
            starts.push_back(i);
    }

    const int rounds = 10;
    long long tableMatches = 0;
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int32_t s : starts) {
            int32_t matched = 0;
            if (table.Match(p + s, n - s, &matched) >= 0) ++tableMatches;
        }
    const double tableTime = Seconds(t0);

    // The plain lookup cuts each run of one class out first, then asks the set (case-sensitive,
    // so it does less than the table, which ignores case and finds the longest match).
    long long setMatches = 0;
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int32_t s : starts) {
            int c = GetCharClass(p + s);
            int32_t e = s + 1;
            while (e < n && GetCharClass(p + e) == c) ++e;
            if (set.count(std::wstring_view(p + s, size_t(e - s)))) ++setMatches;
        }
    const double setTime = Seconds(t0);

    const double lookups = double(starts.size()) * rounds;
    std::printf("text: %zu units, %zu word starts, %zu keywords (table count %d)\n", text.size(), starts.size(),
                words.size(), table.GetCount());
    std::printf("build: table %.3f ms, unordered_set %.3f ms\n", buildTable * 1e3, buildSet * 1e3);
    std::printf("keyword table : %.1f M lookups/s, %.1f M matches/s (%lld matches per pass)\n", lookups / tableTime / 1e6,
                double(tableMatches) / tableTime / 1e6, tableMatches / rounds);
    std::printf("unordered_set : %.1f M lookups/s, %.1f M matches/s (%lld matches per pass)\n", lookups / setTime / 1e6,
                double(setMatches) / setTime / 1e6, setMatches / rounds);
    std::printf("table / set time: %.2f\n", tableTime / setTime);
    return 0;
}
