// Writes a digest of what every writer writes and answers (every unit, surrogate pairs, random
// lines with every line end, and whole documents saved in every code with every line-end choice)
// into a folder, so that the folders of two builds can be compared byte for byte (diff -r) after
// a change to the save path.
//   SaveIdentityDump.exe OUTDIR
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>
#include "base/SmallObjectPool.h"
#include "bench/BenchDocument.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "text/CharCode.h"
#include "text/TextFileW.h"

namespace {

// main builds the pool and document host, then passes each code below to DumpUnits and, for four
// seeds, to DumpLines, while DumpDocument loads the same lines once per seed and saves them in
// every code. The answers go into text files; each saved binary is reduced by Digest to one line
// there and deleted. Output depends only on the fixed seeds and this table, so changing the
// table's order, a seed or the sequence of random draws makes folders incomparable with earlier
// ones.
const int kCodes[] = {1252, 65001, -65001, -11, -65002, -1, -64999, -60001, -60000, -950, -936, -937, -933,
                      -932, -10, -8, -9, -7, -6, -4, -5, -3, -2, 65000, 932, 936, 949, 950, 1251, 20932};

// Xorshift generator, used so that the sequence is the same in every build. The state must not be
// zero, since zero shifts and xors to zero for ever.
struct Rng {
    uint64_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 11);
    }
    // n must not be zero. The slight bias of the remainder does not matter here.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// Appends one unit for most draws, two for a surrogate pair, and none when the draw over all units
// hits LF or CR. The ranges are cumulative parts of 1000: k = 810, for example, falls in 800 to
// 839 and gives a unit from U+FF01 to U+FFEE.
void AppendUnit(Rng& r, std::wstring& s)
{
    static const wchar_t kSpecial[] = L"\x1B\x0E\x0F\t~+\u3094\u2170\u2179\u2160\u2169\uFFE2\u2252\u2261\u222B\u00A5"
                                      L"\u00E9\u0080\u00A0\uFEFF\u301C\u2016\u2212\u00A2\u00A3\u00AC\u2015\uFF5E"
                                      L"\uFF0D\u2225\u9AD9\u7E8A\u9ED1\uF929\uFA11";
    uint32_t k = r.Below(1000);
    if (k < 250) s += wchar_t(0x20 + r.Below(0x5F));
    else if (k < 500) s += wchar_t(0x3041 + r.Below(0xBE));
    else if (k < 800) s += wchar_t(0x4E00 + r.Below(0x5200));
    else if (k < 840) s += wchar_t(0xFF01 + r.Below(0xEE));
    else if (k < 870) s += wchar_t(0x2000 + r.Below(0x700));
    else if (k < 900) s += wchar_t(0x80 + r.Below(0x180));
    else if (k < 930) s += kSpecial[r.Below(sizeof kSpecial / sizeof kSpecial[0] - 1)];
    else if (k < 950) {
        // LF and CR are dropped because a line's text must not hold a line end; the caller's loop
        // simply draws again.
        wchar_t u = wchar_t(r.Below(0x10000));
        if (u != 10 && u != 13)
            s += u;
    } else if (k < 965) s += wchar_t(0xDC00 + r.Below(0x100));
    else if (k < 980) {
        s += wchar_t(0xD800 + r.Below(0x400));
        s += wchar_t(0xDC00 + r.Below(0x400));
    } else if (k < 987) s += wchar_t(0xD800 + r.Below(0x400));
    else if (k < 994) s += wchar_t(0xDC00 + r.Below(0x400));
    else s += wchar_t(0xE000 + r.Below(0x1900));
}

std::vector<std::wstring> MakeLines(uint64_t seed, int count)
{
    Rng r{seed * 0x9E3779B97F4A7C15ull + 1};
    std::vector<std::wstring> lines;
    for (int i = 0; i < count; ++i) {
        uint32_t k = r.Below(100);
        // Of 100 lines about 10 are empty, 80 have under 60 units, 8 have under 3000 and 2 have
        // 60,000 to 209,999. A pair drawn last can make the line one unit longer than this.
        size_t length = k < 10 ? 0 : k < 90 ? r.Below(60) : k < 98 ? r.Below(3000) : 60000 + r.Below(150000);
        std::wstring s;
        while (s.size() < length)
            AppendUnit(r, s);
        lines.push_back(s);
    }
    return lines;
}

