// FileReplacement: a unique temporary file beside the target and the one-step replacement.
#include "document/FileReplacement.h"
#include <utility>
#include "base/FileInPlace.h"
#include "base/Folders.h"
#include "base/TempFiles.h"
#include "document/IQVDocumentHost.h"

FileReplacement::FileReplacement(std::wstring target) : m_target(std::move(target)) {}

FileReplacement::~FileReplacement()
{
    if (m_temp.empty())
        return;
    // Moved into place or deleted: in either case no leftover for the next start to remove. One
    // that cannot be deleted now stays listed for it.
    if (!m_done && !DeleteFileW(m_temp.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return;
    ReleaseProgramTempFile(m_temp);
}

bool FileReplacement::Begin()
{
    // A link keeps leading to the file: the new contents are made beside the file it leads to
    // and take that file's place.
    m_target = FileBehindLinks(m_target);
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
    if (m_temp.empty() || m_done) {
        m_error = ERROR_INVALID_FUNCTION;
        return false;
    }
    m_error = MoveFileIntoPlace(m_temp, m_target);
    m_done = m_error == ERROR_SUCCESS;
    return m_done;
}
