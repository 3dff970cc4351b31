// The encoding writers: UTF-16/32, UTF-8, code pages, EUC-JP, ISO-2022-JP, and the other published
// encodings (UTF-1, UTF-5, UTF-9, SCSU, BOCU-1, UTF-7, ISO-2022-KR/CN and HZ).
#include "text/TextFileWPimpl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "text/CodeConv.h"
#include "text/TextFileW.h"

namespace {

// Whether some surrogate unit is not half of a pair; escape units count as paired when allowed,
// because the writers that honour them put their byte back.
bool HasLoneSurrogate(const wchar_t* units, size_t count, bool escapesAllowed)
{
    for (size_t i = 0; i < count; ++i) {
        wchar_t u = units[i];
        if (!IsSurrogate(u))
            continue;
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            ++i;
            continue;
        }
        if (escapesAllowed && IsEscapeUnit(u))
            continue;
        return true;
    }
    return false;
}

// What a save writes for every unit that is not a surrogate, made once so that a unit costs one
// look-up: the code page 932 code that reads back as the same character (kNoCp932Code for the
// characters code page 932 reaches only by approximation and for the single bytes 80, A0 and
// FD..FF, which no Shift_JIS reader takes for characters), and the same character in EUC-JP.
// Each code is held in the order of its bytes in the file, the first byte low: one byte below
// 0x100, two bytes above (no second byte is 0), so a unit is put with one store.
struct SaveCodes {
    std::vector<uint16_t> sjis, eucJp;
};

uint16_t InFileOrder(uint16_t code) { return code > 0xFF ? static_cast<uint16_t>(code >> 8 | code << 8) : code; }

const SaveCodes& GetSaveCodes()
{
    static const SaveCodes codes = [] {
        SaveCodes c;
        c.sjis.assign(0x10000, kNoCp932Code);
        c.eucJp.assign(0x10000, kNoCp932Code);
        for (uint32_t v = 0; v < 0x10000; ++v) {
            const wchar_t u = static_cast<wchar_t>(v);
            if (IsSurrogate(u) || IsCp932Approximated(u))
                continue;
            const uint16_t code = Cp932EncodeChar(u);
            uint16_t jis;
            if (code == kNoCp932Code) {
                continue;
            } else if (code < 0x80) {
                c.sjis[v] = c.eucJp[v] = code;
            } else if (code < 0x100) {
                if (code >= 0xA1 && code <= 0xDF) {
                    c.sjis[v] = code;
                    c.eucJp[v] = InFileOrder(static_cast<uint16_t>(0x8E00 | code));
                }
            } else {
                c.sjis[v] = InFileOrder(code);
                if (SjisToJis(Cp932IbmToNecSelected(code), jis))
                    c.eucJp[v] = InFileOrder(static_cast<uint16_t>(jis | 0x8080));
            }
        }
        return c;
    }();
    return codes;
}

// The units a table gives no code (surrogates, characters without one): a pair is one "?", an
// escape unit gives its byte back, anything else is "?" and a loss. i moves past a pair.
uint16_t TableFallback(const wchar_t* units, size_t count, size_t& i, bool& lossless)
{
    const wchar_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1]))
        ++i;  // no supplementary characters here
    else if (IsEscapeUnit(u))
        return static_cast<uint16_t>(u & 0xFF);
    lossless = false;
    return '?';
}

// One piece through a table of codes in file order (GetSaveCodes) into out, which has room for two
// bytes a unit; returns the bytes put.
inline size_t EncodeRunByTable(const uint16_t* codes, const wchar_t* units, size_t count, uint8_t* out,
                               bool& lossless)
{
    uint8_t* p = out;
    for (size_t i = 0; i < count; ++i) {
        uint16_t code = codes[static_cast<uint16_t>(units[i])];
        if (code == kNoCp932Code)
            code = TableFallback(units, count, i, lossless);
        // One byte or two without a branch (mixed text would mispredict it): both bytes are put,
        // and after a one-byte code the next one writes over the second.
        p[0] = static_cast<uint8_t>(code);
        p[1] = static_cast<uint8_t>(code >> 8);
        p += code > 0xFF ? 2 : 1;
    }
    return static_cast<size_t>(p - out);
}

