// Opening and saving large files. For a file it prints the time to the fully loaded document
// beside one MultiByteToWideChar over the same bytes into a warm buffer, the peak private memory
// of the load beside the text's UTF-16 size (also as Windows would count it: less what the system
// itself charges for the load's threads while they run, which differs from one system to another,
// a few pages a thread on Windows and about 1 MB under Wine, and plus the line table's room as it
// is at each sample, committed but not yet written, which Windows counts and Wine does not), the
// time per MB of loading the first eighth, quarter, half and all of the file (a load that is
// linear costs the same per MB), and the time to save it beside one WideCharToMultiByte. Every
// load runs in a fresh process of its own, so no figure is taken after an earlier document gave
// its memory back to the heap or the pool.
// Usage:
//   DocumentLoadBench.exe                    generated Shift_JIS and UTF-8 files of 2.5 M lines
//   DocumentLoadBench.exe [--lines N]        the same with N lines
//   DocumentLoadBench.exe FILE               that file
//   DocumentLoadBench.exe --make FILE MB CP  writes about MB megabytes of novel-like Japanese
//                                            prose in code page CP (for load-vs-iconv.sh)
//   DocumentLoadBench.exe --save FILE [N]    loads FILE once and times its save in N paired rounds
//                                            (5), step by step, beside one WideCharToMultiByte
//   DocumentLoadBench.exe --edit [MB]       loads generated prose of MB (0.8) and of 100 times MB,
//                                            deletes half of its lines (the first half in one step,
//                                            or every other line one step each) or joins every
//                                            other line onto the one above, one step each, and
//                                            prints the memory kept with the undo steps (as a user
//                                            has it) and once they are dropped against the loaded
//                                            text's, and the longest single edit against the median
//   --workers N before any of these          loads decode on at most N worker threads (1 forces
//                                            one, as on a machine with one processor)
#include <windows.h>
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "base/SmallObjectPool.h"
#include "bench/BenchDocument.h"
#include "bench/BenchSupport.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "text/CharCode.h"
#include "text/LineBlock.h"
#include "text/LoadWorkers.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

namespace {

using bench::Now;

// The worker limit of --workers (0: as many as the machine gives), handed on to each child.
int g_workerLimit = 0;

class LoadNotices : public CQVDocumentEventer {
public:
    double first = 0;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    LoadNotices() = default;
    LoadNotices(const LoadNotices&) = delete;
    LoadNotices& operator=(const LoadNotices&) = delete;
    ~LoadNotices() override { CloseHandle(done); }
    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override
    {
        if (kind == QV_LOADPROGRESS_LINES && first == 0)
            first = Now();
        if (kind == QV_LOADPROGRESS_COMPLETE)
            SetEvent(done);
    }
};

// What one load in a process of its own measured. Times in ms, -1 where there is no baseline.
struct LoadResult {
    double bytes = 0, loadMs = 0, firstMs = 0, decodeMs = -1, peakBytes = 0, utf16Bytes = 0, lines = 0, saveMs = 0,
           encodeMs = -1, readerMs = 0, loadCpuMs = 0, settledBytes = 0, lineBytes = 0, closeMs = 0,
           reloadCloseMs = -1, perThreadBytes = 0, mostThreads = 0, windowsPeakBytes = 0;
};

std::string ReadAll(const std::wstring& path)
{
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && size.QuadPart < 0x7FFFFFFF) {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr))
            got = 0;
        bytes.resize(got);
    }
    CloseHandle(h);
    return bytes;
}

// The system code page of a character-code id, 0 when the system has none (UTF-16, UTF-32).
UINT SystemCodePage(int id)
{
    switch (id) {
    case QV_CP_SJIS: return 932;
    case QV_CP_EUCJP: return 20932;
    case QV_CP_UTF8_PAGE: case QV_CP_UTF8_BOM: return CP_UTF8;
    case QV_CP_UTF7_PAGE: return CP_UTF7;
    default: return 0;
    }
}

// Bytes per unit of the code, so that a cut file stays whole units.
size_t UnitBytes(int id)
{
    if (id >= QV_CP_UTF32LE && id <= QV_CP_UTF32BE_BOM)
        return 4;
    if (id >= QV_CP_UTF16LE && id <= QV_CP_UTF16BE_BOM)
        return 2;
    return 1;
}

