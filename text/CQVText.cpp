// Pooled text blocks: lines in zero-filled chunks, cutting a text at its line ends and
// joining the lines back.
#include "text/CQVText.h"
#include "text/CQVLine.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

namespace {
// The size is worked out here for allocation and release alike, because FreePoolBlock is handed
// the same byte count the block was taken with. A chunk recorded with n = 6 has 7 units. Widening
// to size_t before the + 1 keeps the sum from overflowing int32_t.
size_t ChunkBytes(int32_t n) { return (size_t(n) + 1) * sizeof(wchar_t); }
}  // namespace

// Chunks are released through the chunk list and not through the lines, since several lines may
// point into one chunk. Every field goes back to its initial value, so the object can be filled
// again or cleared twice.
void CQVText::Clear()
{
    for (int32_t i = 0; i < m_nChunkCount; ++i)
        FreePoolBlock(m_pChunks[i].pChunk, ChunkBytes(m_pChunks[i].n));
    if (m_pChunks)
        FreePoolBlock(m_pChunks, size_t(m_nChunkCapacity) * sizeof(CHUNK));
    if (m_pLines)
        FreePoolBlock(m_pLines, size_t(m_nCapacity) * sizeof(QV_TEXT_LINE));
    m_pLines = nullptr;
    m_nCount = m_nCapacity = 0;
    m_pChunkPos = nullptr;
    m_nChunkRoom = 0;
    m_pChunks = nullptr;
    m_nChunkCount = m_nChunkCapacity = 0;
}

// The new table is allocated before the old one is released, so an exception from the pool leaves
// the lines as they were. Line characters stay in their chunks and only the entries move, so pText
// pointers remain valid while references from GetLine do not.
void CQVText::Reserve(int32_t n)
{
    if (n < m_nCapacity || n <= 0)
        return;
    auto* lines = static_cast<QV_TEXT_LINE*>(AllocPoolBlock(size_t(n) * sizeof(QV_TEXT_LINE)));
    if (m_nCount)
        std::memcpy(lines, m_pLines, size_t(m_nCount) * sizeof(QV_TEXT_LINE));
    std::memset(lines + m_nCount, 0, size_t(n - m_nCount) * sizeof(QV_TEXT_LINE));
    if (m_pLines)
        FreePoolBlock(m_pLines, size_t(m_nCapacity) * sizeof(QV_TEXT_LINE));
    m_pLines = lines;
    m_nCapacity = n;
}

// The list doubles when full: 4, 8, 16 records and so on. If growing it throws, the chunk is not
// yet recorded and still belongs to the caller.
void CQVText::AddChunkRecord(wchar_t* chunk, int32_t n)
{
    if (m_nChunkCount == m_nChunkCapacity) {
        const int32_t capacity = m_nChunkCapacity ? m_nChunkCapacity * 2 : 4;
        auto* chunks = static_cast<CHUNK*>(AllocPoolBlock(size_t(capacity) * sizeof(CHUNK)));
        if (m_nChunkCount)
            std::memcpy(chunks, m_pChunks, size_t(m_nChunkCount) * sizeof(CHUNK));
        if (m_pChunks)
            FreePoolBlock(m_pChunks, size_t(m_nChunkCapacity) * sizeof(CHUNK));
        m_pChunks = chunks;
        m_nChunkCapacity = capacity;
    }
    m_pChunks[m_nChunkCount++] = CHUNK{chunk, n};
}

void CQVText::AllocChunk(int32_t n)
{
    if (n < 0 || n == INT32_MAX)
        return;
    auto* chunk = static_cast<wchar_t*>(AllocPoolBlock(ChunkBytes(n)));
    std::memset(chunk, 0, ChunkBytes(n));
    // Until it is in the list nothing else would release the chunk, so a failure to record it
    // gives it back here.
    try {
        AddChunkRecord(chunk, n);
    } catch (...) {
        FreePoolBlock(chunk, ChunkBytes(n));
        throw;
    }
    // Room left in the previous current chunk is given up, but that chunk stays in the list and is
    // released with the others.
    m_pChunkPos = chunk;
    m_nChunkRoom = n + 1;
}

