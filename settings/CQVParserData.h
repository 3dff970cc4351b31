// CQVParserData: what a file-type format hands to its lexer (comment markers, keyword groups,
// the escape rule) and the way the lexer's keyword tables report back to the format.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "settings/CQVKeyword.h"
#include "settings/CQVKeywordTable.h"

class CQVFormat;
class CQVLine;

// The words of the ten keyword groups at one moment (null: the group has no table), for a
// painter or a completion to read on its own thread.
struct QV_KEYWORD_GROUPS {
    std::shared_ptr<const CQVKeywordWords> groups[10];
};

// A format's comment markers at one moment, as the lexer numbers them: block starts and ends
// paired by index, pairs with an empty side and empty line markers left out. Built whole by the
// format and never changed after, so a lexer or painter on any thread reads its own copy.
struct QV_COMMENT_MARKERS {
    CQVKeyword blockStarts;
    CQVKeyword blockEnds;
    CQVKeyword lineComments;
};

// The format owns one parser and fills it after every load, save and new format.
//
// Threads: the format's thread (the UI thread that loads or stores the format) sets the groups,
// the comment markers and the escape rule; m_groupLock guards which table each group slot holds
// and which marker set is current. Lexers and painters of every frame read the groups through
// GetKeywordWords and the markers through GetCommentMarkers, which hand out the current words and
// markers under that lock; a set handed out is never changed, a new one replaces it. The lexer of
// the view subsystem derives from this class and registers its factory, so the format never
// needs to know the lexer; without a factory the format keeps this data-only parser.
class CQVParserData : public CQVKeywordMapEventer {
public:
    static constexpr int kGroupCount = 10;

    using Factory = CQVParserData* (*)(CQVFormat* format);
    // Set once at start-up, before the first format is created.
    static void SetFactory(Factory factory);
    // A parser for the format: the registered factory's, else a plain CQVParserData.
    static CQVParserData* Create(CQVFormat* format);

    explicit CQVParserData(CQVFormat* format) : m_pFormat(format) {}
    // Does not leave the listener lists of the tables it holds: the format deletes them next.
    ~CQVParserData() override = default;
    CQVParserData(const CQVParserData&) = delete;
    CQVParserData& operator=(const CQVParserData&) = delete;

    // Indexes outside 0..9 are ignored. The parser joins a non-null table's listener list, so
    // that replacing the table's words reaches the format.
    void SetKeywordGroup(int group, CQVKeywordTable* table);
    // All ten at once: a reader sees the old groups or the new ones. Tables left must still exist.
    void SetKeywordGroups(CQVKeywordTable* const (&tables)[kGroupCount]);
    // Leaves the listener list of every table held and empties the slots; the tables must
    // still exist.
    void ClearKeywordGroups();
    // The table of a group; for the format's thread.
    CQVKeywordTable* GetKeywordGroup(int group) const
    {
        std::lock_guard<std::mutex> hold(m_groupLock);
        return group >= 0 && group < kGroupCount ? m_groups[group] : nullptr;
    }
    // The words of every group as they stand; for any thread.
    QV_KEYWORD_GROUPS GetKeywordWords() const;

    // Replaces the marker set (null: no markers); for the format's thread.
    void SetCommentMarkers(std::shared_ptr<const QV_COMMENT_MARKERS> markers);
    // The current marker set, never null; for any thread.
    std::shared_ptr<const QV_COMMENT_MARKERS> GetCommentMarkers() const;

    // Non-zero: a backslash inside a quoted string escapes the next character.
    void SetEscape(int32_t escape) { m_nEscape = escape; }
    int32_t GetEscape() const { return m_nEscape; }

    CQVFormat* GetFormat() const { return m_pFormat; }

    // Writes the line's attribute bytes and stores the incoming state; answers the state at the
    // line's end. The lexer replaces this; the data-only parser knows no comment markers and so
    // marks only quoted strings (with the escape rule), and a block comment the line starts in
    // runs to its end because no end marker exists.
    virtual int ParseLine(CQVLine* line, int state);

    // One of the tables had its words replaced: the format tells its listeners.
    void OnKeywordMapChanged() override;

protected:
    // The scan of a string opened by the quote at t[p]: answers where it stopped, at the next
    // unit equal to the quote or at n. With escape on, a backslash reached by a one-unit step
    // (and not the last unit) skips the unit after it; a unit reached by that jump is only
    // tested for being the closing quote.
    static uint32_t ScanString(const wchar_t* t, uint32_t n, uint32_t p, bool escape);
    // Marks the string from its opening quote at p to q (exclusive): the quote carries the number
    // of units between the quotes (at most 31), the rest the bare kind.
    static void MarkString(uint8_t* attrs, uint32_t p, uint32_t q, uint8_t kind);

    CQVFormat* m_pFormat;
    std::atomic<int32_t> m_nEscape{0};
    mutable std::mutex m_groupLock;
    CQVKeywordTable* m_groups[kGroupCount] = {};  // not owned; guarded by m_groupLock
    std::shared_ptr<const QV_COMMENT_MARKERS> m_markers;  // guarded by m_groupLock
};
