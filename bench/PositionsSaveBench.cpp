// Saving the caret positions when one window changed one position: a file of 250 entries (the
// reference) against 25,000, in the same run. Nobody else writes the file meanwhile, so the save
// writes what the store holds without reading the file again: what grows with the file is only
// the text written.
//   cmake --build build/x64 --target PositionsSaveBench
//   bash tools/wine-run.sh build/x64/bench/PositionsSaveBench.exe
#include <windows.h>
#include <cstdio>
#include <string>
#include "bench/BenchSupport.h"
#include "document/CQVFileLastData.h"
#include "settings/CQVProfile.h"

namespace {

// Milliseconds of the best save after one position changed, with `entries` in the file.
double SaveMs(size_t entries, const std::wstring& folder)
{
    const std::wstring ini = folder + L"\\FileLastData" + std::to_wstring(entries) + L".ini";
    DeleteFileW(ini.c_str());
    {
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
    }
    CQVFileLastData store(ini);
    store.Load();
    int32_t line = 1;
    if (store.GetEntries().size() != entries)
        std::printf("the file holds %zu entries, not %zu\n", store.GetEntries().size(), entries);
    const double ms = bench::BestMs(15, [&] {
        store.Update(L"C:\\work\\file7.txt", ++line, 1, 1, 0);
        store.Save();
    });
    CQVProfile::GetInstance()->CloseFile(ini.c_str());
    DeleteFileW(ini.c_str());
    return ms;
}

}  // namespace

int main()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"VemoPositionsSaveBench";
    CreateDirectoryW(folder.c_str(), nullptr);
    const double reference = SaveMs(250, folder);
    const double large = SaveMs(25000, folder);
    std::printf("save after one change, 250 entries (reference): %.2f ms\n", reference);
    std::printf("save after one change, 25000 entries: %.2f ms, %.1fx the reference (100x the entries)\n", large,
                large / reference);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