// Size and FNV-1a of a written file, then the file is deleted: only the digests are compared.
std::string Digest(const std::wstring& path)
{
    FILE* f = _wfopen(path.c_str(), L"rb");
    uint64_t h = 14695981039346656037ull, n = 0;
    if (f) {
        static unsigned char block[1 << 16];
        size_t got;
        while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
            for (size_t i = 0; i < got; ++i)
                h = (h ^ block[i]) * 1099511628211ull;
            n += got;
        }
        std::fclose(f);
    }
    // Comes after fclose, as Windows would refuse to delete the file while this handle is open.
    DeleteFileW(path.c_str());
    char text[64];
    std::snprintf(text, sizeof text, "%llu:%016llx", (unsigned long long)n, (unsigned long long)h);
    return text;
}

FILE* Open(const std::wstring& dir, const std::wstring& name)
{
    // Binary mode keeps "\n" in the answers as a single byte. The caller closes the file.
    return _wfopen((dir + L"\\" + name).c_str(), L"wb");
}

void DumpUnits(const std::wstring& dir, int code)
{
    const std::wstring path = dir + L"\\units_" + std::to_wstring(code) + L".bin";
    FILE* answers = Open(dir, L"units_" + std::to_wstring(code) + L".txt");
    TextFileW w(code);
    w.Open(path.c_str());
    // Each sample adds two digits, CanEncode then IsLossless, so "10" means encodable but reported
    // as lossy. The writer is fetched again after each CreateWriter rather than kept from the
    // sample before.
    auto one = [&](const wchar_t* u, size_t n) {
        w.CreateWriter();
        TextFileWPimpl* p = w.GetWriter();
        bool can = p->CanEncode(u, n);
        p->Write(u, n);
        std::fprintf(answers, "%d%d", can ? 1 : 0, p->IsLossless() ? 1 : 0);
        p->WriteEol(L"\r\n", 2);
    };
    for (uint32_t v = 0; v < 0x10000; ++v) {
        wchar_t u = wchar_t(v);
        one(&u, 1);
        // The same unit between an ASCII letter and a kana, so that output depending on the
        // neighbours shows too. Each unit thus takes four digits: those of U+0041 start at offset
        // 4 * 65 = 260.
        wchar_t ctx[3] = {L'a', u, L'\x3042'};
        one(ctx, 3);
    }
    std::fprintf(answers, "\n");
    static const wchar_t kLows[] = {0xDC00, 0xDC7F, 0xDC80, 0xDCFF, 0xDD00, 0xDE00, 0xDFFF};
    static const wchar_t kHighs[] = {0xD800, 0xD83D, 0xDB7F, 0xDB80, 0xDBFF};
    // All 1024 * 1024 pairs would be too many, so every high surrogate meets seven lows here, and
    // every low meets five highs below.
    for (uint32_t h = 0xD800; h < 0xDC00; ++h)
        for (wchar_t l : kLows) {
            wchar_t pair[4] = {L'x', wchar_t(h), l, L'y'};
            one(pair + 1, 2);
            one(pair, 4);
        }
    for (wchar_t h : kHighs)
        for (uint32_t l = 0xDC00; l < 0xE000; ++l) {
            wchar_t pair[2] = {h, wchar_t(l)};
            one(pair, 2);
        }
    w.Close();
    std::fprintf(answers, "file %s\n", Digest(path).c_str());
    std::fclose(answers);
}

