// TextFileWPimpl and the encoding writers behind TextFileW: one writer per family of character-code ids.
// Each writer turns UTF-16 units into bytes of its code and remembers whether everything it wrote reads back.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/Object.h"
#include "text/FileW.h"

// A line's text and the line end that follows it (eolCount 0: none), as WriteLines takes them.
struct LineToWrite {
    const wchar_t* text;
    size_t count;
    const wchar_t* eol;
    size_t eolCount;
};

// How a writer whose lines each encode on their own (nothing carried from one line to the next)
// encodes a run of whole lines: encode puts each line's text and then its line end at out, which
// has room for maxBytesPerUnit bytes a unit of them all, returns the bytes put and clears lossless
// when something was replaced. It keeps no state and may run on several threads at once.
struct LineEncoding {
    size_t (*encode)(const void* context, const LineToWrite* lines, size_t count, uint8_t* out, bool& lossless) = nullptr;
    const void* context = nullptr;
    size_t maxBytesPerUnit = 0;
};

class TextFileWPimpl : public Object {
public:
    explicit TextFileWPimpl(FileW& out);
    ~TextFileWPimpl() override = default;

    // Base: PutUnit for each unit.
    virtual void Write(const wchar_t* units, size_t count);
    // The line-end text of a line; written exactly as text.
    virtual void WriteEol(const wchar_t* units, size_t count);
    virtual void PutUnit(wchar_t unit);
    // Each line's text, then its line end: the same bytes and answers as Write for every piece
    // that is not empty, in turn (joined into blocks where TakesBlocks says so). The common codes
    // put a whole line into the file's buffer in one step: a save hands over millions of lines.
    virtual void WriteLines(const LineToWrite* lines, size_t count);
    // Whether the units can be written so that they read back unchanged; converts without writing.
    virtual bool CanEncode(const wchar_t* units, size_t count);

    // False once a write substituted or dropped something.
    bool IsLossless() const { return m_lossless; }
    // Whether pieces (line texts, line ends) are handed over joined into blocks (TextBlocks): only
    // where a call has a cost of its own worth sharing (a conversion through the system) and a
    // text written (or checked) in one call gives the same bytes and answers as its pieces one
    // call after another, provided no piece begins with a low surrogate that would join a high
    // one at the end of the piece before. The others take the pieces as they come, with nothing
    // copied: writers whose every call begins and ends in a mode of its own could not do otherwise.
    virtual bool TakesBlocks() const { return false; }
    // The encoding of whole lines, for the writers that have one (encode set); what it puts is what
    // WriteLines puts for the same lines.
    virtual LineEncoding GetLineEncoding() const { return {}; }

protected:
    // Every byte a writer produces goes through these into the file's buffer, which checks its
    // room on each call: no writer sizes an output buffer of its own from a guess of the length.
    void Put(uint8_t b) { m_out.PutByte(b); }
    void Put(const void* bytes, size_t n) { m_out.Write(bytes, n); }

    // Writes (or, without write, only checks) the units through a table of one- and two-byte codes
    // (the high byte first from 0x100 on; kNoCp932Code where the character has none, surrogates
    // included): an escape unit gives its byte back, anything else without a code (a pair too)
    // gives "?". False when something was replaced.
    bool EncodeByTable(const uint16_t* codes, const wchar_t* units, size_t count, bool write);
    // WriteLines for the writers whose Write is EncodeByTable with these codes.
    void WriteLinesByTable(const uint16_t* codes, const LineToWrite* lines, size_t count);
    // GetLineEncoding for the same writers.
    static LineEncoding GetTableLineEncoding(const uint16_t* codes);

    // Puts each line's text and line end through encode(units, count, out, lossless), which
    // returns the bytes it put at out and clears lossless when something was replaced, at most
    // maxBytesPerUnit bytes a unit, a piece never split. A line longer than the room taken at a
    // time goes piece by piece through Write, whose answers are the same.
    template <class Encode>
    void PutLines(const LineToWrite* lines, size_t count, size_t maxBytesPerUnit, Encode encode);

    // Converts with the system's conversion into the conversion buffer (m_conv, m_convLength bytes),
    // sized by the system's own count; true when every character has a code of its own there
    // (no default character, no best fit that reads back differently).
    bool ConvertChecked(UINT codePage, const wchar_t* units, size_t count);

    FileW& m_out;
    size_t m_convCapacity = 65536;  // declared before the buffer it sizes
    std::unique_ptr<uint8_t[]> m_conv;
    size_t m_convLength = 0;  // bytes the last ConvertChecked produced
    bool m_lossless = true;
};

// UTF-16 little-endian: units as they are, lone surrogates included.
class wUtf16LE : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    LineEncoding GetLineEncoding() const override;
    void Write(const wchar_t* units, size_t count) override;
    void WriteLines(const LineToWrite* lines, size_t count) override;
};

// UTF-16 big-endian: every unit with its bytes swapped.
class wUtf16BE : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    LineEncoding GetLineEncoding() const override;
    void Write(const wchar_t* units, size_t count) override;
    void PutUnit(wchar_t unit) override;
    void WriteLines(const LineToWrite* lines, size_t count) override;
};