// One piece as UTF-8 into out, which has room for three bytes a unit (a pair takes four for its
// two): the bytes UnicodeToUtf8 gives, in one pass that also finds the loss (a surrogate that is
// neither half of a pair nor an escape unit, written as "?"). Returns the bytes put.
inline size_t EncodeRunUtf8(const wchar_t* units, size_t count, uint8_t* out, bool& lossless)
{
    uint8_t* p = out;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (u < 0x80) {
            *p++ = static_cast<uint8_t>(u);
        } else if (u < 0x800) {
            p[0] = static_cast<uint8_t>(0xC0 | (u >> 6));
            p[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
            p += 2;
        } else if (!IsSurrogate(static_cast<wchar_t>(u))) {
            p[0] = static_cast<uint8_t>(0xE0 | (u >> 12));
            p[1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
            p[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
            p += 3;
        } else if (IsHighSurrogate(units[i]) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            p += EncodeUtf8(DecodeSurrogatePair(units + i, 2), p);
            ++i;
        } else if (IsEscapeUnit(units[i])) {
            *p++ = static_cast<uint8_t>(u & 0xFF);
        } else {
            *p++ = '?';
            lossless = false;
        }
    }
    return static_cast<size_t>(p - out);
}

// One piece as big-endian UTF-16 into out, which has room for two bytes a unit.
inline size_t EncodeRunUtf16BE(const wchar_t* units, size_t count, uint8_t* out, bool&)
{
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = static_cast<uint8_t>(units[i] >> 8);
        out[2 * i + 1] = static_cast<uint8_t>(units[i]);
    }
    return 2 * count;
}

// Each line's text and then its line end through encode into out, which has room for all of them.
template <class Encode>
size_t EncodeLines(const LineToWrite* lines, size_t count, uint8_t* out, bool& lossless, Encode encode)
{
    constexpr size_t kAhead = 8;
    uint8_t* p = out;
    for (size_t k = 0; k < count; ++k) {
        // The texts lie apart in memory, each line's in the block of its size: asking for a
        // text some lines ahead hides most of the wait for it.
        if (k + kAhead < count)
            __builtin_prefetch(lines[k + kAhead].text);
        p += encode(lines[k].text, lines[k].count, p, lossless);
        p += encode(lines[k].eol, lines[k].eolCount, p, lossless);
    }
    return static_cast<size_t>(p - out);
}

inline size_t CopyRunUtf16LE(const wchar_t* units, size_t count, uint8_t* out, bool&)
{
    static_assert(sizeof(wchar_t) == 2);
    std::memcpy(out, units, count * sizeof(wchar_t));
    return count * sizeof(wchar_t);
}

// The line encoding of the writers whose every piece goes through Run, at most maxBytesPerUnit a unit.
template <size_t (*Run)(const wchar_t*, size_t, uint8_t*, bool&)>
LineEncoding LineEncodingOf(size_t maxBytesPerUnit)
{
    LineEncoding encoding;
    encoding.encode = [](const void*, const LineToWrite* lines, size_t count, uint8_t* out, bool& lossless) {
        return EncodeLines(lines, count, out, lossless, Run);
    };
    encoding.maxBytesPerUnit = maxBytesPerUnit;
    return encoding;
}

size_t EncodeLinesByTable(const void* codes, const LineToWrite* lines, size_t count, uint8_t* out, bool& lossless)
{
    return EncodeLines(lines, count, out, lossless,
                       [table = static_cast<const uint16_t*>(codes)](const wchar_t* units, size_t n, uint8_t* at,
                                                                   bool& kept) {
                           return EncodeRunByTable(table, units, n, at, kept);
                       });
}

// Shift_JIS IBM extension codes (FA40..FC4F) to JIS X 0208 for ISO-2022-JP: the characters with a
// place in the NEC rows go there, the rest to the code of their NEC-selected twin.
uint16_t IbmExtensionToJis(uint16_t code)
{
    if (code >= 0xFA40 && code <= 0xFA49) return static_cast<uint16_t>(0x7C71 + (code - 0xFA40));
    if (code >= 0xFA4A && code <= 0xFA53) return static_cast<uint16_t>(0x2D35 + (code - 0xFA4A));
    if (code == 0xFA54) return 0x224C;
    if (code >= 0xFA55 && code <= 0xFA57) return static_cast<uint16_t>(0x7C7C + (code - 0xFA55));
    if (code == 0xFA58) return 0x2D6A;
    if (code == 0xFA59) return 0x2D62;
    if (code == 0xFA5A) return 0x2D64;
    if (code == 0xFA5B) return 0x2268;
    uint16_t nec = Cp932IbmToNecSelected(code);
    uint16_t jis;
    if (nec != code && SjisToJis(nec, jis))
        return jis;
    return 0x2129;  // positions without a character
}

// Bytes an ISO-2022 reader takes as shifts and escapes, never as text.
bool IsIso2022Control(uint32_t b) { return b == 0x0E || b == 0x0F || b == 0x1B; }

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// ---- TextFileWPimpl ----

TextFileWPimpl::TextFileWPimpl(FileW& out) : m_out(out), m_conv(new uint8_t[m_convCapacity]) {}

void TextFileWPimpl::Write(const wchar_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        PutUnit(units[i]);
}

void TextFileWPimpl::WriteEol(const wchar_t* units, size_t count) { Write(units, count); }

void TextFileWPimpl::PutUnit(wchar_t) {}

bool TextFileWPimpl::CanEncode(const wchar_t*, size_t) { return true; }

bool TextFileWPimpl::ConvertChecked(UINT codePage, const wchar_t* units, size_t count)
{
    m_convLength = 0;
    if (count == 0)
        return true;
    if (count > 0x7FFFFFFF)
        return false;
    int n = WideCharToMultiByte(codePage, 0, units, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    if (static_cast<size_t>(n) > m_convCapacity) {
        size_t cap = m_convCapacity;
        while (cap < static_cast<size_t>(n))
            cap *= 2;
        m_conv.reset(new uint8_t[cap]);
        m_convCapacity = cap;
    }
    uint8_t* buf = m_conv.get();
    // The system is told the room it measured itself, so it cannot write past it.
    n = WideCharToMultiByte(codePage, 0, units, static_cast<int>(count), reinterpret_cast<char*>(buf), n, nullptr,
                            nullptr);
    if (n <= 0)
        return false;
    m_convLength = static_cast<size_t>(n);
    // Reading the bytes back is the one test that catches both the default character and best-fit
    // replacements on every code page (some code pages refuse the used-default flag).
    int back = MultiByteToWideChar(codePage, 0, reinterpret_cast<char*>(buf), n, nullptr, 0);
    if (back != static_cast<int>(count))
        return false;
    std::vector<wchar_t> check(count);
    MultiByteToWideChar(codePage, 0, reinterpret_cast<char*>(buf), n, check.data(), back);
    return memcmp(check.data(), units, count * sizeof(wchar_t)) == 0;
}

bool TextFileWPimpl::EncodeByTable(const uint16_t* codes, const wchar_t* units, size_t count, bool write)
{
    // Surrogates have no code in the table: one look-up decides every other unit, and the rare
    // rest (pairs, escape units, characters without a code) takes the longer way.
    bool lossless = true;
    if (!write) {
        for (size_t i = 0; i < count; ++i) {
            if (codes[static_cast<uint16_t>(units[i])] == kNoCp932Code) {
                TableFallback(units, count, i, lossless);
                if (!lossless)
                    return false;
            }
        }
        return true;
    }
    // At most two bytes a unit, put straight into the file's buffer: a run takes as many units
    // as the room it got holds at two bytes each, and never ends between the two halves of a pair,
    // which would turn one "?" into two.
    constexpr size_t kRun = 4096;
    for (size_t i = 0; i < count;) {
        size_t room = 2 * kRun;
        uint8_t* const out = m_out.Reserve(room);
        size_t n = std::min(count - i, room / 2);
        if (n < count - i && n > 1 && IsHighSurrogate(units[i + n - 1]))
            --n;
        m_out.Commit(EncodeRunByTable(codes, units + i, n, out, lossless));
        i += n;
    }
    return lossless;
}

void TextFileWPimpl::WriteLines(const LineToWrite* lines, size_t count)
{
    TextBlocks blocks([this](const wchar_t* units, size_t n) { Write(units, n); }, TakesBlocks());
    for (size_t k = 0; k < count; ++k) {
        blocks.Add(lines[k].text, lines[k].count);
        blocks.Add(lines[k].eol, lines[k].eolCount);
    }
}

template <class Encode>
void TextFileWPimpl::PutLines(const LineToWrite* lines, size_t count, size_t maxBytesPerUnit, Encode encode)
{
    // Room is taken a run at a time, not a line at a time: most lines are short.
    constexpr size_t kRun = 1 << 16;
    for (size_t k = 0; k < count;) {
        size_t room = kRun;
        uint8_t* const out = m_out.Reserve(room);
        size_t n = 0;
        for (size_t need = 0; k + n < count; ++n) {
            const size_t worst = maxBytesPerUnit * (lines[k + n].count + lines[k + n].eolCount);
            if (worst > room - need)
                break;
            need += worst;
        }
        m_out.Commit(EncodeLines(lines + k, n, out, m_lossless, encode));
        k += n;
        if (k < count && n == 0) {
            // Longer than a whole run: piece by piece.
            if (lines[k].count)
                Write(lines[k].text, lines[k].count);
            if (lines[k].eolCount)
                Write(lines[k].eol, lines[k].eolCount);
            ++k;
        }
    }
}

void TextFileWPimpl::WriteLinesByTable(const uint16_t* codes, const LineToWrite* lines, size_t count)
{
    PutLines(lines, count, 2, [codes](const wchar_t* units, size_t n, uint8_t* out, bool& lossless) {
        return EncodeRunByTable(codes, units, n, out, lossless);
    });
}

LineEncoding TextFileWPimpl::GetTableLineEncoding(const uint16_t* codes)
{
    LineEncoding encoding;
    encoding.encode = &EncodeLinesByTable;
    encoding.context = codes;
    encoding.maxBytesPerUnit = 2;
    return encoding;
}

// ---- UTF-16 ----

void wUtf16LE::Write(const wchar_t* units, size_t count)
{
    // Windows holds UTF-16 in little-endian order: the units are already the bytes to write.
    static_assert(sizeof(wchar_t) == 2);
    Put(units, count * sizeof(wchar_t));
}

void wUtf16LE::WriteLines(const LineToWrite* lines, size_t count) { PutLines(lines, count, 2, CopyRunUtf16LE); }

LineEncoding wUtf16LE::GetLineEncoding() const { return LineEncodingOf<CopyRunUtf16LE>(2); }

void wUtf16BE::Write(const wchar_t* units, size_t count)
{
    constexpr size_t kRun = 4096;
    for (size_t i = 0; i < count;) {
        size_t room = 2 * kRun;
        uint8_t* const out = m_out.Reserve(room);
        const size_t n = std::min(count - i, room / 2);
        m_out.Commit(EncodeRunUtf16BE(units + i, n, out, m_lossless));
        i += n;
    }
}

void wUtf16BE::PutUnit(wchar_t unit) { Write(&unit, 1); }

void wUtf16BE::WriteLines(const LineToWrite* lines, size_t count) { PutLines(lines, count, 2, EncodeRunUtf16BE); }

LineEncoding wUtf16BE::GetLineEncoding() const { return LineEncodingOf<EncodeRunUtf16BE>(2); }

// ---- UTF-32 ----

void wUtf32::Write(const wchar_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = units[i];
        if (IsHighSurrogate(units[i]) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            v = ((v & 0x3FF) << 10) + 0x10000 + (units[i + 1] & 0x3FF);
            ++i;
        } else if (IsSurrogate(units[i])) {
            m_lossless = false;
        }
        for (int k = 0; k < 4; ++k)
            Put(static_cast<uint8_t>(v >> (m_bigEndian ? 8 * (3 - k) : 8 * k)));
    }
}

bool wUtf32::CanEncode(const wchar_t* units, size_t count) { return !HasLoneSurrogate(units, count, false); }

// ---- code page 1252 ----

void wWest::PutUnit(wchar_t unit)
{
    if (unit < 0x100) {
        Put(static_cast<uint8_t>(unit));
    } else {
        Put('?');
        m_lossless = false;
    }
}

bool wWest::CanEncode(const wchar_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (units[i] >= 0x100)
            return false;
    return true;
}

// ---- UTF-8 ----

void wUTF8::Write(const wchar_t* units, size_t count)
{
    // At most three bytes a unit, straight into the file's buffer; a slice never ends between the
    // two halves of a pair, which would turn each into "?".
    constexpr size_t kSlice = 4096;
    for (size_t i = 0; i < count;) {
        size_t room = 3 * kSlice;
        uint8_t* const out = m_out.Reserve(room);
        size_t n = std::min(count - i, room / 3);
        if (n < count - i && n > 1 && IsHighSurrogate(units[i + n - 1]))
            --n;
        m_out.Commit(EncodeRunUtf8(units + i, n, out, m_lossless));
        i += n;
    }
}

void wUTF8::WriteLines(const LineToWrite* lines, size_t count) { PutLines(lines, count, 3, EncodeRunUtf8); }

LineEncoding wUTF8::GetLineEncoding() const { return LineEncodingOf<EncodeRunUtf8>(3); }

bool wUTF8::CanEncode(const wchar_t* units, size_t count) { return !HasLoneSurrogate(units, count, true); }

// ---- code pages ----

bool wMBCS::EncodeCp932(const wchar_t* units, size_t count, bool write)
{
    return EncodeByTable(GetSaveCodes().sjis.data(), units, count, write);
}

bool wMBCS::TakesBlocks() const
{
    CPINFO info;
    return m_codePage != 932 && GetCPInfo(m_codePage, &info) && info.MaxCharSize <= 2;
}

LineEncoding wMBCS::GetLineEncoding() const
{
    return m_codePage == 932 ? GetTableLineEncoding(GetSaveCodes().sjis.data()) : LineEncoding{};
}

void wMBCS::WriteLines(const LineToWrite* lines, size_t count)
{
    if (m_codePage == 932)
        WriteLinesByTable(GetSaveCodes().sjis.data(), lines, count);
    else
        TextFileWPimpl::WriteLines(lines, count);
}

void wMBCS::Write(const wchar_t* units, size_t count)
{
    if (m_codePage == 932) {
        if (!EncodeCp932(units, count, true))
            m_lossless = false;
        return;
    }
    if (count == 0)
        return;
    bool exact = ConvertChecked(m_codePage, units, count);
    if (m_convLength > 0) {
        Put(m_conv.get(), m_convLength);
        if (!exact)
            m_lossless = false;
        return;
    }
    // The system refused the call as a whole: go character by character so that only what cannot
    // be converted is lost, never the whole line.
    m_lossless = false;
    for (size_t i = 0; i < count; ++i) {
        size_t n = (IsHighSurrogate(units[i]) && i + 1 < count && IsLowSurrogate(units[i + 1])) ? 2 : 1;
        char buf[16];
        int got = WideCharToMultiByte(m_codePage, 0, units + i, static_cast<int>(n), buf, sizeof buf, nullptr,
                                      nullptr);
        if (got > 0)
            Put(buf, static_cast<size_t>(got));
        else
            Put('?');
        i += n - 1;
    }
}

bool wMBCS::CanEncode(const wchar_t* units, size_t count)
{
    if (m_codePage == 932)
        return EncodeCp932(units, count, false);
    return ConvertChecked(m_codePage, units, count);
}

// ---- encoders that write and check in one pass ----

void wCheckedEncoder::Write(const wchar_t* units, size_t count)
{
    if (!Encode(units, count, true))
        m_lossless = false;
}

bool wCheckedEncoder::CanEncode(const wchar_t* units, size_t count) { return Encode(units, count, false); }

// ---- EUC-JP ----

bool wEucJp::Encode(const wchar_t* units, size_t count, bool write)
{
    return EncodeByTable(GetSaveCodes().eucJp.data(), units, count, write);
}

LineEncoding wEucJp::GetLineEncoding() const { return GetTableLineEncoding(GetSaveCodes().eucJp.data()); }

void wEucJp::WriteLines(const LineToWrite* lines, size_t count)
{
    WriteLinesByTable(GetSaveCodes().eucJp.data(), lines, count);
}

// ---- ISO-2022-JP ----

bool wIsoJp::Encode(const wchar_t* units, size_t count, bool write)
{
    enum { kAscii, kKana, kKanji };
    static const uint8_t kEsc[3][3] = {{0x1B, 0x28, 0x42}, {0x1B, 0x28, 0x49}, {0x1B, 0x24, 0x42}};
    bool lossless = true;
    int mode = kAscii;
    auto put = [&](int m, const uint8_t* bytes, size_t len) {
        if (!write)
            return;
        if (mode != m) {
            Put(kEsc[m], 3);
            mode = m;
        }
        Put(bytes, len);
    };
    for (size_t i = 0; i < count; ++i) {
        wchar_t u = units[i];
        uint16_t code = kNoCp932Code;
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1]))
            ++i;
        else if (!IsSurrogate(u) && !IsCp932Approximated(u))
            code = Cp932EncodeChar(u);
        uint8_t bytes[2];
        if (code < 0x80) {
            // ESC, SO and SI in the text would read back as shifts: written, but not loss-free.
            if (IsIso2022Control(code))
                lossless = false;
            bytes[0] = static_cast<uint8_t>(code);
            put(kAscii, bytes, 1);
            continue;
        }
        if (code >= 0xA1 && code <= 0xDF) {
            bytes[0] = static_cast<uint8_t>(code & 0x7F);
            put(kKana, bytes, 1);
            continue;
        }
        uint16_t jis = 0;
        bool ok = false;
        if (code != kNoCp932Code && code >= 0x100) {
            if (code >= 0xFA40 && code <= 0xFC4F)
                jis = IbmExtensionToJis(code), ok = true;
            else
                ok = SjisToJis(code, jis);
        }
        if (!ok) {
            // No JIS X 0208 form (also the lone single bytes 80, A0, FD..FF of code page 932).
            lossless = false;
            bytes[0] = '?';
            put(kAscii, bytes, 1);
            continue;
        }
        bytes[0] = static_cast<uint8_t>(jis >> 8);
        bytes[1] = static_cast<uint8_t>(jis & 0xFF);
        put(kKanji, bytes, 2);
    }
    if (write && mode != kAscii)
        Put(kEsc[kAscii], 3);
    return lossless;
}

