// TextFileRPimpl and the readers behind TextFileR: each turns the bytes of one family of
// character codes into UTF-16 text, one line (or one piece of a long line) per Read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/Object.h"

class TextFileRPimpl : public Object {
public:
    // Reading status: 0 the last read reached the end of the data, 1 a line end closed it,
    // 2 it stopped at its limit with more of the same line to come.
    enum : int32_t { kStatusEnd = 0, kStatusLine = 1, kStatusPiece = 2 };
    // Smaller buffers cannot hold the longest character; a read into one ends the reading.
    static constexpr size_t kMinReadUnits = 8;

    TextFileRPimpl(const uint8_t* data, size_t size) : m_start(data), m_size(size) {}
    ~TextFileRPimpl() override = default;

    // Reads at most count units (unit readers) or count / 2 bytes (byte readers) of one line.
    // The line end is not stored; its kind goes to eol. A read that ends at the limit or at the
    // end of the data leaves eol as it was. Returns the number of units stored.
    virtual size_t Read(wchar_t* buffer, size_t count, int32_t& eol) = 0;
    // Starts again at the first byte with status 1.
    virtual void Rewind();

    int32_t GetStatus() const { return m_status; }
    // The offset of the next byte to read.
    size_t GetPosition() const { return m_pos; }
    // Whether SkipLinesBefore serves: readers whose lines carry no state from the lines before
    // them and whose line ends are found by their bytes alone (UTF-8, Shift_JIS, EUC-JP, UTF-16).
    virtual bool CanSkipLines() const { return false; }
    // From the start of a line, where the reader stands, past every line end that lies before the
    // byte at target, without decoding: the next Read gives the line that holds that byte. Returns
    // the number of line ends passed. The byte at target must not be part of a line end.
    virtual size_t SkipLinesBefore(size_t target) { return 0; }
    // For the readers that can skip lines: the offset just past the first line end at or after
    // from that is a line end whatever comes before it, so that a reader started there reads the
    // lines that follow exactly as one that read everything before: a LF byte that no CR follows,
    // or a CR or LF byte that a byte other than CR and LF follows (units at even offsets for
    // UTF-16). The size of the data when there is none.
    virtual size_t FindRunEnd(size_t from) const;
    // Puts the reader at pos, the start of a line that is not the first of the data (a leading
    // mark there is text), with status 1.
    virtual void StartAt(size_t pos)
    {
        m_pos = pos;
        m_status = kStatusLine;
    }
    // False once the reader met bytes that no writer gives back as they were (an odd byte at
    // the end of UTF-16, a designation with nothing after it): a save over the file changes
    // them even when the text was not edited.
    bool IsExact() const { return !m_inexact; }
    // For a reader over a window of a longer run of bytes: the bytes from the read position on
    // now stand at data, with more after them, size in all. Reading goes on there as if the run
    // had been one, provided each read of the old window left more bytes after it than the
    // read could take (so that no character and no line end was cut at the window's end).
    void MoveOn(const uint8_t* data, size_t size)
    {
        m_start = data;
        m_size = size;
        m_pos = 0;
    }

protected:
    // Decides the kind of the line end at m_pos (a CR or LF byte) and moves past it.
    void TakeByteLineEnd(int32_t& eol);
    // SkipLinesBefore of the readers whose line ends are the bytes CR and LF wherever they stand.
    size_t SkipByteLinesBefore(size_t target);

    const uint8_t* m_start;
    size_t m_size;
    size_t m_pos = 0;  // offset of the next byte to read
    int32_t m_status = kStatusLine;
    bool m_inexact = false;
};

// Readers that work in 16-bit units through four slots; Read is shared by all of them.
class rBasicUTF : public TextFileRPimpl {
public:
    using TextFileRPimpl::TextFileRPimpl;
    size_t Read(wchar_t* buffer, size_t count, int32_t& eol) override;
    void Rewind() override;
    void StartAt(size_t pos) override
    {
        TextFileRPimpl::StartAt(pos);
        m_mark = false;
    }

    virtual wchar_t PeekUnit() = 0;
    virtual wchar_t GetUnit()
    {
        wchar_t u = PeekUnit();
        Advance();
        return u;
    }
    virtual void Advance() = 0;
    virtual bool AtEnd() = 0;

protected:
    // The Read of the unit readers, over Reader's PeekUnit, Advance and AtEnd. The UTF-32 reader
    // is final, so in its instance these calls bind at compile time and a line is copied without
    // four virtual calls per unit.
    template <class Reader>
    size_t ReadUnits(Reader& reader, wchar_t* buffer, size_t count, int32_t& eol);

    bool m_mark = true;  // set while a leading U+FEFF may still be dropped
};