int DetectCode(const std::wstring& path)
{
    TextFileR probe;
    return probe.Open(path.c_str()) ? probe.GetCharCode() : 0;
}

// One conversion call each way over the whole file into warm buffers (the pages already touched),
// so that the figures are the conversions alone.
void MeasureBaselines(const std::wstring& path, int id, LoadResult& r)
{
    const UINT cp = SystemCodePage(id);
    if (!cp)
        return;
    std::string bytes = ReadAll(path);
    const int units = MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (units <= 0)
        return;
    std::vector<wchar_t> wide(size_t(units), L' ');
    double t0 = Now();
    MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), wide.data(), units);
    r.decodeMs = (Now() - t0) * 1000;
    std::string back(bytes.size() * 2 + 16, ' ');
    t0 = Now();
    const int n = WideCharToMultiByte(cp, 0, wide.data(), units, back.data(), int(back.size()), nullptr, nullptr);
    r.encodeMs = n > 0 ? (Now() - t0) * 1000 : -1;
}

// The child's work: one load of the file, its memory, and one save of it; with reloadClose, also
// the close of a document reloaded once (its first text then lies in the undo history).
int MeasureOne(const std::wstring& path, const std::wstring& resultPath, bool reloadClose)
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);  // as the main routine sets the pool up
    bench::NullHost host;
    SetDocumentHost(&host);
    LoadResult r;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes))
        r.bytes = double((uint64_t(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow);
    const int id = DetectCode(path);
    MeasureBaselines(path, id, r);
    {
        // The reader alone, every line decoded into its buffer and dropped: what the load costs
        // beyond that is making and storing the lines.
        const double t0 = Now();
        TextFileR reader;
        reader.Open(path.c_str());
        wchar_t* buffer = reader.GetScratch(TextFileR::kLineBufferUnits);
        int32_t eol;
        while (reader.GetStatus() != TextFileRPimpl::kStatusEnd)
            reader.ReadBuf(buffer, TextFileR::kLineBufferUnits, eol);
        r.readerMs = (Now() - t0) * 1000;
    }
    const std::wstring saved = path + L".saved";
    {
        auto owned = std::make_unique<CQVDocument>();
        CQVDocument& document = *owned;
        bench::NullArea area;  // a view's area: the load then measures the text's width as for a view
        document.AddArea(&area);
        LoadNotices notices;
        document.AddEventer(&notices);
        // What the system charges for a thread that runs, measured in this process before the
        // load with as many as the load may start, so that the sampler can take off the charge
        // of the load's threads running at each sample. The first threads a process starts and
        // ends cost once more, for good (under Wine about 1 MB), which an editor has paid long
        // before it loads a file: a first round pays it before the base is taken.
        int started = 0;
        bench::RunningThreadsCharge(GetLoadWorkerCount(), started);
        const size_t charge = bench::RunningThreadsCharge(GetLoadWorkerCount(), started);
        r.perThreadBytes = started ? double(charge) / started : 0;
        bench::PeakSampler sampler;
        sampler.AsWindowsCounts(&GetRunningLoadWorkers, size_t(r.perThreadBytes),
                                [&document] { return size_t(document.GetLineTableRoom()) * sizeof(CQVLine*); });
        sampler.Start();
        const double start = Now();
        const double cpu = bench::ProcessSeconds();
        if (FAILED(document.Open(path, {}, 0))) {
            std::fprintf(stderr, "cannot open %ls\n", path.c_str());
            sampler.Stop();
            return 1;
        }
        document.StartLoad();
        WaitForSingleObject(notices.done, INFINITE);
        r.loadMs = (Now() - start) * 1000;
        r.loadCpuMs = (bench::ProcessSeconds() - cpu) * 1000;
        r.settledBytes = double(sampler.Growth());
        r.peakBytes = double(sampler.Stop());
        r.windowsPeakBytes = double(sampler.WindowsPeak());
        r.mostThreads = sampler.MostThreads();
        r.firstMs = (notices.first - start) * 1000;
        const int32_t count = document.GetLineCount();
        double units = 0;
        for (int32_t i = 0; i < count; ++i) {
            units += document.GetLineLength(i) + (i + 1 < count ? GetEolLength(document.GetLineEnd(i)) : 0);
            // The record, the text with its spare units, LF and NUL, and the line's slot.
            r.lineBytes += double(sizeof(CQVLine) + (document.GetLine(i)->GetCapacity() + 2) * sizeof(wchar_t) +
                                  sizeof(CQVLine*));
        }
        r.utf16Bytes = units * 2;
        r.lines = count;
        const double s = Now();
        document.Save(saved, 0, false, 0);
        r.saveMs = (Now() - s) * 1000;
        while (document.GetLoadState() != QV_LOAD_IDLE)
            Sleep(1);
        document.RemoveEventer(&notices);
        document.RemoveArea(&area);
        const double c = Now();
        owned.reset();
        r.closeMs = (Now() - c) * 1000;
    }
    if (reloadClose) {
        auto owned = std::make_unique<CQVDocument>();
        if (FAILED(owned->Open(path, {}, 0)))
            return 1;
        owned->StartLoad();
        while (owned->GetLoadState() != QV_LOAD_IDLE)
            Sleep(1);
        if (FAILED(owned->Reload(0)))
            return 1;
        while (owned->GetLoadState() != QV_LOAD_IDLE)
            Sleep(1);
        const double c = Now();
        owned.reset();
        r.reloadCloseMs = (Now() - c) * 1000;
    }
    DeleteFileW(saved.c_str());
    SetDocumentHost(nullptr);
    g_pSmallObjectPool = nullptr;
    FILE* f = _wfopen(resultPath.c_str(), L"w");
    if (!f)
        return 1;
    std::fprintf(f, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f\n", r.bytes, r.loadMs, r.firstMs,
                 r.decodeMs, r.peakBytes, r.utf16Bytes, r.lines, r.saveMs, r.encodeMs, r.readerMs, r.loadCpuMs,
                 r.settledBytes, r.lineBytes, r.closeMs, r.reloadCloseMs, r.perThreadBytes, r.mostThreads,
                 r.windowsPeakBytes);
    std::fclose(f);
    return 0;
}

// Runs this program again on one file and reads what it measured.
bool MeasureInChild(const std::wstring& path, LoadResult& r, bool reloadClose = false)
{
    const std::wstring resultPath = path + L".result";
    const long code = bench::RunSelf(L"--workers " + std::to_wstring(g_workerLimit) + L" --one \"" + path + L"\" \"" +
                                     resultPath + L"\"" + (reloadClose ? L" reload" : L""));
    if (code != 0)
        std::fprintf(stderr, "the load of %ls in a child process ended with code %ld\n", path.c_str(), code);
    FILE* f = code == 0 ? _wfopen(resultPath.c_str(), L"r") : nullptr;
    bool ok = f && std::fscanf(f, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf",
                               &r.bytes, &r.loadMs, &r.firstMs, &r.decodeMs, &r.peakBytes, &r.utf16Bytes, &r.lines,
                               &r.saveMs, &r.encodeMs, &r.readerMs, &r.loadCpuMs, &r.settledBytes, &r.lineBytes,
                               &r.closeMs, &r.reloadCloseMs, &r.perThreadBytes, &r.mostThreads,
                               &r.windowsPeakBytes) == 18;
    if (f)
        std::fclose(f);
    DeleteFileW(resultPath.c_str());
    return ok;
}

// The first part of the file, cut after the line end nearest below the fraction, in whole units.
bool WritePrefix(const std::string& bytes, double fraction, size_t unit, const std::wstring& path)
{
    size_t cut = size_t(double(bytes.size()) * fraction);
    size_t lf = bytes.rfind('\n', cut);
    if (lf == std::string::npos)
        return false;
    cut = std::min(bytes.size(), (lf / unit + 1) * unit);
    return bench::WriteAll(path, bytes.substr(0, cut));
}

double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void MeasureFile(const std::wstring& path, const wchar_t* label)
{
    const int id = DetectCode(path);
    if (!id) {
        std::fprintf(stderr, "cannot read %ls\n", path.c_str());
        return;
    }
    static const struct {
        const char* name;
        double fraction;
    } kParts[] = {{"first eighth", 0.125}, {"first quarter", 0.25}, {"first half", 0.5}, {"all", 1.0}};
    LoadResult results[4];
    {
        const std::string bytes = ReadAll(path);
        for (int i = 0; i < 3; ++i) {
            const std::wstring part = path + L".part";
            const bool written = WritePrefix(bytes, kParts[i].fraction, UnitBytes(id), part);
            if (!written || !MeasureInChild(part, results[i])) {
                std::fprintf(stderr, "cannot measure the %s of %ls: %s\n", kParts[i].name, path.c_str(),
                             written ? "no figures from its load" : "the part could not be written");
                DeleteFileW(part.c_str());
                return;
            }
            DeleteFileW(part.c_str());
        }
    }
    if (!MeasureInChild(path, results[3], true)) {
        std::fprintf(stderr, "cannot measure %ls\n", path.c_str());
        return;
    }
    const LoadResult& all = results[3];
    std::printf("%ls (character code %d): %.1f MB, %.0f lines, UTF-16 size %.1f MB, %d load workers\n", label, id,
                all.bytes / 1e6, all.lines, all.utf16Bytes / 1e6, GetLoadWorkerCount());
    std::printf("  first notice      %8.1f ms (target <= 50)\n", all.firstMs);
    if (all.decodeMs > 0)
        std::printf("  fully loaded      %8.1f ms  one MultiByteToWideChar %8.1f ms  ratio %.2f\n", all.loadMs,
                    all.decodeMs, Ratio(all.loadMs, all.decodeMs));
    else
        std::printf("  fully loaded      %8.1f ms  (the system has no conversion for this code)\n", all.loadMs);
    std::printf("  processor time    %8.1f ms  of the load, all threads (the memory sampler's included)\n",
                all.loadCpuMs);
    std::printf("  reader alone      %8.1f ms  (decoding every line, keeping none)\n", all.readerMs);
    std::printf("  peak memory       %8.1f MB  UTF-16 size %8.1f MB  ratio %.2f\n", all.peakBytes / 1e6,
                all.utf16Bytes / 1e6, Ratio(all.peakBytes, all.utf16Bytes));
    std::printf("  as Windows counts %8.1f MB  (less %.2f MB a running load thread, at most %.0f at a sample; plus "
                "the line table's room)  ratio %.2f (target <= 2.2)\n",
                all.windowsPeakBytes / 1e6, all.perThreadBytes / 1e6, all.mostThreads,
                Ratio(all.windowsPeakBytes, all.utf16Bytes));
    std::printf("  memory once loaded %7.1f MB  of it the lines %8.1f MB  (records, texts, slots; ratio %.2f)\n",
                all.settledBytes / 1e6, all.lineBytes / 1e6, Ratio(all.settledBytes, all.lineBytes));
    if (all.encodeMs > 0)
        std::printf("  save              %8.1f ms  one WideCharToMultiByte %8.1f ms  ratio %.2f (target <= 1.5)\n",
                    all.saveMs, all.encodeMs, Ratio(all.saveMs, all.encodeMs));
    else
        std::printf("  save              %8.1f ms\n", all.saveMs);
    std::printf("  close             %8.1f ms  (the document and its lines freed)\n", all.closeMs);
    if (all.reloadCloseMs >= 0)
        std::printf("  reload, close     %8.1f ms  (the first text in the undo history too)  ratio %.2f to close\n",
                    all.reloadCloseMs, Ratio(all.reloadCloseMs, all.closeMs));
    const double eighthPerMb = Ratio(results[0].loadMs, results[0].bytes / 1e6);
    for (int i = 0; i < 4; ++i) {
        const double perMb = Ratio(results[i].loadMs, results[i].bytes / 1e6);
        std::printf("  %-14s %7.1f MB %8.1f ms  %6.2f ms/MB  %.2f x the first eighth's%s\n", kParts[i].name,
                    results[i].bytes / 1e6, results[i].loadMs, perMb, Ratio(perMb, eighthPerMb),
                    i == 3 ? " (target <= 1.1)" : "");
    }
    std::fflush(stdout);
}

// The generated files of the runs without a path: a number and a short Japanese text a line.
void MeasureGenerated(const wchar_t* label, const std::wstring& line, long lines, UINT codePage)
{
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH)
        return;
    const std::wstring path = std::wstring(temp) + L"vemo-bench-load.txt";
    std::wstring text;
    text.reserve(size_t(lines) * (line.size() + 8));
    for (long i = 0; i < lines; ++i)
        text += std::to_wstring(i) + line + L"\r\n";
    if (!bench::WriteAll(path, bench::Encode(text, codePage))) {
        std::fprintf(stderr, "cannot write %ls\n", path.c_str());
        return;
    }
    MeasureFile(path, label);
    DeleteFileW(path.c_str());
}

