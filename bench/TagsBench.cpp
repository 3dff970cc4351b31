// Reading a large tag file: time and peak memory of CQVTags::Load against reading the same file
// line by line through the same decoder and throwing each line away (what any reader of the file
// pays at least), for a tag file as ctags writes it and for one of one-character lines, at two
// sizes (the cost must grow with the file, not faster). Prints figures only.
// Usage: TagsBench.exe [megabytes of the larger file, 32 by default]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "search/CQVTags.h"
#include "text/CQVTextFileLines.h"

namespace {

using bench::Now;

std::wstring MakeFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"vemo_tags_bench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok;
}

// Lines as ctags writes them for a C++ tree: functions, members, prototypes and classes with
// their scopes, about 70 bytes a line.
std::string RealTags(size_t bytes)
{
    std::string text = "!_TAG_FILE_FORMAT\t2\t/extended format/\n!_TAG_FILE_SORTED\t1\t/0=unsorted/\n";
    static const char* const kinds[] = {"f", "m", "p", "c", "v"};
    for (size_t n = 0; text.size() < bytes; ++n) {
        const std::string id = std::to_string(n);
        const char* kind = kinds[n % 5];
        text += "Name" + id + "\tsrc\\part" + std::to_string(n / 400) + "\\file" + std::to_string(n / 40) + ".cpp\t" +
                std::to_string(1 + n % 3000) + ";\"\t" + kind + "\tclass:ns::Widget" + std::to_string(n / 25) +
                "\ttyperef:typename:int\n";
    }
    return text;
}

std::string OneCharacterLines(size_t bytes)
{
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += "a\n";
    return text;
}

struct Figures {
    double seconds = 0;
    size_t workingSet = 0;  // peak growth, the mapped file's pages included
    size_t committed = 0;   // peak growth of the private memory
};

// The fastest of three runs; the peaks of the last.
template <class Work>
Figures Measure(Work work)
{
    Figures figures;
    figures.seconds = 1e30;
    for (int run = 0; run < 3; ++run) {
        bench::PeakSampler sampler;
        sampler.Start();
        const double start = Now();
        work();
        figures.seconds = std::min(figures.seconds, Now() - start);
        figures.committed = sampler.Stop();
        figures.workingSet = sampler.WorkingSetGrowth();
    }
    return figures;
}

// Seconds per megabyte of the tag model's reading, and its figures against the plain reading.
double Run(const char* label, const std::wstring& folder, const std::string& bytes)
{
    const double mb = 1024.0 * 1024.0;
    const std::wstring path = folder + L"\\tags";
    if (!WriteBytes(path, bytes)) {
        std::printf("%s: cannot write the tag file\n", label);
        return 0;
    }
    size_t lines = 0;
    const Figures plain = Measure([&] {
        CQVTextFileLines reader;
        reader.Open(path, CQVTags::kMaxFileBytes);
        std::wstring line;
        lines = 0;
        while (reader.Next(line))
            ++lines;
    });
    size_t items = 0;
    const Figures tags = Measure([&] {
        CQVTags loaded;
        loaded.Load(folder);
        items = loaded.GetCount();
    });
    std::printf("%s, %.1f MB, %zu lines, %zu items:\n", label, bytes.size() / mb, lines, items);
    std::printf("  time: plain reading %.3f s, tags %.3f s = %.2f x the plain reading\n", plain.seconds,
                 tags.seconds, tags.seconds / plain.seconds);
    std::printf("  peak working set: plain reading %.2f x the file, tags %.2f x the file (bound 4)\n",
                 plain.workingSet / double(bytes.size()), tags.workingSet / double(bytes.size()));
    std::printf("  peak private memory: plain reading %.2f x the file, tags %.2f x the file\n",
                 plain.committed / double(bytes.size()), tags.committed / double(bytes.size()));
    return tags.seconds / (bytes.size() / mb);
}

}  // namespace

int main(int argc, char** argv)
{
    size_t megabytes = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 32;
    megabytes = std::clamp<size_t>(megabytes, 4, 60);
    const size_t large = megabytes << 20;
    const size_t small = large / 4;
    const std::wstring folder = MakeFolder();
    struct Kind {
        const char* label;
        std::string (*make)(size_t);
    } kinds[] = {{"tag file as ctags writes it", RealTags}, {"one-character lines", OneCharacterLines}};
    for (const Kind& kind : kinds) {
        const double perSmall = Run(kind.label, folder, kind.make(small));
        const double perLarge = Run(kind.label, folder, kind.make(large));
        if (perSmall > 0)
            std::printf("  time per MB at four times the size: %.2f x (1 = linear)\n\n", perLarge / perSmall);
    }
    DeleteFileW((folder + L"\\tags").c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
