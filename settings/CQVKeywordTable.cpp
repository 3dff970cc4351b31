// CQVKeywordTable: bucketed keyword dictionary, its word files and keyword export files.
#include "settings/CQVKeywordTable.h"

#include <algorithm>

#include "text/CQVTextFileLines.h"
#include "text/CharClass.h"
#include "text/CharCode.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

namespace {

bool Admissible(const wchar_t* word, int32_t length)
{
    if (!word || length < 1) return false;
    int c = GetCharClass(word);
    return c == QV_CHARCLASS_WORD || c == QV_CHARCLASS_PUNCT || c == QV_CHARCLASS_WIDE;
}

}  // namespace

CQVKeywordTable::~CQVKeywordTable() { Clear(); }

int CQVKeywordTable::BucketIndex(wchar_t first, bool caseSensitive)
{
    int b = int(first) & 0xFF;
    if (!caseSensitive && b >= 0x41 && b <= 0x5A) b += 0x20;
    return b;
}

int32_t CQVKeywordTable::Match(const wchar_t* text, int32_t length, int32_t* matched) const
{
    if (!text || length < 1) return -1;
    const CQVKeywordSort* bucket = GetBucket(text[0]);
    return bucket ? bucket->Find(text, length, matched) : -1;
}

void CQVKeywordTable::Clear()
{
    for (auto& b : m_buckets) {
        delete b;
        b = nullptr;
    }
    m_blocks.Clear();
    m_nCount = 0;
}

void CQVKeywordTable::Add(const wchar_t* word, int32_t length)
{
    if (!Admissible(word, length)) return;
    CQVKeywordSort*& bucket = m_buckets[BucketIndex(word[0], m_nCaseSensitive != 0)];
    if (!bucket) bucket = new CQVKeywordSort(m_nCaseSensitive, &m_blocks);
    bucket->Insert(word, length, 0);
    ++m_nCount;
}

HRESULT CQVKeywordTable::Remove(const wchar_t* word, int32_t length)
{
    if (!word || length < 1) return E_FAIL;
    CQVKeywordSort* bucket = GetBucket(word[0]);
    if (!bucket) return S_OK;
    int32_t matched = 0;
    int32_t index = bucket->Find(word, length, &matched);
    if (index < 0 || matched != length) return E_FAIL;
    bucket->RemoveAt(index);
    return S_OK;
}

void CQVKeywordTable::SetCaseSensitive(int32_t flag)
{
    m_nCaseSensitive = flag;
    std::vector<std::wstring> words;
    GetWords(words);
    Clear();
    for (const auto& w : words) Add(w.data(), int32_t(w.size()));
}

void CQVKeywordTable::GetWords(std::vector<std::wstring>& words) const
{
    for (const CQVKeywordSort* bucket : m_buckets) {
        if (!bucket) continue;
        for (int32_t i = 0; i < bucket->GetCount(); ++i) {
            const auto* item = bucket->GetItem(i);
            words.emplace_back(item->GetText(), size_t(item->GetLength()));
        }
    }
}

void CQVKeywordTable::WriteWords(TextFileW& writer) const
{
    static const wchar_t crlf[] = L"\r\n";
    for (const CQVKeywordSort* bucket : m_buckets) {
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
    Clear();
    m_nCaseSensitive = other.m_nCaseSensitive;
    for (int i = 0; i < kBucketCount; ++i) {
        const CQVKeywordSort* src = other.m_buckets[i];
        if (!src || src->GetCount() == 0) continue;
        m_buckets[i] = new CQVKeywordSort(m_nCaseSensitive, &m_blocks);
        m_buckets[i]->CopyFrom(*src);
        m_nCount += src->GetCount();
    }
    // A listener may leave the list while it is told; walk a copy.
    std::vector<CQVKeywordMapEventer*> listeners = m_listeners;
    for (auto* l : listeners) l->OnKeywordMapChanged();
}

bool CQVKeywordTable::IsEqual(const CQVKeywordTable& other) const
{
    if (m_nCaseSensitive != other.m_nCaseSensitive) return false;
    for (int i = 0; i < kBucketCount; ++i) {
        const CQVKeywordSort* a = m_buckets[i];
        const CQVKeywordSort* b = other.m_buckets[i];
        if (!a != !b) return false;
        if (a && a->Compare(*b) != 0) return false;
    }
    return true;
}

void CQVKeywordTable::AddPieces(const std::wstring& line)
{
    for (size_t at = 0; at < line.size(); at += kMaxWordPiece) {
        size_t n = std::min<size_t>(kMaxWordPiece, line.size() - at);
        Add(line.data() + at, int32_t(n));
    }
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
        onPiece(buffer, cut);
    }
    return true;
}

}  // namespace

void CQVKeywordTable::LoadWordFile(const std::wstring& path)
{
    Clear();
    ReadPieces(path, [this](const wchar_t* piece, size_t n) { Add(piece, int32_t(n)); });
}

void CQVKeywordTable::ImportLine(std::wstring_view line)
{
    if (line.empty()) return;
    if (line.size() > 1 && line[0] == L'/' && line[1] == L'/') {
        // Words already in the table are filed again under the new rule; left in the
        // buckets of the old one, those starting with 'A'-'Z' could no longer be found.
        if (line == L"// CASE=True" && m_nCaseSensitive != 1)
            SetCaseSensitive(1);
        else if (line == L"// CASE=False" && m_nCaseSensitive != 0)
            SetCaseSensitive(0);
        return;
    }
    AddPieces(std::wstring(line));
}

void CQVKeywordTable::ImportLines(const std::vector<std::wstring>& lines)
{
    for (const auto& line : lines) ImportLine(line);
}

HRESULT CQVKeywordTable::ImportFile(const std::wstring& path)
{
    return ReadPieces(path, [this](const wchar_t* piece, size_t n) { ImportLine(std::wstring_view(piece, n)); })
               ? S_OK
               : E_FAIL;
}

HRESULT CQVKeywordTable::ExportFile(const std::wstring& path, const std::wstring& title) const
{
    std::vector<std::wstring> lines{L"// " + title, m_nCaseSensitive ? L"// CASE=True" : L"// CASE=False", L""};
    GetWords(lines);
    return WriteTextLinesCp932(path, lines) ? S_OK : E_FAIL;
}

void CQVKeywordTable::AddListener(CQVKeywordMapEventer* listener)
{
    if (listener) m_listeners.push_back(listener);
}

void CQVKeywordTable::RemoveListener(CQVKeywordMapEventer* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) m_listeners.erase(it);
}
