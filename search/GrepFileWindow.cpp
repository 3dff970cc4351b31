// CQVGrepFileWindow: reading a file whole or in windows into one reused buffer.
#include "search/GrepFileWindow.h"

#include <cstring>

CQVGrepFileWindow::CQVGrepFileWindow(size_t bytes) { SetCapacity(bytes); }

CQVGrepFileWindow::~CQVGrepFileWindow() { Close(); }

void CQVGrepFileWindow::Close()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_size = 0;
    m_fileSize = 0;
    m_read = 0;
    m_window = 0;
    m_last = true;
}

bool CQVGrepFileWindow::Open(const std::wstring& path)
{
    Close();
    m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(m_file, &length) || length.QuadPart < 0) {
        Close();
        return false;
    }
    m_fileSize = static_cast<uint64_t>(length.QuadPart);
    m_window = m_fileSize < m_capacity ? static_cast<size_t>(m_fileSize) : m_capacity;
    // The buffer only grows, and only here: the reader made on it keeps pointing at it.
    if (m_bytes.size() < m_window)
        m_bytes.resize(m_window);
    if (!Fill())
        return false;
    if (m_last) {
        // A file read whole needs its handle no longer.
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    return true;
}

bool CQVGrepFileWindow::Fill()
{
    while (m_size < m_window && m_read < m_fileSize) {
        const uint64_t left = m_fileSize - m_read;
        const size_t room = m_window - m_size;
        const DWORD step = static_cast<DWORD>(left < room ? left : room);
        DWORD got = 0;
        if (!ReadFile(m_file, m_bytes.data() + m_size, step, &got, nullptr) || got == 0) {
            // A file that shrinks meanwhile fails, as one read whole does.
            Close();
            return false;
        }
        m_size += got;
        m_read += got;
    }
    m_last = m_read == m_fileSize;
    return true;
}

bool CQVGrepFileWindow::Advance(size_t keep, size_t& fresh)
{
    if (m_last || m_file == INVALID_HANDLE_VALUE || keep > m_size)
        return false;
    std::memmove(m_bytes.data(), m_bytes.data() + keep, m_size - keep);
    m_size -= keep;
    fresh = m_size;
    return Fill();
}
