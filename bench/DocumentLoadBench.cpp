// Opening and saving large files: an 80 MB Shift_JIS file and a 100 MB UTF-8 file of about
// 2.5 million lines each. Prints the time to the first progress notice, to the fully loaded
// document, its memory and the time to save it back, beside the system's one-call conversions.
// Usage: DocumentLoadBench.exe [lines]
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "bench/BenchSupport.h"
#include "core/SmallObjectPool.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "document/TextFileR.h"

namespace {

using bench::CommittedBytes;
using bench::Encode;
using bench::Now;
using bench::WriteAll;

// No settings, no questions, no lock: the figures are the load and the write alone.
class BenchHost : public IQVDocumentHost {
public:
    uint32_t GetFileFlag() override { return 0; }
    int ShowMessage(const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
    void SendQuery(int32_t, CQVDocument*) override {}
};

class FirstNotice : public CQVDocumentEventer {
public:
    double first = 0, lastLines = 0, end = 0;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~FirstNotice() override { CloseHandle(done); }
    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override
    {
        if (kind == QV_LOADPROGRESS_LINES && first == 0)
            first = Now();
        if (kind == QV_LOADPROGRESS_LINES)
            lastLines = Now();
        if (kind == QV_LOADPROGRESS_END)
            end = Now();
        if (kind == QV_LOADPROGRESS_COMPLETE)
            SetEvent(done);
    }
};

void Run(const wchar_t* label, const std::wstring& line, long lines, UINT codePage, const std::wstring& folder)
{
    std::wstring text;
    text.reserve(size_t(lines) * (line.size() + 8));
    for (long i = 0; i < lines; ++i) {
        text += std::to_wstring(i);
        text += line;
    }
    const std::string bytes = Encode(text, codePage);
    const std::wstring path = folder + L"vemo-bench-load.txt";
    const std::wstring saved = folder + L"vemo-bench-save.txt";
    if (!WriteAll(path, bytes)) {
        std::fprintf(stderr, "cannot write %ls\n", path.c_str());
        return;
    }

    // Baselines: one conversion call each way over the whole text.
    double t0 = Now();
    int units = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::vector<wchar_t> wide(size_t(units) + 1);
    MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), wide.data(), units);
    const double decode = Now() - t0;
    t0 = Now();
    int n = WideCharToMultiByte(codePage, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string back(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), units, &back[0], n, nullptr, nullptr);
    const double encode = Now() - t0;
    std::vector<wchar_t>().swap(wide);
    std::string().swap(back);
    std::wstring().swap(text);

    // The reader alone: opening (the whole file is read in) and decoding every line.
    double readerOpen, readerAll;
    {
        t0 = Now();
        TextFileR reader;
        reader.Open(path.c_str());
        readerOpen = Now() - t0;
        wchar_t* buffer = reader.GetScratch(TextFileR::kLineBufferUnits);
        int32_t eol;
        while (reader.GetStatus() != 0)
            reader.ReadBuf(buffer, TextFileR::kLineBufferUnits, eol);
        readerAll = Now() - t0;
    }

    const size_t before = CommittedBytes();
    double start, loaded, saveTime;
    int32_t count;
    size_t memory;
    {
        CQVDocument document;
        FirstNotice notice;
        document.AddEventer(&notice);
        start = Now();
        if (FAILED(document.Open(path, {}, 0))) {
            std::fprintf(stderr, "cannot open %ls\n", path.c_str());
            return;
        }
        const double opened = Now();
        document.StartLoad();
        WaitForSingleObject(notice.done, INFINITE);
        loaded = Now();
        count = document.GetLineCount();
        memory = CommittedBytes() - before;
        double s = Now();
        document.Save(saved, 0, false, 0);
        saveTime = Now() - s;
        while (document.GetLoadState() != QV_LOAD_IDLE)
            Sleep(1);
        document.RemoveEventer(&notice);
        std::printf("%ls: %.1f MB, %d lines, %d UTF-16 units\n", label, bytes.size() / 1e6, count, units);
        std::printf("  first notice      %8.1f ms (target < 100); Open itself %8.1f ms, reading the file in\n",
                    (notice.first - start) * 1000, (opened - start) * 1000);
        std::printf("  fully loaded      %8.1f ms  baseline MultiByteToWideChar %8.1f ms  ratio %.2f (target < 3)\n",
                    (loaded - start) * 1000, decode * 1000, (loaded - start) / decode);
        std::printf("  lines appended    %8.1f ms  widths and columns after them %8.1f ms\n",
                    (notice.lastLines - start) * 1000, (notice.end - notice.lastLines) * 1000);
        std::printf("  reader alone      %8.1f ms  of which opening %8.1f ms\n", readerAll * 1000,
                    readerOpen * 1000);
        std::printf("  memory            %8.1f MB  UTF-16 size %8.1f MB  ratio %.2f (target < 3)\n", memory / 1e6,
                    units * 2 / 1e6, double(memory) / (units * 2.0));
        std::printf("  save              %8.1f ms  baseline WideCharToMultiByte %8.1f ms  ratio %.2f (target < 3)\n",
                    saveTime * 1000, encode * 1000, saveTime / encode);
    }
    DeleteFileW(path.c_str());
    DeleteFileW(saved.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2500000;
    if (lines <= 0 || lines > 20000000) {
        std::fprintf(stderr, "usage: DocumentLoadBench [lines, 1..20000000]\n");
        return 2;
    }
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    BenchHost host;
    SetDocumentHost(&host);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // About 32 bytes a line in Shift_JIS and 40 in UTF-8.
    Run(L"Shift_JIS", L" 日本語のテキスト abcd\r\n", lines, 932, temp);
    Run(L"UTF-8", L" 日本語のテキスト abcdefghi\r\n", lines, CP_UTF8, temp);
    SetDocumentHost(nullptr);
    return 0;
}
