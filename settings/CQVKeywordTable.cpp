// CQVKeywordTable: bucketed keyword dictionary, its word files and keyword export files.
#include "settings/CQVKeywordTable.h"

#include <algorithm>

#include "text/CQVTextFileLines.h"
#include "text/CharClass.h"
#include "text/CharCode.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

namespace {

// Keeps a keyword dictionary as buckets chosen by a word's first character and lets readers use it
// while it changes. CQVKeywordWords holds the buckets and their words; CQVKeywordTable holds one
// such object through a shared pointer, which Snapshot hands to readers. A change is made in place
// while nobody else holds the words, otherwise on a copy that Replace swaps in under the lock.
// Files are read in pieces into words set apart, so readers never see a half-read file.
bool Admissible(const wchar_t* word, int32_t length)
{
    if (!word || length < 1) return false;
    int c = GetCharClass(word);
    return c == QV_CHARCLASS_WORD || c == QV_CHARCLASS_PUNCT || c == QV_CHARCLASS_WIDE;
}

}  // namespace

// ---- CQVKeywordWords ----

CQVKeywordWords::~CQVKeywordWords() { Clear(); }

const CQVKeywordSort* CQVKeywordWords::GetBucket(wchar_t first) const
{
    return m_buckets[CQVKeywordTable::BucketIndex(first, m_nCaseSensitive != 0)];
}

const CQVKeywordSort* CQVKeywordWords::GetBucketAt(int index) const
{
    return index >= 0 && index < CQVKeywordTable::kBucketCount ? m_buckets[index] : nullptr;
}

// The index counts within the bucket of text[0], so it means nothing without that bucket.
int32_t CQVKeywordWords::Match(const wchar_t* text, int32_t length, int32_t* matched) const
{
    if (!text || length < 1) return -1;
    const CQVKeywordSort* bucket = GetBucket(text[0]);
    return bucket ? bucket->Find(text, length, matched) : -1;
}

// Appends without clearing the vector; ExportFile relies on this to keep its heading lines.
void CQVKeywordWords::GetWords(std::vector<std::wstring>& words) const
{
    for (const CQVKeywordSort* bucket : m_buckets) {
        if (!bucket) continue;
        for (int32_t i = 0; i < bucket->GetCount(); ++i) {
            const auto* item = bucket->GetItem(i);
            words.emplace_back(item->GetText(), size_t(item->GetLength()));
        }
    }
}

void CQVKeywordWords::Clear()
{
    for (auto& b : m_buckets) {
        // The buckets go before the blocks, because their lists point into them.
        delete b;
        b = nullptr;
    }
    m_blocks.Clear();
    m_nCount = 0;
}

void CQVKeywordWords::Add(const wchar_t* word, int32_t length)
{
    if (!Admissible(word, length)) return;
    CQVKeywordSort*& bucket = m_buckets[CQVKeywordTable::BucketIndex(word[0], m_nCaseSensitive != 0)];
    if (!bucket) bucket = new CQVKeywordSort(m_nCaseSensitive, &m_blocks);
    bucket->Insert(word, length, 0);
    ++m_nCount;
}

HRESULT CQVKeywordWords::Remove(const wchar_t* word, int32_t length)
{
    if (!word || length < 1) return E_FAIL;
    CQVKeywordSort* bucket = m_buckets[CQVKeywordTable::BucketIndex(word[0], m_nCaseSensitive != 0)];
    if (!bucket) return S_OK;
    int32_t matched = 0;
    int32_t index = bucket->Find(word, length, &matched);
    // Find may settle for a shorter word the text begins with; only a match of the full length is
    // the word to remove.
    if (index < 0 || matched != length) return E_FAIL;
    bucket->RemoveAt(index);
    return S_OK;
}

void CQVKeywordWords::CopyFrom(const CQVKeywordWords& other)
{
    if (&other == this) return;
    Clear();
    m_nCaseSensitive = other.m_nCaseSensitive;
    for (int i = 0; i < CQVKeywordTable::kBucketCount; ++i) {
        const CQVKeywordSort* src = other.m_buckets[i];
        if (!src || src->GetCount() == 0) continue;
        // The copied words are laid out in this object's own blocks, so nothing here depends on
        // the source living on.
        m_buckets[i] = new CQVKeywordSort(m_nCaseSensitive, &m_blocks);
        m_buckets[i]->CopyFrom(*src);
        m_nCount += src->GetCount();
    }
}

// The words are taken out as strings first, as Clear frees their text, and then filed anew, since
// both bucket and order depend on the flag. Turning case off merges words: "If" (bucket 0x49) is
// read before "if" (0x69), so "If" stays and "if" is dropped.
void CQVKeywordWords::SetCaseSensitive(int32_t flag)
{
    std::vector<std::wstring> words;
    GetWords(words);
    Clear();
    m_nCaseSensitive = flag;
    for (const auto& w : words) Add(w.data(), int32_t(w.size()));
}

