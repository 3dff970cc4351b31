// CQVFileGrep: the search of one file on disk for a folder search: the file is read in its
// detected code (falling back to the code of the format its extension has), line by line, and
// every line that holds a match gives one result line "path(line):text"; with names only, the
// first matching line gives "path(line)" or the bare path and ends the file. Where the file's code
// allows it, a text that every match holds is first sought in the raw bytes (CQVGrepPrefilter), and
// only the lines with a hit are decoded and searched; the result is the same as reading every line.
// The file's bytes are read in windows of bounded size (CQVGrepFileWindow), so that a file of
// gigabytes takes no more memory than one of a few; a line may run across any number of windows.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/CQVLineSubject.h"
#include "search/GrepFileWindow.h"
#include "text/TextFileR.h"

class CQVGrepPrefilter;

struct QV_GREP_OPTIONS {
    std::wstring text;
    int32_t matchCase = 0;
    int32_t wholeWord = 0;
    int32_t regex = 0;
    int32_t namesOnly = 0;
    int32_t lineNumbers = 0;  // with namesOnly: the first matching line's number after the path
};

// Threads: an object is used by one thread at a time. The stop flag belongs to whoever made the
// object and may be set from any thread; it is read before every line read and between blocks
// of bytes sought.
class CQVFileGrep {
public:
    explicit CQVFileGrep(const std::atomic<bool>* stop = nullptr);
    ~CQVFileGrep();
    CQVFileGrep(const CQVFileGrep&) = delete;
    CQVFileGrep& operator=(const CQVFileGrep&) = delete;

    // Reads and searches the file; true when it gave result lines and was not stopped. A file
    // that cannot be read, and a binary file (NUL bytes in a code without them), gives none.
    bool SearchFile(const std::wstring& path, const QV_GREP_OPTIONS& options);
    // The same with the code that decodes a file without a mark of its own given (a code page),
    // so that a thread that must not read the formats never looks one up.
    bool SearchFile(const std::wstring& path, const QV_GREP_OPTIONS& options, int fallbackCodePage);
    // Whether SearchFile may seek in the bytes first (the default); off, it reads every line.
    void SetBytePrefilter(bool use) { m_usePrefilter = use; }
    // The most bytes of a file held at once (tests set a small window); a file that fits is read
    // whole. The first window holds all that detection of the code looks at.
    static constexpr size_t kDefaultWindowBytes = TextFileR::kLookFurtherBytes + TextFileR::kSampleSize;
    void SetWindowBytes(size_t bytes);
    // The line loop over an open reader; path prefixes the result lines. A line longer than the
    // read buffer is put together whole first, so that it keeps one number and a match across
    // the buffer's edge is found. The searched text takes the line end as find in a document
    // shows it (CQVLineSubject): a regular expression that names no line end sees none, one that
    // names LF only sees every line end as one LF, one that names CR sees the line's own.
    //
    // A line longer than the line bound is not put together: a plain text of any length is
    // sought in pieces that each add the bound's units to the text's length and one unit kept
    // from the piece before, and the result line shows the line's first bound units. A regular
    // expression has no longest match to overlap by: the file is then skipped (IsSkipped), with
    // no result lines.
    bool SearchLines(TextFileR& reader, const std::wstring& path, const QV_GREP_OPTIONS& options);
    // Whether reading the last file failed after its start (it gave no result lines then).
    bool IsFailed() const { return m_failed; }
    // Whether the last file (SearchFile) was opened, is text, and was searched to its end or to
    // its first match: without result lines it then holds no match at all.
    bool WasSearchedWhole() const { return m_searchedWhole; }
    // Whether the last file was skipped for a line longer than the bound, and that line's number.
    bool IsSkipped() const { return m_skipped; }
    int32_t GetSkippedLine() const { return m_skippedLine; }
    // Whether the regular-expression engine gave up on a line of the last file (SearchFile): its
    // results may miss that line's matches.
    bool IsGivenUp() const { return m_givenUp; }
    int32_t GetLineBound() const { return static_cast<int32_t>(m_lineBound); }
    // The line bound in UTF-16 units, at least twice the read buffer (tests set a small one).
    static constexpr size_t kDefaultLineBound = 4 * 1024 * 1024;
    void SetLineBound(size_t units);

