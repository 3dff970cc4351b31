// The current document's words for completion, kept by the state they were picked in.
#include "automation/QVCurrentDocumentWords.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "document/CQVDocument.h"
#include "settings/CQVKeywordTable.h"

namespace {

struct Kept {
    QV_COMPLETION_DOCUMENT document;
    int32_t skipLine = -1;
    std::vector<uint64_t> lineHashes;  // the skipped line's is 0
    std::shared_ptr<const CQVKeywordTable> words;
};

std::mutex g_keptLock;
std::vector<Kept> g_kept;  // guarded by g_keptLock
// Documents closed: a pick that was under way, or still to come from a copy taken before the
// close, keeps nothing of them (ids are never used again). Guarded by g_keptLock.
std::unordered_set<uint64_t> g_forgotten;

std::vector<Kept>::iterator FindKept(uint64_t id)
{
    return std::find_if(g_kept.begin(), g_kept.end(), [id](const Kept& k) { return k.document.id == id; });
}

uint64_t LineHash(const std::wstring& line)
{
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : line)
        hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
    return hash | 1;  // never 0, the mark of the skipped line
}

}  // namespace

std::shared_ptr<const CQVKeywordTable> KeptCurrentDocumentWords(const QV_COMPLETION_DOCUMENT& document,
                                                                int32_t skipLine)
{
    std::lock_guard<std::mutex> hold(g_keptLock);
    const auto kept = FindKept(document.id);
    if (kept == g_kept.end() || kept->skipLine != skipLine || !kept->document.SameWordsAs(document))
        return nullptr;
    return kept->words;
}

std::shared_ptr<const CQVKeywordTable> PickCurrentDocumentWords(const QV_COMPLETION_DOCUMENT& document,
                                                                int32_t skipLine, QV_CURRENT_DOCUMENT_LINES& copy)
{
    if (!copy.usable) {
        auto none = std::make_shared<CQVKeywordTable>();
        none->SetCaseSensitive((document.wordFlag & 0x100) ? 0 : 1);
        return none;
    }
    std::vector<uint64_t> hashes(copy.lines.size());
    for (size_t i = 0; i < copy.lines.size(); ++i)
        hashes[i] = static_cast<int32_t>(i) == skipLine ? 0 : LineHash(copy.lines[i]);
    {
        std::lock_guard<std::mutex> hold(g_keptLock);
        const auto kept = FindKept(document.id);
        if (document.id != 0 && kept != g_kept.end() && kept->skipLine == skipLine &&
            kept->document.wordFlag == document.wordFlag && kept->lineHashes == hashes) {
            if (document.settled)
                kept->document = document;
            return kept->words;
        }
    }
    auto words = std::make_shared<CQVKeywordTable>();
    if (skipLine >= 0 && static_cast<size_t>(skipLine) < copy.lines.size())
        copy.lines[static_cast<size_t>(skipLine)].clear();
    CQVDocument::PickupWordsOfLines(words.get(), copy.lines, document.wordFlag);
    if (document.settled && document.id != 0) {
        // What was kept before is freed outside the lock.
        Kept earlier;
        std::lock_guard<std::mutex> hold(g_keptLock);
        const auto kept = FindKept(document.id);
        Kept now{document, skipLine, std::move(hashes), words};
        if (g_forgotten.count(document.id)) {
            earlier = std::move(now);
        } else if (kept == g_kept.end()) {
            g_kept.push_back(std::move(now));
        } else {
            earlier = std::move(*kept);
            *kept = std::move(now);
        }
    }
    return words;
}

void ForgetCurrentDocumentWords(uint64_t id)
{
    Kept gone;
    std::lock_guard<std::mutex> hold(g_keptLock);
    if (id != 0)
        g_forgotten.insert(id);
    const auto kept = FindKept(id);
    if (kept != g_kept.end()) {
        gone = std::move(*kept);
        g_kept.erase(kept);
    }
}

bool DocumentWordsForgotten(uint64_t id)
{
    std::lock_guard<std::mutex> hold(g_keptLock);
    return g_forgotten.count(id) != 0;
}
