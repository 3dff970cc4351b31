// TextFileW: writes UTF-16 lines to a file in one character-code id, or, without a file,
// tells whether a text can be written in that code without loss.
#pragma once
#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/Object.h"
#include "text/FileW.h"
#include "text/ParallelLineWriter.h"
#include "text/TextFileWPimpl.h"

// Gathers pieces of text (lines, line ends) into blocks of about kUnits units for one call of a
// sink each, so that a code page's conversion through the system runs once per block rather than
// once per line. A piece as long as a block goes on its own. A piece that begins with a low surrogate
// never joins a block that ends in a high one: apart they were two lone halves, and stay so.
// Without joining, every piece is a call of its own, as it came.
class TextBlocks {
public:
    static constexpr size_t kUnits = 1 << 16;
    TextBlocks(std::function<void(const wchar_t*, size_t)> sink, bool join);
    ~TextBlocks() { Flush(); }
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    void Add(const wchar_t* units, size_t count);
    // Hands over what waits.
    void Flush();

private:
    std::function<void(const wchar_t*, size_t)> m_sink;
    bool m_join;
    std::wstring m_block;
};

class TextFileW : public Object {
public:
    explicit TextFileW(int code);
    ~TextFileW() override;  // closes like Close, without a result
    TextFileW(const TextFileW&) = delete;
    TextFileW& operator=(const TextFileW&) = delete;

    // Clears the hidden and system attributes of an existing target (they come back at Close) and
    // creates the file. False when the file cannot be created; the attributes are then restored.
    bool Open(const wchar_t* path);
    // Writes nowhere: the encoded bytes are compared with expected (see FileW::OpenCompare).
    void OpenCompare(const uint8_t* expected, size_t size);
    // Writes nowhere: the encoded bytes go into a digest (see FileW::OpenDigest).
    void OpenDigest();
    // Records attributes to put back on path at Close (for callers that opened the FileW themselves).
    void SetRestoreAttributes(const wchar_t* path, DWORD attributes);

    // Builds the writer of the code and writes its lead-in (byte-order mark or designation).
    // False for an id that is neither one of the program's codes nor a code page of this system.
    bool CreateWriter();
    // For questions only: writing through it would overtake lines WriteLines still holds.
    TextFileWPimpl* GetWriter() const { return m_writer.get(); }

    // Forwards to the writer; nothing happens before CreateWriter.
    void Write(const wchar_t* units, size_t count);
    void WriteEol(const wchar_t* units, size_t count);
    // A large text in a code whose lines encode each on its own is encoded on worker threads:
    // the texts must then stay alive and unchanged until the next other call of this object
    // (a write, IsLossless, Open, CreateWriter or Close) returns.
    void WriteLines(const LineToWrite* lines, size_t count);
    bool CanEncode(const wchar_t* units, size_t count);

    // Deletes the writer, writes what waits, closes and restores the attributes. False when any
    // write, flush or close failed, so that a short file is never reported as saved.
    bool Close();

    // Whether every write so far kept the text exactly (no replacement character, no dropped unit);
    // lines WriteLines still holds are written first.
    bool IsLossless();
    FileW& GetFile() { return m_file; }
    int GetCharCode() const { return m_code; }

    // Units handed to WriteLines from which its lines go to worker threads.
    static constexpr size_t kParallelFrom = 1 << 18;

private:
    void RestoreAttributes();
    // Writes every line the workers hold; with stop, ends them too.
    void FinishParallel(bool stop);

    std::unique_ptr<TextFileWPimpl> m_writer;
    std::unique_ptr<ParallelLineWriter> m_parallel;
    size_t m_unitsHanded = 0;  // by WriteLines, until the workers start
    bool m_parallelTried = false;
    // A large buffer: each write of it is a call into the system, and with 64 KB pieces those
    // calls came to a fifth of a large file's save (measured under Wine).
    FileW m_file{1 << 20};
    int m_code;
    std::wstring m_path;        // where the saved attributes go back
    DWORD m_savedAttributes = 0;  // 0: nothing to restore
    bool m_lossless = true;      // kept from writers already deleted
};