// ---- UTF-1 ----

void wUtf1::PutCodePoint(uint32_t c)
{
    // The UTF-1 transformation T spreads a value 0..189 over the graphic bytes 21..7E and A0..FF.
    auto t = [](uint32_t z) { return static_cast<uint8_t>(z < 0x5E ? z + 0x21 : z + 0x42); };
    if (c < 0xA0) {
        Put(static_cast<uint8_t>(c));
    } else if (c < 0x100) {
        Put(0xA0);
        Put(static_cast<uint8_t>(c));
    } else if (c < 0x4016) {
        uint32_t y = c - 0x100;
        Put(static_cast<uint8_t>(0xA1 + y / 190));
        Put(t(y % 190));
    } else if (c < 0x38E2E) {
        uint32_t y = c - 0x4016;
        Put(static_cast<uint8_t>(0xF6 + y / (190 * 190)));
        Put(t(y / 190 % 190));
        Put(t(y % 190));
    } else {
        uint32_t y = c - 0x38E2E;
        Put(static_cast<uint8_t>(0xFC + y / (190u * 190 * 190 * 190)));
        Put(t(y / (190 * 190 * 190) % 190));
        Put(t(y / (190 * 190) % 190));
        Put(t(y / 190 % 190));
        Put(t(y % 190));
    }
}

