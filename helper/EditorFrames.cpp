// Finding the editors' main frames and the program folders they run from.
#include "helper/EditorFrames.h"

#include <iterator>

#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"

namespace helper {
namespace {

// The folder in one spelling: long names, one trailing backslash.
std::wstring LongFolder(const std::wstring& folder)
{
    std::wstring path;
    // GetLongPathNameW fails for a folder that does not exist; the spelling as given is then
    // compared.
    if (!AskPath([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(folder.c_str(), buffer, size); }, path))
        path = folder;
    // An empty path stays empty, so a missing folder does not turn into the root "\".
    if (!path.empty() && path.back() != L'\\')
        path.push_back(L'\\');
    return path;
}

// Travels through EnumWindows as its LPARAM. programFolder is already in the LongFolder spelling,
// so the callback converts only the folder of each window.
struct ProgramSearch {
    std::wstring programFolder;
    QV_PROGRAM_FOLDER_OF folderOf;
    QV_PROGRAM_FRAMES frames;
};

BOOL CALLBACK CollectProgramFrame(HWND window, LPARAM param)
{
    auto& search = *reinterpret_cast<ProgramSearch*>(param);
    wchar_t name[32] = {};
    // A class name too long for the buffer arrives cut to 31 characters, still too long to equal
    // the frame's class name. TRUE keeps the enumeration going.
    if (!GetClassNameW(window, name, static_cast<int>(std::size(name))) || wcscmp(name, QV_MAIN_FRAME_CLASS) != 0)
        return TRUE;
    const std::wstring folder = search.folderOf(window);
    if (folder.empty()) {
        // A window that went meanwhile is no editor any more.
        if (IsWindow(window))
            search.frames.unknown.push_back(window);
    } else if (SamePath(LongFolder(folder), search.programFolder)) {
        search.frames.ours.push_back(window);
    }
    return TRUE;
}

}  // namespace

std::wstring ProgramFolderOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // The id keeps its 0 when the window no longer exists.
    if (!processId)
        return std::wstring();
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return std::wstring();
    std::vector<wchar_t> path(32768);
    // Goes in as the buffer size and comes back as the length without the closing null.
    DWORD size = static_cast<DWORD>(path.size());
    const bool found = QueryFullProcessImageNameW(process, 0, path.data(), &size) != FALSE;
    CloseHandle(process);
    if (!found || size >= path.size())
        return std::wstring();
    const std::wstring image(path.data(), size);
    const size_t slash = image.rfind(L'\\');
    // The backslash is kept: "C:\Vemo\Vemo.exe" gives "C:\Vemo\".
    return slash == std::wstring::npos ? std::wstring() : image.substr(0, slash + 1);
}

QV_PROGRAM_FRAMES FindEditorsOfProgram(const std::wstring& programFolder, QV_PROGRAM_FOLDER_OF folderOf)
{
    ProgramSearch search{LongFolder(programFolder), folderOf, {}};
    // EnumWindows returns only after the last callback, so a local can collect the frames.
    EnumWindows(CollectProgramFrame, reinterpret_cast<LPARAM>(&search));
    return search.frames;
}

}  // namespace helper
