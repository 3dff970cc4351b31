// CQVPaintMarks: checkpoints of the paint's walk along long lines. Every so many characters, at
// the boundary of a run, the paint notes where the painter's pen stood and what the line's
// colouring loop knew; painting rows far into a long line then starts at the last checkpoint
// before them instead of at the line's first character.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "layout/CQVLineMarks.h"
#include "search/CQVFindCondition.h"

class CQVFormat;

// Threads: the view's UI thread, under the document lock while it paints.
class CQVPaintMarks {
public:
    // Characters between two checkpoints; shorter lines are painted from their start.
    static constexpr int kSpacing = 1024;
    static constexpr int kMarkedLength = 4 * kSpacing;

    // The walk before the run at offset.
    struct Mark {
        int32_t offset = 0;
        // The pen, and the farthest right anything was placed, from where the line's first row
        // starts (in separated values from where the pen's column starts, and since then).
        int32_t x = 0;
        int32_t y = 0;
        int32_t farthest = 0;
        // The text the state follows from, from the line's start: what the walk read, and that
        // with the look-ahead of keywords, comment markers and the highlight added.
        int32_t textReach = 0;
        int32_t reach = 0;
        // The colouring loop.
        int32_t colour = 0;
        int32_t current = -1;
        int32_t back = -1;
        int32_t lineCommentIndex = 0;
        int32_t blockIndex = 0;
        int32_t hitFrom = 0;  // where the search for the highlight hit at hand started
        wchar_t quote = 0;
        bool inLineComment = false;
        bool inBlockComment = false;
        bool continued = false;
        int32_t column = 0;  // separated values: the column the pen is in

        int32_t Reach() const { return reach; }
    };

    // What the paint lays lines out with; marks made with anything else are thrown away.
    struct Key {
        const CQVFormat* format = nullptr;
        const void* render = nullptr;
        int charWidth = 0;
        int lineHeight = 0;
        int zoom = 0;
        int fontsMade = 0;
        bool wrapping = false;
        int wrapColumn = 0;
        int tabWidth = 0;
        int charGap = 0;
        int originX = 0;
        int32_t displayMode = 0;  // plain, comma or tab separated: the separator decides the columns
        std::wstring tabMark;
        std::wstring highlight;
        bool highlightCase = false;
        bool highlightWord = false;
        bool highlightRegexp = false;
        bool operator==(const Key&) const = default;
    };

    // Before a paint: the key of its layout. Marks of another go, and the look-ahead is
    // measured again.
    void Use(const Key& key, const CQVFormat& format);
    // After the format's words or markers changed in place.
    void Clear();
    // The marks of a line as the paint finds it, null when the line is painted from its start.
    // context is what besides its text the walk starts from (the state carried in, the line's
    // flags, its prefix).
    std::vector<Mark>* Get(const CQVLine* line, uint64_t context, const CQVLineChangeLog& log);
    // How far past the text it has read the walk's state may still depend on the text.
    int32_t GetLookAhead() const { return m_lookAhead; }

private:
    CQVLineMarks<Mark> m_marks;
    Key m_key;
    bool m_keyed = false;
    int32_t m_lookAhead = 0;
};