// Takes the characters' place from the current chunk when they fit, otherwise from a new one. The
// count goes up last, so an exception while growing the table or opening a chunk adds no line.
void CQVText::AddLine(const wchar_t* text, int32_t length, int32_t eol)
{
    if (length < 0)
        length = 0;
    if (eol < 0 || eol >= QV_EOL_COUNT)
        eol = QV_EOL_NONE;
    if (length == 0 && eol == QV_EOL_NONE)
        return;
    if (length == INT32_MAX)
        --length;  // a line needs length + 1 units
    // From an empty table the capacity goes to 100, then the hundredth line makes it 200, and
    // later steps give 300 and 450.
    if (m_nCount + 1 >= m_nCapacity) {
        if (m_nCapacity > INT32_MAX - 100)
            throw std::bad_alloc();
        // Always one entry spare. The table grows by half its size, so that a text of many
        // lines added one by one is copied a few times in all, not once every hundred lines.
        Reserve(m_nCapacity + std::max(100, std::min(m_nCapacity / 2, INT32_MAX - m_nCapacity)));
    }
    wchar_t* chars = nullptr;
    if (length > 0) {
        // Without a reserved chunk a line of 5 opens one of 7 units and uses 6. The single unit
        // left can't hold a further non-empty line, which needs at least 2, so that line gets its
        // own chunk.
        if (m_nChunkRoom < length + 1)
            AllocChunk(length + 1);
        chars = m_pChunkPos;
        m_pChunkPos += length + 1;
        m_nChunkRoom -= length + 1;
        if (m_nChunkRoom <= 0) {
            m_pChunkPos = nullptr;
            m_nChunkRoom = 0;
        }
        // The chunk is zero-filled: it supplies the terminator and the rest of a line cut
        // short by a 0 in the text.
        if (text)
            for (int32_t i = 0; i < length && text[i]; ++i)
                chars[i] = text[i];
    }
    // The length stored is the one asked for, even when a 0 ended the copy early: 5 units with a 0
    // at index 2 give a line of length 5 whose last three units are 0.
    m_pLines[m_nCount++] = QV_TEXT_LINE{chars, length, eol};
}

void CQVText::FreeChunk(int32_t record)
{
    const CHUNK c = m_pChunks[record];
    // A current chunk that goes back must not be written into again.
    if (m_pChunkPos >= c.pChunk && m_pChunkPos <= c.pChunk + c.n) {
        m_pChunkPos = nullptr;
        m_nChunkRoom = 0;
    }
    FreePoolBlock(c.pChunk, ChunkBytes(c.n));
    std::memmove(m_pChunks + record, m_pChunks + record + 1, size_t(m_nChunkCount - record - 1) * sizeof(CHUNK));
    --m_nChunkCount;
}

bool CQVText::DeleteLine(int32_t index)
{
    if (index < 0 || index >= m_nCount)
        return false;
    const wchar_t* chars = m_pLines[index].pText;
    if (chars) {
        // Only a line that begins a chunk finds a record here. One further inside a shared chunk
        // matches none, and just its table entry goes.
        for (int32_t r = 0; r < m_nChunkCount; ++r) {
            if (m_pChunks[r].pChunk != chars)
                continue;
            // A chunk shared with other lines (a reserved chunk) stays until the text is cleared.
            const wchar_t* begin = m_pChunks[r].pChunk;
            const wchar_t* end = begin + m_pChunks[r].n + 1;
            bool shared = false;
            for (int32_t i = 0; i < m_nCount && !shared; ++i)
                shared = i != index && m_pLines[i].pText >= begin && m_pLines[i].pText < end;
            if (!shared)
                FreeChunk(r);
            break;
        }
    }
    std::memmove(m_pLines + index, m_pLines + index + 1, size_t(m_nCount - index - 1) * sizeof(QV_TEXT_LINE));
    --m_nCount;
    return true;
}

