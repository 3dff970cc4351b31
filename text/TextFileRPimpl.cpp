// The text readers: UTF-16, UTF-32, UTF-7, Shift_JIS, UTF-8, EUC-JP and ISO-2022/HZ.
#include "text/TextFileRPimpl.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/CQVLine.h"
#include "text/CharCode.h"
#include "text/CodeConv.h"

namespace {

bool IsEolUnit(uint32_t u) { return u == '\r' || u == '\n'; }

int32_t EolKind(uint32_t first, bool hasNext, uint32_t next)
{
    if (first == '\r')
        return hasNext && next == '\n' ? QV_EOL_CRLF : QV_EOL_CR;
    return hasNext && next == '\r' ? QV_EOL_LFCR : QV_EOL_LF;
}

// One two-byte character of a Chinese or Korean code page, or 0 when the system rejects it.
wchar_t DecodeDbcs(UINT codePage, uint8_t lead, uint8_t trail)
{
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t out[2] = {0, 0};
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in, 2, out, 2) != 1)
        return 0;
    return out[0];
}

// The shared loop of the byte readers. step(p, lim, atEnd, out) decodes one character at p:
// it moves p and out and returns true, or returns false to stop before a character whose bytes
// cross the limit (never when atEnd: there every byte must be consumed). No step produces more
// units than it consumes bytes, so count / 2 bytes always fit the buffer.
template <class Step>
size_t ReadBytes(const uint8_t* start, size_t size, size_t& pos, int32_t& status, wchar_t* buffer, size_t count,
                 int32_t& eol, Step step)
{
    if (count < TextFileRPimpl::kMinReadUnits) {
        status = TextFileRPimpl::kStatusEnd;
        return 0;
    }
    const uint8_t* p = start + pos;
    const uint8_t* end = start + size;
    const size_t limit = count / 2;
    wchar_t* out = buffer;
    for (;;) {
        const uint8_t* lim = static_cast<size_t>(end - p) > limit ? p + limit : end;
        const bool atEnd = lim == end;
        status = atEnd ? TextFileRPimpl::kStatusEnd : TextFileRPimpl::kStatusPiece;
        while (p < lim) {
            uint8_t b = *p;
            if (b == '\r' || b == '\n') {
                bool hasNext = p + 1 < end;
                eol = EolKind(b, hasNext, hasNext ? p[1] : 0);
                p += (eol == QV_EOL_CRLF || eol == QV_EOL_LFCR) ? 2 : 1;
                status = TextFileRPimpl::kStatusLine;
                break;
            }
            if (!step(p, lim, atEnd, out))
                break;
        }
        // Bytes that give no text (a long run of shifts or escape sequences) must not make an empty
        // piece while data remains: callers take that for the end of the file. The next window
        // starts where this one stopped and holds at least one whole character or sequence.
        if (out != buffer || status != TextFileRPimpl::kStatusPiece)
            break;
    }
    pos = static_cast<size_t>(p - start);
    return static_cast<size_t>(out - buffer);
}

// ReadBytes for the codes whose bytes below 0x80 are always that ASCII character (UTF-8, Shift_JIS,
// EUC-JP): those pass straight through, and step sees only the other bytes.
template <class Step>
size_t ReadAsciiBytes(const uint8_t* start, size_t size, size_t& pos, int32_t& status, wchar_t* buffer,
                      size_t count, int32_t& eol, Step step)
{
    return ReadBytes(start, size, pos, status, buffer, count, eol,
                     [&step](const uint8_t*& p, const uint8_t* lim, bool atEnd, wchar_t*& out) {
        if (p[0] < 0x80) {
            *out++ = p[0];
            ++p;
            return true;
        }
        return step(p, lim, atEnd, out);
    });
}

}  // namespace

// ---- TextFileRPimpl ----

namespace {

// The first CR or LF byte in [p, end), or end. Eight bytes at a time: a line is tens of bytes,
// and the bytes between the lines are what a search of a file passes over most.
const uint8_t* FindLineEndByte(const uint8_t* p, const uint8_t* end)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        const uint64_t cr = v ^ (kOnes * '\r'), lf = v ^ (kOnes * '\n');
        if (((cr - kOnes) & ~cr & kHighs) | ((lf - kOnes) & ~lf & kHighs))
            break;
        p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

}  // namespace

