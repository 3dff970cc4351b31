// Reading and writing large Japanese text files: detection, loading into lines, writing back,
// against one system conversion of the whole text as the baseline. Prints figures only.
//   bash tools/wine-run.sh build/x64/bench/TextFileBench.exe [scale [sjis|utf8|warm]]
//   (scale 1 = 80 MB Shift_JIS and 100 MB UTF-8, generated in %TEMP% and deleted afterwards)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/GapBuffer.h"
#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "platform/WideFormat.h"
#include "text/CQVLine.h"
#include "text/CharCode.h"
#include "text/CodeConv.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

namespace {

template <class... Args>
void PrintText(QV_WFORMAT<Args...> format, const Args&... args)
{
    std::fputws(FormatText(format, args...).c_str(), stdout);
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Seconds of this thread's processor time (user and kernel, page faults included). On a machine
// shared with other work the wall clock wanders; this does not.
double ThreadSeconds()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (value(kernel) + value(user)) / 1e7;
}

// Wall-clock and processor time of one measured stretch.
struct Stopwatch {
    Clock::time_point wall0 = Clock::now();
    double cpu0 = ThreadSeconds();
    double wall = 0, cpu = 0;
    void Stop()
    {
        wall = Seconds(wall0, Clock::now());
        cpu = ThreadSeconds() - cpu0;
    }
};

std::wstring TempPath(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

void Run(const wchar_t* label, int code, UINT codePage, uint64_t size)
{
    const double mb = 1024.0 * 1024.0;
    std::wstring path = TempPath(L"vemo_bench_read.txt");
    std::wstring outPath = TempPath(L"vemo_bench_write.txt");
    bench::ProseGenerator prose;
    if (!bench::GenerateFile(path, codePage, size, [&] { return prose.Line(36 + prose.Next() % 9); })) {
        PrintText(L"%ls: cannot create the test file\n", label);
        return;
    }
    PrintText(L"\n== %ls ==\n", label);

    // The code page 932 tables are built once per process on first use; time that apart.
    {
        auto t0 = Clock::now();
        Cp932DecodeRoundTrip(0x82A0);
        auto t1 = Clock::now();
        static bool shown = false;
        if (!shown)
            PrintText(L"code page 932 tables (once per process): %.1f ms\n", Seconds(t0, t1) * 1e3);
        shown = true;
    }

    // Detection alone, on the sample the reader looks at.
    {
        FileR file;
        file.Open(path.c_str());
        TextFileR probe;
        size_t sample = file.GetSize() < TextFileR::kSampleSize ? static_cast<size_t>(file.GetSize())
                                                                : TextFileR::kSampleSize;
        auto t0 = Clock::now();
        int id = probe.DetectCharCode(0, file.GetView(), sample);
        auto t1 = Clock::now();
        PrintText(L"detection: id %d (expected %d) in %.1f us\n", id, code, Seconds(t0, t1) * 1e6);
    }

    // The whole file into lines, as the document loader does it.
    GapBufferObj<CQVLine>* lines = new GapBufferObj<CQVLine>;
    bench::PeakSampler sampler;
    sampler.Start();
    Stopwatch read;
    TextFileR reader;
    if (!reader.Open(path.c_str())) {
        PrintText(L"cannot open: error %lu\n", reader.GetError());
        sampler.Stop();
        delete lines;
        return;
    }
    const uint64_t fileBytes = reader.GetFile().GetSize();
    wchar_t* buffer = reader.GetScratch(TextFileR::kLineBufferUnits);
    uint64_t units = 0;
    bool continuing = false;
    while (reader.GetStatus() != 0) {
        int32_t eol;
        size_t n = reader.ReadBuf(buffer, TextFileR::kLineBufferUnits, eol);
        if (continuing) {
            CQVLine* last = (*lines)[lines->GetSize() - 1];
            last->Append(buffer, static_cast<uint32_t>(n));
            last->SetEol(eol);
        } else {
            lines->Append(new CQVLine(buffer, static_cast<uint32_t>(n), eol));
        }
        continuing = reader.GetStatus() == 2;
        units += n;
    }
    read.Stop();
    size_t peak = sampler.Stop();
    const double utf16Bytes = static_cast<double>(units) * 2;
    PrintText(L"read into lines: %u lines, %.1f MB in %.3f s (processor %.3f s) = %.1f MB/s; peak %.1f MB = %.2f x the "
            L"UTF-16 size (%.1f MB)\n",
            lines->GetSize(), fileBytes / mb, read.wall, read.cpu, fileBytes / mb / read.wall, peak / mb,
            peak / utf16Bytes, utf16Bytes / mb);

    // Baseline: one system conversion of the whole buffer.
    {
        const char* bytes = reinterpret_cast<const char*>(reader.GetFile().GetView());
        int length = static_cast<int>(fileBytes);
        Stopwatch base;
        int need = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
        std::wstring all(static_cast<size_t>(need), L'\0');
        MultiByteToWideChar(codePage, 0, bytes, length, all.data(), need);
        base.Stop();
        PrintText(L"baseline MultiByteToWideChar: %.3f s (processor %.3f s) = %.1f MB/s; reading runs at %.2f x the "
                L"baseline by the clock, %.2f x by processor time (target >= 0.5)\n",
                base.wall, base.cpu, fileBytes / mb / base.wall, base.wall / read.wall, base.cpu / read.cpu);
    }
    reader.Close();

    // Writing the lines back, against one WideCharToMultiByte call over the same text.
    {
        Stopwatch write;
        TextFileW writer(code);
        bool ok = writer.Open(outPath.c_str()) && writer.CreateWriter();
        const uint32_t count = lines->GetSize();
        for (uint32_t i = 0; ok && i < count; ++i) {
            CQVLine* line = (*lines)[i];
            writer.Write(line->GetText(), line->GetLength());
            if (i + 1 < count && line->GetEol() != QV_EOL_NONE)
                writer.WriteEol(GetEolText(line->GetEol()), static_cast<size_t>(GetEolLength(line->GetEol())));
        }
        ok = writer.Close() && ok;
        write.Stop();

        std::wstring all;
        all.reserve(static_cast<size_t>(units) + count * 2);
        for (uint32_t i = 0; i < count; ++i) {
            CQVLine* line = (*lines)[i];
            all.append(line->GetText(), line->GetLength());
            all.append(GetEolText(line->GetEol()));
        }
        Stopwatch base;
        int need = WideCharToMultiByte(codePage, 0, all.data(), static_cast<int>(all.size()), nullptr, 0, nullptr,
                                       nullptr);
        std::string bytes(static_cast<size_t>(need), '\0');
        WideCharToMultiByte(codePage, 0, all.data(), static_cast<int>(all.size()), bytes.data(), need, nullptr, nullptr);
        base.Stop();
        PrintText(L"write lines: %ls, %.3f s (processor %.3f s) = %.1f MB/s; baseline WideCharToMultiByte %.3f s "
                L"(processor %.3f s); writing runs at %.2f x the baseline by the clock, %.2f x by processor time "
                L"(target >= 0.5)\n",
                ok ? L"ok" : L"FAILED", write.wall, write.cpu, fileBytes / mb / write.wall, base.wall, base.cpu,
                base.wall / write.wall, base.cpu / write.cpu);
    }
    delete lines;
    DeleteFileW(path.c_str());
    DeleteFileW(outPath.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    double scale = argc > 1 ? atof(argv[1]) : 1.0;
    if (scale <= 0)
        scale = 1.0;
    // Which files: "sjis" or "utf8" alone, "warm" reads Shift_JIS twice (the second time with the
    // pool's blocks already taken from the system); by default both files, each in a process of
    // its own, so that the second file's memory is not counted from a pool that still holds the
    // first file's freed blocks.
    const char* which = argc > 2 ? argv[2] : "";
    if (!*which) {
        const std::wstring arg = std::to_wstring(scale);
        return bench::RunSelf(arg + L" sjis") == 0 && bench::RunSelf(arg + L" utf8") == 0 ? 0 : 1;
    }
    g_pSmallObjectPool = new CQVSmallObjectPool;
    CreateStartupSizeClasses(g_pSmallObjectPool);  // as the main routine sets the pool up
    const uint64_t sjisSize = static_cast<uint64_t>(80.0 * 1024 * 1024 * scale);
    const uint64_t utf8Size = static_cast<uint64_t>(100.0 * 1024 * 1024 * scale);
    if (strcmp(which, "utf8") != 0)
        Run(L"Shift_JIS", QV_CP_SJIS, 932, sjisSize);
    if (strcmp(which, "warm") == 0)
        Run(L"Shift_JIS, warm pool", QV_CP_SJIS, 932, sjisSize);
    if (strcmp(which, "sjis") != 0 && strcmp(which, "warm") != 0)
        Run(L"UTF-8", QV_CP_UTF8_PAGE, CP_UTF8, utf8Size);
    return 0;
}
