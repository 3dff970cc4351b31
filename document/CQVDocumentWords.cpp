// CQVDocument: the words of a document for input completion: runs of word characters, and runs
// of Japanese text cut where the script changes.
#include "document/CQVDocument.h"
#include <string>
#include <vector>
#include "base/SingleLock.h"
#include "base/Utility.h"
#include "settings/CQVKeywordTable.h"
#include "text/CharClass.h"

namespace {

constexpr int32_t kMinWord = 2;
constexpr int32_t kMaxWord = 50;

// Kanji and the like, hiragana and katakana: a word may change once between them (a verb and
// its ending), and the picker keeps both the whole and each part.
bool IsScriptClass(int c)
{
    return c == QV_JCLASS_OTHER || c == QV_JCLASS_HIRAGANA || c == QV_JCLASS_KATAKANA;
}

bool StartsJapaneseRun(int c)
{
    return c != QV_JCLASS_SPACE && c != QV_JCLASS_DIGIT && c != QV_JCLASS_SYMBOL && c != QV_JCLASS_BOX;
}

// Picks the words of one line; false when the line holds a control character.
bool PickLine(CQVKeywordTable* table, const wchar_t* text, int32_t length, bool splitJapanese)
{
    int32_t i = 0;
    while (i < length) {
        const int coarse = GetCharClass(text + i);
        if (coarse == QV_CHARCLASS_CONTROL)
            return false;
        if (coarse == QV_CHARCLASS_WORD) {
            int32_t end = i + 1;
            while (end < length && GetCharClass(text + end) == QV_CHARCLASS_WORD)
                ++end;
            if (!(text[i] >= L'0' && text[i] <= L'9'))
                CQVDocument::AddPickedWord(table, text, i, end);
            i = end;
            continue;
        }
        if (coarse != QV_CHARCLASS_WIDE || !splitJapanese || !StartsJapaneseRun(GetJapaneseCharClass(text + i))) {
            ++i;
            continue;
        }
        int runClass = GetJapaneseCharClass(text + i);
        int32_t end = i + 1;
        int32_t changeAt = -1;
        while (end < length && GetCharClass(text + end) == QV_CHARCLASS_WIDE) {
            const int c = GetJapaneseCharClass(text + end);
            if (c == runClass || c == QV_JCLASS_PROLONGED || c == QV_JCLASS_LOWLINE) {
                ++end;
                continue;
            }
            if (changeAt < 0 && IsScriptClass(runClass) && IsScriptClass(c)) {
                CQVDocument::AddPickedWord(table, text, i, end);
                runClass = c;
                changeAt = end;
                ++end;
                continue;
            }
            break;
        }
        CQVDocument::AddPickedWord(table, text, i, end);
        // The part after the change is picked again as a run of its own.
        i = changeAt >= 0 ? changeAt : end;
    }
    return true;
}

}  // namespace

bool CQVDocument::CopyLinesForWords(std::vector<std::wstring>& lines)
{
    lines.clear();
    if (!m_path.empty() && GetFileSizeByPath(m_path) > kPickupFileLimit)
        return false;
    CSingleLock lock(&m_lock);
    // The file on disk may have shrunk or gone since: the text itself is held to the limit too.
    uint64_t units = 0;
    for (int32_t i = 0; i <= LastLine(); ++i) {
        units += static_cast<uint64_t>(LineAt(i)->GetLength());
        if (units > kPickupFileLimit)
            return false;
    }
    lines.reserve(static_cast<size_t>(LastLine() + 1));
    for (int32_t i = 0; i <= LastLine(); ++i) {
        CQVLine* line = LineAt(i);
        lines.emplace_back(line->GetText(), line->GetLength());
    }
    return true;
}

void CQVDocument::PickupWordsOfLines(CQVKeywordTable* table, const std::vector<std::wstring>& lines, uint32_t flag)
{
    if (!table)
        return;
    table->Clear();
    table->SetCaseSensitive((flag & 0x100) ? 0 : 1);
    const bool splitJapanese = (flag & 0x80) == 0;
    for (const std::wstring& line : lines) {
        if (!PickLine(table, line.data(), static_cast<int32_t>(line.size()), splitJapanese)) {
            table->Clear();
            return;
        }
    }
}

void CQVDocument::AddPickedWord(CQVKeywordTable* table, const wchar_t* text, int32_t start, int32_t end)
{
    const int32_t length = end - start;
    if (length < kMinWord || length > kMaxWord)
        return;
    int32_t matched = 0;
    if (const CQVKeywordSort* bucket = table->GetBucket(text[start]))
        if (bucket->Find(text + start, length, &matched) >= 0)
            return;
    table->Add(text + start, length);
}

void CQVDocument::PickupWord(CQVKeywordTable* table, int32_t caretLine)
{
    if (!table)
        return;
    const uint32_t flag = Settings()->InputSupportFlag;
    table->Clear();
    table->SetCaseSensitive((flag & 0x100) ? 0 : 1);
    if (!m_path.empty() && GetFileSizeByPath(m_path) > kPickupFileLimit)
        return;
    const bool splitJapanese = (flag & 0x80) == 0;
    std::wstring text;
    for (int32_t i = 0;; ++i) {
        {
            // The UI thread may be editing: each line is copied out under the lock.
            CSingleLock lock(&m_lock);
            if (i > LastLine())
                break;
            if (i == caretLine)
                continue;
            CQVLine* line = LineAt(i);
            text.assign(line->GetText(), line->GetLength());
        }
        if (!PickLine(table, text.data(), static_cast<int32_t>(text.size()), splitJapanese)) {
            table->Clear();
            return;
        }
    }
}