// ---- CQVKeywordTable ----

CQVKeywordTable::CQVKeywordTable() : m_words(std::make_shared<CQVKeywordWords>()) {}

// Only the low byte counts, so unrelated characters can share a bucket and Order tells them apart.
// Without case 'A' (0x41) goes to 0x61; U+3042 goes to 0x62 by the same rule, which does no harm
// as words and texts are mapped alike.
int CQVKeywordTable::BucketIndex(wchar_t first, bool caseSensitive)
{
    int b = int(first) & 0xFF;
    if (!caseSensitive && b >= 0x41 && b <= 0x5A) b += 0x20;
    return b;
}

// The returned pointer keeps these words alive after a Replace, and while it is held Edit works on
// a copy.
std::shared_ptr<const CQVKeywordWords> CQVKeywordTable::Snapshot() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_words;
}

std::shared_ptr<CQVKeywordWords> CQVKeywordTable::Copy() const
{
    const auto words = Snapshot();
    auto copy = std::make_shared<CQVKeywordWords>(words->IsCaseSensitive());
    copy->CopyFrom(*words);
    return copy;
}

template <class Change>
void CQVKeywordTable::Edit(Change change)
{
    {
        // Readers take the words only under the lock, so a count of one cannot grow meanwhile.
        std::lock_guard<std::mutex> hold(m_lock);
        // The change runs with the lock held, so it must not call a table method that takes the
        // lock again: std::mutex is not recursive.
        if (m_words.use_count() == 1) {
            change(*m_words);
            return;
        }
    }
    // Copied and changed outside the lock, so readers are not held up. Changes must therefore come
    // from one thread at a time: two at once would start from the same words, and the later swap
    // would lose the other's change.
    std::shared_ptr<CQVKeywordWords> copy = Copy();
    change(*copy);
    Replace(std::move(copy));
}

void CQVKeywordTable::Replace(std::shared_ptr<CQVKeywordWords> words)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_words.swap(words);
    }
    // The old words go here, outside the lock, unless a reader still holds them.
}

void CQVKeywordTable::Clear()
{
    Replace(std::make_shared<CQVKeywordWords>(m_words->IsCaseSensitive()));
}

void CQVKeywordTable::Add(const wchar_t* word, int32_t length)
{
    // Checked before Edit, so a word that would be refused never costs a copy of the whole table.
    if (!Admissible(word, length)) return;
    Edit([&](CQVKeywordWords& words) { words.Add(word, length); });
}

HRESULT CQVKeywordTable::Remove(const wchar_t* word, int32_t length)
{
    HRESULT result = E_FAIL;
    Edit([&](CQVKeywordWords& words) { result = words.Remove(word, length); });
    return result;
}

void CQVKeywordTable::SetCaseSensitive(int32_t flag)
{
    auto words = std::make_shared<CQVKeywordWords>(flag);
    std::vector<std::wstring> list;
    GetWords(list);
    for (const auto& w : list) words->Add(w.data(), int32_t(w.size()));
    Replace(std::move(words));
}

void CQVKeywordTable::GetWords(std::vector<std::wstring>& words) const
{
    Snapshot()->GetWords(words);
}

void CQVKeywordTable::WriteWords(TextFileW& writer) const
{
    static const wchar_t crlf[] = L"\r\n";
    // One snapshot for the whole run: the words written belong together even if the table is
    // changed meanwhile.
    const auto words = Snapshot();
    for (int b = 0; b < kBucketCount; ++b) {
        const CQVKeywordSort* bucket = words->GetBucketAt(b);
        if (!bucket) continue;
        for (int32_t i = 0; i < bucket->GetCount(); ++i) {
            const auto* item = bucket->GetItem(i);
            writer.Write(item->GetText(), size_t(item->GetLength()));
            writer.WriteEol(crlf, 2);
        }
    }
}

void CQVKeywordTable::CopyFrom(const CQVKeywordTable& other)
{
    if (&other == this) return;
    // A copy of the other's words as they stand replaces these whole, so a reader sees the old
    // words or the new ones, never a mix.
    Replace(other.Copy());
    // A listener may leave the list while it is told; walk a copy.
    std::vector<CQVKeywordMapEventer*> listeners = m_listeners;
    // Told after the swap and outside the lock, so a listener can read the new words from the
    // table. Add, Remove and the imports tell no listener.
    for (auto* l : listeners) l->OnKeywordMapChanged();
}

bool CQVKeywordTable::IsEqual(const CQVKeywordTable& other) const
{
    // Each lock is released before the next is taken, so two tables compared with each other from
    // two threads cannot deadlock.
    const auto mine = Snapshot(), theirs = other.Snapshot();
    if (mine->IsCaseSensitive() != theirs->IsCaseSensitive()) return false;
    for (int i = 0; i < kBucketCount; ++i) {
        const CQVKeywordSort* a = mine->GetBucketAt(i);
        const CQVKeywordSort* b = theirs->GetBucketAt(i);
        if (!a != !b) return false;
        if (a && a->Compare(*b) != 0) return false;
    }
    return true;
}

