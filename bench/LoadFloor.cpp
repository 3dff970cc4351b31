// The floor under any load of a text file on this system: a plain Windows program, with no code
// of the editor in the way, that does only what every program must do to hold a file's text as
// lines in memory, in five steps, each timed from opening the file to its mapping closed:
//   decode   map the file and decode it with MultiByteToWideChar into one buffer whose pages
//            were touched before (the decode alone);
//   lines    the same into fresh memory (committed as the text grows, first touched by the
//            decode), and each line end found in one pass over the decoded text;
//   records  as lines, plus one record of 16 bytes a line (where its text starts, its length and
//            its line end) in fresh memory too.
//   lines-brought, records-brought
//            the same, with each step of fresh memory brought in by one VirtualLock and
//            VirtualUnlock as it is committed, rather than page by page as the decode first writes
//            it (where the system refuses the lock, the pages come in as touched). Where a page
//            fault is dear, as in some virtual machines, this is the cheaper way in.
//   LoadFloor FILE CODEPAGE [--threads N]
// CODEPAGE is the file's (932, 20932, 65001: code pages where a LF byte is always a line end).
// THREADS 0 (the default): as many as the process may run on. The file is cut into runs of about
// 1 MB, each ending after a LF byte, which the threads take in turn as they are free (this thread
// is one of them). With one thread the runs are read in order. In lines and records each thread
// decodes a run in pieces of about 64 KB (each again ending after a LF byte) into memory of its
// own, committed a step at a time just ahead of the decode, and finds the piece's line ends while
// it is still in the cache; its records go to memory of its own likewise. The runs are joined by
// a table in the file's order that says where each run's text and records lie: nothing is copied.
// Prints one line a step:
//   STEP threads N ms MS cpu MS memory RATIO units N lines N runs N
// cpu: the process's processor time over the step; memory: the step's peak private memory over
// the text's UTF-16 size (the decode's warm buffer counted); units: UTF-16 units of the text.
#include <windows.h>
#include <shellapi.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

constexpr size_t kRunBytes = 1 << 20;
constexpr size_t kPieceBytes = 64 << 10;
constexpr size_t kCommitStep = 64 << 10;

enum class Step { kDecode, kLines, kRecords };

enum LineEnd : uint32_t { kEndNone, kEndLf, kEndCr, kEndCrLf };

struct LineRecord {
    const wchar_t* text;
    uint32_t length;
    uint32_t end;
};
static_assert(sizeof(LineRecord) == sizeof(void*) + 8, "a record is a pointer and two 32-bit fields");

// The file's bytes, mapped for reading; empty when the file is empty or cannot be mapped.
class Mapping {
public:
    explicit Mapping(const std::wstring& path)
    {
        m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        LARGE_INTEGER size{};
        if (m_file == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_file, &size) || size.QuadPart <= 0)
            return;
        m_map = CreateFileMappingW(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!m_map)
            return;
        m_bytes = static_cast<const char*>(MapViewOfFile(m_map, FILE_MAP_READ, 0, 0, 0));
        if (m_bytes)
            m_size = static_cast<size_t>(size.QuadPart);
    }
    ~Mapping()
    {
        if (m_bytes)
            UnmapViewOfFile(m_bytes);
        if (m_map)
            CloseHandle(m_map);
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const char* Bytes() const { return m_bytes; }
    size_t Size() const { return m_size; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_map = nullptr;
    const char* m_bytes = nullptr;
    size_t m_size = 0;
};

// Where the text after position at first breaks: just past the first LF at or after at, or the
// end of the bytes.
size_t CutAfterLf(const char* bytes, size_t size, size_t at)
{
    if (at >= size)
        return size;
    const void* lf = std::memchr(bytes + at, '\n', size - at);
    return lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes) + 1 : size;
}

size_t RunCount(size_t size)
{
    return std::max<size_t>(1, (size + kRunBytes - 1) / kRunBytes);
}

// The bytes [first, second) of run index: every thread finds the same cuts on its own.
std::pair<size_t, size_t> RunBounds(const char* bytes, size_t size, size_t index)
{
    const size_t count = RunCount(size);
    const size_t from = index == 0 ? 0 : CutAfterLf(bytes, size, index * kRunBytes - 1);
    const size_t to = index + 1 >= count ? size : CutAfterLf(bytes, size, (index + 1) * kRunBytes - 1);
    return {from, std::max(from, to)};
}

