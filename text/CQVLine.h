// CQVLine: one line of a document with its own line-end kind; the line-end kinds and their
// texts; CQVLineVector, the array of line pointers that undo commands keep removed lines in.
#pragma once
#include "base/Object.h"
#include <cstddef>
#include <cstdint>
#include <new>

class CQVLineCarver;

// Line-end kinds. Every line carries its own; the values are stored in files and undo records.
enum : int32_t {
    QV_EOL_NONE = 0,
    QV_EOL_CRLF = 1,
    QV_EOL_LFCR = 2,
    QV_EOL_LF = 3,
    QV_EOL_CR = 4,
};
constexpr int32_t QV_EOL_COUNT = 5;

// Parallel tables indexed by the kind: the line-end text and its length in UTF-16 units.
extern const wchar_t* const g_aszEolText[QV_EOL_COUNT];
extern const int32_t g_anEolLength[QV_EOL_COUNT];

// A kind outside 0..4 (a corrupt record) reads as no line end.
inline const wchar_t* GetEolText(int32_t kind)
{
    return kind >= 0 && kind < QV_EOL_COUNT ? g_aszEolText[kind] : g_aszEolText[QV_EOL_NONE];
}
inline int32_t GetEolLength(int32_t kind)
{
    return kind >= 0 && kind < QV_EOL_COUNT ? g_anEolLength[kind] : 0;
}

// The kind of the line end that begins at text[at]: CR LF, LF CR, LF or CR, the longest that lies
// within length, as every reader of text splits lines; QV_EOL_NONE when at is not below length or
// the unit there is neither CR nor LF.
int32_t ReadLineEnd(const wchar_t* text, size_t length, size_t at);

// The kind a writer puts after a line so that a reader that splits as ReadLineEnd does gives every
// line back. A lone CR (LF) and then an empty line whose end begins with LF (CR) would read as one
// line end and lose the empty line: that line is written with CR LF (LF CR) instead. A pair never
// joins what follows it, and the lone end before it stays alone. previous is the kind the line
// before is written with without this rule (QV_EOL_NONE for the first line), empty whether this
// line has no text, kind the kind it would be written with.
int32_t SeparableLineEnd(int32_t previous, bool empty, int32_t kind);

// Flag bits of a line.
enum : uint8_t {
    QV_LINE_PIECE = 0x01,            // a piece of a line held by an undo command
    QV_LINE_MODIFIED = 0x02,         // changed since the document was last saved
    QV_LINE_COMBINING = 0x04,        // has combining characters (set by the lexer)
    QV_LINE_COMBINING_CHECKED = 0x08, // the lexer has looked for combining characters
    QV_LINE_PARSED = 0x10,           // attribute bytes and parser state are valid
};
// The flags share one byte with the line-end kind, which takes the low three bits.
constexpr uint8_t QV_LINE_FLAG_MASK = 0x1F;
static_assert(((QV_LINE_PIECE | QV_LINE_MODIFIED | QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED | QV_LINE_PARSED) &
               ~QV_LINE_FLAG_MASK) == 0,
              "a line flag beyond five bits would be lost");

// The text buffer holds capacity + 2 units: text[length] is always LF and text[length + 1]
// NUL, so a scanner that reads one unit past the line meets a line feed and two units past
// a terminator. A line made or grown to a length gets room for one unit more (kSlack), so
// the first character typed into a loaded line fits without moving its buffer; past that,
// growth takes the larger of twice the capacity and the new length plus the slack. Text and
// attribute buffers come from the small-object pool, and so does the record itself.
// The class has no virtual functions, so a record carries no vtable pointer; it is final, so a
// line is always freed with its own size, which the pool's sized delete needs. Nothing may hold
// or delete a line through a base class pointer.
// The line-end kind and the flags share one byte. A reader's parse rewrites that byte under the
// document lock, so once a line is in a document its kind is changed only under that lock.
// A loaded line's record and text may instead be carved from a large block of its load
// (CQVLineCarver); deleting the line, or growing its text into a pool buffer, gives the piece
// back to its block. Nothing else differs: every edit works on carved and pooled lines alike.
class CQVLine final {
public:
    static constexpr int32_t kColumnCountUnset = -1;
    // Largest column count a line keeps. A line with more columns keeps this many: the painter
    // leaves its last kept column and every column after it unclipped, so all its text shows.
    static constexpr int32_t kColumnCountMax = 0xFFFE;
    // Spare units a made or grown line gets beyond its length: one keeps a loaded line within
    // its text plus 46 bytes (record, LF and NUL, slack and the document's line pointer).
    static constexpr uint32_t kSlack = 1;
    // Largest capacity a line may reach; a longer line raises std::bad_alloc like heap exhaustion.
    static constexpr uint32_t kMaxCapacity = 0x3FFFFFF0u;

    // A null text with length 0 makes an empty line; a null text with a length is treated as
    // empty too (there is nothing to copy).
    CQVLine(const wchar_t* text, uint32_t length, int32_t eol = QV_EOL_NONE);
    ~CQVLine();
    CQVLine(const CQVLine&) = delete;
    CQVLine& operator=(const CQVLine&) = delete;

