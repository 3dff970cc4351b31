// The four outline analyses (rules, braces, indentation, tags) that turn lines into an item tree,
// and the line tests they share with the incremental updates.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "outline/CQVOutlineItem.h"
#include "outline/QVOutlineLines.h"
#include "search/CQVRegexRules.h"
#include "settings/IQVDocumentFormat.h"

// Bits of a format's outline flag.
enum : uint32_t {
    QV_OUTLINE_FLAG_CAPTIONS = 0x04,       // captions use the rules' display forms
    QV_OUTLINE_FLAG_ON = 0x08,             // clear: the outline is always empty
    QV_OUTLINE_FLAG_SORT = 0x10,           // the outline pane sorts items by name
    QV_OUTLINE_FLAG_GROUP_BY_CLASS = 0x20, // the outline pane groups items by class name
    QV_OUTLINE_FLAG_SKIP_COMMENTS = 0x40,  // lines and matches inside comments do not count
};

// What an outline copies of its document's format, with the rules compiled once. Made on the
// UI thread and never changed afterwards: builds and updates on any thread share one copy.
struct QV_OUTLINE_SETTINGS {
    uint32_t flag = 28;
    int32_t limit = 100000;
    int32_t syncLevel = 3;
    int32_t tabWidth = 4;       // 1 while the document shows separated values
    std::vector<QV_OUTLINE_RULE> rules;  // levels below 0 read as 0
    std::unique_ptr<const CQVRegexRules> compiled;

    // All of it from the format's document settings; separated says whether the document shows
    // separated values (a tab then counts one column).
    static std::shared_ptr<const QV_OUTLINE_SETTINGS> From(const QV_DOCUMENT_FORMAT_SETTINGS& format, bool separated);
    int32_t GetType() const { return static_cast<int32_t>(flag >> 24); }
};

// How a brace line takes part in the block structure: only the first '{' and the first '}' of a
// line count (outside comments when comments are skipped), and a line with both is passed over.
enum QV_BRACE_CLASS { QV_BRACE_NONE, QV_BRACE_OPEN, QV_BRACE_CLOSE, QV_BRACE_BOTH };

// The line tests of the analyses over one set of lines. Not shared between threads.
class QVOutlineScan {
public:
    QVOutlineScan(IQVOutlineLines& lines, const QV_OUTLINE_SETTINGS& settings, bool skipComments)
        : m_lines(lines), m_settings(settings), m_skipComments(skipComments)
    {
    }

    IQVOutlineLines& Lines() { return m_lines; }
    const QV_OUTLINE_SETTINGS& Settings() const { return m_settings; }
    int32_t GetCount() { return m_lines.GetCount(); }
    // A new item for the line with the line's stamp.
    CQVOutlineItem* MakeItem(int32_t line) { return new CQVOutlineItem(line, m_lines.GetStamp(line)); }

    // With comments skipped: the line begins inside a block comment.
    bool IsSkipped(int32_t line) { return m_skipComments && m_lines.BeginsInComment(line); }
    bool InComment(int32_t line, int32_t column) { return m_skipComments && m_lines.IsCommentAt(line, column); }
    // Neither skipped nor empty.
    bool Counts(int32_t line) { return m_lines.GetLength(line) > 0 && !IsSkipped(line); }

    // Rules type: the first rule whose level is at most depth and whose first match does not
    // begin in a comment; false when none.
    bool MatchAtDepth(int32_t line, int32_t depth, int32_t* level);
    // Brace type.
    QV_BRACE_CLASS Classify(int32_t line);
    // The heading of the block whose '{' is on braceLine, searched up to lowerBound: the first
    // line a rule matches (identified), else braceLine itself when it holds more than braces and
    // blanks and does not begin with punctuation (identified), else the nearest line above that
    // is blank (identified) or does not begin with punctuation (not identified), else braceLine
    // (not identified).
    int32_t FindHeading(int32_t braceLine, int32_t lowerBound, bool* identified);
    QVBraceSignature GetSignature(int32_t line);
    // Indentation type: the indentation width, or -1 when the line does not count (skipped,
    // empty, or its first non-blank unit is in a comment). A line of blanks counts their width.
    int32_t GetIndent(int32_t line);
    // Sets an item's brace signatures from its lines.
    void SignBraces(CQVOutlineItem& item);

private:
    IQVOutlineLines& m_lines;
    const QV_OUTLINE_SETTINGS& m_settings;
    bool m_skipComments;
    CQVRegexRules::Scratch m_scratch;
};

// Asked once per line; true stops the analysis.
using QVOutlineStop = std::function<bool()>;

// Each fills root, which has no children on entry; false when stopped (root then holds part of
// a tree, which the caller discards). The caller checks that the rules compiled where the type
// needs them.
bool BuildByRules(QVOutlineScan& scan, CQVOutlineItem& root, const QVOutlineStop& stop);
bool BuildByBraces(QVOutlineScan& scan, CQVOutlineItem& root, const QVOutlineStop& stop);
bool BuildByIndent(QVOutlineScan& scan, CQVOutlineItem& root, const QVOutlineStop& stop);
// lines: the tag file's 1-based line numbers for the document, ascending; numbers outside the
// document give no item.
void BuildFromTags(QVOutlineScan& scan, CQVOutlineItem& root, const std::vector<int32_t>& lines);

// The indentation type's placement of a new item under the items made before it: entries are
// the indentation and item of the root path of the item made last, the root (-1) at the bottom.
struct QV_INDENT_ENTRY {
    int32_t indent;
    CQVOutlineItem* item;
};
// The parent the item of that indentation goes under; the stack becomes the new item's root path.
CQVOutlineItem* PlaceByIndent(std::vector<QV_INDENT_ENTRY>& stack, int32_t indent, CQVOutlineItem* item);