// UTF-16 in either byte order. A last odd byte reads as a unit of its own with the other byte 0.
class rUCS final : public rBasicUTF {
public:
    rUCS(const uint8_t* data, size_t size, bool bigEndian) : rBasicUTF(data, size), m_bigEndian(bigEndian)
    {
        m_inexact = size % 2 != 0;
    }
    size_t Read(wchar_t* buffer, size_t count, int32_t& eol) override;
    wchar_t PeekUnit() override;
    void Advance() override;
    bool AtEnd() override;
    bool CanSkipLines() const override { return true; }
    size_t SkipLinesBefore(size_t target) override;
    size_t FindRunEnd(size_t from) const override;

private:
    bool m_bigEndian;
};

// 32-bit units in either byte order; the base of rUtf32.
class rUCS32 : public rBasicUTF {
public:
    rUCS32(const uint8_t* data, size_t size, bool bigEndian) : rBasicUTF(data, size), m_bigEndian(bigEndian)
    {
        m_inexact = size % 4 != 0;
    }
    bool AtEnd() override;

protected:
    // The 32-bit value at the position; 1..3 trailing bytes each read as a value of their own.
    uint32_t PeekValue() const;
    size_t ValueSize() const;
    bool m_bigEndian;
};

// UTF-32: values above U+FFFF come out as two units, the high half first.
class rUtf32 final : public rUCS32 {
public:
    using rUCS32::rUCS32;
    size_t Read(wchar_t* buffer, size_t count, int32_t& eol) override;
    wchar_t PeekUnit() override;
    void Advance() override;
    void Rewind() override;

private:
    bool m_lowHalf = false;
};

// UTF-7 (RFC 2152), decoded one base64 group ahead.
class rUtf7 : public rBasicUTF {
public:
    rUtf7(const uint8_t* data, size_t size);
    wchar_t PeekUnit() override;
    void Advance() override;
    bool AtEnd() override;
    void Rewind() override;

private:
    void DecodeNextGroup();
    wchar_t m_units[3] = {};
    int m_pending = 0;  // units of m_units not yet handed out
    int m_index = 0;
    bool m_base64 = false;
};

// Shift_JIS (code page 932) and UTF-8; undecodable bytes become escape units.
class rMBCS : public TextFileRPimpl {
public:
    rMBCS(const uint8_t* data, size_t size, bool utf8);
    size_t Read(wchar_t* buffer, size_t count, int32_t& eol) override;
    void Rewind() override;
    bool CanSkipLines() const override { return true; }
    size_t SkipLinesBefore(size_t target) override { return SkipByteLinesBefore(target); }

private:
    bool m_utf8;
};

// EUC-JP (JIS X 0208 and half-width katakana); undecodable bytes become escape units.
class rEUC : public TextFileRPimpl {
public:
    using TextFileRPimpl::TextFileRPimpl;
    size_t Read(wchar_t* buffer, size_t count, int32_t& eol) override;
    bool CanSkipLines() const override { return true; }
    size_t SkipLinesBefore(size_t target) override { return SkipByteLinesBefore(target); }
};

// ISO-2022 as used for Japanese, Chinese and Korean mail, and HZ; undecodable characters
// become escape units of their bytes.
class rIso2022 : public TextFileRPimpl {
public:
    rIso2022(const uint8_t* data, size_t size, bool hz);
    size_t Read(wchar_t* buffer, size_t count, int32_t& eol) override;
    void Rewind() override;

    enum SetKind : uint8_t { kAscii, kLatin1High, kKana, kJis0208, kKsc, kGb };

    // The designation of an escape sequence (p starts with ESC, left bytes there): its length (3 or
    // 4), the set G0..G3 it designates and the kind that set gets; 0 for a sequence that
    // designates nothing this reader knows.
    static size_t ParseDesignation(const uint8_t* p, size_t left, int& set, SetKind& kind);

private:
    void Reset();
    bool m_hz;
    SetKind m_g[4];
    int m_gl;           // the set bytes below 0x80 use (0 or 1)
    int m_singleShift;  // 0, or 2/3 for the next character
    bool m_hzShifted;   // inside ~{ ... ~}
};

// For a search in the raw bytes of a file: the bytes that the reader of the code reads as the
// character at text[at] (a surrogate pair counts as one), written to bytes, and the units the
// character takes (1 or 2) in units. 0 when the character cannot be sought by bytes: no bytes, or
// more than one sequence of them, read as it, or it is a line end. The codes served are those of
// the readers that can skip lines (UTF-8, Shift_JIS, EUC-JP, UTF-16 in either order, with or
// without a mark); any other gives 0.
size_t EncodeSoughtChar(int code, const wchar_t* text, size_t length, size_t at, uint8_t (&bytes)[4], size_t& units);
