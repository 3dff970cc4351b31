// CQVText: a pooled block of lines, each with its own line-end kind, in which text travels
// between the document, the cursor, the clipboard, drag and drop, the IME and the scripts.
#pragma once
#include "base/Object.h"
#include <cstdint>
#include <string>

// One entry of the line table.
struct QV_TEXT_LINE {
    wchar_t* pText;   // the line's characters (followed by a 0 unit), null without characters
    int32_t nLength;  // units of text
    int32_t nEol;     // line-end kind (QV_EOL_*)
};

// The text a CQVText stands for is its lines joined by the line ends of every line but the
// last; the last line's kind stays recorded but is not part of that text. An empty line whose
// line end would join the lone one before it is joined with a pair instead (SeparableLineEnd), so
// that the text, split again, gives the same lines. Line characters
// live in zero-filled chunks from the pool; a caller that knows the totals calls Reserve
// with the line count and AllocChunk with the sum of (length + 1) so all lines share one
// chunk, otherwise every non-empty line gets its own.
class CQVText : public Object {
public:
    CQVText() = default;
    CQVText(const CQVText& other) { Assign(other); }
    CQVText& operator=(const CQVText& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    ~CQVText() override { Clear(); }

    // Removes every line and gives the table and every chunk back.
    void Clear();
    // Makes the line table hold at least n entries.
    void Reserve(int32_t n);
    // Opens a new current chunk with room for n + 1 units; a negative n does nothing.
    void AllocChunk(int32_t n);
    // Appends a line. A negative length counts as 0; length 0 with kind QV_EOL_NONE adds
    // nothing. At most length units are copied, stopping at a 0 in the text (a null text
    // gives a line of zeros). A kind outside 0..4 is stored as QV_EOL_NONE.
    void AddLine(const wchar_t* text, int32_t length, int32_t eol);
    // Removes a line; false when the index is outside the text.
    bool DeleteLine(int32_t index);
    // Replaces the contents by text cut into lines at CR LF, LF CR, LF and CR (at most length
    // units, ending early at a 0 unit). Length 0 or less, or a null text, leaves it empty.
    void SetText(const wchar_t* text, int32_t length);
    // Replaces the contents by a copy of other's lines.
    void Assign(const CQVText& other);

    // Units needed for the joined text with its terminator (1 for no lines).
    int32_t GetBufferLength() const;
    // Writes the joined text and a terminator into buffer; returns the units written before
    // the terminator. Does nothing (returns 0) for a null buffer or a capacity below 1.
    int32_t CopyTo(wchar_t* buffer, int32_t capacity) const;
    // The joined text, cut at the first 0 unit.
    std::wstring ToString() const;
    // Same line count, and every line the same characters; line ends are not compared.
    bool Equals(const CQVText& other) const;

    int32_t GetCount() const { return m_nCount; }
    int32_t GetTableCapacity() const { return m_nCapacity; }
    // Lines are read straight from the table; index must be below GetCount.
    const QV_TEXT_LINE& GetLine(int32_t index) const { return m_pLines[index]; }
    const wchar_t* GetLineText(int32_t index) const { return m_pLines[index].pText; }
    int32_t GetLineLength(int32_t index) const { return m_pLines[index].nLength; }
    int32_t GetLineEol(int32_t index) const { return m_pLines[index].nEol; }

private:
    struct CHUNK {
        wchar_t* pChunk;  // n + 1 units, zero-filled, from the pool
        int32_t n;
    };
    void AddChunkRecord(wchar_t* chunk, int32_t n);
    // The kind the joined text has after the line.
    int32_t JoinedEol(int32_t index) const;
    void FreeChunk(int32_t record);

    QV_TEXT_LINE* m_pLines = nullptr;  // table of m_nCapacity entries
    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
    wchar_t* m_pChunkPos = nullptr;    // first free unit of the current chunk, or null
    int32_t m_nChunkRoom = 0;          // free units there; 0 without a current chunk
    CHUNK* m_pChunks = nullptr;        // chunk list, pool block of m_nChunkCapacity records
    int32_t m_nChunkCount = 0;
    int32_t m_nChunkCapacity = 0;
};
