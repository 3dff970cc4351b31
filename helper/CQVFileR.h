// CQVFileR: VemoHelper's line reader. It maps a whole file read-only and hands out its lines as
// byte ranges with their line-end kinds, the text being 8-bit in the system code page.
// Used on one thread at a time; it shares nothing.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "text/CQVLine.h"

namespace helper {

// The character code of a text; the helper reads only 8-bit text in the system code page (1).
class CQVCharCode {
public:
    virtual ~CQVCharCode() = default;
    virtual int GetCharCode() const { return 1; }
};

class CQVFileR : public CQVCharCode {
public:
    // Larger files are refused: nothing the helper reads comes near it.
    static constexpr uint64_t kMaxFileBytes = 64u << 20;

    CQVFileR() = default;
    ~CQVFileR() override { Close(); }
    CQVFileR(const CQVFileR&) = delete;
    CQVFileR& operator=(const CQVFileR&) = delete;

    // Closes what is open and opens the file for reading (others may read and write it). An
    // empty file is open without a mapping and yields no lines. False on any failure, with
    // GetError telling why (ERROR_FILE_TOO_LARGE above kMaxFileBytes).
    bool Open(const std::wstring& path);
    void Close();
    DWORD GetError() const { return m_error; }

    // Whether lines are left: read while this holds.
    bool HasMore() const { return m_pos < m_end; }
    // The next line: its first byte, its length without the line end and the line end's kind
    // (QV_EOL_NONE at the end of the text; a CR as the last byte is a QV_EOL_CR line end).
    // Returns the length; nothing (0, QV_EOL_NONE) once the text is used up.
    size_t GetLine(const char*& start, size_t& length, int32_t& eol);

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_mapping = nullptr;
    const char* m_view = nullptr;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    DWORD m_error = ERROR_SUCCESS;
};

}  // namespace helper
