// Usage: ReplaceLoopStandin <temporary file list folder> <path> <event name>
// Puts 3000 "a" and 5000 "b" in turn in the file's place through FileReplacement, as a save
// does, and sets the named event after the first; runs until it is killed. Exit code 3 when a
// save failed.
#include <windows.h>
#include <string>
#include "base/TempFiles.h"
#include "document/FileReplacement.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    SetTempFileListFolder(argv[1]);
    HANDLE started = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (!started)
        return 2;
    for (unsigned i = 0;; ++i) {
        const std::string text(i % 2 ? 5000 : 3000, i % 2 ? 'b' : 'a');
        FileReplacement replacement(argv[2]);
        if (!replacement.Begin())
            return 3;
        HANDLE file = CreateFileW(replacement.GetTempPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                  nullptr);
        DWORD written = 0;
        const bool ok = file != INVALID_HANDLE_VALUE &&
                        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                        written == text.size() && FlushFileBuffers(file);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (!ok || !replacement.Commit())
            return 3;
        if (i == 0)
            SetEvent(started);
    }
}
