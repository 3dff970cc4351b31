// Usage: TagsLoadStandin <folder>
// Reads "<folder>\tags" as the editor does and ends with the growth of its working set at its
// highest while reading, in KiB, over what it was before: a process of its own, so that no earlier
// work has raised the peak already. The mapped file's pages count as well as the program's own.
// Ends with ~0 when the file could not be read.
#include <windows.h>
#include <psapi.h>
#include <string>
#include "search/CQVTags.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return -1;
    PROCESS_MEMORY_COUNTERS before{};
    before.cb = sizeof before;
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    CQVTags tags;
    if (!tags.Load(argv[1]))
        return -1;
    PROCESS_MEMORY_COUNTERS after{};
    after.cb = sizeof after;
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    const SIZE_T peak = after.PeakWorkingSetSize > before.WorkingSetSize ? after.PeakWorkingSetSize - before.WorkingSetSize : 0;
    return static_cast<int>(peak / 1024);
}