    // A line made with the text and record carved by carver; a text too long to carve is taken
    // from the pool, as for new. Throws std::bad_alloc when memory runs out.
    static CQVLine* MakeCarved(CQVLineCarver& carver, const wchar_t* text, uint32_t length, int32_t eol);
    // Where the text of the next line carved by carver may be written in place, before its length
    // is known: units units (at least minUnits) there leave room for the line's record and its
    // text's slack and terminator. Throws std::bad_alloc when no block can be had.
    static wchar_t* CarvingRoom(CQVLineCarver& carver, uint32_t minUnits, uint32_t& units);
    // The line whose text of length units was written where CarvingRoom said, carved there (as
    // MakeCarved, without a copy). Nothing else may be carved in between. Throws std::bad_alloc.
    static CQVLine* MakeCarvedInPlace(CQVLineCarver& carver, uint32_t length, int32_t eol);
    // A line in the pool's memory with everything this one carries: text, line end, flags, stamp,
    // column count, parser state and attributes. Carved text is copied; text and attributes
    // already in the pool are handed over, and this line is then left only to be deleted.
    // Throws std::bad_alloc when memory runs out, leaving this line as it was.
    CQVLine* MoveToPool();
    bool IsTextCarved() const { return (m_nCapacity & kTextCarved) != 0; }
    // Whether the record or the text lies in a load's block.
    bool IsCarved() const { return (m_nCapacity & (kTextCarved | kRecordCarved)) != 0; }
    // The pieces of a load's blocks the line holds: its record and its text, each when carved.
    const void* GetCarvedRecord() const { return (m_nCapacity & kRecordCarved) ? this : nullptr; }
    const void* GetCarvedText() const { return (m_nCapacity & kTextCarved) ? m_pText : nullptr; }
    // Whether the record or the text lies in a load's block that is largely given back
    // (IsInSparseLineBlock): moving the line into the pool lets that block go.
    bool IsInSparseBlock() const;

    static void* operator new(size_t size) { return AllocPoolBlock(size); }
    // Only for a constructor that throws; a delete expression takes the destroying delete below.
    static void operator delete(void* p, size_t size) { FreePoolBlock(p, size); }
    // Gives a carved record back to its block and any other to the pool. Many lines deleted at
    // once are best deleted while a CarvedPieceRelease lives on the thread.
    static void operator delete(CQVLine* line, std::destroying_delete_t);

    uint32_t GetCapacity() const { return m_nCapacity & kCapacityMask; }
    uint32_t GetLength() const { return m_nLength; }
    const wchar_t* GetText() const { return m_pText; }
    // Writable text for callers that change units in place without changing the length
    // (case conversions); they call Touch afterwards.
    wchar_t* GetBuffer() { return m_pText; }

    uint8_t GetFlags() const { return uint8_t(m_nEolFlags >> kFlagShift); }
    bool HasFlag(uint8_t flag) const { return (GetFlags() & flag) != 0; }
    void SetFlags(uint8_t flags) { m_nEolFlags = uint8_t((m_nEolFlags & kEolMask) | FlagBits(flags)); }
    void AddFlags(uint8_t flags) { m_nEolFlags |= FlagBits(flags); }
    void ClearFlags(uint8_t flags) { m_nEolFlags &= uint8_t(~FlagBits(flags)); }

    // A new line takes a fresh value too: a layout that caches by line address and stamp must not
    // mistake a new line for a freed one whose block the pool handed out again.
    int32_t GetStamp() const { return m_nStamp; }
    // Gives the line the next value of the process-wide change counter.
    void Touch() { m_nStamp = NextStamp(); }

    // kColumnCountUnset until measured.
    int32_t GetColumnCount() const { return m_nColumnCount == kColumnCountNone ? kColumnCountUnset : m_nColumnCount; }
    // A negative count is stored as unset, a count above kColumnCountMax as kColumnCountMax.
    void SetColumnCount(int32_t n)
    {
        m_nColumnCount = n < 0 ? kColumnCountNone : uint16_t(n < kColumnCountMax ? n : kColumnCountMax);
    }

    // One byte per unit of capacity (at least one byte), or null until requested.
    uint8_t* GetAttributes() const { return m_pAttributes; }
    // Creates the attribute buffer (zero-filled) on first request; never null afterwards.
    uint8_t* EnsureAttributes();

    uint8_t GetParserState() const { return m_nParserState; }
    void SetParserState(uint8_t state) { m_nParserState = state; }

    int32_t GetEol() const { return m_nEolFlags & kEolMask; }
    // A kind outside 0..4 is stored as no line end, which is how it would read anyway.
    void SetEol(int32_t eol) { m_nEolFlags = uint8_t((m_nEolFlags & ~kEolMask) | EolByte(eol)); }

