// Helpers every bench program shares: clocks, the process's private memory and its sampled
// peak, generated Japanese prose, and writing a generated text to a file in a given code page.
#pragma once
#include <windows.h>
#include <psapi.h>
#include <timeapi.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Seconds on the performance counter; only differences mean anything.
inline double Now()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / frequency;
}

// Seconds of processor time the whole process has used (user and kernel, all threads). On a
// machine shared with other work the clock wanders with the load; this wanders much less.
inline double ProcessSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto value = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return double(value(kernel) + value(user)) / 1e7;
}

// The middle value of a round's figures: one disturbed round does not move it.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds of the best of tries of f.
inline double BestMs(int tries, const std::function<void()>& f)
{
    double best = 1e30;
    for (int i = 0; i < tries; ++i) {
        const double start = Now();
        f();
        best = std::min(best, (Now() - start) * 1000.0);
    }
    return best;
}

inline double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Committed private memory of the process.
inline size_t CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
    // Wine leaves PrivateUsage at 0; the commit charge counts the same private pages.
    return pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
}

// The pages of the process in memory, a mapped view of a file's included (which private memory
// leaves out).
inline size_t WorkingSetBytes()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.WorkingSetSize;
}

// Polls the private memory every millisecond and keeps the highest value since Start. Wine's
// PeakPagefileUsage is only the current value, so the peak has to be sampled. Under Wine the
// private memory is the pages written to (resident or swapped); on Windows it is the commit
// charge, which also counts memory committed and never touched (say, a table's spare slots).
// The base is taken once the sampling thread runs, so the sampler's own thread (about 1 MB of
// stack and thread data under Wine) is not counted as the work's.
// Threads: the thread that made it calls its members; its sampling thread writes the peaks
// (atomics) and calls the functions AsWindowsCounts hands it, which must be safe on any thread,
// until Stop has joined it.
class PeakSampler {
public:
    PeakSampler() = default;
    PeakSampler(const PeakSampler&) = delete;
    PeakSampler& operator=(const PeakSampler&) = delete;
    ~PeakSampler()
    {
        if (m_thread.joinable())
            Stop();
    }
    void Start()
    {
        m_run = true;
        m_running = false;
        m_based = false;
        // Windows sleeps a whole clock tick (about 15.6 ms) for Sleep(1) unless the timer period
        // is raised: a peak of a few milliseconds would fall between samples.
        timeBeginPeriod(1);
        m_thread = std::thread([this] {
            m_running = true;
            // Nothing counts until the base is taken: the peak starts at the base.
            while (!m_based.load())
                Sleep(0);
            while (m_run) {
                Sample();
                const size_t set = WorkingSetBytes();
                if (set > m_setPeak)
                    m_setPeak = set;
                Sleep(1);
            }
        });
        while (!m_running.load())
            Sleep(0);
        m_base = CommittedBytes();
        m_peak = m_base;
        m_netPeak = m_base;
        m_mostThreads = 0;
        m_setBase = WorkingSetBytes();
        m_setPeak = m_setBase;
        m_based = true;
    }
    // Before Start: the sampler also keeps the peak as Windows would count it: less the
    // system's charge for each thread that count counts at the sample (perThread; the fewer of
    // the counts read just before and just after the memory, so that a thread is taken off only
    // while it surely runs), plus unwritten(), the work's committed memory that nothing has
    // written yet (Windows counts it, Wine only once it is written).
    void AsWindowsCounts(int (*count)(), size_t perThread, std::function<size_t()> unwritten)
    {
        m_count = count;
        m_perThread = perThread;
        m_unwritten = std::move(unwritten);
    }
    // Peak growth over the value at Start, in bytes.
    size_t Stop()
    {
        m_run = false;
        m_thread.join();
        timeEndPeriod(1);
        Sample();
        return m_peak - m_base;
    }
    // After Stop: the peak growth as Windows would count it (AsWindowsCounts), and the most
    // threads counted at a sample.
    size_t WindowsPeak() const { return m_netPeak > m_base ? m_netPeak - m_base : 0; }
    int MostThreads() const { return m_mostThreads; }
    // Growth over the value at Start now, in bytes.
    size_t Growth() const
    {
        const size_t now = CommittedBytes();
        return now > m_base ? now - m_base : 0;
    }
    // Peak growth of the working set over its value at Start, in bytes (after Stop).
    size_t WorkingSetGrowth() const { return m_setPeak > m_setBase ? m_setPeak - m_setBase : 0; }

private:
    void Sample()
    {
        const int before = m_count ? m_count() : 0;
        const size_t now = CommittedBytes();
        const int after = m_count ? m_count() : 0;
        if (now > m_peak)
            m_peak = now;
        const size_t charge = size_t(std::max(std::min(before, after), 0)) * m_perThread;
        const size_t net = (now > charge ? now - charge : 0) + (m_unwritten ? m_unwritten() : 0);
        if (net > m_netPeak)
            m_netPeak = net;
        const int most = std::max(before, after);
        if (most > m_mostThreads)
            m_mostThreads = most;
    }
    std::thread m_thread;
    std::atomic<bool> m_run{false};
    std::atomic<bool> m_running{false};  // the thread has begun
    std::atomic<bool> m_based{false};    // the base is taken (the thread waits for it)
    std::atomic<size_t> m_peak{0};
    std::atomic<size_t> m_netPeak{0};
    std::atomic<int> m_mostThreads{0};
    int (*m_count)() = nullptr;
    size_t m_perThread = 0;
    std::function<size_t()> m_unwritten;
    size_t m_setBase = 0;
    std::atomic<size_t> m_setPeak{0};
    size_t m_base = 0;
};