// ---- UTF-9 ----

void wUtf9::PutCodePoint(uint32_t v)
{
    if (v < 0x80 || (v >= 0xA0 && v <= 0xFF)) {
        Put(static_cast<uint8_t>(v));
    } else if (v < 0x800) {
        Put(static_cast<uint8_t>(0x80 | (v >> 7)));
        Put(static_cast<uint8_t>(0x80 | (v & 0x7F)));
    } else if (v < 0x10000) {
        Put(static_cast<uint8_t>(0x90 | (v >> 14)));
        Put(static_cast<uint8_t>(0x80 | ((v >> 7) & 0x7F)));
        Put(static_cast<uint8_t>(0x80 | (v & 0x7F)));
    } else {
        Put(static_cast<uint8_t>(0x94 | (v >> 21)));
        Put(static_cast<uint8_t>(0x80 | ((v >> 14) & 0x7F)));
        Put(static_cast<uint8_t>(0x80 | ((v >> 7) & 0x7F)));
        Put(static_cast<uint8_t>(0x80 | (v & 0x7F)));
    }
}

// ---- code-point writers ----

void wCodePointWriter::PutUnit(wchar_t unit)
{
    // A waiting high half counts as lost until its partner comes, so that a text ending in one
    // is not reported as kept; the earlier answer returns with the partner.
    if (IsHighSurrogate(unit)) {
        if (!m_pendingHigh)
            m_losslessBeforePending = m_lossless;  // else the earlier high half had no partner
        m_pendingHigh = unit;
        m_lossless = false;
        return;
    }
    if (IsLowSurrogate(unit)) {
        if (!m_pendingHigh) {
            m_lossless = false;
            return;
        }
        wchar_t pair[2] = {m_pendingHigh, unit};
        m_pendingHigh = 0;
        m_lossless = m_losslessBeforePending;
        PutCodePoint(DecodeSurrogatePair(pair, 2));
        return;
    }
    m_pendingHigh = 0;  // a high half without partner stays counted as lost
    PutCodePoint(unit);
}