// The steps of a save, each timed on its own in every round: the loss check over all lines, the
// writer alone (output to the null device, so only the encoding and the buffer count), the
// writer into a file, the write through a temporary file that takes the target's place, and the
// whole save. Prints the median of each against one WideCharToMultiByte over the whole text into
// a warm buffer in the same rounds.
int MeasureSave(const std::wstring& path, int rounds)
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    bench::NullHost host;
    SetDocumentHost(&host);
    int status = 0;
    {
        CQVDocument document;
        LoadNotices notices;
        document.AddEventer(&notices);
        if (FAILED(document.Open(path, {}, 0))) {
            std::fprintf(stderr, "cannot open %ls\n", path.c_str());
            return 1;
        }
        document.StartLoad();
        WaitForSingleObject(notices.done, INFINITE);
        while (document.GetLoadState() != QV_LOAD_IDLE)
            Sleep(1);
        const int id = document.GetCharCode();
        const UINT cp = SystemCodePage(id);
        const int32_t count = document.GetLineCount();
        std::wstring all;
        for (int32_t i = 0; i < count; ++i) {
            all.append(document.GetLineText(i), size_t(document.GetLineLength(i)));
            if (i + 1 < count)
                all.append(GetEolText(document.GetLineEnd(i)), size_t(GetEolLength(document.GetLineEnd(i))));
        }
        std::string bytes(all.size() * 4 + 16, ' ');
        const std::wstring target = path + L".saved";
        auto writeLines = [&](const wchar_t* out) {
            TextFileW file(id);
            if (!file.Open(out) || !file.CreateWriter())
                return false;
            // In batches of lines with their line ends, as a save hands them over.
            std::vector<LineToWrite> batch;
            for (int32_t i = 0; i < count; ++i) {
                CQVLine* line = document.GetLine(i);
                const int32_t eol = i + 1 < count ? line->GetEol() : QV_EOL_NONE;
                batch.push_back({line->GetText(), line->GetLength(), GetEolText(eol), size_t(GetEolLength(eol))});
                if (batch.size() == 4096 || i + 1 == count) {
                    file.WriteLines(batch.data(), batch.size());
                    batch.clear();
                }
            }
            return file.Close();
        };
        static const char* const kSteps[] = {"one WideCharToMultiByte", "loss check (CanEncode)",
                                             "writer to NUL", "writer to a file",
                                             "WriteFile (temporary + replace)", "Save"};
        constexpr int kStepCount = 6;
        // Every round times each step once; a step's figure is the median of its rounds, and its
        // ratio the median of the rounds' ratios to the conversion of the same round.
        std::vector<std::vector<double>> ms(kStepCount), cpuMs(kStepCount), ratios(kStepCount);
        for (int round = 0; round < rounds; ++round) {
            for (int step = 0; step < kStepCount; ++step) {
                const double cpu = bench::ProcessSeconds();
                const double t0 = Now();
                bool ok = true;
                switch (step) {
                case 0:
                    ok = !cp || WideCharToMultiByte(cp, 0, all.data(), int(all.size()), bytes.data(), int(bytes.size()),
                                                    nullptr, nullptr) > 0;
                    break;
                case 1: document.CanEncode(0); break;
                case 2: ok = writeLines(L"NUL"); break;
                case 3: ok = writeLines(target.c_str()); break;
                case 4: ok = document.WriteFile(target, 0, 0, true); break;
                case 5: ok = document.Save(target, 0, false, 0) == S_OK; break;
                }
                const double took = (Now() - t0) * 1000;
                if (!ok) {
                    std::fprintf(stderr, "%s failed\n", kSteps[step]);
                    status = 1;
                }
                ms[size_t(step)].push_back(took);
                cpuMs[size_t(step)].push_back((bench::ProcessSeconds() - cpu) * 1000);
                ratios[size_t(step)].push_back(Ratio(took, ms[0].back()));
                DeleteFileW(target.c_str());
            }
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("%ls (character code %d): %d lines, %.1f M units; medians of %d paired rounds\n", path.c_str(), id,
                    count, all.size() / 1e6, rounds);
        for (int step = 0; step < kStepCount; ++step) {
            if (step == 0 && !cp)
                continue;
            std::printf("  %-32s %8.1f ms  processor %8.1f ms", kSteps[step], median(ms[size_t(step)]),
                        median(cpuMs[size_t(step)]));
            if (cp && step > 0)
                std::printf("  %.2f x the conversion", median(ratios[size_t(step)]));
            std::printf("\n");
        }
        document.RemoveEventer(&notices);
    }
    SetDocumentHost(nullptr);
    g_pSmallObjectPool = nullptr;
    return status;
}