    // Inserts count units at column. False (nothing changes) when column is past the length
    // or text is null with a count; count 0 changes nothing, not even the stamp.
    bool Insert(uint32_t column, const wchar_t* text, uint32_t count);
    bool Append(const wchar_t* text, uint32_t count) { return Insert(m_nLength, text, count); }
    // Makes room for count more units; length and stamp stay.
    void Reserve(uint32_t count);
    // Removes count units from column; the count is clipped to the text. False when column is
    // past the length; count 0 changes nothing.
    bool Remove(uint32_t column, uint32_t count);
    // Cuts the line at column when column is shorter than the length.
    void Truncate(uint32_t column);
    // Puts length units of text in place of count units at column (count clipped to the text)
    // in one move; it grows to the new length plus the slack, without doubling. False (nothing
    // changes) as Insert.
    bool Replace(uint32_t column, uint32_t count, const wchar_t* text, uint32_t length);

    // The process-wide change counter: each call returns the next value.
    static int32_t NextStamp();
    // Takes count values of the counter at once and returns the first.
    static int32_t NextStamps(int32_t count);

private:
    // The top bits of the capacity field tell where the record and the text live; capacities
    // never reach them (kMaxCapacity).
    static constexpr uint32_t kTextCarved = 0x80000000u;
    static constexpr uint32_t kRecordCarved = 0x40000000u;
    static constexpr uint32_t kCapacityMask = 0x3FFFFFFFu;
    static_assert(kMaxCapacity <= kCapacityMask, "a capacity must not reach the carved bits");
    struct CarvedTag {};
    // The carved line: the text buffer (capacity length + kSlack) is the caller's; text is copied
    // into it unless it is already there.
    CQVLine(CarvedTag, wchar_t* buffer, const wchar_t* text, uint32_t length, int32_t eol, int32_t stamp);
    // Gives the text buffer back to its block or to the pool.
    void FreeText();

    static constexpr uint8_t kEolMask = 0x07;
    static constexpr int kFlagShift = 3;
    static constexpr uint16_t kColumnCountNone = 0xFFFF;
    static_assert(QV_EOL_COUNT - 1 <= kEolMask && (QV_LINE_FLAG_MASK << kFlagShift) <= 0xFF,
                  "the line-end kind and the flags must share one byte");
    static uint8_t FlagBits(uint8_t flags) { return uint8_t((flags & QV_LINE_FLAG_MASK) << kFlagShift); }
    static uint8_t EolByte(int32_t eol)
    {
        return static_cast<uint8_t>(eol >= 0 && eol < QV_EOL_COUNT ? eol : QV_EOL_NONE);
    }
    void Grow(uint32_t needed, bool keepAttributes);
    // Grow that leaves out the removed units at column and leaves room units there instead
    // (the caller fills them); the length stays. Attributes are kept as they stand, so only Grow,
    // which leaves nothing out, keeps them. fit: to needed plus the slack, without doubling.
    void Move(uint32_t needed, bool keepAttributes, bool fit, uint32_t column, uint32_t removed, uint32_t room);
    void Terminate() { m_pText[m_nLength] = L'\n'; m_pText[m_nLength + 1] = L'\0'; }

    // Ordered by alignment so no padding falls between fields: capacity and length, the
    // pointers, the stamp, the column count, then the bytes. The record is 32 bytes in the 64-bit
    // build, what the document pays per line besides the text; one byte more anywhere makes it 40.
    uint32_t m_nCapacity;     // units the text buffer holds before the LF and NUL, and the carved bits
    uint32_t m_nLength;       // units of text, line end excluded
    wchar_t* m_pText;         // capacity + 2 units from the pool
    uint8_t* m_pAttributes;   // capacity bytes from the pool, or null
    int32_t m_nStamp;         // change counter value of the last text change
    uint16_t m_nColumnCount;  // separated-value columns last measured, or kColumnCountNone
    uint8_t m_nEolFlags;      // QV_EOL_* of this line (always 0..4) in the low bits, QV_LINE_* above
    uint8_t m_nParserState;   // lexer state at the start of the line
};

static_assert(sizeof(void*) != 8 || sizeof(CQVLine) <= 32, "a document pays the line record for every line");

// A growable array of line pointers. It does not own the lines: its owner (an undo command)
// deletes them. The slot array comes from the pool.
class CQVLineVector : public Object {
public:
    explicit CQVLineVector(int32_t size = 0);
    ~CQVLineVector() override;
    CQVLineVector(const CQVLineVector&) = delete;
    CQVLineVector& operator=(const CQVLineVector&) = delete;

    int32_t GetSize() const { return m_nSize; }
    CQVLine** GetData() const { return m_ppSlots; }
    // Null for an index outside the vector.
    CQVLine* GetAt(int32_t index) const
    {
        return index >= 0 && index < m_nSize ? m_ppSlots[index] : nullptr;
    }
    // Grows to n slots (new slots null); never shrinks.
    void Resize(int32_t n);
    // Grows to index + 1 slots when needed, then stores the pointer. False for a negative index.
    bool SetAt(int32_t index, CQVLine* line);

private:
    CQVLine** m_ppSlots;  // pool block of size pointers, or null
    int32_t m_nSize;
};