bool wCodePointWriter::CanEncode(const wchar_t* units, size_t count) { return !HasLoneSurrogate(units, count, false); }

// ---- UTF-5 ----

void wUtf5::PutUnit(wchar_t unit)
{
    static const char kHex[] = "0123456789ABCDEF";
    int digits = unit < 0x10 ? 1 : unit < 0x100 ? 2 : unit < 0x1000 ? 3 : 4;
    int shift = 4 * (digits - 1);
    Put(static_cast<uint8_t>('G' + ((unit >> shift) & 0xF)));
    for (shift -= 4; shift >= 0; shift -= 4)
        Put(static_cast<uint8_t>(kHex[(unit >> shift) & 0xF]));
}

// ---- SCSU ----

void wSCSU::PutUnit(wchar_t unit)
{
    static const uint32_t kDynamic[8] = {0x0080, 0x00C0, 0x0400, 0x0600, 0x0900, 0x3040, 0x30A0, 0xFF00};
    static const uint32_t kStatic[8] = {0x0000, 0x0080, 0x0100, 0x0300, 0x2000, 0x2080, 0x2100, 0x3000};
    const uint32_t u = unit;
    auto inWindow = [u](uint32_t offset) { return u >= offset && u < offset + 0x80; };
    auto dynamicWindowOf = [&]() {
        for (int n = 0; n < 8; ++n)
            if (inWindow(kDynamic[n]))
                return n;
        return -1;
    };
    if (m_unicodeMode) {
        int n = u < 0x80 ? m_window : dynamicWindowOf();
        if (n < 0) {
            if (u >= 0xE000 && u <= 0xF2FF)
                Put(0xF0);  // UQU: the high byte would read as a tag
            Put(static_cast<uint8_t>(u >> 8));
            Put(static_cast<uint8_t>(u & 0xFF));
            return;
        }
        Put(static_cast<uint8_t>(0xE0 + n));  // UCn
        m_window = n;
        m_unicodeMode = false;
    }
    if (u == 0x00 || u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u <= 0x7F)) {
        Put(static_cast<uint8_t>(u));
        return;
    }
    if (u < 0x20) {
        Put(0x01);  // SQ0
        Put(static_cast<uint8_t>(u));
        return;
    }
    if (inWindow(kDynamic[m_window])) {
        Put(static_cast<uint8_t>(0x80 + (u - kDynamic[m_window])));
        return;
    }
    int n = dynamicWindowOf();
    if (n >= 0) {
        Put(static_cast<uint8_t>(0x10 + n));  // SCn
        Put(static_cast<uint8_t>(0x80 + (u - kDynamic[n])));
        m_window = n;
        return;
    }
    for (n = 0; n < 8; ++n) {
        if (inWindow(kStatic[n])) {
            Put(static_cast<uint8_t>(0x01 + n));  // SQn
            Put(static_cast<uint8_t>(u - kStatic[n]));
            return;
        }
    }
    if (u == 0xFEFF) {
        Put(0x0E);  // SQU
        Put(0xFE);
        Put(0xFF);
        return;
    }
    Put(0x0F);  // SCU
    m_unicodeMode = true;
    if (u >= 0xE000 && u <= 0xF2FF)
        Put(0xF0);
    Put(static_cast<uint8_t>(u >> 8));
    Put(static_cast<uint8_t>(u & 0xFF));
}