// Address space reserved whole and committed a step at a time as it fills. Owned by one thread.
class Region {
public:
    Region(size_t reserve, bool bring)
        : m_bring(bring),
          m_reserved((reserve + kCommitStep - 1) / kCommitStep * kCommitStep),
          m_base(static_cast<char*>(VirtualAlloc(nullptr, m_reserved, MEM_RESERVE, PAGE_READWRITE)))
    {
    }
    ~Region()
    {
        if (m_base)
            VirtualFree(m_base, 0, MEM_RELEASE);
    }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    // Room for bytes more at the end; false when the reservation is spent or the commit refused.
    bool Ensure(size_t bytes)
    {
        if (m_used + bytes <= m_committed)
            return true;
        if (!m_base || m_used + bytes > m_reserved)
            return false;
        const size_t want = std::min(m_reserved, (m_used + bytes + kCommitStep - 1) / kCommitStep * kCommitStep);
        char* const from = m_base + m_committed;
        if (!VirtualAlloc(from, want - m_committed, MEM_COMMIT, PAGE_READWRITE))
            return false;
        // Locking brings the pages in; they need not stay locked.
        if (m_bring && VirtualLock(from, want - m_committed))
            VirtualUnlock(from, want - m_committed);
        m_committed = want;
        return true;
    }
    char* End() const { return m_base + m_used; }
    void Grow(size_t bytes) { m_used += bytes; }

private:
    bool m_bring;
    size_t m_reserved;
    char* m_base;
    size_t m_committed = 0;
    size_t m_used = 0;
};

// Calls found(start, length, end) for each line of text[0, units), the last one too when no line
// end closes it. One pass: eight units at a time where the compiler targets SSE2.
template <typename Found>
void FindLineEnds(const wchar_t* text, size_t units, Found&& found)
{
    size_t lineStart = 0;
    const auto at = [&](size_t i) {
        if (i < lineStart)  // the LF of a CR LF, taken with its CR
            return;
        uint32_t end = kEndLf;
        size_t next = i + 1;
        if (text[i] == L'\r') {
            end = kEndCr;
            if (next < units && text[next] == L'\n') {
                end = kEndCrLf;
                ++next;
            }
        }
        found(lineStart, i - lineStart, end);
        lineStart = next;
    };
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(L'\n');
    const __m128i cr = _mm_set1_epi16(L'\r');
    for (; i + 8 <= units; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr))));
        while (mask) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            at(i + bit / 2);
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i < units; ++i)
        if (text[i] == L'\n' || text[i] == L'\r')
            at(i);
    if (lineStart < units)
        found(lineStart, units - lineStart, kEndNone);
}

// Where one run's text and records lie once read: the join of the runs, in the file's order.
struct RunPlace {
    const wchar_t* text = nullptr;
    size_t units = 0;
    const LineRecord* records = nullptr;
    size_t lines = 0;
};


// What one step shares between its threads. Set before the threads start and only read while they
// run: the step, the bytes, the run count, the warm buffer and its offsets. Shared while they run:
// next and failed (atomic). A run's place is written by the one thread that took it, and each
// thread's own entry by that thread alone; this thread reads both once every thread has ended.
struct Job {
    struct Own {
        std::unique_ptr<Region> text;
        std::unique_ptr<Region> records;
        size_t lines = 0;
    };
    Step step = Step::kDecode;
    bool bring = false;  // fresh memory brought in a commit step at a time
    UINT codePage = 0;
    const char* bytes = nullptr;
    size_t size = 0;
    size_t runs = 0;
    wchar_t* warm = nullptr;            // decode: the warm buffer
    const size_t* offsets = nullptr;    // decode: where each run's units go in it, and the end
    std::atomic<size_t> next{0};        // the next run to take
    std::atomic<bool> failed{false};    // a decode or a commit failed
    std::vector<RunPlace> places;       // by run
    std::vector<Own> own;               // by thread
};

