// The checkpoints of the paint's walk along long lines and what they depend on.
#include "view/CQVPaintMarks.h"

#include <algorithm>

#include "settings/CQVFormat.h"
#include "settings/CQVKeyword.h"
#include "settings/CQVKeywordTable.h"
#include "settings/CQVParserData.h"

namespace {

int32_t LongestMarker(const CQVKeyword* list)
{
    int32_t longest = 0;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        longest = std::max(longest, list->GetItem(i)->GetLength());
    return longest;
}

int32_t LongestKeyword(const CQVKeywordWords* table)
{
    int32_t longest = 0;
    for (int b = 0; table && b < CQVKeywordTable::kBucketCount; ++b) {
        const CQVKeywordSort* bucket = table->GetBucketAt(b);
        for (int32_t i = 0; bucket && i < bucket->GetCount(); ++i)
            longest = std::max(longest, bucket->GetItem(i)->GetLength());
    }
    return longest;
}

}  // namespace

void CQVPaintMarks::Use(const Key& key, const CQVFormat& format)
{
    if (m_keyed && key == m_key)
        return;
    m_marks.Clear();
    m_key = key;
    m_keyed = true;
    // A keyword is matched by reading one character past it (it must end a word), a comment
    // marker changes the attributes of the characters it starts with, a highlight hit begun
    // before a checkpoint may end after it; a URL prefix is read whole before it is refused.
    int32_t longest = 8;
    if (const CQVParserData* parser = format.GetParser()) {
        const QV_KEYWORD_GROUPS words = parser->GetKeywordWords();
        for (const auto& group : words.groups)
            longest = std::max(longest, LongestKeyword(group.get()));
        const std::shared_ptr<const QV_COMMENT_MARKERS> markers = parser->GetCommentMarkers();
        longest = std::max({longest, LongestMarker(&markers->lineComments), LongestMarker(&markers->blockStarts),
                            LongestMarker(&markers->blockEnds)});
    }
    if (!key.highlight.empty())
        longest = key.highlightRegexp ? INT_MAX / 4 : std::max(longest, static_cast<int32_t>(key.highlight.size()));
    m_lookAhead = longest + 2;
}

void CQVPaintMarks::Clear()
{
    m_marks.Clear();
    m_keyed = false;
}

std::vector<CQVPaintMarks::Mark>* CQVPaintMarks::Get(const CQVLine* line, uint64_t context,
                                                     const CQVLineChangeLog& log)
{
    // Letter spacing below zero would let the pen move left: such lines are painted from their
    // start. Separated values keep their marks from column starts, which width changes move.
    if (!m_keyed || !line || line->GetLength() < static_cast<uint32_t>(kMarkedLength) || m_key.charGap < 0)
        return nullptr;
    return &m_marks.Get(line, log, context).marks;
}