// ---- BOCU-1 ----

void wBOCU1::PutUnit(wchar_t unit)
{
    // Constants of the BOCU-1 reference encoder: 243 trail values, single bytes around 0x90.
    constexpr int32_t kTrailCount = 243;
    constexpr int32_t kReachPos1 = 63, kReachNeg1 = -64;
    constexpr int32_t kReachPos2 = kReachPos1 + 43 * kTrailCount;
    constexpr int32_t kReachNeg2 = kReachNeg1 - 43 * kTrailCount;
    constexpr int32_t kReachPos3 = kReachPos2 + 3 * kTrailCount * kTrailCount;
    constexpr int32_t kReachNeg3 = kReachNeg2 - 3 * kTrailCount * kTrailCount;
    static const uint8_t kTrailControls[20] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x10, 0x11, 0x12, 0x13,
                                               0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1C, 0x1D, 0x1E, 0x1F};
    const int32_t c = unit;
    if (c <= 0x20) {
        if (c != 0x20)
            m_prev = 0x40;
        Put(static_cast<uint8_t>(c));
        return;
    }
    int32_t diff = c - m_prev;
    if (c >= 0x3040 && c <= 0x309F)
        m_prev = 0x3070;
    else if (c >= 0x4E00 && c <= 0x9FA5)
        m_prev = 0x7711;
    else if (c >= 0xAC00 && c <= 0xD7A3)
        m_prev = 0xC1D1;
    else
        m_prev = (c & ~0x7F) + 0x40;

    if (diff >= kReachNeg1 && diff <= kReachPos1) {
        Put(static_cast<uint8_t>(0x90 + diff));
        return;
    }
    int32_t lead;
    int count;
    if (diff > 0) {
        if (diff <= kReachPos2) {
            diff -= kReachPos1 + 1, lead = 0xD0, count = 1;
        } else if (diff <= kReachPos3) {
            diff -= kReachPos2 + 1, lead = 0xFB, count = 2;
        } else {
            diff -= kReachPos3 + 1, lead = 0xFE, count = 3;
        }
    } else {
        if (diff >= kReachNeg2) {
            diff -= kReachNeg1, lead = 0x50, count = 1;
        } else if (diff >= kReachNeg3) {
            diff -= kReachNeg2, lead = 0x25, count = 2;
        } else {
            diff -= kReachNeg3, lead = 0x22, count = 3;
        }
    }
    uint8_t trail[3];
    for (int k = count - 1; k >= 0; --k) {
        int32_t m = diff % kTrailCount;
        diff /= kTrailCount;
        if (m < 0) {
            --diff;
            m += kTrailCount;
        }
        trail[k] = static_cast<uint8_t>(m < 20 ? kTrailControls[m] : m + 13);
    }
    Put(static_cast<uint8_t>(lead + diff));
    for (int k = 0; k < count; ++k)
        Put(trail[k]);
}