// UTF-32 in either byte order. A high surrogate joins only a following low one; any other
// surrogate is written as its own value, which is not a valid UTF-32 character.
class wUtf32 : public TextFileWPimpl {
public:
    wUtf32(FileW& out, bool bigEndian) : TextFileWPimpl(out), m_bigEndian(bigEndian) {}
    void Write(const wchar_t* units, size_t count) override;
    bool CanEncode(const wchar_t* units, size_t count) override;

private:
    bool m_bigEndian;
};
class wUtf32LE : public wUtf32 {
public:
    explicit wUtf32LE(FileW& out) : wUtf32(out, false) {}
};
class wUtf32BE : public wUtf32 {
public:
    explicit wUtf32BE(FileW& out) : wUtf32(out, true) {}
};

// Code page 1252 written as ISO-8859-1: the low byte, "?" for units from 0x100.
class wWest : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    void PutUnit(wchar_t unit) override;
    bool CanEncode(const wchar_t* units, size_t count) override;
};

// UTF-8; escape units go back out as the byte they stand for.
class wUTF8 : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    LineEncoding GetLineEncoding() const override;
    void Write(const wchar_t* units, size_t count) override;
    void WriteLines(const LineToWrite* lines, size_t count) override;
    bool CanEncode(const wchar_t* units, size_t count) override;
};

// Code page 932 one character at a time (escape units back to their bytes), any other code page
// a whole call at a time through the system.
class wMBCS : public TextFileWPimpl {
public:
    wMBCS(FileW& out, UINT codePage) : TextFileWPimpl(out), m_codePage(codePage) {}
    void Write(const wchar_t* units, size_t count) override;
    void WriteLines(const LineToWrite* lines, size_t count) override;
    bool CanEncode(const wchar_t* units, size_t count) override;
    // Code pages other than 932 (which goes through a table) of at most two bytes a character
    // (no shift states).
    bool TakesBlocks() const override;
    LineEncoding GetLineEncoding() const override;  // code page 932 only

private:
    // Writes (or, without out, only measures) code page 932; false when something was replaced.
    bool EncodeCp932(const wchar_t* units, size_t count, bool write);
    UINT m_codePage;
};

// Base of the writers whose one encoding pass both writes and, with write false, only tells
// whether the units would read back unchanged, so that the two answers cannot drift apart.
class wCheckedEncoder : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    void Write(const wchar_t* units, size_t count) override;
    bool CanEncode(const wchar_t* units, size_t count) override;

protected:
    // Writes (or, without write, only measures) the units; false when something was replaced.
    virtual bool Encode(const wchar_t* units, size_t count, bool write) = 0;
};

// EUC-JP by way of code page 932 and JIS X 0208.
class wEucJp : public wCheckedEncoder {
public:
    using wCheckedEncoder::wCheckedEncoder;
    void WriteLines(const LineToWrite* lines, size_t count) override;
    LineEncoding GetLineEncoding() const override;

protected:
    bool Encode(const wchar_t* units, size_t count, bool write) override;
};

// ISO-2022-JP (with half-width katakana); every call starts and ends in ASCII.
class wIsoJp : public wCheckedEncoder {
public:
    using wCheckedEncoder::wCheckedEncoder;

protected:
    bool Encode(const wchar_t* units, size_t count, bool write) override;
};

// Base of the writers that encode code points: joins surrogate pairs (the pending high half
// survives from one call to the next); a lone surrogate has no form there and is dropped.
class wCodePointWriter : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    void PutUnit(wchar_t unit) override;
    bool CanEncode(const wchar_t* units, size_t count) override;

protected:
    virtual void PutCodePoint(uint32_t c) = 0;

private:
    wchar_t m_pendingHigh = 0;
    bool m_losslessBeforePending = true;  // the answer before the waiting high half came
};

// UTF-1 (ISO-IR 178).
class wUtf1 : public wCodePointWriter {
public:
    using wCodePointWriter::wCodePointWriter;

protected:
    void PutCodePoint(uint32_t c) override;
};

// UTF-9, the 8-bit form.
class wUtf9 : public wCodePointWriter {
public:
    using wCodePointWriter::wCodePointWriter;

protected:
    void PutCodePoint(uint32_t c) override;
};

// UTF-5: every unit as hexadecimal digits, the first one shifted to G..V.
class wUtf5 : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    void PutUnit(wchar_t unit) override;
};

// SCSU with the default windows only; mode and window carry over between calls.
class wSCSU : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    void PutUnit(wchar_t unit) override;

private:
    bool m_unicodeMode = false;
    int m_window = 0;
};

// BOCU-1; the previous-code value carries over between calls.
class wBOCU1 : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    void PutUnit(wchar_t unit) override;

private:
    int32_t m_prev = 0x40;
};

// UTF-7 for systems without code page 65000; each call starts in direct mode.
class wUTF7 : public TextFileWPimpl {
public:
    using TextFileWPimpl::TextFileWPimpl;
    void Write(const wchar_t* units, size_t count) override;
};

// ISO-2022-KR (code page 949), ISO-2022-CN (GB2312 through code page 936) and HZ.
class wIso2022 : public TextFileWPimpl {
public:
    wIso2022(FileW& out, UINT codePage, bool hz) : TextFileWPimpl(out), m_codePage(codePage), m_hz(hz) {}
    void Write(const wchar_t* units, size_t count) override;
    bool CanEncode(const wchar_t* units, size_t count) override;

private:
    UINT m_codePage;
    bool m_hz;
};
