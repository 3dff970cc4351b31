// Figures for the ini store on a large settings file: first load, cached lookups, and a flush
// after many changes, in milliseconds. Then a damaged list block (a count of 99999999 over
// millions of short lines) at two sizes a hundred times apart: load time against reading and
// splitting the same bytes, peak memory against the file's size. Nothing is checked.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"

using bench::Ms;

namespace {

// The least any reader of the file does: read its bytes a block at a time and find its lines.
size_t CountLines(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    std::vector<char> block(1 << 16);
    size_t lines = 0;
    DWORD got = 0;
    while (ReadFile(h, block.data(), DWORD(block.size()), &got, nullptr) && got > 0)
        lines += size_t(std::count(block.begin(), block.begin() + got, '\n'));
    CloseHandle(h);
    return lines;
}

// A list block whose count says far more than the file holds, over short lines filling bytes.
void DamagedListBlock(const std::wstring& path, size_t bytes)
{
    std::string text = "[s]\r\nk=v\r\n:List@99999999\r\n";
    text.reserve(bytes + 16);
    for (size_t i = 0; text.size() < bytes; ++i)
        text += "w" + std::to_string(i % 10) + "\r\n";
    text += "[t]\r\nkey=kept\r\n";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD put = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr);
    CloseHandle(h);
}

void ListBlockFigures(const std::wstring& path)
{
    double perMb[2] = {};
    const size_t sizes[2] = {160u << 10, 16u << 20};
    for (int i = 0; i < 2; ++i) {
        DamagedListBlock(path, sizes[i]);
        const double reference = bench::BestMs(3, [&] { CountLines(path); });
        bench::PeakSampler peak;
        peak.Start();
        const double load = bench::BestMs(3, [&] {
            CQVProfile profile;
            profile.LoadFile(path.c_str());
            profile.CloseFile(path.c_str());
        });
        const size_t grown = peak.Stop();
        perMb[i] = load / (double(sizes[i]) / 1048576.0);
        std::printf("damaged list block, %zu KB: load %.1f times reading its lines, peak memory %.2f times its size\n",
                    sizes[i] >> 10, load / std::max(reference, 0.001), double(grown) / double(sizes[i]));
    }
    std::printf("damaged list block: load cost per MB at 100 times the size is %.2f times the small file's\n",
                perMb[1] / std::max(perMb[0], 0.000001));
}

}  // namespace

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

    ListBlockFigures(path);
    DeleteFileW(path.c_str());
    return 0;
}
