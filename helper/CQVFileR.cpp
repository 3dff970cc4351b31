// CQVFileR: the mapped view and the line scan.
#include "helper/CQVFileR.h"

namespace helper {

bool CQVFileR::Open(const std::wstring& path)
{
    Close();
    m_error = ERROR_SUCCESS;
    m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        m_error = GetLastError();
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size)) {
        // Read before Close, whose own calls could replace the thread's last error.
        m_error = GetLastError();
        Close();
        return false;
    }
    if (size.QuadPart > static_cast<LONGLONG>(kMaxFileBytes)) {
        Close();
        m_error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    if (size.QuadPart == 0)
        return true;  // nothing to map: no lines
    m_mapping = CreateFileMappingW(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (m_mapping)
        m_view = static_cast<const char*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
    if (!m_view) {
        m_error = GetLastError();
        Close();
        return false;
    }
    m_pos = m_view;
    m_end = m_view + size.QuadPart;
    return true;
}

void CQVFileR::Close()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    // Equal null pointers make HasMore false, and the reset handles make a second Close do
    // nothing. m_error is left alone, so a failed Open can still be explained.
    m_view = m_pos = m_end = nullptr;
    m_mapping = nullptr;
    m_file = INVALID_HANDLE_VALUE;
}

// The start handed out points into the mapped view and has no terminator; it is valid only until
// the next Open or Close.
size_t CQVFileR::GetLine(const char*& start, size_t& length, int32_t& eol)
{
    start = m_pos;
    length = 0;
    eol = QV_EOL_NONE;
    if (!HasMore())
        return 0;
    const char* p = m_pos;
    while (p < m_end && *p != '\r' && *p != '\n')
        ++p;
    length = static_cast<size_t>(p - m_pos);
    if (p < m_end) {
        // Past the last byte a 0 is used, so the view is not read beyond its end and a final CR
        // counts as a lone CR.
        const char next = p + 1 < m_end ? p[1] : 0;
        // A pair is one line end: "a\r\n\nb" gives "a" with CRLF, an empty line with LF, then "b"
        // with none.
        if (*p == '\r')
            eol = next == '\n' ? QV_EOL_CRLF : QV_EOL_CR;
        else
            eol = next == '\r' ? QV_EOL_LFCR : QV_EOL_LF;
        p += GetEolLength(eol);
    }
    m_pos = p;
    return length;
}

}  // namespace helper
