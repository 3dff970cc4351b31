// FileReplacement: a unique temporary file beside the target and the one-step replacement.
#include "document/FileReplacement.h"
#include <utility>
#include "base/Folders.h"
#include "base/TempFiles.h"
#include "document/IQVDocumentHost.h"

FileReplacement::FileReplacement(std::wstring target) : m_target(std::move(target)) {}

FileReplacement::~FileReplacement()
{
    if (m_temp.empty())
        return;
    // Moved into place, kept as the only copy of the new text, or deleted: in each case no
    // leftover for the next start to remove.
    if (!m_done && !m_kept)
        DeleteFileW(m_temp.c_str());
    ReleaseProgramTempFile(m_temp);
}

bool FileReplacement::Begin()
{
    const DWORD attributes = GetFileAttributesW(m_target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        m_error = ERROR_DIRECTORY;
        return false;
    }
    std::wstring folder = GetFileFolder(m_target);
    if (folder.empty())
        folder = L".";
    if (!GetDocumentHost()->CreateTempFile(folder, L"vmo", &m_temp)) {
        m_error = GetLastError() ? GetLastError() : ERROR_CANNOT_MAKE;
        m_temp.clear();
        return false;
    }
    return true;
}

bool FileReplacement::Commit()
{
    if (m_temp.empty() || m_done || m_kept) {
        m_error = ERROR_INVALID_FUNCTION;
        return false;
    }
    const DWORD attributes = GetFileAttributesW(m_target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        m_done = MoveFileExW(m_temp.c_str(), m_target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!m_done)
            m_error = GetLastError();
        return m_done;
    }
    // ReplaceFile keeps the target's attributes, security and creation time.
    m_done = ReplaceFileW(m_target.c_str(), m_temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                          nullptr) != 0;
    if (!m_done) {
        m_error = GetLastError();
        // This failure has already moved the old file away: the new contents are now the only
        // copy, so they take the target's place or stay where they are.
        if (m_error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && GetFileAttributesW(m_target.c_str()) == INVALID_FILE_ATTRIBUTES) {
            m_done = MoveFileExW(m_temp.c_str(), m_target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
            m_kept = !m_done;
        }
        if (!m_done)
            return false;
    }
    if (GetFileAttributesW(m_target.c_str()) != attributes)
        SetFileAttributesW(m_target.c_str(), attributes);
    return true;
}
