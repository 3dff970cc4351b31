// Figures for the formats: listing 100 registered files (two keys each), loading them all in
// full, and a save without changes. Prints milliseconds; nothing is checked.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"

#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "platform/WideFormat.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"

using bench::Ms;

// Builds its own input in a folder under the temp path, then times one manager over it in a fixed
// order. Listing must come first because the later loops walk the registered list, and saving
// follows loading so that it meets formats already read and not modified. The files go away only
// after the manager has been destroyed.
int main()
{
    g_pSmallObjectPool = new CQVSmallObjectPool;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"vemo-format-bench\\";
    // CreateDirectoryW makes one level per call, so parents come first. A folder left by an
    // earlier run just makes the call fail, and the result is ignored.
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"Format").c_str(), nullptr);
    CreateDirectoryW((folder + L"Format\\Registered").c_str(), nullptr);

    // A realistic file: keywords, colours and rules.
    std::string body = "[Display]\r\nTabWidth=4\r\n[Keyword1]\r\nCase=1\r\n:List@2000\r\n";
    for (int i = 0; i < 2000; ++i)
        body += "keyword" + std::to_string(i) + "\r\n";
    body += "[Color]\r\n";
    // Numbers below 10 get a leading zero, so the keys run from Item00 to Item56.
    for (int i = 0; i < 57; ++i)
        body += "Item" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=000000FFFAFAFF0001000000\r\n";
    for (int n = 0; n < 100; ++n) {
        const std::wstring name = FormatText(L"Registered%02d.ini", n);
        bench::WriteAll(folder + L"Format\\Registered\\" + name,
                        "[Config]\r\nName=Format" + std::to_string(n) + "\r\nExt=e" + std::to_string(n) + "\r\n" + body);
    }

    CQVProfile profile;
    {
        CQVFormatManager manager(&profile, folder);
        auto t = std::chrono::steady_clock::now();
        manager.LoadRegistered();
        std::printf("list 100 formats: %.1f ms\n", Ms(t));
        // Restarting the clock after the print keeps console output out of the next figure.
        t = std::chrono::steady_clock::now();
        for (int n = 0; n < manager.GetRegisteredCount(); ++n)
            manager.GetRegistered(n)->Load();
        std::printf("load 100 formats (2000 keywords each): %.1f ms\n", Ms(t));
        t = std::chrono::steady_clock::now();
        for (int n = 0; n < manager.GetRegisteredCount(); ++n)
            manager.GetRegistered(n)->Save();
        std::printf("save 100 unchanged formats: %.1f ms\n", Ms(t));
        t = std::chrono::steady_clock::now();
        // e99 is the Ext written for n = 99. The figure is the total, so 50 ms would mean 0.5
        // microseconds a call.
        for (int i = 0; i < 100000; ++i)
            manager.GetFormatForFile(L"e99");
        std::printf("100000 look-ups of the last extension: %.1f ms\n", Ms(t));
    }
    for (int n = 0; n < 100; ++n) {
        const std::wstring name = FormatText(L"Registered%02d.ini", n);
        DeleteFileW((folder + L"Format\\Registered\\" + name).c_str());
    }
    // RemoveDirectoryW takes only empty folders, hence innermost first.
    RemoveDirectoryW((folder + L"Format\\Registered").c_str());
    RemoveDirectoryW((folder + L"Format").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
