// Completion: what one keystroke costs the popup when its sources hold 100,000 words (the list
// built again for the new prefix "a" and for an empty prefix, then put in display order; for the
// empty prefix also the first rows, which the popup shows while the rest follows), against
// a plain filter and sort of the same words in the same run, and for "abcd" (few matches in the
// same buckets) against the list for "a"; Up from the top of a list still being merged (it used to
// merge the rest in the key; now the key selects the last row merged and the idle slices take in
// the rest, at most 512 words and the rows' order each; the whole idle merge with the rows' order
// made anew each slice against carried on over the new rows); the gathering of one document's
// words (what the builder does per open document, and what the history's worker does for a closed
// one; and, for a document unchanged since the last completion, its kept words), against a plain split of the same text into a hash set, and what closing a document costs
// its frame's thread now (a copy of the text) against picking the words there; completing in the
// document typed in after a letter (its words used to be picked on its own thread, then its
// thread copied the whole text; now it copies the lines changed since the last completion and the
// builder finds the kept words still hold), with the cost to its thread at 100 times the document
// against 1 time; and the memory of one document's word list, against the words' own text. Run at
// 1,000 and at 100,000 words (documents of 100 and 10,000 lines), so the ratios show how the cost
// grows.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "automation/IQVCompletionDocuments.h"
#include "automation/QVCompletionCandidates.h"
#include "automation/QVCurrentDocumentWords.h"
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "bench/BenchDocument.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"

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
    double emptyPopupMs;
    double emptyPlainMs;
    size_t emptyListed;
    double firstRowsMs;  // the empty prefix: the rows the popup shows at once
    double restMs;       // the rest of that list merged at once, as Up from the top used to
    double sliceMs;      // one idle slice near the list's end: 512 words and the rows' order
    double slicesRebuildMs;  // the whole idle merge in slices of 512, the rows' order made anew each slice
    double slicesCarryMs;    // the same, the rows' order carried on over each slice's new rows
    double longPopupMs;  // the prefix "abcd": few matching words in the same buckets
    size_t longListed;
    double gatherMs;
    double keptMs;  // the same document unchanged since an earlier completion: its kept words used
    double splitMs;
    double copyMs;
    // The document typed in, after a letter typed in the middle line: its words picked on its
    // own thread (before), against what its thread pays now (a copy of the text) and the time to
    // its words on the builder (the copy and the kept words found to hold); and after an edit of
    // another line, the words picked again on the builder.
    double currentBeforeMs;
    double currentThreadMs;
    double currentWholeCopyMs;  // the whole text copied, as its thread did for each completion
    double currentFirstMs;
    double currentRepickMs;
    double bytesPerWord;
    double textBytesPerWord;
    // The text kept of the document between completions, against the text's own characters.
    uint64_t keptTextBytes;
    uint64_t documentTextBytes;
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
    sources.keywords[0] = tables[0]->Snapshot();
    sources.current = tables[1].get();
    sources.openDocuments = {tables[2].get(), tables[3].get()};

    Figures f{};
    // The popup's list for a prefix, against a plain filter (first letter, either case, or any
    // letter for the empty prefix) and sort.
    auto popup = [&](const std::wstring& prefix, size_t& listed, int32_t first = INT32_MAX) {
        return bench::BestMs(5, [&] {
            CQVCompletionList list(1);
            PrepareCandidateList(list, sources.flag);
            CreateNomineeList(list, prefix, sources, nullptr, first);
            const std::vector<int32_t> order = CandidateDisplayOrder(list, prefix);
            listed = order.size();
        });
    };
    auto plain = [&](const std::wstring& prefix) {
        return bench::BestMs(5, [&] {
            std::vector<const std::wstring*> found;
            for (const std::wstring& w : words)
                if (w.size() >= prefix.size() &&
                    (prefix.empty() ? iswalpha(w[0]) != 0 : (w[0] | 0x20) == prefix[0]))
                    found.push_back(&w);
            std::sort(found.begin(), found.end(), [](const std::wstring* a, const std::wstring* b) {
                return _wcsicmp(a->c_str(), b->c_str()) < 0;
            });
            found.erase(std::unique(found.begin(), found.end(),
                                    [](const std::wstring* a, const std::wstring* b) { return *a == *b; }),
                        found.end());
        });
    };
    f.popupMs = popup(L"a", f.listed);
    f.plainMs = plain(L"a");
    f.emptyPopupMs = popup(L"", f.emptyListed);
    f.emptyPlainMs = plain(L"");
    f.longPopupMs = popup(L"abcd", f.longListed);
    size_t firstListed = 0;
    f.firstRowsMs = popup(L"", firstListed, 256);
    {
        CQVCompletionList list(1);
        auto start = [&] {
            list.RemoveAll();
            PrepareCandidateList(list, sources.flag);
            CreateNomineeList(list, L"", sources, nullptr, 256);
        };
        f.restMs = bench::BestMs(5, [&] {
            start();
            list.MergeMore(INT32_MAX);
            CandidateDisplayOrder(list, L"");
        }) - f.firstRowsMs;
        f.sliceMs = 1e9;
        for (int round = 0; round < 5; ++round) {
            start();
            list.MergeMore(std::max<int32_t>(static_cast<int32_t>(f.emptyListed) - 1024, 0));
            f.sliceMs = std::min(f.sliceMs, bench::BestMs(1, [&] {
                list.MergeMore(512);
                CandidateDisplayOrder(list, L"");
            }));
        }
        // An upper-case prefix, so the order turns twins round, as the popup's slices do.
        auto sliced = [&](bool carry) {
            return bench::BestMs(3, [&] {
                list.RemoveAll();
                PrepareCandidateList(list, sources.flag);
                CreateNomineeList(list, L"", sources, nullptr, 256);
                std::vector<int32_t> order = CandidateDisplayOrder(list, L"A");
                while (!list.MergeMore(512)) {
                    if (carry)
                        ExtendCandidateDisplayOrder(order, list, L"A");
                    else
                        order = CandidateDisplayOrder(list, L"A");
                }
            });
        };
        f.slicesRebuildMs = sliced(false);
        f.slicesCarryMs = sliced(true);
    }

    // The gathering: a document of these words, ten to a line, read into a word table as the
    // builder and a closing frame do, against splitting the same lines at blanks into a hash set.
    std::vector<std::wstring> lines;
    for (size_t i = 0; i < words.size(); i += 10) {
        std::wstring line;
        for (size_t j = i; j < std::min(words.size(), i + 10); ++j)
            line += (line.empty() ? L"" : L" ") + words[j];
        lines.push_back(std::move(line));
    }
    CQVDocument doc;
    bench::FillLines(doc, lines);
    f.gatherMs = bench::BestMs(3, [&] {
        CQVKeywordTable table;
        doc.PickupWord(&table, -1);
    });
    // The next completion while the document is unchanged: its state read as the frame lists it,
    // compared with the state its kept words were picked in, and the words shared.
    {
        auto listed = [&] {
            QV_COMPLETION_DOCUMENT d{nullptr, &doc, doc.GetDocumentId(), doc.GetPathName()};
            d.textSerial = doc.GetTextSerial();
            d.lineCount = doc.GetLineCount();
            d.wordFlag = doc.GetFormat()->GetDocumentSettings()->InputSupportFlag;
            d.settled = !doc.IsLoadRunning();
            return d;
        };
        auto picked = std::make_shared<CQVKeywordTable>();
        doc.PickupWord(picked.get(), -1);
        const QV_COMPLETION_DOCUMENT keptAs = listed();
        std::shared_ptr<const CQVKeywordTable> kept = picked;
        f.keptMs = bench::BestMs(9, [&] {
            std::shared_ptr<const CQVKeywordTable> words;
            if (keptAs.SameWordsAs(listed()))
                words = kept;
            if (!words)
                std::abort();
        });
    }
    // The document typed in: a letter typed at the end of its middle line, then the completion
    // that follows. Its thread pays the kept words' check and a copy of the lines changed since
    // the last completion (it used to copy the whole text); the builder brings the kept text up
    // to date and finds the words still hold.
    {
        const int32_t typedLine = static_cast<int32_t>(lines.size() / 2);
        f.currentBeforeMs = bench::BestMs(3, [&] {
            CQVKeywordTable table;
            doc.PickupWord(&table, typedLine);
        });
        auto stateNow = [&] {
            QV_COMPLETION_DOCUMENT state{nullptr, &doc, doc.GetDocumentId(), doc.GetPathName()};
            state.textSerial = doc.GetTextSerial();
            state.lineCount = doc.GetLineCount();
            state.wordFlag = doc.GetFormat()->GetDocumentSettings()->InputSupportFlag;
            state.settled = true;
            return state;
        };
        auto type = [&](int32_t line) {
            QV_TEXT_POS pos = MakeTextPos(-1, line);
            doc.InsertText(pos, L"x", 1, QV_EOL_NONE, nullptr, nullptr, 0, 0, 0);
        };
        {
            QV_CURRENT_DOCUMENT_LINES first;
            CopyCurrentDocumentLines(doc, stateNow(), first);
            PickCurrentDocumentWords(stateNow(), typedLine, first);
        }
        // One keystroke: the thread's part timed, the builder's part after it.
        auto keystroke = [&](int32_t line, double* threadMs) {
            type(line);
            const double start = bench::Now();
            const QV_COMPLETION_DOCUMENT state = stateNow();
            auto copy = std::make_shared<QV_CURRENT_DOCUMENT_LINES>();
            std::shared_ptr<const CQVKeywordTable> words = KeptCurrentDocumentWords(state, typedLine);
            if (!words)
                CopyCurrentDocumentLines(doc, state, *copy);
            if (threadMs)
                *threadMs = (bench::Now() - start) * 1000.0;
            if (!words)
                words = PickCurrentDocumentWords(state, typedLine, *copy);
            if (!words)
                std::abort();
        };
        // The mean of 20 keystrokes, the best of 5 such runs: a keystroke's part is a few
        // microseconds, as short as the heap's own ups and downs.
        f.currentThreadMs = 1e9;
        for (int round = 0; round < 5; ++round) {
            double total = 0;
            for (int k = 0; k < 20; ++k) {
                double ms = 0;
                keystroke(typedLine, &ms);
                total += ms;
            }
            f.currentThreadMs = std::min(f.currentThreadMs, total / 20);
        }
        f.currentWholeCopyMs = bench::BestMs(5, [&] {
            std::vector<std::wstring> copied;
            doc.CopyLinesForWords(copied);
        });
        f.currentFirstMs = bench::BestMs(5, [&] { keystroke(typedLine, nullptr); });
        f.currentRepickMs = bench::BestMs(3, [&] { keystroke(0, nullptr); });
        f.keptTextBytes = KeptCurrentDocumentTextBytes(doc.GetDocumentId());
        f.documentTextBytes = 0;
        for (int32_t i = 0; i < doc.GetLineCount(); ++i)
            f.documentTextBytes += static_cast<uint64_t>(doc.GetLineLength(i)) * sizeof(wchar_t);
        ForgetCurrentDocumentWords(doc.GetDocumentId());
    }
    // Closing the document: its frame's thread copies the text, the history's worker picks the words.
    f.copyMs = bench::BestMs(3, [&] {
        std::vector<std::wstring> copied;
        doc.CopyLinesForWords(copied);
    });
    f.splitMs = bench::BestMs(3, [&] {
        std::unordered_set<std::wstring> set;
        for (const std::wstring& line : lines) {
            size_t at = 0;
            while (at < line.size()) {
                size_t end = line.find(L' ', at);
                if (end == std::wstring::npos)
                    end = line.size();
                if (end - at > 1)
                    set.emplace(line, at, end - at);
                at = end + 1;
            }
        }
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
        std::printf("%s: popup list for \"a\" %.2f ms (%zu candidates), plain filter and sort %.2f ms, ratio %.2f\n",
                    name, f.popupMs, f.listed, f.plainMs, f.popupMs / std::max(f.plainMs, 1e-6));
        std::printf("%s: popup list for \"\" %.2f ms (%zu candidates), plain filter and sort %.2f ms, ratio %.2f\n",
                    name, f.emptyPopupMs, f.emptyListed, f.emptyPlainMs, f.emptyPopupMs / std::max(f.emptyPlainMs, 1e-6));
        std::printf("%s: popup's first 256 rows for \"\" %.2f ms (the rest follows while idle), against the whole "
                    "list %.2f ms, ratio %.5f; plain filter and sort ratio %.6f\n",
                    name, f.firstRowsMs, f.emptyPopupMs, f.firstRowsMs / std::max(f.emptyPopupMs, 1e-6),
                    f.firstRowsMs / std::max(f.emptyPlainMs, 1e-6));
        std::printf("%s: Up from the top of that list: merging the rest in the key %.2f ms (before); now the key "
                    "merges nothing and each idle slice takes %.3f ms, ratio %.4f\n",
                    name, f.restMs, f.sliceMs, f.sliceMs / std::max(f.restMs, 1e-6));
        std::printf("%s: the whole idle merge in slices of 512: the rows' order made anew each slice %.2f ms "
                    "(before), carried on over the new rows %.2f ms, ratio %.3f\n",
                    name, f.slicesRebuildMs, f.slicesCarryMs, f.slicesCarryMs / std::max(f.slicesRebuildMs, 1e-6));
        std::printf("%s: popup list for \"abcd\" %.3f ms (%zu candidates), against the list for \"a\" %.2f ms, ratio %.5f\n",
                    name, f.longPopupMs, f.longListed, f.popupMs, f.longPopupMs / std::max(f.popupMs, 1e-6));
        std::printf("%s: gathering one document %.2f ms, plain split into a hash set %.2f ms, ratio %.2f\n", name,
                    f.gatherMs, f.splitMs, f.gatherMs / std::max(f.splitMs, 1e-6));
        std::printf("%s: the next completion with that document unchanged: its kept words %.4f ms, against "
                    "picking them again %.2f ms, ratio %.5f\n",
                    name, f.keptMs, f.gatherMs, f.keptMs / std::max(f.gatherMs, 1e-6));
        std::printf("%s: closing it costs its frame's thread a copy of the text, %.2f ms, against picking its words "
                    "there, ratio %.3f\n",
                    name, f.copyMs, f.copyMs / std::max(f.gatherMs, 1e-6));
        std::printf("%s: completing in the document typed in, after a letter: its words picked on its own thread "
                    "%.2f ms (before); now its thread pays %.4f ms (ratio %.5f), against copying the whole text "
                    "%.3f ms (ratio %.4f), and its words are there after %.2f ms (ratio %.4f); after an edit of another "
                    "line they are picked again off its thread in %.2f ms\n",
                    name, f.currentBeforeMs, f.currentThreadMs, f.currentThreadMs / std::max(f.currentBeforeMs, 1e-6),
                    f.currentWholeCopyMs, f.currentThreadMs / std::max(f.currentWholeCopyMs, 1e-6), f.currentFirstMs,
                    f.currentFirstMs / std::max(f.currentBeforeMs, 1e-6), f.currentRepickMs);
        std::printf("%s: text kept between completions %llu bytes for the document (one of the last few completed "
                    "in), against its characters' %llu bytes, ratio %.2f\n",
                    name, static_cast<unsigned long long>(f.keptTextBytes),
                    static_cast<unsigned long long>(f.documentTextBytes),
                    double(f.keptTextBytes) / double(std::max<uint64_t>(f.documentTextBytes, 1)));
        std::printf("%s: word list %.1f bytes per word, the words' text %.1f bytes, ratio %.2f\n", name,
                    f.bytesPerWord, f.textBytesPerWord, f.bytesPerWord / f.textBytesPerWord);
    }
    std::printf("100 times the words: popup time x%.1f, plain time x%.1f; first rows shown within 50 ms of a "
                "keystroke: %s\n",
                large.popupMs / std::max(small.popupMs, 1e-6), large.plainMs / std::max(small.plainMs, 1e-6),
                std::max(large.popupMs, large.firstRowsMs) < 50.0 ? "yes" : "no");
    std::printf("100 times the document: a keystroke's cost to the document's thread x%.2f (copying the whole text "
                "x%.1f)\n",
                large.currentThreadMs / std::max(small.currentThreadMs, 1e-6),
                large.currentWholeCopyMs / std::max(small.currentWholeCopyMs, 1e-6));
    std::printf("100 times the words: gathering time x%.1f, plain split time x%.1f\n",
                large.gatherMs / std::max(small.gatherMs, 1e-6), large.splitMs / std::max(small.splitMs, 1e-6));
    return 0;
}
