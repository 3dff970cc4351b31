// Folder search over a generated tree of Japanese prose: the time of a plain word and of a
// regular expression, the time to the first result line, and the memory the search takes.
//   FolderSearchBench --make ROOT MB      writes ROOT\mixed (Shift_JIS, EUC-JP, UTF-8 with and
//                                          without a byte-order mark, UTF-16) and ROOT\utf8 (the
//                                          same texts in UTF-8), about MB megabytes each
//   FolderSearchBench --make-big ROOT MB  writes ROOT\big.txt, one UTF-8 file of MB megabytes
//   FolderSearchBench FOLDER TEXT REGEX [THREADS]
//                                          searches FOLDER and its sub-folders for TEXT (REGEX 1:
//                                          a regular expression) and prints its figures; THREADS:
//                                          the threads that search the files (default: by cores)
//   FolderSearchBench --read FOLDER       opens, reads whole and closes every file of the tree
//                                          through the system's calls, searching nothing: the
//                                          floor under any folder search on this system
// bench/folder-search-vs-grep.sh runs it beside grep -rn and rg -n -j1 in one run and prints
// the ratios per MB, of the time on the clock and of the processor time.
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include "bench/BenchSupport.h"
#include "search/CQVFindInFolderThread.h"
#include "search/FolderWalk.h"

namespace {

const wchar_t kWord[] = L"予定表";

struct CountingOutput : IQVFindInFolderOutput {
    double start = 0;
    double first = -1;  // seconds to the first result line
    size_t lines = 0;
    void Append(const std::wstring& text) override
    {
        // The header comes first; the first finding after it is what a user waits for.
        const size_t n = static_cast<size_t>(std::count(text.begin(), text.end(), L'\n'));
        if (lines > 0 && first < 0)
            first = bench::Now() - start;
        lines += n;
    }
};

// The processor time of the process (the search's threads and the walk's), in and out of the
// kernel: on a machine that other work keeps busy it swings far less than the time on the clock.
double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto seconds = [](const FILETIME& t) {
        return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

int Make(const std::wstring& root, int megabytes)
{
    const UINT codes[] = {932, 20932, CP_UTF8, CP_UTF8, 1200};
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\mixed").c_str(), nullptr);
    CreateDirectoryW((root + L"\\utf8").c_str(), nullptr);
    bench::ProseGenerator prose(7);
    const uint64_t fileBytes = 256 * 1024;
    const int files = megabytes * 4;
    for (int i = 0; i < files; ++i) {
        const std::wstring sub = L"\\d" + std::to_wstring(i / 64);
        CreateDirectoryW((root + L"\\mixed" + sub).c_str(), nullptr);
        CreateDirectoryW((root + L"\\utf8" + sub).c_str(), nullptr);
        std::wstring text;
        size_t lineNo = 0;
        while (text.size() * 2 < fileBytes) {
            std::wstring line = prose.NovelLine();
            if (++lineNo % 997 == 0)
                line += kWord;
            text += line + L"\r\n";
        }
        const UINT code = codes[i % 5];
        std::string bytes;
        if (code == 1200) {
            bytes.assign("\xFF\xFE", 2);
            bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        } else {
            bytes = (i % 5 == 3 ? std::string("\xEF\xBB\xBF") : std::string()) + bench::Encode(text, code);
        }
        const std::wstring name = sub + L"\\f" + std::to_wstring(i) + L".txt";
        if (!bench::WriteAll(root + L"\\mixed" + name, bytes) ||
            !bench::WriteAll(root + L"\\utf8" + name, bench::Encode(text, CP_UTF8)))
            return 1;
    }
    return 0;
}

// One file of the given size in UTF-8, written a few megabytes at a time.
int MakeBig(const std::wstring& root, int megabytes)
{
    CreateDirectoryW(root.c_str(), nullptr);
    HANDLE file = CreateFileW((root + L"\\big.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    bench::ProseGenerator prose(11);
    const uint64_t want = static_cast<uint64_t>(megabytes) * 1024 * 1024;
    uint64_t written = 0;
    size_t lineNo = 0;
    bool ok = true;
    while (ok && written < want) {
        std::wstring text;
        while (text.size() < 2 * 1024 * 1024) {
            std::wstring line = prose.NovelLine();
            if (++lineNo % 997 == 0)
                line += kWord;
            text += line + L"\r\n";
        }
        const std::string bytes = bench::Encode(text, CP_UTF8);
        DWORD done = 0;
        ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
        written += done;
    }
    CloseHandle(file);
    return ok ? 0 : 1;
}

int Search(const std::wstring& folder, const std::wstring& text, int regex, unsigned threads)
{
    QV_FIND_IN_FOLDER_REQUEST request;
    request.condition.Text = text;
    request.condition.Folder = folder;
    request.condition.FileTypes = L"*.*";
    request.condition.SubFolder = 1;
    request.condition.MatchCase = 1;
    request.condition.Regexp = regex;
    auto output = std::make_shared<CountingOutput>();
    request.output = output;
    CQVFindInFolderThread job;
    job.SetSearchThreads(threads);
    bench::PeakSampler peak;
    peak.Start();
    const double cpuStart = ProcessCpuSeconds();
    output->start = bench::Now();
    job.Run(request);
    const double seconds = bench::Now() - output->start;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const size_t memory = peak.Stop();
    std::printf("search %.1f ms first %.1f ms hits %d files %d memory %zu KB cpu %.1f ms working set %zu KB\n",
                seconds * 1000, output->first * 1000, int(job.GetCounts().hits), int(job.GetCounts().searchedFiles),
                memory / 1024, cpu * 1000, peak.WorkingSetGrowth() / 1024);
    return 0;
}

struct ReadingVisitor : IQVFolderVisitor {
    std::string buffer = std::string(8 << 20, '\0');
    size_t bytes = 0;
    void OnFile(const std::wstring& path, const std::wstring&) override
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        DWORD got = 0;
        while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got)
            bytes += got;
        CloseHandle(file);
    }
};

int ReadTree(const std::wstring& folder)
{
    ReadingVisitor visitor;
    const CQVFolderFilter filter(L"*.*", L"");
    const double cpuStart = ProcessCpuSeconds();
    const double start = bench::Now();
    WalkFolderTree(folder, true, filter, visitor);
    std::printf("read %.1f ms bytes %zu cpu %.1f ms\n", (bench::Now() - start) * 1000, visitor.bytes,
                (ProcessCpuSeconds() - cpuStart) * 1000);
    return 0;
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc == 4 && std::wstring(argv[1]) == L"--make")
        return Make(argv[2], _wtoi(argv[3]));
    if (argc == 4 && std::wstring(argv[1]) == L"--make-big")
        return MakeBig(argv[2], _wtoi(argv[3]));
    if (argc == 3 && std::wstring(argv[1]) == L"--read")
        return ReadTree(argv[2]);
    if (argc == 4 || argc == 5)
        return Search(argv[1], argv[2], _wtoi(argv[3]), argc == 5 ? static_cast<unsigned>(_wtoi(argv[4])) : 0);
    std::fprintf(stderr, "FolderSearchBench --make ROOT MB | --make-big ROOT MB | --read FOLDER | FOLDER TEXT REGEX [THREADS]\n");
    return 2;
}