// Memory of a loaded document before and after half of its lines are deleted or joined, with the
// undo steps that hold them and once they are dropped, for a contiguous half, for every other line
// and for every other line joined onto the one above. The deleted text is the undo steps' to keep;
// what stays once they are dropped is the edit's cost. The edits one step each are timed one by
// one: the longest against the median tells a pause that one edit takes for many.
int MeasureEditsIn(double mb, CQVSmallObjectPool& pool, const std::wstring& path)
{
    std::printf("memory kept after deleting half of the lines of a loaded document, with the undo steps and once "
                "they are dropped\n");
    const char* const patterns[] = {"the first half", "every other line", "every other joined"};
    double droppedRatio[2][3] = {};
    double undoRatio[2][3] = {};
    int sizeIndex = 0;
    for (const double size : {mb, mb * 100}) {
        bench::ProseGenerator prose;
        if (!bench::GenerateFile(path, 932, uint64_t(size * 1e6), [&] { return prose.NovelLine(); })) {
            std::fprintf(stderr, "cannot write %ls\n", path.c_str());
            return 1;
        }
        for (int pattern = 0; pattern < 3; ++pattern) {
            const size_t base = bench::CommittedBytes();
            double loaded = 0, withUndo = 0, kept = 0, deleteMs = 0, poolLoaded = 0, poolUndo = 0, poolKept = 0;
            size_t blocksLoaded = 0, blocksUndo = 0, blocksKept = 0;
            int32_t count = 0;
            std::vector<double> edits;
            {
                CQVDocument document;
                LoadNotices notices;
                document.AddEventer(&notices);
                if (FAILED(document.Open(path, {}, 0)))
                    return 1;
                document.StartLoad();
                WaitForSingleObject(notices.done, INFINITE);
                while (document.GetLoadState() != QV_LOAD_IDLE)
                    Sleep(1);
                document.RemoveEventer(&notices);
                count = document.GetLineCount();
                loaded = double(bench::CommittedBytes() - base);
                poolLoaded = double(pool.GetChunkBytes());
                blocksLoaded = GetLineBlocksInUse();
                const double t0 = Now();
                edits.clear();
                if (pattern == 0) {
                    CQVCmdDelete cmd(MakeTextPos(0, 0), MakeTextPos(0, count / 2));
                    document.ExecuteCommand(&cmd);
                } else {
                    edits.reserve(size_t(count / 2));
                    for (int32_t line = (count - 2) & ~1; line >= 0; line -= 2) {
                        // Every other line: deleted whole, or joined onto the line above as a
                        // Delete at the start of a line does.
                        const QV_TEXT_POS from = pattern == 1 || line == 0
                                                     ? MakeTextPos(0, line)
                                                     : MakeTextPos(document.GetLineLength(line - 1), line - 1);
                        CQVCmdDelete cmd(from, pattern == 1 || line == 0 ? MakeTextPos(0, line + 1) : MakeTextPos(0, line));
                        const double e0 = Now();
                        document.ExecuteCommand(&cmd);
                        edits.push_back(Now() - e0);
                    }
                }
                deleteMs = (Now() - t0) * 1000;
                withUndo = double(bench::CommittedBytes() - base);
                poolUndo = double(pool.GetChunkBytes());
                blocksUndo = GetLineBlocksInUse();
                document.ClearUndo();
                kept = double(bench::CommittedBytes() - base);
                poolKept = double(pool.GetChunkBytes());
                blocksKept = GetLineBlocksInUse();
            }
            droppedRatio[sizeIndex][pattern] = Ratio(kept, loaded);
            undoRatio[sizeIndex][pattern] = Ratio(withUndo, loaded);
            std::printf("  %6.1f MB, %8d lines, %-18s loaded %7.1f MB  with undo %7.1f MB (%.2f)  undo dropped "
                        "%7.1f MB (%.2f)  (%.0f ms)\n"
                        "      of them the pool's chunks %7.1f -> %7.1f -> %7.1f MB, line blocks %zu -> %zu -> %zu\n",
                        size, count, patterns[pattern], loaded / 1e6, withUndo / 1e6, Ratio(withUndo, loaded),
                        kept / 1e6, Ratio(kept, loaded), deleteMs, poolLoaded / 1e6, poolUndo / 1e6, poolKept / 1e6,
                        blocksLoaded, blocksUndo, blocksKept);
            if (!edits.empty()) {
                const double longest = *std::max_element(edits.begin(), edits.end());
                std::nth_element(edits.begin(), edits.begin() + edits.size() / 2, edits.end());
                const double median = edits[edits.size() / 2];
                std::printf("      longest single edit over the median edit %.0f (%.2f ms, median %.4f ms)\n",
                            Ratio(longest, median), longest * 1000, median * 1000);
            }
            std::fflush(stdout);
        }
        ++sizeIndex;
    }
    // In proportion, the share kept does not grow with the document.
    for (const auto& [what, ratio] : {std::make_pair("with the undo steps", undoRatio),
                                      std::make_pair("once the undo steps are dropped", droppedRatio)})
        std::printf("  kept %s, 100 x over 1 x: the first half %.2f, every other line %.2f, every other joined %.2f\n",
                    what, Ratio(ratio[1][0], ratio[0][0]), Ratio(ratio[1][1], ratio[0][1]),
                    Ratio(ratio[1][2], ratio[0][2]));
    return 0;
}

