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
    // The text the words were picked from, where it stands in the document's changes, and its
    // number (0: no text kept, or a builder has taken it to bring it up to date).
    std::vector<std::wstring> text;
    QV_TEXT_MARK mark;
    uint64_t textNumber = 0;
};

std::mutex g_keptLock;
std::vector<Kept> g_kept;  // guarded by g_keptLock
uint64_t g_lastTextNumber = 0;  // guarded by g_keptLock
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

// Takes the kept text numbered `number` out of the store, for a builder to bring up to date.
bool TakeKeptText(uint64_t id, uint64_t number, std::vector<std::wstring>& text,
                  std::shared_ptr<const CQVKeywordTable>& words)
{
    std::lock_guard<std::mutex> hold(g_keptLock);
    const auto kept = FindKept(id);
    if (kept == g_kept.end())
        return false;
    words = kept->words;
    if (kept->textNumber == 0 || kept->textNumber != number)
        return false;
    text.swap(kept->text);
    kept->textNumber = 0;
    return true;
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
    uint64_t number = 0;
    QV_TEXT_MARK mark;
    {
        std::lock_guard<std::mutex> hold(g_keptLock);
        const auto kept = FindKept(state.id);
        if (state.id != 0 && kept != g_kept.end() && kept->textNumber != 0) {
            number = kept->textNumber;
            mark = kept->mark;
        }
    }
    if (number != 0) {
        const std::wstring path = document.GetPathName();
        if (!path.empty() && GetFileSizeByPath(path) > CQVDocument::kPickupFileLimit)
            return;
        if (document.CopyLinesChangedSince(mark, copy.changed)) {
            copy.usable = true;
            copy.whole = false;
            copy.base = number;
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
        std::shared_ptr<const CQVKeywordTable> earlier;
        std::vector<std::wstring> text;
        if (!TakeKeptText(document.id, copy.base, text, earlier) || !CQVDocument::ApplyChangedLines(text, copy.changed))
            return earlier ? earlier : NoWords(document.wordFlag);
        uint64_t units = 0;
        for (const std::wstring& line : text)
            units += line.size();
        if (units > CQVDocument::kPickupFileLimit)
            return NoWords(document.wordFlag);
        copy.lines.swap(text);
        copy.mark = copy.changed.now;
        copy.whole = true;
    }
    std::vector<uint64_t> hashes(copy.lines.size());
    for (size_t i = 0; i < copy.lines.size(); ++i)
        hashes[i] = static_cast<int32_t>(i) == skipLine ? 0 : LineHash(copy.lines[i]);
    const bool keep = document.settled && document.id != 0;
    std::vector<std::wstring> earlierText;  // freed outside the lock
    {
        std::lock_guard<std::mutex> hold(g_keptLock);
        const auto kept = FindKept(document.id);
        if (document.id != 0 && kept != g_kept.end() && kept->skipLine == skipLine &&
            kept->document.wordFlag == document.wordFlag && kept->lineHashes == hashes) {
            if (keep && !g_forgotten.count(document.id)) {
                kept->document = document;
                earlierText.swap(kept->text);
                kept->text.swap(copy.lines);
                kept->mark = copy.mark;
                kept->textNumber = ++g_lastTextNumber;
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
        Kept now{document, skipLine, std::move(hashes), words, std::move(copy.lines), copy.mark,
                 ++g_lastTextNumber};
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
