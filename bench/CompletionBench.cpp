// Completion: what one keystroke costs the popup when its sources hold 100,000 words (the list
// built again for the new prefix, then put in display order), against a plain filter and sort
// of the same words in the same run; and the memory of one document's word list, against the
// words' own text. Run at 1,000 and at 100,000 words, so the two ratios show how the cost grows.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "automation/QVCompletionCandidates.h"
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"

namespace {

std::wstring RandomWord(std::mt19937& rng)
{
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    std::wstring w;
    for (int n = 3 + int(rng() % 10); n > 0; --n)
        w += letters[rng() % (std::size(letters) - 1)];
    return w;
}

struct Figures {
    double popupMs;
    double plainMs;
    size_t listed;
    double bytesPerWord;
    double textBytesPerWord;
};

Figures Measure(size_t count, std::mt19937& rng)
{
    std::vector<std::wstring> words;
    size_t textBytes = 0;
    for (size_t i = 0; i < count; ++i) {
        words.push_back(RandomWord(rng));
        textBytes += words.back().size() * sizeof(wchar_t);
    }
    // One document's word list: four sources of a quarter each, as the popup gathers them.
    const size_t before = bench::CommittedBytes();
    std::vector<std::unique_ptr<CQVKeywordTable>> tables;
    for (int t = 0; t < 4; ++t)
        tables.push_back(std::make_unique<CQVKeywordTable>());
    for (size_t i = 0; i < words.size(); ++i)
        tables[i % 4]->Add(words[i].data(), static_cast<int32_t>(words[i].size()));
    const size_t after = bench::CommittedBytes();

    QV_COMPLETION_SOURCES sources;
    sources.flag = 0x7F;
    sources.keywords[0] = tables[0].get();
    sources.current = tables[1].get();
    sources.openDocuments = {tables[2].get(), tables[3].get()};

    Figures f{};
    const std::wstring prefix = L"a";
    f.popupMs = bench::BestMs(5, [&] {
        CQVKeywordSort list(1);
        PrepareCandidateList(list, sources.flag);
        CreateNomineeList(list, prefix, sources);
        const std::vector<int32_t> order = CandidateDisplayOrder(list, prefix);
        f.listed = order.size();
    });
    f.plainMs = bench::BestMs(5, [&] {
        std::vector<const std::wstring*> found;
        for (const std::wstring& w : words)
            if (w.size() >= prefix.size() && (w[0] | 0x20) == prefix[0])
                found.push_back(&w);
        std::sort(found.begin(), found.end(), [](const std::wstring* a, const std::wstring* b) {
            return _wcsicmp(a->c_str(), b->c_str()) < 0;
        });
        found.erase(std::unique(found.begin(), found.end(),
                                [](const std::wstring* a, const std::wstring* b) { return *a == *b; }),
                    found.end());
    });
    f.bytesPerWord = double(after - before) / double(count);
    f.textBytesPerWord = double(textBytes) / double(count);
    return f;
}

}  // namespace

int main()
{
    g_pSmallObjectPool = new CQVSmallObjectPool;
    std::mt19937 rng(20261216);
    const Figures small = Measure(1000, rng);
    const Figures large = Measure(100000, rng);
    for (const auto& [name, f] : {std::pair<const char*, const Figures&>{"1,000 words", small},
                                  std::pair<const char*, const Figures&>{"100,000 words", large}}) {
        std::printf("%s: popup list %.2f ms (%zu candidates), plain filter and sort %.2f ms, ratio %.2f\n", name,
                    f.popupMs, f.listed, f.plainMs, f.popupMs / std::max(f.plainMs, 1e-6));
        std::printf("%s: word list %.1f bytes per word, the words' text %.1f bytes, ratio %.2f\n", name,
                    f.bytesPerWord, f.textBytesPerWord, f.bytesPerWord / f.textBytesPerWord);
    }
    std::printf("100 times the words: popup time x%.1f, plain time x%.1f; within 50 ms of a keystroke: %s\n",
                large.popupMs / std::max(small.popupMs, 1e-6), large.plainMs / std::max(small.plainMs, 1e-6),
                large.popupMs < 50.0 ? "yes" : "no");
    return 0;
}