// The pool, the host and the file of MeasureEditsIn, given back also when it fails.
int MeasureEdits(double mb)
{
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    const std::wstring path = std::wstring(temp) + L"vemo-bench-edit.txt";
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    bench::NullHost host;
    SetDocumentHost(&host);
    const int status = MeasureEditsIn(mb, pool, path);
    DeleteFileW(path.c_str());
    SetDocumentHost(nullptr);
    g_pSmallObjectPool = nullptr;
    return status;
}

int Usage()
{
    std::fprintf(stderr, "usage: DocumentLoadBench [--workers N] ([--lines N] | FILE | --make FILE MB CODEPAGE | "
                         "--save FILE [ROUNDS] | --edit [MB])\n");
    return 2;
}

}  // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 2;
    std::vector<std::wstring> args(argv + 1, argv + argc);
    LocalFree(argv);
    if (args.size() >= 2 && args[0] == L"--workers") {
        g_workerLimit = std::max(0, _wtoi(args[1].c_str()));
        SetLoadWorkerLimit(g_workerLimit);
        args.erase(args.begin(), args.begin() + 2);
    }
    if ((args.size() == 3 || (args.size() == 4 && args[3] == L"reload")) && args[0] == L"--one")
        return MeasureOne(args[1], args[2], args.size() == 4);
    if (args.size() == 4 && args[0] == L"--make") {
        const double mb = _wtof(args[2].c_str());
        const UINT cp = UINT(_wtoi(args[3].c_str()));
        if (mb <= 0 || mb > 4000 || !cp)
            return Usage();
        bench::ProseGenerator prose;
        return bench::GenerateFile(args[1], cp, uint64_t(mb * 1e6), [&] { return prose.NovelLine(); }) ? 0 : 1;
    }
    if ((args.size() == 1 || args.size() == 2) && args[0] == L"--edit")
        return MeasureEdits(args.size() == 2 ? std::max(0.01, _wtof(args[1].c_str())) : 0.8);
    if ((args.size() == 2 || args.size() == 3) && args[0] == L"--save")
        return MeasureSave(args[1], args.size() == 3 ? std::max(1, _wtoi(args[2].c_str())) : 5);
    if (args.size() == 1 && args[0].rfind(L"--", 0) != 0) {
        MeasureFile(args[0], args[0].c_str());
        return 0;
    }
    long lines = 2500000;
    if (args.size() == 2 && args[0] == L"--lines")
        lines = std::wcstol(args[1].c_str(), nullptr, 10);
    else if (!args.empty())
        return Usage();
    if (lines <= 0 || lines > 20000000)
        return Usage();
    // About 32 bytes a line in Shift_JIS and 40 in UTF-8.
    MeasureGenerated(L"Shift_JIS", L" 日本語のテキスト abcd", lines, 932);
    MeasureGenerated(L"UTF-8", L" 日本語のテキスト abcdefghi", lines, CP_UTF8);
    return 0;
}
