// Document lines: pooled text buffers kept terminated by LF and NUL, and the line-pointer vector.
#include "text/CQVLine.h"
#include "base/SmallObjectPool.h"
#include "text/LineBlock.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <new>

const wchar_t* const g_aszEolText[QV_EOL_COUNT] = {L"", L"\r\n", L"\n\r", L"\n", L"\r"};
const int32_t g_anEolLength[QV_EOL_COUNT] = {0, 2, 2, 1, 1};

int32_t ReadLineEnd(const wchar_t* text, size_t length, size_t at)
{
    if (!text || at >= length || (text[at] != L'\r' && text[at] != L'\n'))
        return QV_EOL_NONE;
    const bool cr = text[at] == L'\r';
    const bool pair = at + 1 < length && text[at + 1] == (cr ? L'\n' : L'\r');
    return cr ? (pair ? QV_EOL_CRLF : QV_EOL_CR) : (pair ? QV_EOL_LFCR : QV_EOL_LF);
}

int32_t SeparableLineEnd(int32_t previous, bool empty, int32_t kind)
{
    if (!empty)
        return kind;
    if (previous == QV_EOL_CR && (kind == QV_EOL_LF || kind == QV_EOL_LFCR))
        return QV_EOL_CRLF;
    if (previous == QV_EOL_LF && (kind == QV_EOL_CR || kind == QV_EOL_CRLF))
        return QV_EOL_LFCR;
    return kind;
}

// The main routine gives the line record's size class large chunks; it names the size so that
// core need not see this class.
static_assert(sizeof(CQVLine) == QV_POOL_LINE_SIZE, "the start-up size class must match the line record");

namespace {
// Layout caches only compare stamps for equality, so a relaxed counter is enough; it must
// still be atomic because loader, editing and highlight threads all change lines.
std::atomic<int32_t> s_nChangeCounter{0};

size_t TextBytes(uint32_t capacity) { return (size_t(capacity) + 2) * sizeof(wchar_t); }
// One byte per unit; an empty line still gets one byte so that a created buffer is never null.
size_t AttributeBytes(uint32_t capacity) { return capacity ? capacity : 1; }

// Copies the text of a loaded line into its carved buffer. Such lines are short (tens of units),
// and a library call's set-up, which aligns the destination unit by unit, took longer than the
// copy: 16-byte moves, the last one ending at the text's end and overlapping the one before.
void CopyUnits(wchar_t* to, const wchar_t* from, size_t n)
{
    if (n >= 8) {
#if defined(__SSE2__)
        size_t i = 0;
        for (; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        if (i < n)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 8),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 8)));
#else
        std::memcpy(to, from, n * sizeof(wchar_t));
#endif
        return;
    }
    if (n >= 4) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 4, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 4, &tail, 8);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

wchar_t* AllocText(uint32_t capacity)
{
    if (capacity > CQVLine::kMaxCapacity)
        throw std::bad_alloc();
    return static_cast<wchar_t*>(AllocPoolBlock(TextBytes(capacity)));
}
}  // namespace

