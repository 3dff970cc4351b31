// Portable conversion: rename, then the marker, undoing the rename when the marker fails.
#include "helper/PortableConversion.h"

namespace helper {

namespace {

// Swaps a settings folder's name and the marker file as a pair. ConvertPortableSettings first
// turns away installed copies and running editors, then lets the marker choose the direction and
// carries out both steps. Failure packs the path and error for the caller, who passes in the
// editor's state, as IsEditorRunning finds it.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

QV_CONVERT_OUTCOME Failure(const std::wstring& folder, DWORD error)
{
    // A zero code is replaced, so a failed outcome never carries ERROR_SUCCESS.
    return QV_CONVERT_OUTCOME{QV_CONVERT_RESULT::Failed, folder, error ? error : ERROR_GEN_FAILURE};
}

}  // namespace

bool IsEditorRunning()
{
    return FindWindowW(L"VemoMainFrame", nullptr) != nullptr;
}

QV_CONVERT_OUTCOME ConvertPortableSettings(const QV_SETTINGS_FOLDER_INPUT& input, bool editorRunning)
{
    if (IsInstalledProgramFolder(input))
        return QV_CONVERT_OUTCOME{QV_CONVERT_RESULT::Installed};
    if (editorRunning)
        return QV_CONVERT_OUTCOME{QV_CONVERT_RESULT::EditorRunning};
    const std::wstring portable = input.programFolder + L"users\\portable";
    const std::wstring user = input.programFolder + L"users\\" + input.userName;
    const std::wstring marker = input.programFolder + L"Vemo.portable";
    // With an empty name the user path would be "users\" itself, the parent of both folders.
    if (input.userName.empty())
        return Failure(user, ERROR_INVALID_NAME);
    const bool toPerUser = Exists(marker);
    const std::wstring& from = toPerUser ? portable : user;
    const std::wstring& to = toPerUser ? user : portable;
    const bool move = Exists(from);
    // MoveFileW fails when the target folder exists, so two sets of settings are never merged.
    if (move && !MoveFileW(from.c_str(), to.c_str()))
        return Failure(from, GetLastError());
    bool marked;
    if (toPerUser) {
        marked = DeleteFileW(marker.c_str()) != FALSE;
    } else {
        HANDLE h = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        marked = h != INVALID_HANDLE_VALUE;
        if (marked)
            CloseHandle(h);
    }
    if (!marked) {
        // Read before the undoing move, which may overwrite the last error.
        DWORD error = GetLastError();
        if (move)
            MoveFileW(to.c_str(), from.c_str());
        return Failure(marker, error);
    }
    return QV_CONVERT_OUTCOME{toPerUser ? QV_CONVERT_RESULT::ToPerUser : QV_CONVERT_RESULT::ToPortable};
}

}  // namespace helper
