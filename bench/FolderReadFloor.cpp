// The floor under any folder search on this system: a plain Windows program that walks a tree
// and reads every file whole, searching nothing, with no code of the editor in the way.
//   FolderReadFloor FOLDER [THREADS]
// THREADS 1 (the default): the walk and the reads take turns on one thread, as grep reads.
// More: the walk lists the files on this thread, then that many threads open, read and close them
// side by side, each taking the next file as it is free. Prints "read MS files N bytes N cpu MS" (cpu: the process's processor time).
// Each folder is listed as a search lists it (basic information, large fetches); links and
// junctions are left out, and each file is read with one open and as few reads as its size
// allows, into one buffer per thread that only grows.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

double Now()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

struct FileToRead {
    std::wstring path;
    uint64_t size = 0;  // as listed
};

// Reads one file whole into buffer (grown to the listed size, and on when the file grew since);
// the bytes read.
uint64_t ReadWhole(const FileToRead& file, std::vector<char>& buffer)
{
    HANDLE handle = CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    // One byte more than listed, so that a file read whole ends with one short read.
    // A longer file is read in pieces of 64 MB.
    const uint64_t want = std::min<uint64_t>(file.size + 1, 64u << 20);
    if (buffer.size() < want)
        buffer.resize(static_cast<size_t>(want));
    uint64_t total = 0;
    DWORD got = 0;
    while (ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got) {
        total += got;
        if (got < buffer.size())
            break;
    }
    CloseHandle(handle);
    return total;
}

// The walk: every file under root, in the order a folder search visits them, handed to visit.
template <typename Visit>
void Walk(const std::wstring& root, Visit&& visit)
{
    std::vector<std::wstring> folders{root};
    while (!folders.empty()) {
        const std::wstring folder = std::move(folders.back());
        folders.pop_back();
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        std::vector<std::wstring> subFolders;
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                subFolders.push_back(folder + L"\\" + name);
            else
                visit(FileToRead{folder + L"\\" + name,
                                 (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
        } while (FindNextFileW(find, &data));
        FindClose(find);
        folders.insert(folders.end(), subFolders.rbegin(), subFolders.rend());
    }
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "FolderReadFloor FOLDER [THREADS]\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const int threads = argc == 3 ? _wtoi(argv[2]) : 1;
    if (threads < 1 || threads > 64)
        return 2;
    uint64_t files = 0, bytes = 0;
    const double cpuStart = ProcessCpuSeconds();
    const double start = Now();
    if (threads == 1) {
        std::vector<char> buffer;
        Walk(root, [&](const FileToRead& file) {
            ++files;
            bytes += ReadWhole(file, buffer);
        });
    } else {
        // The whole list first, then each thread takes the next file as it is free: no thread
        // waits for another, so what is left is the system's cost of opening and reading.
        std::vector<FileToRead> list;
        Walk(root, [&](FileToRead file) { list.push_back(std::move(file)); });
        files = list.size();
        std::atomic<size_t> next{0};
        std::vector<uint64_t> read(static_cast<size_t>(threads), 0);  // each reader its own
        std::vector<std::thread> readers;
        for (int i = 0; i < threads; ++i)
            readers.emplace_back([&list, &next, &read, i] {
                std::vector<char> buffer;
                for (size_t at = next++; at < list.size(); at = next++)
                    read[static_cast<size_t>(i)] += ReadWhole(list[at], buffer);
            });
        for (std::thread& reader : readers)
            reader.join();
        for (uint64_t n : read)
            bytes += n;
    }
    std::printf("read %.1f ms files %llu bytes %llu cpu %.1f ms\n", (Now() - start) * 1000,
                static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes),
                (ProcessCpuSeconds() - cpuStart) * 1000);
    return 0;
}
