// The log of recent line changes behind the checkpoints of long lines.
#include "layout/CQVLineMarks.h"

void CQVLineChangeLog::Add(const CQVLine* line, int32_t before, int32_t after, int32_t column)
{
    if (!line || before == after)
        return;
    m_changes[m_next] = Change{line, before, after, std::max(column, 0)};
    m_next = (m_next + 1) % kSize;
    m_count = std::min(m_count + 1, kSize);
}

int32_t CQVLineChangeLog::UnchangedBefore(const CQVLine* line, int32_t stamp) const
{
    int32_t unchanged = INT_MAX;
    // Every step moves to a later stamp of the line, so the chain is no longer than the log.
    for (int steps = 0; stamp != line->GetStamp(); ++steps) {
        const Change* found = nullptr;
        for (int i = 1; i <= m_count && !found; ++i) {
            const Change& c = m_changes[(m_next - i + kSize) % kSize];
            if (c.line == line && c.before == stamp)
                found = &c;
        }
        if (!found || steps == kSize)
            return 0;
        unchanged = std::min(unchanged, found->column);
        stamp = found->after;
    }
    return unchanged;
}
