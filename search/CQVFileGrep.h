// CQVFileGrep: the search of one file on disk for a folder search: the file is read in its
// detected code (falling back to the code of the format its extension has), line by line, and
// every line that holds a match gives one result line "path(line):text"; with names only, the
// first matching line gives "path(line)" or the bare path and ends the file.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TextFileR;

struct QV_GREP_OPTIONS {
    std::wstring text;
    int32_t matchCase = 0;
    int32_t wholeWord = 0;
    int32_t regex = 0;
    int32_t namesOnly = 0;
    int32_t lineNumbers = 0;  // with namesOnly: the first matching line's number after the path
};

// Threads: an object is used by one thread at a time. The stop flag belongs to whoever made the
// object and may be set from any thread; it is read before every line.
class CQVFileGrep {
public:
    explicit CQVFileGrep(const std::atomic<bool>* stop = nullptr);
    ~CQVFileGrep();
    CQVFileGrep(const CQVFileGrep&) = delete;
    CQVFileGrep& operator=(const CQVFileGrep&) = delete;

    // Reads and searches the file; true when it gave result lines and was not stopped. A file
    // that cannot be read, and a binary file (NUL bytes in a code without them), gives none.
    bool SearchFile(const std::wstring& path, const QV_GREP_OPTIONS& options);
    // The line loop over an open reader; path prefixes the result lines. A line longer than the
    // read buffer is put together whole first, so that it keeps one number and a match across
    // the buffer's edge is found. The searched text takes the line's own line end, so that a
    // regular expression can ask for "\r" or "\n" there.
    bool SearchLines(TextFileR& reader, const std::wstring& path, const QV_GREP_OPTIONS& options);

    // The result lines of the last file, each followed by CR LF, and how many there are.
    const std::wstring& GetResult() const { return m_result; }
    int32_t GetResultLineCount() const { return m_resultLines; }
    void Clear();

private:
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    // Searches one whole line (its text, then eolLength units of line end); true on a match.
    bool SearchLine(const wchar_t* line, size_t length, size_t eolLength, const QV_GREP_OPTIONS& options);
    void AddResultLine(const std::wstring& path, int32_t number, const wchar_t* text, size_t length,
                       const QV_GREP_OPTIONS& options);

    const std::atomic<bool>* m_stop;
    std::unique_ptr<wchar_t[]> m_buffer;  // one read; room for the line end and a NUL after it
    std::wstring m_long;                  // a line put together from several reads
    std::wstring m_result;
    int32_t m_resultLines = 0;
};
