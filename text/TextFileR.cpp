// TextFileR: the reader factory and encoding detection (byte-order marks, ISO-2022 designations,
// UTF-16/32 without a mark, and scoring as UTF-8, EUC-JP, Shift_JIS and UTF-7).
#include "text/TextFileR.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/CQVLine.h"
#include "text/CharCode.h"
#include "text/CodeConv.h"

namespace {

// Code points the UTF-16 and UTF-32 tests accept; everything else (and 0x110000 up) is unallocated.
bool IsAllocated(uint32_t c)
{
    static const uint32_t kRanges[][2] = {
        {0x0000, 0x083F},   {0x0900, 0x1AAF},   {0x1B00, 0x1BBF},   {0x1C00, 0x1C7F},   {0x1CD0, 0x2FDF},
        {0x2FF0, 0xA9DF},   {0xAA00, 0xAADF},   {0xABC0, 0x101FF},  {0x1027F, 0x102DF}, {0x10300, 0x1034F},
        {0x10380, 0x103DF}, {0x10400, 0x104AF}, {0x10800, 0x1085F}, {0x108FF, 0x1093F}, {0x10A00, 0x10A7F},
        {0x10AFF, 0x10B7F}, {0x10BFF, 0x10C4F}, {0x10E5F, 0x10E7F}, {0x1107F, 0x110CF}, {0x11FFF, 0x1247F},
        {0x12FFF, 0x1342F}, {0x1D000, 0x1D24F}, {0x1D300, 0x1D37F}, {0x1D400, 0x1D7FF}, {0x1F000, 0x1F09F},
        {0x1F0FF, 0x1F2FF}, {0x20000, 0x2A6DF}, {0x2A700, 0x2B73F}, {0x2F800, 0x2FA1F}, {0xE0000, 0xE007F},
        {0xE0100, 0xE01EF}, {0xF0000, 0x10FFFF},
    };
    for (const auto& r : kRanges) {
        if (c < r[0])
            return false;
        if (c <= r[1])
            return true;
    }
    return false;
}

// How far the sample's score as UTF-16 without a mark passes its unit count: above 0 when it
// passes, kRejected when some unit rules the byte order out. oneZeroDoes: whether a single zero
// at the high-byte places may do (see the caller).
constexpr int64_t kRejected = INT64_MIN;
int64_t Utf16WithoutMark(const uint8_t* s, size_t length, bool bigEndian, bool oneZeroDoes)
{
    const size_t n = length / 2;
    int64_t score = 0, penalty = 0;
    int prevLow = -1;
    size_t highZeros = 0;
    for (size_t k = 0; k < n; ++k) {
        uint8_t lowByte = bigEndian ? s[2 * k + 1] : s[2 * k];
        uint8_t highByte = bigEndian ? s[2 * k] : s[2 * k + 1];
        uint32_t unit = lowByte | (highByte << 8);
        if (unit == 0 || !IsAllocated(unit))
            return kRejected;
        if (highByte == 0)
            ++highZeros;
        if (unit < 0x80)
            score += 4;
        else if (lowByte >= 0x20 && lowByte <= 0x7F && highByte >= 0x20 && highByte <= 0x7F)
            score += 2, penalty += 1;
        else if (unit >= 0xD800 && unit <= 0xDBFF)
            penalty += 1;
        else
            score += 1;
        if (lowByte == 0 && prevLow == 0)
            penalty += 1;
        prevLow = lowByte;
    }
    if (highZeros < (oneZeroDoes ? 1u : 2u))
        return kRejected;
    return score - penalty - static_cast<int64_t>(n);
}

bool Utf32WithoutMark(const uint8_t* s, size_t length, bool bigEndian)
{
    const size_t m = length / 4;
    int64_t score = 0;
    for (size_t k = 0; k < m; ++k) {
        const uint8_t* p = s + 4 * k;
        uint32_t v = bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                               : p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        if (!IsAllocated(v))
            return false;
        score += v < 0x80 ? 4 : 1;
    }
    return score > static_cast<int64_t>(m);
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;
inline uint64_t LoadEight(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

bool IsUtf7RunChar(uint8_t c)
{
    return c == '+' || c == '/' || (c >= '0' && c <= '9') || (c >= ':' && c <= '?') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

inline bool InRange(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

// The bytes that EUC-JP text cannot hold: 80..8D, 90..A0 and FF, which are neither first nor
// second bytes there, and an 8E or 8F without the bytes it introduces. A byte whose followers the
// end of the sample cut off is not counted.
size_t BytesEucJpCannotHold(const uint8_t* s, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = s[i];
        if (c < 0x80)
            continue;
        if (c <= 0x8D || InRange(c, 0x90, 0xA0) || c == 0xFF)
            ++count;
        else if (c == 0x8E)
            count += i + 1 < length && !InRange(s[i + 1], 0xA1, 0xDF);
        else if (c == 0x8F)
            count += (i + 1 < length && !InRange(s[i + 1], 0xA1, 0xFE)) ||
                     (i + 2 < length && !InRange(s[i + 2], 0xA1, 0xFE));
    }
    return count;
}

// The bytes that Shift_JIS text cannot hold: 80, A0 and FD..FF, and a first byte of a pair that is
// followed by no second byte (40..7E, 80..FC). A first byte that ends the sample is not counted.
size_t BytesShiftJisCannotHold(const uint8_t* s, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = s[i];
        if (c < 0x80 || InRange(c, 0xA1, 0xDF))
            continue;
        if (!IsCp932LeadByte(c))
            ++count;
        else if (i + 1 == length)
            break;
        else if (InRange(s[i + 1], 0x40, 0x7E) || InRange(s[i + 1], 0x80, 0xFC))
            ++i;
        else
            ++count;
    }
    return count;
}

// What one byte that EUC-JP text cannot hold takes off its score. Nearly every full-width character
// of Shift_JIS text holds such a byte, yet its other byte often scores for EUC-JP (a second byte
// from E0 up), and kanji whose first byte is E0 or above may hold none: the weight keeps Shift_JIS
// text Shift_JIS where those add up. A stray byte in a long EUC-JP text (a pasted Windows-1252
// character, a damaged byte) costs it no more than a few characters' worth.
constexpr int64_t kCannotHoldWeight = 4;

// The scoring pass over the sample: UTF-8, EUC-JP, Shift_JIS and UTF-7 compete.
class MultiByteScore {
public:
    enum { kUtf8, kEuc, kSjis, kUtf7 };

    // utf7: whether the sample may be UTF-7 at all.
    MultiByteScore(const uint8_t* s, size_t length, int fallback, bool utf7)
        : m_s(s), m_length(length), m_fallback(fallback)
    {
        if (!utf7)
            m_score[kUtf7] = -1;
    }

    // Whether a candidate scored; Run returned the fallback when none did.
    bool Decided() const { return m_decided; }

    // The winning id, or the fallback when nothing scored.
    int Run()
    {
        if (m_length == 0)
            return m_fallback;
        const size_t last = m_length - 1;
        size_t p = 0;
        while (p <= last) {
            const uint8_t c = m_s[p];
            if (c < 0x80) {
                if (m_score[kUtf7] >= 0 && p + 2 <= last) {
                    p = Utf7Run(p, last);
                    continue;
                }
                // Plain ASCII scores nothing once UTF-7 is out: eight bytes at a time.
                ++p;
                while (m_score[kUtf7] < 0 && p + 8 <= m_length && !(LoadEight(m_s + p) & kHighBits))
                    p += 8;
                continue;
            }
            if (c >= 0xC0 && c <= 0xFD && m_score[kUtf8] >= 0) {
                int r = Utf8Sequence(p, last);
                if (r == kDoesNotFit)
                    break;
                if (r == kScored)
                    continue;
            } else if ((c >= 0x80 && c <= 0xBF) || c == 0xFE || c == 0xFF) {
                m_score[kUtf8] = -1;
            }
            int eucDelta = 0, sjisDelta = 0;
            bool ruleOutEuc = false, decisive = false, pair = false;
            p = EucSjis(p, last, eucDelta, sjisDelta, ruleOutEuc, decisive, pair);
            m_pairs += pair;
            if (ruleOutEuc) {
                m_score[kEuc] = -1;
            } else if (m_score[kEuc] >= 0) {
                if (decisive && eucDelta > 0) {
                    m_decided = true;
                    return QV_CP_EUCJP;
                }
                m_score[kEuc] += eucDelta;
            }
            m_score[kSjis] += sjisDelta;
        }
        // UTF-8 and UTF-7 that are not ruled out hold no byte they cannot have.
        const size_t cannotHold[4] = {0, BytesEucJpCannotHold(m_s, m_length),
                                      BytesShiftJisCannotHold(m_s, m_length), 0};
        if (m_score[kEuc] >= 0) {
            // Pairs of A1..DF bytes add to EUC-JP only beside other EUC-JP evidence and no byte
            // that EUC-JP cannot hold: alone they are as likely half-width katakana of Shift_JIS.
            if (cannotHold[kEuc] == 0 && m_score[kEuc] > 0)
                m_score[kEuc] += 2 * static_cast<int64_t>(m_pairs);
            const int64_t weight = kCannotHoldWeight * static_cast<int64_t>(cannotHold[kEuc]);
            m_score[kEuc] = std::max<int64_t>(0, m_score[kEuc] - weight);
        }
        // On equal scores the candidate with fewer bytes it cannot hold wins, then the earlier one.
        static const int kIds[4] = {QV_CP_UTF8_PAGE, QV_CP_EUCJP, QV_CP_SJIS, QV_CP_UTF7_PAGE};
        int best = -1;
        for (int i = 0; i < 4; ++i) {
            if (m_score[i] <= 0)
                continue;
            if (best < 0 || m_score[i] > m_score[best] ||
                (m_score[i] == m_score[best] && cannotHold[i] < cannotHold[best]))
                best = i;
        }
        m_decided = best >= 0;
        return best < 0 ? m_fallback : kIds[best];
    }

private:
    enum { kScored, kRuledOut, kDoesNotFit };

    int Utf8Sequence(size_t& p, size_t last)
    {
        const uint8_t c = m_s[p];
        size_t n = c <= 0xDF ? 1 : c <= 0xEF ? 2 : c <= 0xF7 ? 3 : c <= 0xFB ? 4 : 5;
        if (c == 0xEF && p + 2 <= last && m_s[p + 1] == 0xBB && m_s[p + 2] == 0xBF) {
            m_score[kUtf8] += 3;  // a byte-order mark inside the text
            p += 3;
            return kScored;
        }
        if (p + n > last)
            return kDoesNotFit;
        if (m_s[p + 1] == c) {
            if (p + n + 1 > last)
                return kDoesNotFit;
            m_score[kUtf8] = -1;
            return kRuledOut;
        }
        for (size_t i = 1; i <= n; ++i) {
            if (m_s[p + i] < 0x80 || m_s[p + i] > 0xBF) {
                m_score[kUtf8] = -1;
                return kRuledOut;
            }
        }
        // Overlong forms, surrogates, values above U+10FFFF and the old five- and six-byte forms read
        // as escape units in the UTF-8 reader, so they rule UTF-8 out here too. Their bytes are no
        // UTF-8 character, so the Japanese tests read them again from the lead byte on: an EUC-JP
        // kanji such as ED BF ("躾") looks like an encoded surrogate and takes the next byte along.
        const Utf8Lead lead = GetUtf8Lead(c);
        if (lead.length != n + 1 || !IsUtf8Sequence(m_s + p, lead)) {
            m_score[kUtf8] = -1;
            return kRuledOut;
        }
        m_score[kUtf8] += 1;
        p += n + 1;
        return kScored;
    }

    bool Utf7RunValid(size_t s, size_t t) const
    {
        size_t k = t - s;
        if (k == 0)
            return false;
        if (k % 8 == 0)
            return true;
        int d = Base64Value(m_s[t - 1]);
        if (d < 0)
            return false;
        return (k % 8 == 3 && (d & 3) == 0) || (k % 8 == 6 && (d & 0xF) == 0);
    }

    // Returns the new position.
    size_t Utf7Run(size_t p, size_t last)
    {
        if (m_s[p] != '+' || m_s[p + 1] == '-')
            return p + 1;
        const size_t s = p + 1;
        auto isControl = [](uint8_t b) { return b < 0x20 || b == 0x7F; };
        for (size_t i = s; i <= last;) {
            const uint8_t ch = m_s[i];
            if (ch == '-') {
                if (Utf7RunValid(s, i))
                    ++m_score[kUtf7];
                return i + 1;
            }
            if (isControl(ch))
                return i + 1;
            if (ch == '=' && i + 1 <= last) {
                const uint8_t next = m_s[i + 1];
                if (next == '=' && i + 2 <= last) {
                    if (m_s[i + 2] == '-') {
                        if (Utf7RunValid(s, i + 2))
                            ++m_score[kUtf7];
                        return i + 3;
                    }
                    if (isControl(m_s[i + 2]))
                        return i + 3;
                } else if (next == '-') {
                    if (Utf7RunValid(s, i + 1))
                        ++m_score[kUtf7];
                    return i + 2;
                } else if (isControl(next)) {
                    return i + 2;
                }
                ++i;  // the "=" is a run character
                continue;
            }
            if (IsUtf7RunChar(ch)) {
                ++i;
                continue;
            }
            m_score[kUtf7] = -1;
            return s;
        }
        m_score[kUtf7] = -1;  // the sample ends inside the run
        return s;
    }

    // pair: the bytes at p are two of A1..DF that the scoring rows leave undecided (see Run).
    size_t EucSjis(size_t p, size_t last, int& euc, int& sjis, bool& ruleOutEuc, bool& decisive, bool& pair) const
    {
        const uint8_t c = m_s[p];
        const bool hasC1 = p + 1 <= last, hasC2 = p + 2 <= last;
        const uint8_t c1 = hasC1 ? m_s[p + 1] : 0, c2 = hasC2 ? m_s[p + 2] : 0;
        auto in = [](uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; };
        auto fdfe = [](uint8_t b) { return b == 0xFD || b == 0xFE; };
        if ((c == 0x8E && hasC1) || (c == 0x8F && hasC2)) {
            if (c == 0x8E && in(c1, 0xA1, 0xDF)) {
                euc = 1;
                return p + 2;
            }
            if (c == 0x8F && in(c1, 0xA1, 0xFE) && in(c2, 0xA1, 0xFE)) {
                euc = 1;
                decisive = fdfe(c1) || fdfe(c2);
                return decisive ? p + 1 : p + 3;
            }
            sjis = 1;
            if (in(c1, 0x80, 0xA0)) {
                decisive = true;
                return p + 1;
            }
            if (in(c1, 0x40, 0x7E) || in(c1, 0xE0, 0xFC))
                return p + 2;
            ruleOutEuc = true;
            decisive = true;
            return p + 1;
        }
        if (in(c, 0x80, 0xA0)) {
            sjis = 1;
            decisive = true;
            return p + 1;
        }
        if (in(c, 0xA1, 0xDF)) {
            if (!hasC1) {
                sjis = 1;
                return p + 1;
            }
            if ((c == 0xA4 && in(c1, 0xA1, 0xF3)) || (c == 0xA5 && in(c1, 0xA1, 0xF6)) ||
                (c == 0xA3 && in(c1, 0xA1, 0xF3))) {
                euc = 2;
                return p + 2;
            }
            if (in(c1, 0xE0, 0xFE)) {
                euc = 1;
                decisive = hasC2 && (fdfe(c1) || fdfe(c2));
                return p + 1;
            }
            if (m_fallback == QV_CP_EUCJP && in(c1, 0xA1, 0xFD)) {
                euc = 2;
                return p + 2;
            }
            // Two bytes of A1..DF are one EUC-JP kanji or two half-width katakana of Shift_JIS.
            // Short cuts of kanji-rich EUC-JP text are little else, but so is Shift_JIS text
            // written in half-width katakana: the pair counts for Shift_JIS here, and for EUC-JP
            // once the whole sample is seen.
            if (in(c1, 0xA1, 0xDF)) {
                pair = true;
                sjis = 1;
                return p + 2;
            }
            sjis = 1;
            return p + 1;
        }
        if (in(c, 0xE0, 0xFE)) {
            euc = 1;
            decisive = fdfe(c);
            return p + 1;
        }
        return p + 1;  // FF
    }

    const uint8_t* m_s;
    size_t m_length;
    int m_fallback;
    int64_t m_score[4] = {0, 0, 0, 0};  // -1: ruled out
    size_t m_pairs = 0;                 // pairs of A1..DF bytes that EucSjis left undecided
    bool m_decided = false;
};

// Which ASCII characters a save in UTF-7 writes as themselves. A sample that holds any other
// character raw is no UTF-7 a save would give back byte for byte (the writer puts characters such
// as '\' and '#' into base64), so plain text with a word like "+abc-" is not taken for UTF-7.
const bool* Utf7DirectCharacters()
{
    static const std::array<bool, 0x80> table = [] {
        std::array<bool, 0x80> direct{};
        const bool system = IsValidCodePage(CP_UTF7) != FALSE;  // else the program's own writer: all direct
        for (int c = 0; c < 0x80; ++c) {
            const wchar_t unit = static_cast<wchar_t>(c);
            char out[8];
            direct[c] = !system ||
                        (WideCharToMultiByte(CP_UTF7, 0, &unit, 1, out, sizeof out, nullptr, nullptr) == 1 && out[0] == c);
        }
        return direct;
    }();
    return table.data();
}

bool MayBeUtf7(const size_t* histogram)
{
    const bool* direct = Utf7DirectCharacters();
    for (int b = 0; b < 0x100; ++b)
        if (histogram[b] != 0 && b != '+' && (b >= 0x80 || !direct[b]))
            return false;  // "+" starts the runs, and is written as "+-" itself
    return true;
}

// Whether a sample that the scoring ruled out for UTF-8 is UTF-8 all the same: many well-formed
// sequences and a stray byte only here and there (a Latin-1 character pasted into a UTF-8 file),
// which the UTF-8 reader keeps as an escape unit. Shift_JIS and EUC-JP text has a few chance
// sequences per stray byte at most.
bool IsMostlyUtf8(const uint8_t* s, size_t length)
{
    constexpr size_t kSequencesPerStray = 16;
    size_t sequences = 0, strays = 0;
    for (size_t p = 0; p < length;) {
        if (s[p] < 0x80) {
            ++p;
            continue;
        }
        const Utf8Lead lead = GetUtf8Lead(s[p]);
        if (lead.length && p + lead.length > length)
            break;  // cut off by the end of the sample
        if (IsUtf8Sequence(s + p, lead)) {
            ++sequences;
            p += lead.length;
        } else {
            ++strays;
            ++p;
            // Every sequence takes two bytes or more: once the rest of the sample could not
            // bring enough of them, the answer is no (Shift_JIS text gets here in a few lines).
            if (sequences + (length - p) / 2 < kSequencesPerStray * strays)
                return false;
        }
    }
    return sequences >= kSequencesPerStray * (strays ? strays : 1);
}

// Whether the sample, its zero bytes aside, reads as 8-bit text: printable ASCII with tabs, line
// ends, form feeds and escapes, and bytes from 0x80 up only as mostly well-formed UTF-8.
bool IsTextBesideZeros(const size_t* histogram, bool high, const uint8_t* s, size_t length)
{
    for (int b = 1; b < 0x20; ++b)
        if (histogram[b] != 0 && b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != 0x1B)
            return false;
    return histogram[0x7F] == 0 && (!high || IsMostlyUtf8(s, length));
}

bool HoldsIso2022Designation(const uint8_t* s, size_t length)
{
    int set;
    rIso2022::SetKind kind;
    for (size_t i = 0; i < length; ++i)
        if (s[i] == 0x1B && rIso2022::ParseDesignation(s + i, length - i, set, kind))
            return true;
    return false;
}

// The last step of detection: the candidates' scores, and the ids without a reader of their own
// mapped to 932. decided: whether a candidate scored (else the fallback came back).
int ScoreSample(const uint8_t* s, size_t length, int fallback, bool utf7, bool& decided)
{
    MultiByteScore score(s, length, fallback, utf7);
    int id = score.Run();
    decided = score.Decided();
    if (id != QV_CP_UTF8_PAGE && IsMostlyUtf8(s, length)) {
        id = QV_CP_UTF8_PAGE;
        decided = true;
    }
    if (id == QV_CP_UTF8_PAGE || id == QV_CP_UTF7_PAGE || id == QV_CP_EUCJP || id == QV_CP_ISO2022JP)
        return id;
    return QV_CP_SJIS;
}

}  // namespace

TextFileR::TextFileR(int requested, int fallback) : m_code(requested), m_fallback(fallback), m_eolGuess(QV_EOL_CRLF)
{
}

TextFileR::~TextFileR() { Close(); }

bool TextFileR::Open(const wchar_t* path)
{
    // Opening lets go of the earlier file's bytes even when this file cannot be read: the reader
    // made on them goes first, so a failed Open leaves nothing that points into released memory.
    m_reader.reset();
    m_path.clear();
    if (!m_file.Open(path))
        return false;
    m_path = path;
    return CreateReader(m_file.GetView(), static_cast<size_t>(m_file.GetSize()));
}

void TextFileR::Close()
{
    // The reader points into the file's bytes: it goes with them, so a late read finds nothing
    // instead of unmapped memory.
    m_reader.reset();
    m_bytes = nullptr;
    m_size = 0;
    m_file.Close();
}

wchar_t* TextFileR::GetScratch(size_t units)
{
    if (units > m_scratchUnits) {
        m_scratch.reset(new wchar_t[units]);
        m_scratchUnits = units;
    }
    return m_scratch.get();
}

int TextFileR::DetectCharCode(int requested, const uint8_t* s, size_t length)
{
    m_sampleUndecided = false;
    size_t histogram[256] = {};
    bool high = false;
    for (size_t i = 0; i < length; ++i)
        ++histogram[s[i]];
    for (int b = 0x80; b < 0x100 && !high; ++b)
        high = histogram[b] != 0;

    const size_t cr = histogram['\r'], lf = histogram['\n'];
    m_eolGuess = cr > 2 * lf ? QV_EOL_CR : lf > 2 * cr ? QV_EOL_LF : QV_EOL_CRLF;
    m_noLineEnd = cr == 0 && lf == 0;

    uint32_t d = 0;
    if (length >= 4)
        d = (uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8) | s[3];
    else if (length == 3)
        d = (uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8);
    const uint32_t e = length >= 2 ? (uint32_t(s[0]) << 8) | s[1] : 0;
    auto startsWith = [&](uint8_t a, uint8_t b, uint8_t c) {
        return length >= 3 && s[0] == a && s[1] == b && s[2] == c;
    };

    if (requested != 0) {
        // A chosen code is only refined to the form with or without its byte-order mark.
        if (length >= 3 && (requested == QV_CP_UTF8_PAGE || requested == QV_CP_UTF8_BOM))
            return startsWith(0xEF, 0xBB, 0xBF) ? QV_CP_UTF8_BOM : QV_CP_UTF8_PAGE;
        if (length >= 4 && (requested == QV_CP_UTF32BE || requested == QV_CP_UTF32BE_BOM))
            return d == 0x0000FEFF ? QV_CP_UTF32BE_BOM : QV_CP_UTF32BE;
        if (length >= 4 && (requested == QV_CP_UTF32LE || requested == QV_CP_UTF32LE_BOM))
            return d == 0xFFFE0000 ? QV_CP_UTF32LE_BOM : QV_CP_UTF32LE;
        if (length >= 2 && (requested == QV_CP_UTF16BE || requested == QV_CP_UTF16BE_BOM))
            return e == 0xFEFF ? QV_CP_UTF16BE_BOM : QV_CP_UTF16BE;
        if (length >= 2 && (requested == QV_CP_UTF16LE || requested == QV_CP_UTF16LE_BOM))
            return e == 0xFFFE ? QV_CP_UTF16LE_BOM : QV_CP_UTF16LE;
        return requested;
    }

    if (startsWith(0xEF, 0xBB, 0xBF)) return QV_CP_UTF8_BOM;
    if (startsWith(0xF7, 0x64, 0x4C)) return QV_CP_UTF1_BOM;
    if (startsWith(0x93, 0xFD, 0xFF)) return QV_CP_UTF9_BOM;
    if (startsWith(0x0E, 0xFE, 0xFF)) return QV_CP_SCSU;
    if (startsWith(0xFB, 0xEE, 0x28)) return QV_CP_BOCU1;
    if (d == 0x0000FEFF) return QV_CP_UTF32BE_BOM;
    // FF FE 00 alone is UTF-16 with its mark and one odd byte: a UTF-32 mark takes four bytes.
    if (length >= 4 && d == 0xFFFE0000) return QV_CP_UTF32LE_BOM;
    if (e == 0xFEFF) return QV_CP_UTF16BE_BOM;
    if (e == 0xFFFE) return QV_CP_UTF16LE_BOM;

    if (length >= 4 && s[0] == 0x1B && s[1] == 0x24 && s[2] == 0x29) {
        if (s[3] == 0x43 && IsValidCodePage(949))
            return QV_CP_ISO2022KR;
        if (s[3] == 0x41 && IsValidCodePage(936))
            return QV_CP_ISO2022CN;
    }
    // Escapes alone are no ISO-2022 (terminal colours are escapes too): a designation is.
    if (!high && histogram[0x1B] != 0 && IsValidCodePage(932) && HoldsIso2022Designation(s, length))
        return QV_CP_ISO2022JP;

    if (histogram[0] != 0) {
        // One stray NUL in 8-bit text (common in logs and sources) scores like the one ASCII character
        // of a short UTF-16 text. When the rest of the sample reads as 8-bit text, a byte order needs
        // zeros at its high-byte places more than once; a sample of one unit has no rest to tell by.
        const bool oneZeroDoes = length < 4 || !IsTextBesideZeros(histogram, high, s, length);
        // Short text can pass in both byte orders: the one it fits better wins, little-endian on a tie.
        const int64_t le = Utf16WithoutMark(s, length, false, oneZeroDoes);
        const int64_t be = Utf16WithoutMark(s, length, true, oneZeroDoes);
        if (le > 0 && le >= be) return QV_CP_UTF16LE;
        if (be > 0) return QV_CP_UTF16BE;
        if (Utf32WithoutMark(s, length, false)) return QV_CP_UTF32LE;
        if (Utf32WithoutMark(s, length, true)) return QV_CP_UTF32BE;
    }

    bool decided;
    const int id = ScoreSample(s, length, m_fallback, MayBeUtf7(histogram), decided);
    m_sampleUndecided = !decided && !high;
    return id;
}

int TextFileR::LookFurther(const uint8_t* bytes, size_t size, size_t from) const
{
    const size_t stop = size < kLookFurtherBytes ? size : kLookFurtherBytes;
    int set;
    rIso2022::SetKind kind;
    for (size_t at = from; at < stop; ++at) {
        const bool designation =
            bytes[at] == 0x1B && rIso2022::ParseDesignation(bytes + at, size - at, set, kind) != 0;
        if (bytes[at] < 0x80 && !designation)
            continue;
        // The sample starts at the first byte that can decide, which begins a character in every code.
        const uint8_t* s = bytes + at;
        const size_t length = size - at < kSampleSize ? size - at : kSampleSize;
        if (designation && IsValidCodePage(932) &&
            std::find_if(s, s + length, [](uint8_t b) { return b >= 0x80; }) == s + length)
            return QV_CP_ISO2022JP;
        bool decided;
        const int id = ScoreSample(s, length, m_fallback, false, decided);
        return decided ? id : m_code;
    }
    return m_code;
}

bool TextFileR::CreateReader(const uint8_t* bytes, size_t size)
{
    const size_t sample = size < kSampleSize ? size : kSampleSize;
    m_code = DetectCharCode(m_code, bytes, sample);
    if (m_sampleUndecided)
        m_code = LookFurther(bytes, size, sample);
    m_reader.reset(NewReader(m_code, bytes, size));
    m_bytes = bytes;
    m_size = size;
    return true;
}

TextFileRPimpl* TextFileR::NewReader(int& code, const uint8_t* bytes, size_t size)
{
    switch (code) {
    case QV_CP_UTF7_PAGE: return new rUtf7(bytes, size);
    case QV_CP_UTF8_PAGE:
    case QV_CP_UTF8_BOM: return new rMBCS(bytes, size, true);
    // ISO-2022-CN, ISO-2022-KR and HZ keep their id so that a plain save writes them back as they came.
    case QV_CP_ISO2022JP:
    case QV_CP_ISO2022CN:
    case QV_CP_ISO2022KR: return new rIso2022(bytes, size, false);
    case QV_CP_HZ: return new rIso2022(bytes, size, true);
    case QV_CP_EUCJP: return new rEUC(bytes, size);
    case QV_CP_UTF32LE:
    case QV_CP_UTF32LE_BOM: return new rUtf32(bytes, size, false);
    case QV_CP_UTF32BE:
    case QV_CP_UTF32BE_BOM: return new rUtf32(bytes, size, true);
    case QV_CP_UTF16LE:
    case QV_CP_UTF16LE_BOM: return new rUCS(bytes, size, false);
    case QV_CP_UTF16BE:
    case QV_CP_UTF16BE_BOM: return new rUCS(bytes, size, true);
    default:
        // No reader of its own (the write-only codes, 1252 and other code pages): read as Shift_JIS.
        code = QV_CP_SJIS;
        return new rMBCS(bytes, size, false);
    }
}

std::unique_ptr<TextFileRPimpl> TextFileR::MakeRunReader(size_t from, size_t to) const
{
    // Over the data up to to, so that positions stay those of the whole data; one that starts
    // after the first line begins there without looking for a mark.
    int code = m_code;
    std::unique_ptr<TextFileRPimpl> reader(NewReader(code, m_bytes, std::min(to, m_size)));
    if (from > 0)
        reader->StartAt(from);
    return reader;
}

size_t TextFileR::ReadBuf(wchar_t* buffer, size_t count, int32_t& eol)
{
    eol = QV_EOL_NONE;
    if (!m_reader || m_reader->GetStatus() == TextFileRPimpl::kStatusEnd)
        return 0;
    size_t n = m_reader->Read(buffer, count, eol);
    if (n < count)
        buffer[n] = 0;
    return n;
}

bool TextFileR::ReadLine(CQVString& line)
{
    if (GetStatus() == TextFileRPimpl::kStatusEnd)
        return false;
    wchar_t* buffer = GetScratch(kLineBufferUnits);
    int32_t eol;
    size_t n = ReadBuf(buffer, kLineBufferUnits, eol);
    size_t cut = 0;
    while (cut < n && buffer[cut] != 0)
        ++cut;
    line.Assign(buffer, static_cast<int32_t>(cut));
    if (cut == 0)
        line.Assign(L"", -1);
    return true;
}

void TextFileR::Rewind()
{
    if (m_reader)
        m_reader->Rewind();
}