void CQVKeywordTable::AddPieces(CQVKeywordWords& words, std::wstring_view line)
{
    // With a limit of 4, "abcdefghi" would be filed as "abcd", "efgh" and "i".
    for (size_t at = 0; at < line.size(); at += kMaxWordPiece) {
        size_t n = std::min<size_t>(kMaxWordPiece, line.size() - at);
        words.Add(line.data() + at, int32_t(n));
    }
}

void CQVKeywordTable::ImportInto(CQVKeywordWords& words, std::wstring_view line)
{
    if (line.empty()) return;
    // No line starting with "//" becomes a word. Only the two exact spellings below act; "//
    // case=true" is passed over like other remarks.
    if (line.size() > 1 && line[0] == L'/' && line[1] == L'/') {
        // Words already in the table are filed again under the new rule; left in the
        // buckets of the old one, those starting with 'A'-'Z' could no longer be found.
        if (line == L"// CASE=True" && words.IsCaseSensitive() != 1)
            words.SetCaseSensitive(1);
        else if (line == L"// CASE=False" && words.IsCaseSensitive() != 0)
            words.SetCaseSensitive(0);
        return;
    }
    AddPieces(words, line);
}

namespace {

// Reads a keyword or word file line by line in pieces of at most kMaxWordPiece units, handing
// each piece on as it is read: the file is never held as lines. False when the file cannot be
// opened or is larger than any keyword file.
template <class OnPiece>
bool ReadPieces(const std::wstring& path, OnPiece onPiece)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) ||
        (uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow) > kMaxExchangeFileBytes)
        return false;
    TextFileR reader(0, 932);
    if (!reader.Open(path.c_str())) return false;
    wchar_t* buffer = reader.GetScratch(CQVKeywordTable::kMaxWordPiece + 1);
    while (reader.GetStatus() != TextFileRPimpl::kStatusEnd) {
        int32_t eol;
        size_t n = reader.ReadBuf(buffer, CQVKeywordTable::kMaxWordPiece, eol);
        size_t cut = 0;
        while (cut < n && buffer[cut] != 0) ++cut;
        // A piece ends at its first zero unit. Empty pieces are handed on too; Add and ImportInto
        // both ignore them.
        onPiece(buffer, cut);
    }
    return true;
}

}  // namespace

// Replaces the words but keeps the case flag. Pieces go straight to Add, so "//" lines get no
// special treatment as they do in ImportInto. If the file cannot be read, the table ends up empty.
void CQVKeywordTable::LoadWordFile(const std::wstring& path)
{
    auto words = std::make_shared<CQVKeywordWords>(IsCaseSensitive());
    ReadPieces(path, [&](const wchar_t* piece, size_t n) { words->Add(piece, int32_t(n)); });
    Replace(std::move(words));
}

// While a reader holds a snapshot, each call copies the whole table; ImportLines copies it once
// for all its lines.
void CQVKeywordTable::ImportLine(std::wstring_view line)
{
    Edit([&](CQVKeywordWords& words) { ImportInto(words, line); });
}

void CQVKeywordTable::ImportLines(const std::vector<std::wstring>& lines)
{
    // The lines go into a copy that replaces the words once: readers never see half of them.
    std::shared_ptr<CQVKeywordWords> words = Copy();
    // The order of lines counts: in a table without case, "If", "if", "// CASE=True" keeps only
    // "If", because "if" was dropped before the rule changed. With the case line first, both stay.
    for (const auto& line : lines) ImportInto(*words, line);
    Replace(std::move(words));
}

HRESULT CQVKeywordTable::ImportFile(const std::wstring& path)
{
    std::shared_ptr<CQVKeywordWords> words = Copy();
    // On failure the copy is thrown away and the table stays as it was.
    if (!ReadPieces(path, [&](const wchar_t* piece, size_t n) { ImportInto(*words, std::wstring_view(piece, n)); }))
        return E_FAIL;
    Replace(std::move(words));
    return S_OK;
}

HRESULT CQVKeywordTable::ExportFile(const std::wstring& path, const std::wstring& title) const
{
    const auto words = Snapshot();
    // The case line stands before the words, so ImportInto applies the rule before it files them;
    // the title line is skipped there as a remark.
    std::vector<std::wstring> lines{L"// " + title, words->IsCaseSensitive() ? L"// CASE=True" : L"// CASE=False", L""};
    words->GetWords(lines);
    return WriteTextLinesCp932(path, lines) ? S_OK : E_FAIL;
}

void CQVKeywordTable::AddListener(CQVKeywordMapEventer* listener)
{
    if (listener) m_listeners.push_back(listener);
}

void CQVKeywordTable::RemoveListener(CQVKeywordMapEventer* listener)
{
    // Takes out one entry only: a listener added twice is still told once after this.
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) m_listeners.erase(it);
}