void CQVText::SetText(const wchar_t* text, int32_t length)
{
    // Text taken from this block's own lines would be gone after Clear: cut a copy instead.
    for (int32_t r = 0; text && r < m_nChunkCount; ++r) {
        if (text >= m_pChunks[r].pChunk && text <= m_pChunks[r].pChunk + m_pChunks[r].n) {
            const std::wstring copy(text, text + std::max(length, 0));
            // The copy lies outside every chunk, so this second call passes the loop and goes on
            // to Clear.
            SetText(copy.data(), int32_t(copy.size()));
            return;
        }
    }
    Clear();
    if (!text || length <= 0)
        return;
    int32_t start = 0;
    int32_t i = 0;
    while (i < length) {
        const wchar_t c = text[i];
        if (c == 0)
            break;
        if (c != L'\r' && c != L'\n') {
            ++i;
            continue;
        }
        // For "a", CR LF, "b" the first line is "a" with the pair as its kind, i moves from 1 to
        // 3, and "b" is added after the loop without a line end. A text that ends in a line end
        // gets no extra empty line.
        const int32_t eol = ReadLineEnd(text, size_t(length), size_t(i));
        AddLine(text + start, i - start, eol);
        i += GetEolLength(eol);
        start = i;
    }
    if (i > start)
        AddLine(text + start, i - start, QV_EOL_NONE);
}

void CQVText::Assign(const CQVText& other)
{
    // Clearing first would destroy the source if both were the same object.
    if (this == &other)
        return;
    Clear();
    for (int32_t i = 0; i < other.m_nCount; ++i)
        AddLine(other.m_pLines[i].pText, other.m_pLines[i].nLength, other.m_pLines[i].nEol);
}

int32_t CQVText::JoinedEol(int32_t index) const
{
    const QV_TEXT_LINE& line = m_pLines[index];
    return SeparableLineEnd(index > 0 ? m_pLines[index - 1].nEol : QV_EOL_NONE, line.nLength == 0, line.nEol);
}

int32_t CQVText::GetBufferLength() const
{
    // Summed in 64 bits and capped at the end. Lines "ab" with CR LF and "c" need 1 + 2 + 2 + 1 =
    // 6 units.
    int64_t total = 1;
    for (int32_t i = 0; i < m_nCount; ++i) {
        total += m_pLines[i].nLength;
        if (i + 1 < m_nCount)
            total += GetEolLength(JoinedEol(i));
    }
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

int32_t CQVText::CopyTo(wchar_t* buffer, int32_t capacity) const
{
    if (!buffer || capacity < 1)
        return 0;
    int32_t room = capacity;
    wchar_t* out = buffer;
    for (int32_t i = 0; i < m_nCount && room > 0; ++i) {
        const QV_TEXT_LINE& line = m_pLines[i];
        const int32_t n = std::min(line.nLength, room);
        if (line.pText)
            std::memcpy(out, line.pText, size_t(n) * sizeof(wchar_t));
        else
            std::fill(out, out + n, L'\0');
        out += n;
        room -= n;
        // Strictly shorter: the terminator keeps its place, and the last line's end never fits
        // a buffer of GetBufferLength units.
        const int32_t eol = JoinedEol(i);
        const int32_t eolLength = GetEolLength(eol);
        if (eolLength < room) {
            std::memcpy(out, GetEolText(eol), size_t(eolLength) * sizeof(wchar_t));
            out += eolLength;
            room -= eolLength;
        }
    }
    if (room >= 1) {
        *out = 0;
        return int32_t(out - buffer);
    }
    // The buffer is full, so the last unit written gives way to the terminator: "ab" into a
    // capacity of 2 leaves "a" and returns 1.
    out[-1] = 0;
    return int32_t(out - buffer) - 1;
}

std::wstring CQVText::ToString() const
{
    std::wstring s(size_t(GetBufferLength()), L'\0');
    CopyTo(s.data(), int32_t(s.size()));
    s.resize(std::wcslen(s.c_str()));
    return s;
}

bool CQVText::Equals(const CQVText& other) const
{
    if (m_nCount != other.m_nCount)
        return false;
    for (int32_t i = 0; i < m_nCount; ++i) {
        const QV_TEXT_LINE& a = m_pLines[i];
        const QV_TEXT_LINE& b = other.m_pLines[i];
        if (a.nLength != b.nLength)
            return false;
        // Lines of length 0 have a null pText, so memcmp is skipped for them.
        if (a.nLength && std::memcmp(a.pText, b.pText, size_t(a.nLength) * sizeof(wchar_t)) != 0)
            return false;
    }
    return true;
}