int32_t CQVLine::NextStamp()
{
    return s_nChangeCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CQVLine::NextStamps(int32_t count)
{
    return s_nChangeCounter.fetch_add(count, std::memory_order_relaxed) + 1;
}

CQVLine::CQVLine(const wchar_t* text, uint32_t length, int32_t eol)
    : m_nCapacity(0), m_nLength(0), m_pText(nullptr), m_pAttributes(nullptr), m_nStamp(NextStamp()),
      m_nColumnCount(kColumnCountNone), m_nEolFlags(EolByte(eol)), m_nParserState(0)
{
    if (!text)
        length = 0;
    // Sized to the text plus the slack, not to a full edit buffer: a loaded file of short
    // lines must not cost much more than its text.
    m_nCapacity = length < kMaxCapacity ? length + kSlack : length;
    m_pText = AllocText(m_nCapacity);
    if (length)
        std::memcpy(m_pText, text, length * sizeof(wchar_t));
    m_nLength = length;
    Terminate();
}

CQVLine::CQVLine(CarvedTag, wchar_t* buffer, const wchar_t* text, uint32_t length, int32_t eol, int32_t stamp)
    : m_nCapacity((length + kSlack) | kTextCarved | kRecordCarved), m_nLength(length), m_pText(buffer),
      m_pAttributes(nullptr), m_nStamp(stamp), m_nColumnCount(kColumnCountNone), m_nEolFlags(EolByte(eol)),
      m_nParserState(0)
{
    if (text != buffer)
        CopyUnits(m_pText, text, length);
    Terminate();
}

CQVLine* CQVLine::MakeCarved(CQVLineCarver& carver, const wchar_t* text, uint32_t length, int32_t eol)
{
    if (!text)
        length = 0;
    if (length > CQVLineCarver::kMaxTextBytes / sizeof(wchar_t) - 8)
        return new CQVLine(text, length, eol);
    void* record;
    void* buffer;
    carver.Carve(sizeof(CQVLine), TextBytes(length + kSlack), record, buffer);
    // The stamps come a range at a time: the load's workers do not take turns at the counter
    // for every line.
    const int32_t stamp = carver.TakeStamp(&NextStamps);
    return ::new (record) CQVLine(CarvedTag{}, static_cast<wchar_t*>(buffer), text, length, eol, stamp);
}

wchar_t* CQVLine::CarvingRoom(CQVLineCarver& carver, uint32_t minUnits, uint32_t& units)
{
    size_t bytes;
    void* room = carver.TextRoom(sizeof(CQVLine), TextBytes(minUnits + kSlack), bytes);
    units = static_cast<uint32_t>(bytes / sizeof(wchar_t) - (kSlack + 2));
    return static_cast<wchar_t*>(room);
}

CQVLine* CQVLine::MakeCarvedInPlace(CQVLineCarver& carver, uint32_t length, int32_t eol)
{
    void* record;
    void* buffer;
    carver.CarveWritten(sizeof(CQVLine), TextBytes(length + kSlack), record, buffer);
    const int32_t stamp = carver.TakeStamp(&NextStamps);
    wchar_t* text = static_cast<wchar_t*>(buffer);
    return ::new (record) CQVLine(CarvedTag{}, text, text, length, eol, stamp);
}

CQVLine* CQVLine::MoveToPool()
{
    if (!(m_nCapacity & kTextCarved)) {
        // Only the record is carved: a new record takes the buffers over.
        std::unique_ptr<CQVLine> moved(new CQVLine(nullptr, 0, GetEol()));
        FreePoolBlock(moved->m_pText, TextBytes(moved->GetCapacity()));
        moved->m_pText = m_pText;
        moved->m_nLength = m_nLength;
        moved->m_nCapacity = GetCapacity();
        moved->m_pAttributes = m_pAttributes;
        moved->m_nEolFlags = m_nEolFlags;
        moved->m_nStamp = m_nStamp;
        moved->m_nColumnCount = m_nColumnCount;
        moved->m_nParserState = m_nParserState;
        m_pText = nullptr;
        m_pAttributes = nullptr;
        m_nLength = 0;
        return moved.release();
    }
    std::unique_ptr<CQVLine> copy(new CQVLine(m_pText, m_nLength, GetEol()));
    copy->m_nEolFlags = m_nEolFlags;
    copy->m_nStamp = m_nStamp;
    copy->m_nColumnCount = m_nColumnCount;
    copy->m_nParserState = m_nParserState;
    if (m_pAttributes) {
        uint8_t* attributes = copy->EnsureAttributes();
        std::memcpy(attributes, m_pAttributes,
                    std::min(AttributeBytes(GetCapacity()), AttributeBytes(copy->GetCapacity())));
    }
    return copy.release();
}

bool CQVLine::IsInSparseBlock() const
{
    if (m_nCapacity & kRecordCarved)
        return IsInSparseLineBlock(this);
    return (m_nCapacity & kTextCarved) && IsInSparseLineBlock(m_pText);
}

void CQVLine::operator delete(CQVLine* line, std::destroying_delete_t)
{
    if (!line)
        return;
    const bool carved = (line->m_nCapacity & kRecordCarved) != 0;
    line->~CQVLine();
    if (carved)
        ReleaseCarvedPiece(line, sizeof(CQVLine));
    else
        FreePoolBlock(line, sizeof(CQVLine));
}

CQVLine::~CQVLine()
{
    if (m_pText)  // none after MoveToPool took it
        FreeText();
    if (m_pAttributes)
        FreePoolBlock(m_pAttributes, AttributeBytes(GetCapacity()));
}

void CQVLine::FreeText()
{
    if (m_nCapacity & kTextCarved)
        ReleaseCarvedPiece(m_pText, TextBytes(GetCapacity()));
    else
        FreePoolBlock(m_pText, TextBytes(GetCapacity()));
}

uint8_t* CQVLine::EnsureAttributes()
{
    if (!m_pAttributes) {
        m_pAttributes = static_cast<uint8_t*>(AllocPoolBlock(AttributeBytes(GetCapacity())));
        std::memset(m_pAttributes, 0, AttributeBytes(GetCapacity()));
    }
    return m_pAttributes;
}

void CQVLine::Grow(uint32_t needed, bool keepAttributes)
{
    Move(needed, keepAttributes, false, m_nLength, 0, 0);
}

void CQVLine::Move(uint32_t needed, bool keepAttributes, bool fit, uint32_t column, uint32_t removed, uint32_t room)
{
    // Callers keep needed within kMaxCapacity; doubling and the slack stop there. The slack
    // matters when a line is filled from empty (the loader appends each line's text to a new
    // empty line): the next typed unit then fits without another move.
    const uint64_t wanted = fit ? uint64_t(needed) + kSlack
                                : std::max<uint64_t>(uint64_t(GetCapacity()) * 2, uint64_t(needed) + kSlack);
    const uint32_t capacity = uint32_t(std::min<uint64_t>(wanted, kMaxCapacity));
    wchar_t* text = AllocText(capacity);
    uint8_t* attributes = nullptr;
    if (m_pAttributes && (keepAttributes || HasFlag(QV_LINE_PARSED))) {
        try {
            attributes = static_cast<uint8_t*>(AllocPoolBlock(AttributeBytes(capacity)));
        } catch (...) {
            FreePoolBlock(text, TextBytes(capacity));
            throw;
        }
        if (keepAttributes)
            std::memcpy(attributes, m_pAttributes, m_nLength);
    }
    // The text before the column, then the rest with its LF and NUL after the room.
    std::memcpy(text, m_pText, size_t(column) * sizeof(wchar_t));
    std::memcpy(text + column + room, m_pText + column + removed,
                (size_t(m_nLength - column - removed) + 2) * sizeof(wchar_t));
    FreeText();
    if (m_pAttributes)
        FreePoolBlock(m_pAttributes, AttributeBytes(GetCapacity()));
    m_pText = text;
    m_pAttributes = attributes;
    // The new text is the pool's; where the record lives does not change.
    m_nCapacity = capacity | (m_nCapacity & kRecordCarved);
}

bool CQVLine::Insert(uint32_t column, const wchar_t* text, uint32_t count)
{
    if (column > m_nLength || (count && !text))
        return false;
    if (count == 0)
        return true;
    const uint64_t needed = uint64_t(m_nLength) + count;
    if (needed > kMaxCapacity)
        throw std::bad_alloc();
    if (needed > GetCapacity())
        Grow(uint32_t(needed), false);
    // The tail moves up together with its LF and NUL.
    std::memmove(m_pText + column + count, m_pText + column, (size_t(m_nLength - column) + 2) * sizeof(wchar_t));
    std::memcpy(m_pText + column, text, size_t(count) * sizeof(wchar_t));
    m_nLength += count;
    Touch();
    return true;
}

void CQVLine::Reserve(uint32_t count)
{
    const uint64_t needed = uint64_t(m_nLength) + count;
    if (needed > kMaxCapacity)
        throw std::bad_alloc();
    if (needed > GetCapacity())
        Grow(uint32_t(needed), true);
}

bool CQVLine::Remove(uint32_t column, uint32_t count)
{
    if (column > m_nLength)
        return false;
    count = std::min(count, m_nLength - column);
    if (count == 0)
        return true;
    std::memmove(m_pText + column, m_pText + column + count,
                 (size_t(m_nLength - column - count) + 2) * sizeof(wchar_t));
    if (m_pAttributes)
        std::memmove(m_pAttributes + column, m_pAttributes + column + count, m_nLength - column - count);
    m_nLength -= count;
    Touch();
    return true;
}

bool CQVLine::Replace(uint32_t column, uint32_t count, const wchar_t* text, uint32_t length)
{
    if (column > m_nLength || (length && !text))
        return false;
    count = std::min(count, m_nLength - column);
    if (count == 0 && length == 0)
        return true;
    const uint64_t needed = uint64_t(m_nLength) - count + length;
    if (needed > kMaxCapacity)
        throw std::bad_alloc();
    // A change made over many lines at once (replace all) grows each line only to fit, as a
    // loaded line is made: doubling every changed line would double the document's memory. The
    // tail moves together with its LF and NUL, straight to its new place when the line grows.
    if (needed > GetCapacity())
        Move(uint32_t(needed), false, true, column, count, length);
    else
        std::memmove(m_pText + column + length, m_pText + column + count,
                     (size_t(m_nLength - column - count) + 2) * sizeof(wchar_t));
    if (length)
        std::memcpy(m_pText + column, text, size_t(length) * sizeof(wchar_t));
    m_nLength = uint32_t(needed);
    Touch();
    return true;
}

void CQVLine::Truncate(uint32_t column)
{
    if (column >= m_nLength)
        return;
    m_nLength = column;
    Terminate();
    Touch();
}

CQVLineVector::CQVLineVector(int32_t size) : m_ppSlots(nullptr), m_nSize(0)
{
    Resize(size);
}

CQVLineVector::~CQVLineVector()
{
    if (m_ppSlots)
        FreePoolBlock(m_ppSlots, size_t(m_nSize) * sizeof(CQVLine*));
}

void CQVLineVector::Resize(int32_t n)
{
    if (n <= m_nSize)
        return;
    auto* slots = static_cast<CQVLine**>(AllocPoolBlock(size_t(n) * sizeof(CQVLine*)));
    if (m_nSize)
        std::memcpy(slots, m_ppSlots, size_t(m_nSize) * sizeof(CQVLine*));
    std::fill(slots + m_nSize, slots + n, nullptr);
    if (m_ppSlots)
        FreePoolBlock(m_ppSlots, size_t(m_nSize) * sizeof(CQVLine*));
    m_ppSlots = slots;
    m_nSize = n;
}

bool CQVLineVector::SetAt(int32_t index, CQVLine* line)
{
    if (index < 0 || index == INT32_MAX)
        return false;
    if (index >= m_nSize)
        Resize(index + 1);
    m_ppSlots[index] = line;
    return true;
}