namespace {

// Passes the line ends that start in [p, stop) (the second byte of a pair may lie at stop or
// after it, up to end); returns the position after the last one, or p.
const uint8_t* PassLineEnds(const uint8_t* p, const uint8_t* stop, const uint8_t* end, size_t& lines)
{
    for (const uint8_t* q; (q = FindLineEndByte(p, stop)) < stop; ++lines) {
        const bool hasNext = q + 1 < end;
        const int32_t eol = EolKind(*q, hasNext, hasNext ? q[1] : 0);
        p = q + ((eol == QV_EOL_CRLF || eol == QV_EOL_LFCR) ? 2 : 1);
    }
    return p;
}

#if defined(__SSE2__)
// The set bits of a 16-bit mask. (The compiler's built-in calls a library routine where the
// processor's own instruction may not be assumed.)
unsigned CountBits16(unsigned x)
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}
#endif

}  // namespace

size_t TextFileRPimpl::SkipByteLinesBefore(size_t target)
{
    const uint8_t* const end = m_start + m_size;
    const uint8_t* const stop = m_start + std::min(target, m_size);
    const uint8_t* p = m_start + m_pos;
    const uint8_t* lineStart = p;  // after the last line end passed
    size_t lines = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, with the byte after each one: the line ends are the CR and LF
    // bytes less the pairs (CR LF, LF CR) they make. A block where pairs overlap (CR LF CR ...)
    // must be paired from the left, and goes through the byte loop.
    const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
    while (stop - p >= 16 && end - p >= 17) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, crs)));
        const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lfs)));
        const unsigned ends = cr | lf;
        if (ends == 0) {
            p += 16;
            continue;
        }
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const unsigned crNext = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, crs)));
        const unsigned lfNext = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lfs)));
        const unsigned pairs = (cr & lfNext) | (lf & crNext);
        if (pairs & (pairs >> 1)) {
            p = lineStart = PassLineEnds(p, p + 16, end, lines);
            continue;
        }
        // A pair at the last byte takes the first byte of the next block with it.
        lines += CountBits16(ends) - CountBits16(pairs & 0x7FFF);
        const unsigned last = 31u - static_cast<unsigned>(__builtin_clz(ends));
        lineStart = p + last + 1 + ((pairs >> last) & 1);
        p += (pairs & 0x8000) ? 17 : 16;
    }
#endif
    const size_t before = lines;
    const uint8_t* after = PassLineEnds(p, stop, end, lines);
    if (lines != before)
        lineStart = after;
    m_pos = static_cast<size_t>(lineStart - m_start);
    m_status = kStatusLine;
    return lines;
}


size_t TextFileRPimpl::FindRunEnd(size_t from) const
{
    // A line end is one CR or LF byte, or two (CR LF, LF CR). One surely ends after a LF that no CR
    // follows (alone, or the second of CR LF), and after a CR or LF that a byte other than CR and
    // LF follows, whatever came before. No byte of a multi-byte character of the byte readers is a
    // CR or a LF, so files with CR alone or LF CR are cut as often as files with LF.
    for (size_t at = from; at < m_size; ++at) {
        const uint8_t b = m_start[at];
        if (b != '\r' && b != '\n')
            continue;
        const size_t after = at + 1;
        if (after == m_size)
            return after;
        const uint8_t next = m_start[after];
        if ((next != '\r' && next != '\n') || (b == '\n' && next != '\r'))
            return after;
    }
    return m_size;
}

void TextFileRPimpl::Rewind()
{
    m_pos = 0;
    m_status = kStatusLine;
}

// ---- rBasicUTF ----

void rBasicUTF::Rewind()
{
    TextFileRPimpl::Rewind();
    m_mark = true;
}

template <class Reader>
size_t rBasicUTF::ReadUnits(Reader& reader, wchar_t* buffer, size_t count, int32_t& eol)
{
    m_status = kStatusEnd;
    size_t n = 0;
    if (count == 0) {
        m_mark = false;
        return 0;
    }
    while (!reader.AtEnd()) {
        const wchar_t u = reader.PeekUnit();
        reader.Advance();
        if (m_mark) {
            m_mark = false;
            if (u == 0xFEFF)
                continue;  // a leading byte-order mark is not text
        }
        if (IsEolUnit(u)) {
            m_status = kStatusLine;
            const bool hasNext = !reader.AtEnd();
            eol = EolKind(u, hasNext, hasNext ? reader.PeekUnit() : 0);
            if (eol == QV_EOL_CRLF || eol == QV_EOL_LFCR)
                reader.Advance();
            break;
        }
        buffer[n] = u;
        if (++n == count) {
            m_status = kStatusPiece;
            break;
        }
    }
    m_mark = false;
    return n;
}

size_t rBasicUTF::Read(wchar_t* buffer, size_t count, int32_t& eol)
{
    return ReadUnits(*this, buffer, count, eol);
}

// ---- rUCS ----