// Decodes a piece of whole lines onto the end of text and finds its lines; false on failure.
bool ReadPiece(Job& job, const char* bytes, size_t length, Job::Own& own)
{
    // A byte never makes more than one unit in these code pages.
    if (!own.text->Ensure(length * sizeof(wchar_t)))
        return false;
    wchar_t* out = reinterpret_cast<wchar_t*>(own.text->End());
    const int units =
        MultiByteToWideChar(job.codePage, 0, bytes, static_cast<int>(length), out, static_cast<int>(length));
    if (units <= 0)
        return false;
    own.text->Grow(size_t(units) * sizeof(wchar_t));
    if (job.step == Step::kLines) {
        FindLineEnds(out, size_t(units), [&](size_t, size_t, uint32_t) { ++own.lines; });
        return true;
    }
    Region& records = *own.records;
    bool ok = true;
    FindLineEnds(out, size_t(units), [&](size_t start, size_t count, uint32_t end) {
        if (!records.Ensure(sizeof(LineRecord))) {
            ok = false;
            return;
        }
        *reinterpret_cast<LineRecord*>(records.End()) = {out + start, static_cast<uint32_t>(count), end};
        records.Grow(sizeof(LineRecord));
        ++own.lines;
    });
    return ok;
}

// One thread's share: runs taken in turn until none is left.
void ReadRuns(Job& job, size_t thread)
{
    Job::Own& own = job.own[thread];
    if (job.step != Step::kDecode) {
        // Upper bounds, reserved only: a thread may take every run, and a line may be a lone LF.
        own.text = std::make_unique<Region>(job.size * sizeof(wchar_t) + kCommitStep, job.bring);
        if (job.step == Step::kRecords)
            own.records = std::make_unique<Region>((job.size + 1) * sizeof(LineRecord), job.bring);
    }
    for (size_t run = job.next++; run < job.runs && !job.failed; run = job.next++) {
        const auto [from, to] = RunBounds(job.bytes, job.size, run);
        RunPlace& place = job.places[run];
        if (job.step == Step::kDecode) {
            const size_t at = job.offsets[run];
            const int want = static_cast<int>(job.offsets[run + 1] - at);
            if (to > from && MultiByteToWideChar(job.codePage, 0, job.bytes + from, static_cast<int>(to - from),
                                                 job.warm + at, want) != want)
                job.failed = true;
            place.text = job.warm + at;
            place.units = size_t(want);
            continue;
        }
        place.text = reinterpret_cast<const wchar_t*>(own.text->End());
        if (own.records)
            place.records = reinterpret_cast<const LineRecord*>(own.records->End());
        const size_t linesBefore = own.lines;
        for (size_t piece = from; piece < to;) {
            const size_t end = CutAfterLf(job.bytes, to, std::min(to, piece + kPieceBytes) - 1);
            if (!ReadPiece(job, job.bytes + piece, end - piece, own)) {
                job.failed = true;
                break;
            }
            piece = end;
        }
        place.units = size_t(reinterpret_cast<const wchar_t*>(own.text->End()) - place.text);
        place.lines = own.lines - linesBefore;
    }
}

struct ThreadStart {
    Job* job;
    size_t index;
};

DWORD WINAPI ThreadMain(void* parameter)
{
    const ThreadStart& start = *static_cast<const ThreadStart*>(parameter);
    ReadRuns(*start.job, start.index);
    return 0;
}

struct StepResult {
    double ms = 0, cpuMs = 0, peakBytes = 0;
    size_t units = 0, lines = 0;
    bool ok = false;
};

