// FileReplacement: a unique temporary file beside the target and the one-step replacement.
#include "document/FileReplacement.h"
#include <utility>
#include "base/FileDigest.h"
#include "base/FileInPlace.h"
#include "base/Folders.h"
#include "base/TempFiles.h"
#include "document/IQVDocumentHost.h"
#include "document/InPlaceWrite.h"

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
    // Another name of the file (a hard link) would keep the old text if the new file took its
    // place: the new bytes are written into the file itself, behind a copy of the old text and a
    // record that bring it back after a failed or killed write.
    if (CountFileNames(m_target) > 1) {
        QV_FILE_DIGEST fresh;
        SetLastError(ERROR_SUCCESS);
        if (!ReadFileDigest(m_temp, &fresh)) {
            m_error = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
            return false;
        }
        m_error = WriteFileInPlace(m_target, fresh, [this] { return CopyBytesInPlace(m_temp, m_target); }, m_keptCopy);
        if (m_error != ERROR_SUCCESS)
            return false;
        DeleteFileW(m_temp.c_str());
        ReleaseProgramTempFile(m_temp);
        m_temp.clear();
        m_done = true;
        return true;
    }
    m_error = MoveFileIntoPlace(m_temp, m_target);
    m_done = m_error == ERROR_SUCCESS;
    return m_done;
}