wchar_t rUCS::PeekUnit()
{
    const uint8_t* p = m_start + m_pos;
    if (m_size - m_pos == 1)
        return static_cast<wchar_t>(m_bigEndian ? p[0] << 8 : p[0]);
    return static_cast<wchar_t>(m_bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
}

void rUCS::Advance() { m_pos = m_pos + 2 < m_size ? m_pos + 2 : m_size; }

bool rUCS::AtEnd() { return m_pos >= m_size; }

size_t rUCS::Read(wchar_t* buffer, size_t count, int32_t& eol)
{
    // The units before the line end are copied in one tight loop; the mark, the line end and a
    // last odd byte are read as ReadUnits reads them.
    m_status = kStatusEnd;
    if (count == 0) {
        m_mark = false;
        return 0;
    }
    if (m_mark) {
        m_mark = false;
        if (m_size - m_pos >= 2 && PeekUnit() == 0xFEFF)
            m_pos += 2;
    }
    const uint8_t* p = m_start + m_pos;
    const size_t room = std::min(count, (m_size - m_pos) / 2);
    const int high = m_bigEndian ? 0 : 1;  // the more significant byte of a unit
    size_t n = 0;
    for (; n < room; ++n) {
        const wchar_t u = static_cast<wchar_t>((p[2 * n + high] << 8) | p[2 * n + 1 - high]);
        if (IsEolUnit(u))
            break;
        buffer[n] = u;
    }
    m_pos += n * 2;
    if (n == count) {
        m_status = kStatusPiece;
        return n;
    }
    if (AtEnd())
        return n;
    // A line end, or a last odd byte.
    const wchar_t u = PeekUnit();
    Advance();
    if (!IsEolUnit(u)) {
        buffer[n++] = u;
        if (n == count)
            m_status = kStatusPiece;
        return n;
    }
    m_status = kStatusLine;
    const bool hasNext = !AtEnd();
    eol = EolKind(u, hasNext, hasNext ? PeekUnit() : 0);
    if (eol == QV_EOL_CRLF || eol == QV_EOL_LFCR)
        Advance();
    return n;
}

size_t rUCS::SkipLinesBefore(size_t target)
{
    // Whole units before target only: a line end is a unit of its own.
    const size_t stop = std::min(target, m_size);
    const int high = m_bigEndian ? 0 : 1;
    size_t lines = 0;
#if defined(__SSE2__)
    const __m128i crs = _mm_set1_epi16(static_cast<short>(m_bigEndian ? 0x0D00 : 0x000D));
    const __m128i lfs = _mm_set1_epi16(static_cast<short>(m_bigEndian ? 0x0A00 : 0x000A));
#endif
    for (size_t at = m_pos; at + 2 <= stop;) {
#if defined(__SSE2__)
        // Eight units at a time while none of them is a CR or a LF; in a group that holds one,
        // straight on to the first of them.
        if (stop - at >= 16) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_start + at));
            const unsigned ends =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, crs), _mm_cmpeq_epi16(units, lfs))));
            if (ends == 0) {
                at += 16;
                continue;
            }
            at += static_cast<size_t>(__builtin_ctz(ends)) & ~size_t(1);  // both bytes of a unit are set
        }
#endif
        const uint8_t* p = m_start + at;
        const wchar_t u = static_cast<wchar_t>((p[high] << 8) | p[1 - high]);
        at += 2;
        if (!IsEolUnit(u))
            continue;
        m_pos = at;
        const bool hasNext = !AtEnd();
        const int32_t eol = EolKind(u, hasNext, hasNext ? PeekUnit() : 0);
        if (eol == QV_EOL_CRLF || eol == QV_EOL_LFCR)
            Advance();
        at = m_pos;
        m_mark = false;  // a mark is dropped only before the first line
        ++lines;
    }
    m_status = kStatusLine;
    return lines;
}

size_t rUCS::FindRunEnd(size_t from) const
{
    // The byte rule, unit by unit at even offsets.
    const int high = m_bigEndian ? 0 : 1;
    auto unitAt = [&](size_t at) { return static_cast<wchar_t>((m_start[at + high] << 8) | m_start[at + 1 - high]); };
    for (size_t at = (from + 1) & ~size_t(1); at + 2 <= m_size; at += 2) {
        const wchar_t u = unitAt(at);
        if (u != L'\r' && u != L'\n')
            continue;
        const size_t after = at + 2;
        if (after == m_size)
            return after;
        // A last odd byte reads as a unit of its own, which may be a CR: no cut before it.
        if (after + 2 > m_size)
            break;
        const wchar_t next = unitAt(after);
        if ((next != L'\r' && next != L'\n') || (u == L'\n' && next != L'\r'))
            return after;
    }
    return m_size;
}

// ---- rUCS32 / rUtf32 ----

