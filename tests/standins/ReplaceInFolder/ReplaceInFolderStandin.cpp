// Usage: ReplaceInFolderStandin <list folder> <folder>
// Replaces "foo" by "bar" in every *.txt file of the folder tree, as the editor's replace in
// folders does, and ends with 0; a test ends it by force at a moment of its choosing. The file
// "started" in the list folder says that the replace begins.
#include <windows.h>
#include <memory>
#include <string>
#include "base/TempFiles.h"
#include "search/CQVFindInFolderThread.h"
#include "search/CQVReplaceInFolderThread.h"

namespace {

struct Discard : IQVFindInFolderOutput {
    void Append(const std::wstring&) override {}
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    SetTempFileListFolder(argv[1]);
    QV_FIND_IN_FOLDER_REQUEST request;
    request.job = QV_GREP_REPLACE_FOLDER;
    request.condition.Text = L"foo";
    request.condition.Folder = argv[2];
    request.condition.FileTypes = L"*.txt";
    request.condition.SubFolder = 1;
    request.replacement = L"bar";
    request.output = std::make_shared<Discard>();
    const std::wstring started = std::wstring(argv[1]) + L"started";
    CloseHandle(CreateFileW(started.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    CQVReplaceInFolderThread job(nullptr);
    job.Run(request);
    return job.GetCounts().matchedFiles > 0 ? 0 : 1;
}