void DumpLines(const std::wstring& dir, int code, uint64_t seed, const std::vector<std::wstring>& lines)
{
    const std::wstring stem = L"lines_" + std::to_wstring(code) + L"_" + std::to_wstring(seed);
    const std::wstring path = dir + L"\\" + stem + L".bin";
    FILE* answers = Open(dir, stem + L".txt");
    TextFileW w(code);
    w.Open(path.c_str());
    w.CreateWriter();
    // A second writer that is never written to answers CanEncode, so the answers cannot depend on
    // what w has already written.
    TextFileW probe(code);
    probe.CreateWriter();
    static const wchar_t* const kEols[] = {L"\r\n", L"\n", L"\r", L"\n\r"};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::fprintf(answers, "%d", probe.CanEncode(lines[i].data(), lines[i].size()) ? 1 : 0);
        w.Write(lines[i].data(), lines[i].size());
        if (i + 1 < lines.size()) {
            const wchar_t* eol = kEols[(seed + i) % 4];
            w.WriteEol(eol, wcslen(eol));
        }
    }
    std::fprintf(answers, "\nlossless %d\n", w.IsLossless() ? 1 : 0);
    // Must precede Digest, which needs the finished file and then deletes it.
    std::fprintf(answers, "close %d\n", w.Close() ? 1 : 0);
    std::fprintf(answers, "file %s\n", Digest(path).c_str());
    std::fclose(answers);
}

void DumpDocument(const std::wstring& dir, uint64_t seed, const std::vector<std::wstring>& lines)
{
    const std::wstring source = dir + L"\\doc_" + std::to_wstring(seed) + L".utf16";
    std::string bytes = "\xFF\xFE";
    // In this order a CR is followed by CRLF, never by LF, so an empty line between two ends
    // cannot make them read as one CRLF.
    static const wchar_t* const kEols[] = {L"\r\n", L"\n", L"\r"};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring s = lines[i];
        if (i + 1 < lines.size())
            s += kEols[(seed + i) % 3];
        bytes.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    }
    bench::WriteAll(source, bytes);
    FILE* answers = Open(dir, L"doc_" + std::to_wstring(seed) + L".txt");
    CQVDocument document;
    class Done : public CQVDocumentEventer {
    public:
        // Manual reset: once set it stays set, so a load that completes before the wait begins is
        // not missed.
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override
        {
            if (kind == QV_LOADPROGRESS_COMPLETE)
                SetEvent(done);
        }
    } notices;
    // Registered before StartLoad so that the completion notice cannot be missed.
    document.AddEventer(&notices);
    document.Open(source, {}, 0);
    document.StartLoad();
    WaitForSingleObject(notices.done, INFINITE);
    // The completion notice alone is not taken as the end of the load; saving waits until the
    // state is idle as well.
    while (document.GetLoadState() != QV_LOAD_IDLE)
        Sleep(1);
    std::fprintf(answers, "lines %d\n", document.GetLineCount());
    for (int code : kCodes) {
        for (int lineEnd : {0, 1, 3}) {
            const std::wstring out = dir + L"\\doc_" + std::to_wstring(seed) + L"_" + std::to_wstring(code) + L"_" +
                                     std::to_wstring(lineEnd) + L".bin";
            // A statement of its own, because the order in which printf's arguments are evaluated
            // is unspecified and Digest must run after the save.
            bool ok = document.WriteFile(out, code, lineEnd, true);
            std::fprintf(answers, "%d %d write %d can %d file %s\n", code, lineEnd, ok ? 1 : 0,
                         document.CanEncode(code) ? 1 : 0, Digest(out).c_str());
        }
    }
    // notices is declared after document and so destroyed first; the document must not keep a
    // pointer to it.
    document.RemoveEventer(&notices);
    std::fclose(answers);
    DeleteFileW(source.c_str());
}

}  // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2)
        return 2;
    const std::wstring dir = argv[1];
    CQVSmallObjectPool pool;
    // The pool and the host are locals of main, set before any writer or document exists and unset
    // before they are destroyed.
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    bench::NullHost host;
    SetDocumentHost(&host);
    CreateDirectoryW(dir.c_str(), nullptr);
    for (int code : kCodes)
        DumpUnits(dir, code);
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        const std::vector<std::wstring> lines = MakeLines(seed, seed == 4 ? 20000 : 3000);
        for (int code : kCodes)
            DumpLines(dir, code, seed, lines);
        DumpDocument(dir, seed, lines);
    }
    SetDocumentHost(nullptr);
    g_pSmallObjectPool = nullptr;
    return 0;
}