bool rUCS32::AtEnd() { return m_pos >= m_size; }

size_t rUCS32::ValueSize() const { return m_size - m_pos >= 4 ? 4 : 1; }

uint32_t rUCS32::PeekValue() const
{
    const uint8_t* p = m_start + m_pos;
    if (m_size - m_pos < 4)
        return p[0];  // a cut-off value: its bytes are kept one by one rather than dropped
    if (m_bigEndian)
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

wchar_t rUtf32::PeekUnit()
{
    uint32_t v = PeekValue();
    if (v < 0x10000)
        return static_cast<wchar_t>(v);
    if (!m_lowHalf)
        return static_cast<wchar_t>((((v >> 10) - 64) & 0x3FF) | 0xD800);
    return static_cast<wchar_t>((v & 0x3FF) | 0xDC00);
}

void rUtf32::Advance()
{
    if (PeekValue() > 0xFFFF && !m_lowHalf) {
        m_lowHalf = true;
        return;
    }
    m_lowHalf = false;
    m_pos += ValueSize();
}

size_t rUtf32::Read(wchar_t* buffer, size_t count, int32_t& eol) { return ReadUnits(*this, buffer, count, eol); }

void rUtf32::Rewind()
{
    rUCS32::Rewind();
    m_lowHalf = false;
}

// ---- rUtf7 ----

rUtf7::rUtf7(const uint8_t* data, size_t size) : rBasicUTF(data, size) { DecodeNextGroup(); }

wchar_t rUtf7::PeekUnit() { return m_pending ? m_units[m_index] : 0; }

void rUtf7::Advance()
{
    if (m_pending == 0)
        return;
    ++m_index;
    if (--m_pending == 0)
        DecodeNextGroup();
}

bool rUtf7::AtEnd() { return m_pending == 0 && m_pos >= m_size; }

void rUtf7::Rewind()
{
    rBasicUTF::Rewind();
    m_base64 = false;
    m_pending = 0;
    DecodeNextGroup();
}

void rUtf7::DecodeNextGroup()
{
    m_index = 0;
    while (m_pending == 0 && m_pos < m_size) {
        const uint8_t* p = m_start;
        if (!m_base64) {
            uint8_t b = p[m_pos];
            if (b != '+') {
                m_units[0] = b;
                m_pending = 1;
                ++m_pos;
            } else if (m_pos + 1 < m_size && p[m_pos + 1] == '-') {
                m_units[0] = '+';
                m_pending = 1;
                m_pos += 2;
            } else {
                m_base64 = true;
                ++m_pos;
            }
            continue;
        }
        uint64_t bits = 0;
        int digits = 0;
        while (digits < 8 && m_pos < m_size && Base64Value(p[m_pos]) >= 0) {
            bits = (bits << 6) | static_cast<uint64_t>(Base64Value(p[m_pos]));
            ++digits;
            ++m_pos;
        }
        if (digits > 0) {
            int totalBits = 6 * digits;
            int units = digits <= 5 ? 1 : digits <= 7 ? 2 : 3;
            if (totalBits < 16) {
                bits <<= 16 - totalBits;  // one or two digits: the unit gets the bits there are
                totalBits = 16;
            }
            for (int i = 0; i < units; ++i)
                m_units[i] = static_cast<wchar_t>((bits >> (totalBits - 16 * (i + 1))) & 0xFFFF);
            m_pending = units;
        }
        if (digits < 8) {
            m_base64 = false;
            if (m_pos < m_size && p[m_pos] == '-')
                ++m_pos;
        }
    }
}

// ---- rMBCS ----

rMBCS::rMBCS(const uint8_t* data, size_t size, bool utf8) : TextFileRPimpl(data, size), m_utf8(utf8) { Rewind(); }

void rMBCS::Rewind()
{
    TextFileRPimpl::Rewind();
    if (m_utf8 && m_size >= 3 && m_start[0] == 0xEF && m_start[1] == 0xBB && m_start[2] == 0xBF)
        m_pos = 3;
}

size_t rMBCS::Read(wchar_t* buffer, size_t count, int32_t& eol)
{
    if (m_utf8) {
        return ReadAsciiBytes(m_start, m_size, m_pos, m_status, buffer, count, eol,
                              [](const uint8_t*& p, const uint8_t* lim, bool atEnd, wchar_t*& out) {
            uint8_t b = p[0];
            // Japanese text is mostly three-byte characters in a row, from leads whose second byte
            // may be any continuation byte (E1..EC, EE, EF): those are taken in one tight loop.
            // None of their bytes is a CR or a LF.
            if (b >= 0xE1 && b <= 0xEF && b != 0xED && lim - p >= 3) {
                const wchar_t* const before = out;
                do {
                    const uint8_t c1 = p[1], c2 = p[2];
                    if (((c1 ^ 0x80) | (c2 ^ 0x80)) >= 0x40)
                        break;  // not two continuation bytes: the general path below
                    *out++ = static_cast<wchar_t>(((b & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F));
                    p += 3;
                } while (lim - p >= 3 && (b = p[0]) >= 0xE1 && b <= 0xEF && b != 0xED);
                if (out != before)
                    return true;
            }
            const Utf8Lead lead = GetUtf8Lead(b);
            const size_t n = lead.length;
            if (n && static_cast<size_t>(lim - p) < n && !atEnd)
                return false;
            if (static_cast<size_t>(lim - p) < n || !IsUtf8Sequence(p, lead)) {
                *out++ = MakeEscapeUnit(b);
                ++p;
                return true;
            }
            uint32_t c = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
            for (size_t i = 1; i < n; ++i)
                c = (c << 6) | (p[i] & 0x3F);
            if (c < 0x10000) {
                *out++ = static_cast<wchar_t>(c);
            } else {
                c -= 0x10000;
                *out++ = static_cast<wchar_t>(0xD800 | (c >> 10));
                *out++ = static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
            }
            p += n;
            return true;
        });
    }
    const wchar_t* roundTrip = GetCp932RoundTripTable();
    return ReadAsciiBytes(m_start, m_size, m_pos, m_status, buffer, count, eol,
                          [roundTrip](const uint8_t*& p, const uint8_t* lim, bool atEnd, wchar_t*& out) {
        uint8_t b = p[0];
        if (IsCp932LeadByte(b)) {
            if (lim - p < 2) {
                if (!atEnd)
                    return false;
                *out++ = MakeEscapeUnit(b);  // a lead byte that is the last byte of the data
                ++p;
                return true;
            }
            uint8_t t = p[1];
            if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
                wchar_t u = roundTrip[(b << 8) | t];
                if (u) {
                    *out++ = u;
                } else {
                    *out++ = MakeEscapeUnit(b);
                    *out++ = MakeEscapeUnit(t);
                }
                p += 2;
                return true;
            }
        } else if (b >= 0xA1 && b <= 0xDF) {
            wchar_t u = roundTrip[b];  // half-width katakana
            *out++ = u ? u : MakeEscapeUnit(b);
            ++p;
            return true;
        }
        *out++ = MakeEscapeUnit(b);
        ++p;
        return true;
    });
}

// ---- rEUC ----

namespace {

// The character of every EUC-JP pair A1..FE A1..FE (0 where there is none that reads back): its
// JIS X 0208 code turned into Shift_JIS, a NEC-selected IBM extension moved to the IBM code of
// the same character, decoded with code page 932 and kept only when it encodes back. Made once,
// so that a pair costs one look-up.
const wchar_t* EucJpPairTable()
{
    static const std::vector<wchar_t> table = [] {
        std::vector<wchar_t> pairs(94 * 94, 0);
        for (int b = 0xA1; b <= 0xFE; ++b) {
            for (int t = 0xA1; t <= 0xFE; ++t) {
                uint16_t sjis;
                if (!JisToSjis(static_cast<uint16_t>(((b & 0x7F) << 8) | (t & 0x7F)), sjis))
                    continue;
                if ((sjis >> 8) == 0xED || (sjis >> 8) == 0xEE)
                    sjis = Cp932NecSelectedToIbm(sjis);
                pairs[static_cast<size_t>((b - 0xA1) * 94 + (t - 0xA1))] = Cp932DecodeRoundTrip(sjis);
            }
        }
        return pairs;
    }();
    return table.data();
}

// The character of every two bytes that read as one (a pair of EucJpPairTable, or 8E and a
// half-width katakana that encodes back), indexed by the first byte times 256 plus the second;
// 0 for any other two bytes. Prose is nearly all such pairs: each costs one look-up and one test.
const wchar_t* EucJpCharTable()
{
    static const std::vector<wchar_t> table = [] {
        std::vector<wchar_t> chars(0x10000, 0);
        const wchar_t* pairs = EucJpPairTable();
        for (int b = 0xA1; b <= 0xFE; ++b)
            for (int t = 0xA1; t <= 0xFE; ++t)
                chars[static_cast<size_t>((b << 8) | t)] = pairs[(b - 0xA1) * 94 + (t - 0xA1)];
        for (int t = 0xA1; t <= 0xDF; ++t) {
            const wchar_t u = Cp932DecodeChar(static_cast<uint16_t>(t));
            if (u && Cp932EncodeChar(u) == t)
                chars[static_cast<size_t>(0x8E00 | t)] = u;
        }
        return chars;
    }();
    return table.data();
}

}  // namespace

size_t rEUC::Read(wchar_t* buffer, size_t count, int32_t& eol)
{
    const wchar_t* pairs = EucJpPairTable();
    const wchar_t* chars = EucJpCharTable();
    return ReadAsciiBytes(m_start, m_size, m_pos, m_status, buffer, count, eol,
                          [pairs, chars](const uint8_t*& p, const uint8_t* lim, bool atEnd, wchar_t*& out) {
        uint8_t b = p[0];
        if (lim - p >= 2) {
            if (const wchar_t u = chars[(b << 8) | p[1]]) {
                *out++ = u;
                p += 2;
                return true;
            }
        }
        // Any other bytes: a cut pair at the limit, a pair with no character, a stray byte.
        bool twoByte = (b >= 0xA1 && b <= 0xFE) || b == 0x8E;
        if (twoByte && lim - p < 2 && !atEnd)
            return false;
        uint8_t t = lim - p >= 2 ? p[1] : 0;
        if (b >= 0xA1 && b <= 0xFE && t >= 0xA1 && t <= 0xFE) {
            const wchar_t u = pairs[(b - 0xA1) * 94 + (t - 0xA1)];
            if (u) {
                *out++ = u;
            } else {
                *out++ = MakeEscapeUnit(b);
                *out++ = MakeEscapeUnit(t);
            }
            p += 2;
            return true;
        }
        if (b == 0x8E && t >= 0xA1 && t <= 0xDF) {
            wchar_t u = Cp932DecodeChar(t);
            if (u && Cp932EncodeChar(u) == t) {
                *out++ = u;
                p += 2;
                return true;
            }
        }
        *out++ = MakeEscapeUnit(b);  // 8F (JIS X 0212 is not read) and every other stray byte
        ++p;
        return true;
    });
}

// ---- rIso2022 ----

rIso2022::rIso2022(const uint8_t* data, size_t size, bool hz) : TextFileRPimpl(data, size), m_hz(hz) { Reset(); }

void rIso2022::Reset()
{
    m_g[0] = kAscii;
    m_g[1] = kKana;
    m_g[2] = kAscii;
    m_g[3] = kAscii;
    m_gl = 0;
    m_singleShift = 0;
    m_hzShifted = false;
}

size_t rIso2022::ParseDesignation(const uint8_t* p, size_t left, int& set, SetKind& kind)
{
    if (left < 3)
        return 0;
    const uint8_t x = p[1], y = p[2];
    if (x >= 0x28 && x <= 0x2B && (y == 0x4A || y == 0x49)) {
        set = x - 0x28;  // JIS X 0201 Roman reads as ASCII
        kind = y == 0x4A ? kAscii : kKana;
        return 3;
    }
    if (x == 0x28 && y == 0x42) {
        set = 0, kind = kAscii;
        return 3;
    }
    if (x == 0x2E && y == 0x41) {
        set = 2, kind = kLatin1High;
        return 3;
    }
    if (x == 0x24 && (y == 0x40 || y == 0x42 || y == 0x41)) {
        set = 0, kind = y == 0x41 ? kGb : kJis0208;
        return 3;
    }
    if (x == 0x24 && y >= 0x28 && y <= 0x2B && left >= 4 && (p[3] == 0x41 || p[3] == 0x43)) {
        set = y - 0x28, kind = p[3] == 0x41 ? kGb : kKsc;
        return 4;
    }
    return 0;
}

void rIso2022::Rewind()
{
    TextFileRPimpl::Rewind();
    Reset();
}

size_t rIso2022::Read(wchar_t* buffer, size_t count, int32_t& eol)
{
    return ReadBytes(m_start, m_size, m_pos, m_status, buffer, count, eol,
                     [this](const uint8_t*& p, const uint8_t* lim, bool atEnd, wchar_t*& out) {
        const size_t left = static_cast<size_t>(lim - p);
        const uint8_t b = p[0];
        if (m_hz && b == '~') {
            if (left < 2 && !atEnd)
                return false;
            uint8_t next = left >= 2 ? p[1] : 0;
            if (!m_hzShifted && next == '{') {
                m_hzShifted = true;
                p += 2;
                return true;
            }
            if (m_hzShifted && next == '}') {
                m_hzShifted = false;
                p += 2;
                return true;
            }
            if (!m_hzShifted) {
                *out++ = '~';  // "~~" is one tilde; a tilde before anything else stays as it is
                p += next == '~' ? 2 : 1;
                return true;
            }
        }
        if (m_hz && m_hzShifted) {
            if (left < 2 && !atEnd)
                return false;
            if (left < 2 || p[1] < 0x21 || p[1] > 0x7E || b < 0x21 || b > 0x7E) {
                *out++ = MakeEscapeUnit(b);
                ++p;
                return true;
            }
            wchar_t u = DecodeDbcs(936, b | 0x80, p[1] | 0x80);
            if (u) {
                *out++ = u;
            } else {
                *out++ = MakeEscapeUnit(b);
                *out++ = MakeEscapeUnit(p[1]);
            }
            p += 2;
            return true;
        }
        // A single shift to a set that holds ASCII would read the next byte as a plain character and
        // vanish from the text, so a save would change the file unnoticed: such a shift has nothing
        // to shift to, and its bytes stay as escape units.
        auto singleShift = [&](int g, size_t length) {
            if (m_g[g] == kAscii) {
                for (size_t i = 0; i < length; ++i)
                    *out++ = MakeEscapeUnit(p[i]);
            } else {
                m_singleShift = g;
            }
            p += length;
            return true;
        };
        switch (b) {
        case 0x0E: m_gl = 1; ++p; return true;
        case 0x0F: m_gl = 0; ++p; return true;
        case 0x8E: return singleShift(2, 1);
        case 0x8F: return singleShift(3, 1);
        case 0x1B: {
            // Escape sequences: at most four bytes, which must not be split at the limit.
            if (left < 4 && !atEnd)
                return false;
            if (left >= 2 && (p[1] == 0x4E || p[1] == 0x4F))
                return singleShift(p[1] == 0x4E ? 2 : 3, 2);
            if (left >= 2 && p[1] == 0x7E) {
                p += 2;  // G1 to the upper half: the only upper-half set here
                return true;
            }
            if (left < 3) {
                // Cut off by the end of the data: kept as escape units, not dropped.
                for (size_t i = 0; i < left; ++i)
                    *out++ = MakeEscapeUnit(p[i]);
                p += left;
                return true;
            }
            int set;
            SetKind kind;
            if (size_t length = ParseDesignation(p, left, set, kind)) {
                m_g[set] = kind;
                // The writer designates a set only for the characters that need it: one that
                // ends the data is not written back.
                if (atEnd && length == left)
                    m_inexact = true;
                p += length;
                return true;
            }
            // A sequence this reader does not know: its three bytes stay visible as escape units
            // (so a save can tell that they cannot be written back) and the rest reads on.
            for (int i = 0; i < 3; ++i)
                *out++ = MakeEscapeUnit(p[i]);
            p += 3;
            return true;
        }
        default:
            break;
        }
        const int g = m_singleShift ? m_singleShift : (b < 0x80 ? m_gl : 1);
        const SetKind set = m_g[g];
        if (set == kAscii || set == kLatin1High || set == kKana) {
            wchar_t u = set == kAscii ? static_cast<wchar_t>(b & 0x7F)
                      : set == kLatin1High ? static_cast<wchar_t>(b | 0x80)
                                           : Cp932DecodeChar(static_cast<uint8_t>(b | 0x80));
            *out++ = (u || set == kAscii) ? u : MakeEscapeUnit(b);
            m_singleShift = 0;
            ++p;
            return true;
        }
        if (b < 0x21) {
            *out++ = b;  // a control or a space is never half of a two-byte character
            m_singleShift = 0;
            ++p;
            return true;
        }
        if (left < 2) {
            if (!atEnd)
                return false;
            *out++ = MakeEscapeUnit(b);  // the first half of a character cut off by the end of the data
            ++p;
            return true;
        }
        const uint8_t t = p[1];
        if (t < 0x21) {
            // A line end, shift or escape after a first half: the half stays alone, and the line
            // end or shift is read as what it is.
            *out++ = MakeEscapeUnit(b);
            m_singleShift = 0;
            ++p;
            return true;
        }
        wchar_t u = 0;
        if (set == kJis0208) {
            uint16_t sjis;
            if (JisToSjis(static_cast<uint16_t>(((b & 0x7F) << 8) | (t & 0x7F)), sjis))
                u = Cp932DecodeChar(sjis);
        } else {
            u = DecodeDbcs(set == kKsc ? 949 : 936, b | 0x80, t | 0x80);
        }
        if (u) {
            *out++ = u;
        } else {
            *out++ = MakeEscapeUnit(b);
            *out++ = MakeEscapeUnit(t);
        }
        m_singleShift = 0;
        p += 2;
        return true;
    });
}

// ---- the bytes of a sought character ----

namespace {

constexpr uint16_t kNoSequence = 0;
constexpr uint16_t kManySequences = 0xFFFF;  // no code of Shift_JIS or EUC-JP has FF as its last byte

// For every unit, the one sequence of bytes the reader reads as it (one byte below 0x100, else
// lead << 8 | trail), kNoSequence, or kManySequences. Made from the very tables the readers
// decode with, so that the search sees a character in exactly the bytes the reader reads it from.
std::vector<uint16_t> InvertDecoding(const std::vector<std::pair<uint16_t, wchar_t>>& decoded)
{
    std::vector<uint16_t> sequences(0x10000, kNoSequence);
    for (int b = 0; b < 0x80; ++b)
        sequences[static_cast<size_t>(b)] = static_cast<uint16_t>(b);
    for (const auto& [code, unit] : decoded) {
        uint16_t& slot = sequences[unit];
        slot = slot == kNoSequence ? code : kManySequences;
    }
    return sequences;
}

const uint16_t* Cp932Sequences()
{
    static const std::vector<uint16_t> table = [] {
        const wchar_t* roundTrip = GetCp932RoundTripTable();
        std::vector<std::pair<uint16_t, wchar_t>> decoded;
        for (int b = 0xA1; b <= 0xDF; ++b)
            if (roundTrip[b])
                decoded.emplace_back(static_cast<uint16_t>(b), roundTrip[b]);
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (!IsCp932LeadByte(static_cast<uint8_t>(b)))
                continue;
            for (int t = 0x40; t <= 0xFC; ++t) {
                const uint16_t code = static_cast<uint16_t>((b << 8) | t);
                if (t != 0x7F && roundTrip[code])
                    decoded.emplace_back(code, roundTrip[code]);
            }
        }
        return InvertDecoding(decoded);
    }();
    return table.data();
}

const uint16_t* EucJpSequences()
{
    static const std::vector<uint16_t> table = [] {
        const wchar_t* pairs = EucJpPairTable();
        std::vector<std::pair<uint16_t, wchar_t>> decoded;
        for (int b = 0xA1; b <= 0xFE; ++b)
            for (int t = 0xA1; t <= 0xFE; ++t)
                if (const wchar_t u = pairs[(b - 0xA1) * 94 + (t - 0xA1)])
                    decoded.emplace_back(static_cast<uint16_t>((b << 8) | t), u);
        for (int t = 0xA1; t <= 0xDF; ++t) {
            const wchar_t u = Cp932DecodeChar(static_cast<uint16_t>(t));
            if (u && Cp932EncodeChar(u) == t)
                decoded.emplace_back(static_cast<uint16_t>(0x8E00 | t), u);
        }
        return InvertDecoding(decoded);
    }();
    return table.data();
}

size_t PutSequence(uint16_t sequence, uint8_t (&bytes)[4])
{
    if (sequence == kNoSequence || sequence == kManySequences)
        return 0;
    if (sequence < 0x100) {
        bytes[0] = static_cast<uint8_t>(sequence);
        return 1;
    }
    bytes[0] = static_cast<uint8_t>(sequence >> 8);
    bytes[1] = static_cast<uint8_t>(sequence & 0xFF);
    return 2;
}

}  // namespace

