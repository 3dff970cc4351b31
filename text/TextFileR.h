// TextFileR: reads a text file (or bytes in memory) as UTF-16 lines in any supported character
// code, detecting the code and the line end from the first 10240 bytes unless one was requested.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/CQVString.h"
#include "base/Object.h"
#include "text/FileR.h"
#include "text/TextFileRPimpl.h"

class TextFileR : public Object {
public:
    static constexpr size_t kSampleSize = 10240;  // bytes detection looks at
    // How far into a file whose first sample is plain ASCII detection looks for a byte that decides.
    static constexpr size_t kLookFurtherBytes = 16 * 1024 * 1024;
    static constexpr size_t kLineBufferUnits = 102400;

    // requested: the id to read with (0 = detect); fallback: what detection falls back to.
    TextFileR(int requested = 0, int fallback = 932);
    ~TextFileR() override;
    TextFileR(const TextFileR&) = delete;
    TextFileR& operator=(const TextFileR&) = delete;

    // Reads the file and creates its reader. False when the file cannot be read (GetError says why).
    bool Open(const wchar_t* path);
    // Detects (or refines) the code on these bytes and builds the reader; the bytes must outlive it.
    bool CreateReader(const uint8_t* bytes, size_t size);

    // One line or piece of at most count units; eol receives the line-end kind (QV_EOL_NONE for a
    // piece or the end of the data). A 0 unit follows the text when there is room.
    size_t ReadBuf(wchar_t* buffer, size_t count, int32_t& eol);
    // The next line (or piece of a long line), cut at its first 0 unit; false once reading has ended.
    bool ReadLine(CQVString& line);
    // Releases the file's bytes and the reader; later reads return nothing.
    void Close();

    // Restarts reading at the first line.
    void Rewind();

    int GetCharCode() const { return m_code; }
    // False when the file holds bytes that a save does not give back as they were, even
    // without an edit (see TextFileRPimpl::IsExact); known once the data was read.
    bool IsExact() const { return !m_reader || m_reader->IsExact(); }
    int32_t GetLineEndGuess() const { return m_eolGuess; }
    bool HasNoLineEnd() const { return m_noLineEnd; }
    // 0 once reading has reached the end of the data (also before CreateReader).
    int32_t GetStatus() const { return m_reader ? m_reader->GetStatus() : TextFileRPimpl::kStatusEnd; }
    TextFileRPimpl* GetReader() const { return m_reader.get(); }
    const std::wstring& GetPath() const { return m_path; }
    DWORD GetError() const { return m_file.GetError(); }
    const FileR& GetFile() const { return m_file; }

    // Whether the text can be read in runs, each by a reader of its own (FindRunEnd, MakeRunReader):
    // true for the codes whose lines carry no state and whose line ends are found by their bytes.
    bool CanReadInRuns() const { return m_reader && m_reader->CanSkipLines(); }
    // The size of the data CreateReader was given.
    size_t GetDataSize() const { return m_size; }
    // See TextFileRPimpl::FindRunEnd; only when CanReadInRuns.
    size_t FindRunEnd(size_t from) const { return m_reader->FindRunEnd(from); }
    // A reader of its own for the lines from from (0, or an offset FindRunEnd gave) to to (an
    // offset FindRunEnd gave, or the size): it reads those lines as this reader would, and its
    // status is 0 at to. Only when CanReadInRuns; the bytes must outlive it.
    std::unique_ptr<TextFileRPimpl> MakeRunReader(size_t from, size_t to) const;

    // A unit buffer of at least the given size for callers that read piece by piece; freed with the reader.
    wchar_t* GetScratch(size_t units);

    // Decides the id of the sample; stores the line-end guess and the no-line-end flag.
    int DetectCharCode(int requested, const uint8_t* sample, size_t length);

private:
    // After a sample of plain ASCII that decided nothing: the id that a sample starting at the
    // first byte further on that can decide gives, or the current code when none does.
    int LookFurther(const uint8_t* bytes, size_t size, size_t from) const;

    // The reader for the code on size bytes; the code becomes Shift_JIS for one with no reader.
    static TextFileRPimpl* NewReader(int& code, const uint8_t* bytes, size_t size);

    std::unique_ptr<TextFileRPimpl> m_reader;
    const uint8_t* m_bytes = nullptr;  // what the reader reads
    size_t m_size = 0;
    FileR m_file;
    int m_code;
    int m_fallback;
    int32_t m_eolGuess;
    bool m_noLineEnd = false;
    bool m_sampleUndecided = false;  // the last detection's sample was ASCII and nothing scored
    std::unique_ptr<wchar_t[]> m_scratch;
    size_t m_scratchUnits = 0;
    std::wstring m_path;
};
