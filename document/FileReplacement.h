// FileReplacement: new contents for a file written beside it under a name of their own and then
// put in the file's place in one step, so that a failed or cut-short write, or a stop between
// the two, leaves the file the user has exactly as it was.
#pragma once
#include <windows.h>
#include <string>

class FileReplacement {
public:
    explicit FileReplacement(std::wstring target);
    // Deletes the temporary file unless it took the target's place.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates an empty temporary file with a unique name in the target's folder (through the
    // document host, so tests can refuse it); a target reached through symbolic links is the file
    // they lead to, in its own folder (FileBehindLinks). False, with
    // GetError, when the target is a folder or the folder takes no new file.
    bool Begin();
    const std::wstring& GetTempPath() const { return m_temp; }
    // Puts the temporary file in the target's place in one step (MoveFileIntoPlace): an existing
    // target's access rules, creation time and attributes go with it. False, with GetError, when
    // that failed (a read-only target gives ERROR_ACCESS_DENIED): the target is then untouched,
    // and the temporary file goes with this object. A target with more than one name (hard
    // links) gets the new bytes written into it instead (WriteFileInPlace), so that every name
    // shows them; when such a write fails and the old bytes cannot be put back, GetKeptCopy
    // names the copy that holds them.
    bool Commit();
    DWORD GetError() const { return m_error; }
    const std::wstring& GetKeptCopy() const { return m_keptCopy; }

private:
    std::wstring m_target;
    std::wstring m_temp;
    std::wstring m_keptCopy;
    bool m_done = false;  // the temporary file took the target's place
    DWORD m_error = ERROR_SUCCESS;
};