size_t EncodeSoughtChar(int code, const wchar_t* text, size_t length, size_t at, uint8_t (&bytes)[4], size_t& units)
{
    units = 1;
    if (at >= length)
        return 0;
    const wchar_t u = text[at];
    if (IsEolUnit(u))
        return 0;
    switch (code) {
    case QV_CP_UTF16LE:
    case QV_CP_UTF16LE_BOM:
    case QV_CP_UTF16BE:
    case QV_CP_UTF16BE_BOM: {
        const bool bigEndian = code == QV_CP_UTF16BE || code == QV_CP_UTF16BE_BOM;
        bytes[bigEndian ? 0 : 1] = static_cast<uint8_t>(u >> 8);
        bytes[bigEndian ? 1 : 0] = static_cast<uint8_t>(u & 0xFF);
        return 2;
    }
    case QV_CP_UTF8_PAGE:
    case QV_CP_UTF8_BOM: {
        const uint32_t c = DecodeSurrogatePair(text + at, length - at);
        if (c > 0xFFFF)
            units = 2;
        else if (IsSurrogate(u) || u == 0)
            return 0;  // a lone half is an escape unit or no text at all
        return static_cast<size_t>(EncodeUtf8(c, bytes));
    }
    case QV_CP_SJIS:
        return u == 0 || IsEscapeUnit(u) ? 0 : PutSequence(Cp932Sequences()[u], bytes);
    case QV_CP_EUCJP:
        return u == 0 || IsEscapeUnit(u) ? 0 : PutSequence(EucJpSequences()[u], bytes);
    default:
        return 0;
    }
}