// One step on threads threads. offsets: each run's first unit in the whole text, and the end.
StepResult RunStep(const std::wstring& path, UINT codePage, Step step, bool bring, size_t threads,
                   const std::vector<size_t>& offsets)
{
    StepResult result;
    Job job;
    job.step = step;
    job.bring = bring;
    job.codePage = codePage;
    job.offsets = offsets.data();
    job.runs = offsets.size() - 1;
    job.places.resize(job.runs);
    job.own.resize(threads);
    std::vector<ThreadStart> starts(threads);
    bench::PeakSampler sampler;
    sampler.Start();
    const size_t warmBytes = offsets.back() * sizeof(wchar_t);
    if (step == Step::kDecode) {
        job.warm = static_cast<wchar_t*>(VirtualAlloc(nullptr, warmBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!job.warm) {
            sampler.Stop();
            return result;
        }
        std::memset(job.warm, 0, warmBytes);
    }
    const double cpu = bench::ProcessSeconds();
    const double start = bench::Now();
    {
        const Mapping mapping(path);
        job.bytes = mapping.Bytes();
        job.size = mapping.Size();
        if (job.size && RunCount(job.size) == job.runs) {
            std::vector<HANDLE> handles;
            for (size_t i = 1; i < threads; ++i) {
                starts[i] = {&job, i};
                // A small stack: the work needs little, and each thread's stack is fresh memory too.
                if (HANDLE h = CreateThread(nullptr, 64 << 10, ThreadMain, &starts[i],
                                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr))
                    handles.push_back(h);
            }
            ReadRuns(job, 0);
            if (!handles.empty())
                WaitForMultipleObjects(DWORD(handles.size()), handles.data(), TRUE, INFINITE);
            for (HANDLE h : handles)
                CloseHandle(h);
            result.ok = !job.failed;
        }
    }
    result.ms = (bench::Now() - start) * 1000;
    result.cpuMs = (bench::ProcessSeconds() - cpu) * 1000;
    result.peakBytes = double(sampler.Stop());
    for (const RunPlace& place : job.places) {
        result.units += place.units;
        result.lines += place.lines;
    }
    if (job.warm)
        VirtualFree(job.warm, 0, MEM_RELEASE);
    return result;
}

size_t ProcessorCount()
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || !process)
        return 1;
    size_t count = 0;
    for (; process; process &= process - 1)
        ++count;
    return count;
}

int Usage()
{
    std::fprintf(stderr, "LoadFloor FILE CODEPAGE [--threads N]\n");
    return 2;
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || (argc != 3 && argc != 5) || (argc == 5 && std::wstring(argv[3]) != L"--threads"))
        return Usage();
    const std::wstring path = argv[1];
    const UINT codePage = UINT(_wtoi(argv[2]));
    const int wanted = argc == 5 ? _wtoi(argv[4]) : 0;
    if (!codePage || wanted < 0 || wanted > 64)
        return Usage();
    const size_t threads = wanted ? size_t(wanted) : ProcessorCount();
    // Each run's units, counted before any step: where the decode step's runs go in its buffer,
    // and the text's UTF-16 size.
    std::vector<size_t> offsets{0};
    {
        const Mapping mapping(path);
        if (!mapping.Size() || mapping.Size() > 0x7FFFFFFF) {
            std::fprintf(stderr, "cannot map %ls, or it is empty or 2 GB or more\n", path.c_str());
            return 1;
        }
        for (size_t run = 0; run < RunCount(mapping.Size()); ++run) {
            const auto [from, to] = RunBounds(mapping.Bytes(), mapping.Size(), run);
            const int units = to > from ? MultiByteToWideChar(codePage, 0, mapping.Bytes() + from,
                                                              static_cast<int>(to - from), nullptr, 0)
                                        : 0;
            if (to > from && units <= 0) {
                std::fprintf(stderr, "code page %u cannot decode %ls\n", codePage, path.c_str());
                return 1;
            }
            offsets.push_back(offsets.back() + size_t(units));
        }
    }
    const double utf16Bytes = double(offsets.back() * sizeof(wchar_t));
    static const struct {
        Step step;
        bool bring;
        const char* name;
    } kSteps[] = {{Step::kDecode, false, "decode"},
                  {Step::kLines, false, "lines"},
                  {Step::kRecords, false, "records"},
                  {Step::kLines, true, "lines-brought"},
                  {Step::kRecords, true, "records-brought"}};
    int status = 0;
    for (const auto& [step, bring, name] : kSteps) {
        const StepResult r = RunStep(path, codePage, step, bring, threads, offsets);
        if (!r.ok || r.units != offsets.back()) {
            std::fprintf(stderr, "%s failed (%zu units of %zu)\n", name, r.units, offsets.back());
            status = 1;
            continue;
        }
        std::printf("%s threads %zu ms %.1f cpu %.1f memory %.3f units %zu lines %zu runs %zu\n", name, threads, r.ms,
                    r.cpuMs, r.peakBytes / utf16Bytes, r.units, r.lines, offsets.size() - 1);
        std::fflush(stdout);
    }
    return status;
}