// ---- UTF-7 ----

void wUTF7::Write(const wchar_t* units, size_t count)
{
    bool base64 = false;
    for (size_t i = 0; i < count;) {
        wchar_t u = units[i];
        if (u < 0x80) {
            Put(static_cast<uint8_t>(u));
            if (u == '+')
                Put('-');
            ++i;
            continue;
        }
        if (!base64) {
            Put('+');
            base64 = true;
        }
        uint64_t bits = 0;
        int units16 = 0;
        while (units16 < 3 && i < count && units[i] >= 0x80) {
            bits = (bits << 16) | units[i];
            ++units16;
            ++i;
        }
        int totalBits = 16 * units16;
        int chars = (totalBits + 5) / 6;
        bits <<= chars * 6 - totalBits;  // the unfilled low bits of the last character are 0
        for (int k = chars - 1; k >= 0; --k)
            Put(static_cast<uint8_t>(kBase64[(bits >> (6 * k)) & 0x3F]));
        if (i < count && units[i] < 0x80) {
            Put('-');
            base64 = false;
        }
    }
}

// ---- ISO-2022-KR, ISO-2022-CN, HZ ----

void wIso2022::Write(const wchar_t* units, size_t count)
{
    if (count == 0)
        return;
    if (!ConvertChecked(m_codePage, units, count))
        m_lossless = false;
    const uint8_t* in = m_conv.get();
    const size_t length = m_convLength;
    bool shifted = false;
    auto shift = [&](bool on) {
        if (shifted == on)
            return;
        if (m_hz) {
            Put(0x7E);
            Put(on ? 0x7B : 0x7D);
        } else {
            Put(on ? 0x0E : 0x0F);
        }
        shifted = on;
    };
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = in[i];
        if (b >= 0x80) {
            // Only the 94x94 sets (both bytes A1..FE) have a 7-bit form; the code page's extensions do not.
            if (i + 1 < length && b >= 0xA1 && b <= 0xFE && in[i + 1] >= 0xA1 && in[i + 1] <= 0xFE) {
                shift(true);
                Put(b & 0x7F);
                Put(in[i + 1] & 0x7F);
                ++i;
                continue;
            }
            if (b >= 0x81 && i + 1 < length)
                ++i;
            m_lossless = false;
            b = '?';
        }
        shift(false);
        if (IsIso2022Control(b))
            m_lossless = false;  // would read back as a shift
        Put(b);
        if (m_hz && b == '~')
            Put('~');
    }
    shift(false);
}

bool wIso2022::CanEncode(const wchar_t* units, size_t count)
{
    if (!ConvertChecked(m_codePage, units, count))
        return false;
    const uint8_t* b = m_conv.get();
    for (size_t i = 0; i < m_convLength; ++i) {
        if (IsIso2022Control(b[i]))
            return false;
        if (b[i] < 0x80)
            continue;
        if (i + 1 >= m_convLength || b[i] < 0xA1 || b[i] > 0xFE || b[i + 1] < 0xA1 || b[i + 1] > 0xFE)
            return false;
        ++i;
    }
    return true;
}
