// The current document's words for completion, kept by the state they were picked in, with the
// text they were picked from, which later completions bring up to date line by line.
#include "automation/QVCurrentDocumentWords.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "base/Utility.h"
#include "settings/CQVKeywordTable.h"

namespace {

struct Kept {
    QV_COMPLETION_DOCUMENT document;
    int32_t skipLine = -1;
    std::vector<uint64_t> lineHashes;  // the skipped line's is 0
    std::shared_ptr<const CQVKeywordTable> words;
    // The text the words were picked from and where it stands in the document's changes; held
    // only while hasText (a request has taken it, or it was dropped to bound the memory).
    std::vector<std::wstring> text;
    QV_TEXT_MARK mark;
    bool hasText = false;
    uint64_t used = 0;  // when its text was last kept, to keep only the latest few
};

// Documents whose text is kept between completions: those completed in most recently.
constexpr size_t kDocumentsWithText = 4;

std::mutex g_keptLock;
std::vector<Kept> g_kept;  // guarded by g_keptLock
uint64_t g_lastUse = 0;  // guarded by g_keptLock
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

std::shared_ptr<const CQVKeywordTable> NoWords(uint32_t flag)
{
    auto none = std::make_shared<CQVKeywordTable>();
    none->SetCaseSensitive((flag & 0x100) ? 0 : 1);
    return none;
}

// Under g_keptLock, once `kept` holds text again: the text of the documents completed in
// longest ago goes into `dropped`, to be freed outside the lock.
void DropOlderTexts(const Kept& kept, std::vector<std::vector<std::wstring>>& dropped)
{
    for (;;) {
        size_t holding = 0;
        Kept* oldest = nullptr;
        for (Kept& k : g_kept) {
            if (!k.hasText)
                continue;
            ++holding;
            if (&k != &kept && (!oldest || k.used < oldest->used))
                oldest = &k;
        }
        if (holding <= kDocumentsWithText || !oldest)
            return;
        dropped.emplace_back();
        dropped.back().swap(oldest->text);
        oldest->hasText = false;
    }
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

void CopyCurrentDocumentLines(CQVDocument& document, const QV_COMPLETION_DOCUMENT& state,
                              QV_CURRENT_DOCUMENT_LINES& copy)
{
    copy = QV_CURRENT_DOCUMENT_LINES();
    // The kept text goes with the request, so the changes it copies are always applied to the
    // very text they were taken against, whichever request a builder runs first. While an
    // earlier request still holds it (its pick is running, or it was dropped unrun) there is no
    // text here to change, and this request takes a whole copy.
    bool based = false;
    QV_TEXT_MARK mark;
    {
        std::lock_guard<std::mutex> hold(g_keptLock);
        const auto kept = FindKept(state.id);
        if (state.id != 0 && kept != g_kept.end() && kept->hasText) {
            copy.lines.swap(kept->text);
            kept->hasText = false;
            mark = kept->mark;
            based = true;
        }
    }
    if (based) {
        const std::wstring path = document.GetPathName();
        if (!path.empty() && GetFileSizeByPath(path) > CQVDocument::kPickupFileLimit)
            return;
        if (document.CopyLinesChangedSince(mark, copy.changed)) {
            copy.usable = true;
            copy.whole = false;
            return;
        }
    }
    copy.usable = document.CopyLinesForWords(copy.lines, &copy.mark);
}

std::shared_ptr<const CQVKeywordTable> PickCurrentDocumentWords(const QV_COMPLETION_DOCUMENT& document,
                                                                int32_t skipLine, QV_CURRENT_DOCUMENT_LINES& copy)
{
    if (!copy.usable)
        return NoWords(document.wordFlag);
    if (!copy.whole) {
        // The text kept at the last completion, with the lines changed since.
        if (!CQVDocument::ApplyChangedLines(copy.lines, copy.changed))
            return NoWords(document.wordFlag);
        uint64_t units = 0;
        for (const std::wstring& line : copy.lines)
            units += line.size();
        if (units > CQVDocument::kPickupFileLimit)
            return NoWords(document.wordFlag);
        copy.mark = copy.changed.now;
        copy.whole = true;
    }
    std::vector<uint64_t> hashes(copy.lines.size());
    for (size_t i = 0; i < copy.lines.size(); ++i)
        hashes[i] = static_cast<int32_t>(i) == skipLine ? 0 : LineHash(copy.lines[i]);
    const bool keep = document.settled && document.id != 0;
    std::vector<std::vector<std::wstring>> dropped(1);  // freed outside the lock
    {
        std::lock_guard<std::mutex> hold(g_keptLock);
        const auto kept = FindKept(document.id);
        if (document.id != 0 && kept != g_kept.end() && kept->skipLine == skipLine &&
            kept->document.wordFlag == document.wordFlag && kept->lineHashes == hashes) {
            if (keep && !g_forgotten.count(document.id)) {
                kept->document = document;
                dropped[0].swap(kept->text);
                kept->text.swap(copy.lines);
                kept->mark = copy.mark;
                kept->hasText = true;
                kept->used = ++g_lastUse;
                DropOlderTexts(*kept, dropped);
            }
            return kept->words;
        }
    }
    auto words = std::make_shared<CQVKeywordTable>();
    // The line typed in is left out of the pick, and kept with the text.
    std::wstring typed;
    if (skipLine >= 0 && static_cast<size_t>(skipLine) < copy.lines.size())
        typed.swap(copy.lines[static_cast<size_t>(skipLine)]);
    CQVDocument::PickupWordsOfLines(words.get(), copy.lines, document.wordFlag);
    if (skipLine >= 0 && static_cast<size_t>(skipLine) < copy.lines.size())
        typed.swap(copy.lines[static_cast<size_t>(skipLine)]);
    if (keep) {
        // What was kept before is freed outside the lock.
        Kept earlier;
        std::lock_guard<std::mutex> hold(g_keptLock);
        const auto kept = FindKept(document.id);
        Kept now{document, skipLine, std::move(hashes), words, std::move(copy.lines), copy.mark, true,
                 ++g_lastUse};
        if (g_forgotten.count(document.id)) {
            earlier = std::move(now);
        } else if (kept == g_kept.end()) {
            g_kept.push_back(std::move(now));
            DropOlderTexts(g_kept.back(), dropped);
        } else {
            earlier = std::move(*kept);
            *kept = std::move(now);
            DropOlderTexts(*kept, dropped);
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

uint64_t KeptCurrentDocumentTextBytes(uint64_t id)
{
    std::lock_guard<std::mutex> hold(g_keptLock);
    const auto kept = FindKept(id);
    if (kept == g_kept.end() || !kept->hasText)
        return 0;
    uint64_t bytes = kept->text.capacity() * sizeof(std::wstring);
    for (const std::wstring& line : kept->text) {
        // A short line lives inside its string; a longer one has a block of its own.
        if (line.capacity() > std::wstring().capacity())
            bytes += (line.capacity() + 1) * sizeof(wchar_t);
    }
    return bytes;
}