namespace detail {
struct IdleThreads {
    std::atomic<int> running{0};
    HANDLE release = nullptr;
};
inline DWORD WINAPI IdleThread(void* p)
{
    auto& idle = *static_cast<IdleThreads*>(p);
    ++idle.running;
    WaitForSingleObject(idle.release, INFINITE);
    return 0;
}
}  // namespace detail

// The private memory the system itself charges for count threads running at once, beyond
// anything they allocate: starts them as a load starts its workers (64 KB of stack reserved),
// waits until every one runs, and returns the growth; started says how many did start. Windows
// charges a thread its committed stack and its environment block, a few pages; Wine about 1 MB,
// whatever the stack.
inline size_t RunningThreadsCharge(int count, int& started)
{
    started = 0;
    detail::IdleThreads idle;
    idle.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!idle.release)
        return 0;
    std::vector<HANDLE> threads;
    threads.reserve(size_t(std::max(count, 0)));
    const size_t base = CommittedBytes();
    for (int i = 0; i < count; ++i)
        if (HANDLE t = CreateThread(nullptr, 64 * 1024, &detail::IdleThread, &idle, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                    nullptr))
            threads.push_back(t);
    while (idle.running.load() < int(threads.size()))
        Sleep(1);
    const size_t running = CommittedBytes();
    SetEvent(idle.release);
    for (HANDLE t : threads) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
    CloseHandle(idle.release);
    started = int(threads.size());
    return running > base ? running - base : 0;
}

// Lines of Japanese prose: hiragana runs, common kanji, some katakana, numbers, punctuation.
// The same seed gives the same text.
class ProseGenerator {
public:
    explicit ProseGenerator(uint32_t seed = 12345) : m_state(seed) {}

    // About length characters (a number may run a few over).
    std::wstring Line(size_t length)
    {
        static const wchar_t kKanji[] = L"日本語文章作成編集保存読込検索置換表示設定行列字数時間今明後前上下左右大小中長短新古高低多少早遅"
                                        L"人生活学校会社家族友達電話手紙仕事休意味問題答変更確認開始終了";
        std::wstring s;
        while (s.size() < length) {
            switch (Next() % 10) {
            case 0: case 1: case 2: case 3:
                for (uint32_t n = 1 + Next() % 4; n > 0; --n)
                    s += static_cast<wchar_t>(0x3041 + Next() % 83);
                break;
            case 4: case 5: case 6:
                for (uint32_t n = 1 + Next() % 2; n > 0; --n)
                    s += kKanji[Next() % (sizeof kKanji / sizeof kKanji[0] - 1)];
                break;
            case 7:
                for (uint32_t n = 2 + Next() % 4; n > 0; --n)
                    s += static_cast<wchar_t>(0x30A1 + Next() % 83);
                break;
            case 8:
                s += Next() % 2 ? L'\u3001' : L'\u3002';
                break;
            default:
                s += std::to_wstring(Next() % 1000);
                break;
            }
        }
        return s;
    }

    // A line shaped like a novel's: empty lines between scenes, short lines of dialogue and
    // longer narrative paragraphs; about 16 characters on average, as in real Japanese text.
    std::wstring NovelLine()
    {
        const uint32_t kind = Next() % 20;
        if (kind < 3)
            return std::wstring();
        if (kind < 10)
            return L"\u300c" + Line(3 + Next() % 14) + L"\u300d";
        return Line(6 + Next() % 36);
    }

    uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }

private:
    uint32_t m_state;
};

// The text in codePage through the system's conversion.
inline std::string Encode(const std::wstring& text, UINT codePage)
{
    int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// Replaces the file with the bytes; false when it cannot be written in full.
inline bool WriteAll(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
    CloseHandle(h);
    return ok;
}

// Runs this program again with the arguments and waits for it; its output goes where ours goes.
// A memory figure is taken in a fresh process this way, never after an earlier measurement gave
// its memory back to a heap or pool that keeps it. Answers the exit code, or -1.
inline long RunSelf(const std::wstring& arguments)
{
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return -1;
    std::wstring command = L"\"" + std::wstring(exe) + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::fflush(stdout);
    if (!CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return long(code);
}

// Writes lines from next() with CR LF through the system's conversion until the file holds at
// least the given bytes; false when it cannot be written in full.
template <class NextLine>
bool GenerateFile(const std::wstring& path, UINT codePage, uint64_t bytes, NextLine next)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    uint64_t written = 0;
    bool ok = true;
    while (ok && written < bytes) {
        std::wstring text;
        while (text.size() < 512 * 1024)
            text += next() + L"\r\n";
        const std::string chunk = Encode(text, codePage);
        DWORD out = 0;
        ok = ::WriteFile(h, chunk.data(), DWORD(chunk.size()), &out, nullptr) && out == chunk.size();
        written += out;
    }
    CloseHandle(h);
    return ok;
}

}  // namespace bench
