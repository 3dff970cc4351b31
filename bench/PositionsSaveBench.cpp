// Saving the caret positions when one window changed one position: a file of 250 entries (the
// reference) against 25,000, in the same run. Nobody else writes the file meanwhile, so the save
// writes what the store holds without reading the file again: what grows with the file is only
// the text written. Then the same when another Vemo saved the file just before: the save reads
// the file again and merges it with what it holds, at both sizes.
//   cmake --build build/x64 --target PositionsSaveBench
//   bash tools/wine-run.sh build/x64/bench/PositionsSaveBench.exe
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include "bench/BenchSupport.h"
#include "document/CQVFileLastData.h"
#include "settings/CQVProfile.h"

namespace {

// Writes a file of `entries` positions, all used recently.
std::wstring WritePositionsFile(size_t entries, const std::wstring& folder)
{
    const std::wstring ini = folder + L"\\FileLastData" + std::to_wstring(entries) + L".ini";
    DeleteFileW(ini.c_str());
    CQVProfile writer;
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    writer.WriteInt(L"FileLastData", L"Count", static_cast<int>(entries), ini.c_str());
    for (size_t i = 0; i < entries; ++i) {
        const std::wstring key = L"Item" + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i) + L".Path";
        const std::wstring path = L"C:\\work\\file" + std::to_wstring(i) + L".txt";
        writer.WriteString(L"FileLastData", key.c_str(), path.c_str(), ini.c_str());
        // Used recently: none of them is old enough to be dropped.
        const std::wstring timeKey = key.substr(0, key.size() - 4) + L"AccessTime";
        writer.WriteBinary(L"FileLastData", timeKey.c_str(), &now, static_cast<int>(sizeof now), ini.c_str());
    }
    writer.SaveFile(ini.c_str());
    return ini;
}

// Milliseconds of the best save after one position changed, with `entries` in the file.
// otherVemoFirst: another Vemo (a store of its own) saved the file before each timed save.
double SaveMs(size_t entries, const std::wstring& folder, bool otherVemoFirst)
{
    const std::wstring ini = WritePositionsFile(entries, folder);
    CQVFileLastData store(ini);
    store.Load();
    CQVFileLastData other(ini);
    other.Load();
    int32_t line = 1;
    if (store.GetEntries().size() != entries)
        std::printf("the file holds %zu entries, not %zu\n", store.GetEntries().size(), entries);
    double best = 1e30;
    for (int i = 0; i < 15; ++i) {
        if (otherVemoFirst) {
            other.Update(L"C:\\work\\file9.txt", ++line, 1, 1, 0);
            other.Save();
        }
        best = std::min(best, bench::BestMs(1, [&] {
            store.Update(L"C:\\work\\file7.txt", ++line, 1, 1, 0);
            store.Save();
        }));
    }
    QV_FILE_LAST_DATA found;
    if (otherVemoFirst && !store.Find(L"C:\\work\\file9.txt", found))
        std::printf("the other Vemo's change was lost\n");
    CQVProfile::GetInstance()->CloseFile(ini.c_str());
    DeleteFileW(ini.c_str());
    return best;
}

}  // namespace

int main()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"VemoPositionsSaveBench";
    CreateDirectoryW(folder.c_str(), nullptr);
    const double reference = SaveMs(250, folder, false);
    const double large = SaveMs(25000, folder, false);
    std::printf("save after one change, 250 entries (reference): %.2f ms\n", reference);
    std::printf("save after one change, 25000 entries: %.2f ms, %.1fx the reference (100x the entries)\n", large,
                large / reference);
    const double merged = SaveMs(250, folder, true);
    const double mergedLarge = SaveMs(25000, folder, true);
    std::printf("save after another Vemo saved, 250 entries: %.2f ms, %.1fx the reference\n", merged,
                merged / reference);
    std::printf("save after another Vemo saved, 25000 entries: %.2f ms, %.1fx the reference, %.1fx the 250-entry merge "
                "(100x the entries)\n",
                mergedLarge, mergedLarge / reference, mergedLarge / merged);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
