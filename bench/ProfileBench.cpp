// Figures for the ini store on a large settings file: first load, cached lookups, and a flush
// after many changes. Prints milliseconds; nothing is checked.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"

#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"

using bench::Ms;

int main()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"vemo-profile-bench.ini";
    DeleteFileW(path.c_str());

    const int sections = 200, keys = 100, listLines = 20000;
    {
        CQVProfile writer;
        for (int s = 0; s < sections; ++s)
            for (int k = 0; k < keys; ++k)
                writer.WriteString((L"Section" + std::to_wstring(s)).c_str(), (L"Key" + std::to_wstring(k)).c_str(),
                                   (L"C:\\文書\\フォルダ" + std::to_wstring(s * keys + k) + L"\\file.txt").c_str(),
                                   path.c_str());
        std::vector<std::wstring> list;
        for (int i = 0; i < listLines; ++i)
            list.push_back(L"D:\\work\\project\\src\\file" + std::to_wstring(i) + L".cpp");
        writer.WriteList(L"History", list, path.c_str());
        auto t = std::chrono::steady_clock::now();
        writer.Flush();
        std::printf("first write of %d keys and %d list lines: %.1f ms\n", sections * keys, listLines, Ms(t));
    }

    CQVProfile profile;
    auto t = std::chrono::steady_clock::now();
    profile.LoadFile(path.c_str());
    std::printf("load: %.1f ms\n", Ms(t));

    const int lookups = 1000000;
    t = std::chrono::steady_clock::now();
    size_t found = 0;
    for (int i = 0; i < lookups; ++i) {
        const int s = i % sections, k = (i / sections) % keys;
        found += profile.GetString(FormatText(L"Section%d", s).c_str(), FormatText(L"Key%d", k).c_str(), path.c_str()) !=
                 nullptr;
    }
    std::printf("%d cached lookups (%zu found): %.1f ms\n", lookups, found, Ms(t));

    t = std::chrono::steady_clock::now();
    profile.Flush();
    std::printf("flush with nothing changed: %.3f ms\n", Ms(t));

    for (int i = 0; i < 1000; ++i)
        profile.WriteInt(L"Section7", (L"Key" + std::to_wstring(i % keys)).c_str(), i, path.c_str());
    t = std::chrono::steady_clock::now();
    profile.Flush();
    std::printf("flush after 1000 changes: %.1f ms\n", Ms(t));

    DeleteFileW(path.c_str());
    return 0;
}
