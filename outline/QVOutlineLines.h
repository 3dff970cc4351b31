// The lines an outline analysis reads: IQVOutlineLines, with a snapshot that a builder copies
// from the document in short holds of its lock, and the live lines that the editing thread reads
// in the middle of a change notice.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

class CQVDocument;

// Line indexes are in 0 .. GetCount() - 1. The comment reads are asked only by an analysis that
// skips comments.
class IQVOutlineLines {
public:
    virtual ~IQVOutlineLines() = default;
    virtual int32_t GetCount() = 0;
    // Never null; GetLength units (the text is not terminated).
    virtual const wchar_t* GetText(int32_t line) = 0;
    virtual int32_t GetLength(int32_t line) = 0;
    // The change stamp of the line's record.
    virtual int32_t GetStamp(int32_t line) = 0;
    // Whether the line begins inside a block comment.
    virtual bool BeginsInComment(int32_t line) = 0;
    // Whether the unit at column is a comment character (false past the text).
    virtual bool IsCommentAt(int32_t line, int32_t column) = 0;
};

// A copy of every line, owned by the thread that took it. Take holds the document lock for a
// slice of lines at a time, so an edit on the UI thread waits at most one slice, and it compares
// the document's text serial at every slice: lines copied in different holds belong to one text.
class QVOutlineSnapshot : public IQVOutlineLines {
public:
    // Copies the lines (with their comment marks when comments is set). False when stop answers
    // true between slices, or when the text changed after the first slice. Throws
    // std::bad_alloc when the copy does not fit in memory.
    bool Take(CQVDocument& document, bool comments, const std::function<bool()>& stop);
    // The document's text serial the copy belongs to.
    uint32_t GetSerial() const { return m_serial; }

    int32_t GetCount() override { return static_cast<int32_t>(m_stamps.size()); }
    const wchar_t* GetText(int32_t line) override { return m_text.data() + m_offsets[static_cast<size_t>(line)]; }
    int32_t GetLength(int32_t line) override
    {
        return static_cast<int32_t>(m_offsets[static_cast<size_t>(line) + 1] - m_offsets[static_cast<size_t>(line)]);
    }
    int32_t GetStamp(int32_t line) override { return m_stamps[static_cast<size_t>(line)]; }
    bool BeginsInComment(int32_t line) override
    {
        return !m_beginsInComment.empty() && m_beginsInComment[static_cast<size_t>(line)] != 0;
    }
    bool IsCommentAt(int32_t line, int32_t column) override;

    static constexpr int32_t kLinesPerHold = 4096;

private:
    std::vector<wchar_t> m_text;
    std::vector<size_t> m_offsets{0};        // line i is m_text[offsets[i], offsets[i + 1])
    std::vector<int32_t> m_stamps;
    std::vector<uint8_t> m_comment;          // one per unit of m_text, with comments only
    std::vector<uint8_t> m_beginsInComment;  // one per line, with comments only
    uint32_t m_serial = 0;
};

// The document's lines as they stand, read by the thread that owns the text while it holds the
// document lock (the outline's change notice holds it for its whole run).
class QVOutlineLiveLines : public IQVOutlineLines {
public:
    explicit QVOutlineLiveLines(CQVDocument& document) : m_document(document) {}

    int32_t GetCount() override;
    const wchar_t* GetText(int32_t line) override;
    int32_t GetLength(int32_t line) override;
    int32_t GetStamp(int32_t line) override;
    bool BeginsInComment(int32_t line) override;
    bool IsCommentAt(int32_t line, int32_t column) override;

private:
    CQVDocument& m_document;
};

// Whether an attribute byte of the document's lexer marks a comment character (kinds 1 to 5 of
// its low three bits: line-comment start and body, block-comment start, end and body).
inline bool IsCommentAttribute(uint8_t attribute)
{
    const int kind = attribute & 7;
    return kind >= 1 && kind <= 5;
}