    // The result lines of the last file, each followed by CR LF, and how many there are.
    const std::wstring& GetResult() const { return m_result; }
    int32_t GetResultLineCount() const { return m_resultLines; }
    void Clear();

private:
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    // Makes the reader on the file's first window (m_windowed). A longer file in a code whose
    // reader carries more than its position from line to line is opened (mapped) whole by the
    // reader itself. False when the file cannot be read.
    bool OpenFile(TextFileR& reader, const std::wstring& path);
    // Before a read: moves the window on when fewer bytes than one read may take are left
    // after the reader's position and the file goes on. False when the file cannot be read on
    // (m_failed) or holds a NUL byte further on (m_binary).
    bool KeepAhead(TextFileR& reader);
    // Moves the window on to start at the reader's position, and the reader with it.
    bool MoveWindow(TextFileR& reader);
    // The prefilter for the file's code and these options, null when none serves.
    const CQVGrepPrefilter* GetPrefilter(const TextFileR& reader, const QV_GREP_OPTIONS& options);
    // The line loop over the byte hits: the lines between them are counted, not read.
    bool SearchHits(TextFileR& reader, const CQVGrepPrefilter& prefilter, const std::wstring& path,
                    const QV_GREP_OPTIONS& options);
    // Reads the next line and searches it (a line longer than the buffer is put together from
    // several reads, one longer than the bound searched in pieces); text and length are what its
    // result line shows. False when stopped on the way or when the file is skipped.
    bool ReadLine(TextFileR& reader, const QV_GREP_OPTIONS& options, const wchar_t*& text, size_t& length,
                  bool& matched);
    // Searches one whole line (its text, then eolLength units of line end); true on a match.
    bool SearchLine(const wchar_t* line, size_t length, size_t eolLength, const QV_GREP_OPTIONS& options);
    // Searches m_long, a piece of a line past the bound, from m_from. A piece that is not the
    // line's last keeps the units a match could still begin in (and the one before them, for the
    // whole-word rule) for the next piece; true on a match.
    bool SearchPiece(bool last, const QV_GREP_OPTIONS& options);
    // Forgets the file's result lines after a stop or a skip.
    void DropResult();
    void AddResultLine(const std::wstring& path, int32_t number, const wchar_t* text, size_t length,
                       const QV_GREP_OPTIONS& options);

    const std::atomic<bool>* m_stop;
    std::unique_ptr<wchar_t[]> m_buffer;  // one read; room for the line end and a NUL after it
    std::wstring m_long;                  // a line put together from several reads, or a piece of one
    std::wstring m_head;                  // the first piece of a line past the bound: what it shows
    size_t m_from = 0;                    // in m_long, where the search of the next piece starts
    size_t m_lineBound = kDefaultLineBound;
    bool m_skipped = false;
    int32_t m_skippedLine = 0;
    bool m_failed = false;                // the file could not be read to its end
    bool m_binary = false;                // a NUL byte in the file
    bool m_searchedWhole = false;         // see WasSearchedWhole
    bool m_givenUp = false;               // the engine gave up on a line of the file
    CQVGrepFileWindow m_window;
    bool m_windowed = false;              // the reader reads from m_window
    std::wstring m_result;
    int32_t m_resultLines = 0;
    bool m_usePrefilter = true;
    CQVLineSubject::Form m_lineForm = CQVLineSubject::kLf;  // of the search under way
    // The options the runs and prefilters below were made for, and one prefilter per code met.
    std::wstring m_prefilterKey;
    std::vector<std::wstring> m_runs;
    std::vector<std::unique_ptr<CQVGrepPrefilter>> m_prefilters;
};
