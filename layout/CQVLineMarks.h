// CQVLineMarks: checkpoints of a walk along long lines (where the walk stood every so many
// characters), kept per line object and stamp, and CQVLineChangeLog, the recent changes of lines
// that let the checkpoints before a change outlive it. A question about the end of a long line
// then starts at the checkpoint before it instead of at the line's first character.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "text/CQVLine.h"

// The last kSize changes of line text: the line, its stamp before and after, and the first
// column the change touched. Every change of a line's text that the document makes is noted;
// a change made some other way (a loader's append, a conversion in place) leaves a gap in the
// chain of stamps, and a holder of checkpoints then keeps none of them.
class CQVLineChangeLog {
public:
    static constexpr int kSize = 64;

    void Add(const CQVLine* line, int32_t before, int32_t after, int32_t column);
    // How much of the line's text is as it was at stamp: its first changed column since (INT_MAX
    // when the stamp is the line's own), or 0 when a change since is not in the log.
    int32_t UnchangedBefore(const CQVLine* line, int32_t stamp) const;
    void Clear() { m_count = 0; }

private:
    struct Change {
        const CQVLine* line;
        int32_t before;
        int32_t after;
        int32_t column;
    };
    Change m_changes[kSize] = {};
    int m_next = 0;   // where the next change goes
    int m_count = 0;  // changes held, at most kSize
};

// The checkpoints of the lines of one walk. Mark is the walk's state before one character, with
// Reach(): how much of the line's text (from its start) the state depends on. The marks of a line
// lie in text order; a question takes the line's marks, reads those it can start from and
// appends those its walk passes beyond the last.
template <class Mark>
class CQVLineMarks {
public:
    // Lines held at once; the one used longest ago goes first.
    static constexpr size_t kMaxLines = 128;

    CQVLineMarks() { m_lines.reserve(kMaxLines); }

    struct Line {
        const CQVLine* line = nullptr;
        int32_t stamp = 0;
        uint64_t context = 0;
        uint64_t used = 0;
        std::vector<Mark> marks;
    };

    // The marks of the line as it stands, made empty for a line not held yet. Marks taken at an
    // older stamp stay when the log shows the text they depend on unchanged since; context is
    // what else the walk starts from, and marks taken in another are all dropped.
    Line& Get(const CQVLine* line, const CQVLineChangeLog& log, uint64_t context = 0)
    {
        ++m_clock;
        Line* slot = nullptr;
        for (Line& l : m_lines) {
            if (l.line == line) {
                slot = &l;
                break;
            }
        }
        if (!slot) {
            if (m_lines.size() < kMaxLines) {
                m_lines.emplace_back();
                slot = &m_lines.back();
            } else {
                slot = &*std::min_element(m_lines.begin(), m_lines.end(),
                                          [](const Line& a, const Line& b) { return a.used < b.used; });
            }
            slot->line = line;
            slot->stamp = line->GetStamp();
            slot->context = context;
            slot->marks.clear();
        } else if (slot->context != context) {
            slot->stamp = line->GetStamp();
            slot->context = context;
            slot->marks.clear();
        } else if (slot->stamp != line->GetStamp()) {
            const int32_t unchanged = log.UnchangedBefore(line, slot->stamp);
            auto kept = std::find_if(slot->marks.begin(), slot->marks.end(),
                                     [unchanged](const Mark& m) { return m.Reach() > unchanged; });
            slot->marks.erase(kept, slot->marks.end());
            slot->stamp = line->GetStamp();
        }
        slot->used = m_clock;
        return *slot;
    }

    void Clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
    uint64_t m_clock = 0;
};
