// Folder search over a generated tree of Japanese prose: the time of a plain word and of a
// regular expression, the time to the first result line, and the memory the search takes.
//   FolderSearchBench --make ROOT MB      writes ROOT\mixed (Shift_JIS, EUC-JP, UTF-8 with and
//                                          without a byte-order mark, UTF-16) and ROOT\utf8 (the
//                                          same texts in UTF-8), about MB megabytes each
//   FolderSearchBench --make-big ROOT MB  writes ROOT\big.txt, one UTF-8 file of MB megabytes
//   FolderSearchBench FOLDER TEXT REGEX [THREADS [WINDOW]]
//                                          searches FOLDER and its sub-folders for TEXT (REGEX 1:
//                                          a regular expression) and prints its figures; THREADS:
//                                          the threads that search the files (0, the default: by
//                                          cores); WINDOW 1 or 2: a window takes the text and
//                                          progress at each message (as before) or on its timers
//   FolderSearchBench --read FOLDER       opens, reads whole and closes every file of the tree
//                                          through the system's calls, searching nothing: the
//                                          floor under any folder search on this system
//   FolderSearchBench --split FOLDER TEXT  on one thread, where the time of a plain search goes,
//                                          file by file: reading the bytes, telling the code and
//                                          binary files, seeking the text in the bytes, the whole
//                                          search of the file with its result lines, and the same
//                                          decoding and searching every line; per MB, by code
//   FolderSearchBench --job FOLDER TEXT    where the time of a whole plain search goes around the
//                                          files: the walk, the walk handing its files to the
//                                          searching and writing threads (files not opened), each
//                                          file opened and read, each file searched on one thread,
//                                          the whole job on one searching thread and by cores, and
//                                          on one thread with its text and progress taken by a
//                                          window at each message and on its timers; the best of
//                                          five runs each, per MB
// bench/folder-search-vs-grep.sh runs it beside grep -rn and rg -n -j1 in one run and prints
// the ratios per MB, of the time on the clock and of the processor time.
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include "bench/BenchSupport.h"
#include "base/ProgramMessages.h"
#include "search/CQVFileGrep.h"
#include "search/CQVGrepFeed.h"
#include "search/CQVFindInFolderThread.h"
#include "search/FolderWalk.h"
#include "search/GrepFileQueue.h"
#include "search/GrepFileWindow.h"
#include "search/GrepPrefilter.h"
#include "settings/CQVFormatManager.h"
#include "text/CharCode.h"
#include "text/TextFileR.h"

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


struct ListingVisitor : IQVFolderVisitor {
    std::vector<std::wstring> paths;
    void OnFile(const std::wstring& path, const std::wstring&) override { paths.push_back(path); }
};

// The stages of one file's search, each timed on its own and summed over the files of one code.
struct SplitTimes {
    int files = 0;
    double bytes = 0;
    double read = 0;       // opening, reading into the window, closing
    double detect = 0;     // telling the code and making the reader
    double binary = 0;     // the scan for NUL bytes
    double seek = 0;       // the sought text in the bytes
    double lines = 0;      // counting the lines of the whole file without decoding them
    double search = 0;     // CQVFileGrep::SearchFile as a folder search runs it (reading included)
    double everyLine = 0;  // the same decoding and searching every line (reading included)
    double format = 0;     // handing the result lines on, as the writing thread appends them
    void Add(const SplitTimes& o)
    {
        files += o.files;
        bytes += o.bytes;
        read += o.read;
        detect += o.detect;
        binary += o.binary;
        seek += o.seek;
        lines += o.lines;
        search += o.search;
        everyLine += o.everyLine;
        format += o.format;
    }
};

const wchar_t* CodeGroup(int code)
{
    switch (code) {
    case QV_CP_SJIS: return L"Shift_JIS";
    case QV_CP_EUCJP: return L"EUC-JP";
    case QV_CP_UTF8_PAGE: return L"UTF-8";
    case QV_CP_UTF8_BOM: return L"UTF-8 BOM";
    case QV_CP_UTF16LE_BOM: case QV_CP_UTF16BE_BOM: case QV_CP_UTF16LE: case QV_CP_UTF16BE: return L"UTF-16";
    default: return L"other";
    }
}

void PrintSplit(const wchar_t* name, const SplitTimes& t)
{
    const double mb = t.bytes / (1024.0 * 1024.0);
    if (mb <= 0)
        return;
    const auto perMb = [&](double seconds) { return seconds * 1000 / mb; };
    std::printf("  %-10ls %5d files %7.1f MB  read %.2f  detect %.2f  binary %.2f  seek %.2f  lines %.2f  search %.2f (%.2f above read)"
                "  every line %.2f (%.2f above read)  format %.3f  ms/MB\n",
                name, t.files, mb, perMb(t.read), perMb(t.detect), perMb(t.binary), perMb(t.seek), perMb(t.lines), perMb(t.search),
                perMb(t.search - t.read), perMb(t.everyLine), perMb(t.everyLine - t.read), perMb(t.format));
}

int Split(const std::wstring& folder, const std::wstring& text)
{
    ListingVisitor listing;
    const double walkStart = bench::Now();
    WalkFolderTree(folder, true, CQVFolderFilter(L"*.*", L""), listing);
    const double walk = bench::Now() - walkStart;
    QV_GREP_OPTIONS options;
    options.text = text;
    options.matchCase = 1;
    const std::vector<std::wstring> runs = GetSoughtRuns(options);
    std::vector<std::pair<int, std::unique_ptr<CQVGrepPrefilter>>> prefilters;
    CQVGrepFileWindow window(CQVFileGrep::kDefaultWindowBytes);
    CQVFileGrep seeking, reading;
    reading.SetBytePrefilter(false);
    std::wstring written;
    std::vector<std::pair<std::wstring, SplitTimes>> groups;
    size_t hits = 0;
    for (const std::wstring& path : listing.paths) {
        SplitTimes t;
        t.files = 1;
        double at = bench::Now();
        const auto lap = [&at] {
            const double now = bench::Now();
            const double seconds = now - at;
            at = now;
            return seconds;
        };
        // The bytes as the search reads them: the first window (the whole of these files).
        if (!window.Open(path))
            continue;
        t.read = lap();
        t.bytes = static_cast<double>(window.GetFileSize());
        TextFileR reader(0, 932);
        const uint8_t none = 0;
        if (!reader.CreateReader(window.GetSize() ? window.GetData() : &none, window.GetSize()))
            continue;
        const int code = reader.GetCharCode();
        t.detect = lap();
        const bool binary = IsBinaryText(code, window.GetSize() ? window.GetData() : &none, window.GetSize());
        t.binary = lap();
        auto found = std::find_if(prefilters.begin(), prefilters.end(), [code](const auto& p) { return p.first == code; });
        if (found == prefilters.end()) {
            prefilters.emplace_back(code, std::make_unique<CQVGrepPrefilter>(runs, code, false));
            found = prefilters.end() - 1;
        }
        lap();
        for (size_t from = 0; !binary && found->second->IsUsable();) {
            const size_t hit = found->second->Find(window.GetData(), window.GetSize(), from, window.GetSize());
            if (hit == CQVGrepPrefilter::npos)
                break;
            ++hits;
            from = hit + 1;
        }
        t.seek = lap();
        if (TextFileRPimpl* lines = reader.GetReader(); lines && lines->CanSkipLines() && !binary)
            lines->SkipLinesBefore(window.GetSize());
        t.lines = lap();
        window.Close();
        lap();
        seeking.SearchFile(path, options, 932);
        t.search = lap();
        written += seeking.GetResult();
        t.format = lap();
        reading.SearchFile(path, options, 932);
        t.everyLine = lap();
        if (reading.GetResult() != seeking.GetResult())
            std::fprintf(stderr, "%ls: seeking and reading every line differ\n", path.c_str());
        const std::wstring group = CodeGroup(code);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& p) { return p.first == group; });
        if (g == groups.end()) {
            groups.emplace_back(group, SplitTimes());
            g = groups.end() - 1;
        }
        g->second.Add(t);
    }
    SplitTimes all;
    for (const auto& [group, t] : groups)
        all.Add(t);
    std::printf("split: walk %.1f ms for %zu files, %zu byte hits, %zu result units\n", walk * 1000, listing.paths.size(),
                hits, written.size());
    for (const auto& [group, t] : groups)
        PrintSplit(group.c_str(), t);
    PrintSplit(L"all", all);
    return 0;
}

// The walk of a folder search with its files' codes looked up in the job's copy, queued as the
// job queues them, and taken on a thread of their own as the job's writing thread takes them.
// With stop set, the searching threads open no file: what is left is the walk and the hand-over.
struct QueueingVisitor : IQVFolderVisitor {
    CQVGrepFileQueue& queue;
    const CQVFallbackCodes& codes;
    QueueingVisitor(CQVGrepFileQueue& q, const CQVFallbackCodes& c) : queue(q), codes(c) {}
    void OnFolder(const std::wstring& folder) override
    {
        queue.QueueFolder(folder);
        queue.WaitForRoom();
    }
    void OnFile(const std::wstring& path, const std::wstring& name) override
    {
        queue.QueueFile(path, name, codes.Get(path));
        queue.WaitForRoom();
    }
};

double HandOver(const std::wstring& folder, const QV_GREP_OPTIONS& options, const CQVFallbackCodes& codes,
                bool openNothing, size_t& taken)
{
    const std::atomic<bool> stop{openNothing};
    CQVGrepFileQueue queue(&stop, options, 1);
    QueueingVisitor visitor(queue, codes);
    size_t count = 0;
    const double start = bench::Now();
    std::thread writer([&] {
        CQVGrepFileQueue::Result r;
        while (queue.Take(r, true))
            ++count;
    });
    WalkFolderTree(folder, true, CQVFolderFilter(L"*.*", L""), visitor);
    queue.CloseInput();
    writer.join();
    taken = count;
    return bench::Now() - start;
}

// How a window takes a job's text and progress: at each message, so that the job posts again
// for each file (as the frame's result view and progress dialog took them before), or as they
// take them now, told by a first message and then on their timers until the job ends.
enum class Taking { AtEachMessage, OnTimer };

// What the frame's result view and progress do with a job's messages: take the text and the state.
struct WindowSide {
    enum : UINT_PTR { kTextTimer = 1, kProgressTimer = 2 };
    Taking taking = Taking::AtEachMessage;
    std::shared_ptr<CQVGrepFeed> feed;
    std::shared_ptr<CQVGrepProgress> progress;
    size_t units = 0, lines = 0, posts = 0;
    double start = 0;
    double first = -1;  // seconds to the first result line taken
    void Took(HWND window, const std::wstring& text, bool more)
    {
        if (!more)
            KillTimer(window, kTextTimer);
        units += text.size();
        // The header comes first; the first finding after it is what a user waits for.
        const size_t n = static_cast<size_t>(std::count(text.begin(), text.end(), L'\n'));
        if (n > 0 && lines + n > 1 && first < 0)
            first = bench::Now() - start;
        lines += n;
    }
    void TakeText(HWND window, bool timerRuns)
    {
        if (taking == Taking::AtEachMessage) {
            Took(window, feed->TakeText(), true);
            return;
        }
        if (!timerRuns)
            SetTimer(window, kTextTimer, CQVGrepFeed::kTakeMs, nullptr);
        CQVGrepFeed::Batch batch = feed->TakeBatch();
        Took(window, batch.text, batch.more);
    }
    void TakeProgress(HWND window, bool timerRuns)
    {
        if (taking == Taking::AtEachMessage) {
            progress->Take();
            return;
        }
        if (!timerRuns)
            SetTimer(window, kProgressTimer, CQVGrepProgress::kTakeMs, nullptr);
        if (!progress->Take(true).running)
            KillTimer(window, kProgressTimer);
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* side = reinterpret_cast<WindowSide*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (side && message == WM_QV_GREP_OUTPUT) {
            ++side->posts;
            side->TakeText(window, false);
            return 0;
        }
        if (side && message == WM_QV_GREP_PROGRESS) {
            ++side->posts;
            side->TakeProgress(window, false);
            return 0;
        }
        if (side && message == WM_TIMER && wParam == kTextTimer) {
            side->TakeText(window, true);
            return 0;
        }
        if (side && message == WM_TIMER && wParam == kProgressTimer) {
            side->TakeProgress(window, true);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

// What a job taken by a window did: its counts, the text units and posts the window took, and
// the seconds to the first result line it took.
struct WindowedJob {
    QV_GREP_COUNTS counts;
    size_t units = 0, posts = 0;
    double first = -1;
};

// The whole job started on its worker as the frame starts it, its text and progress handed to a
// window of this thread, which waits for its messages as a UI thread does; false when the job
// cannot start.
bool JobIntoWindow(QV_FIND_IN_FOLDER_REQUEST request, Taking taking, unsigned threads, WindowedJob& done)
{
    static const ATOM atom = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = &WindowSide::Proc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"FolderSearchBenchView";
        return RegisterClassW(&c);
    }();
    if (!atom)
        return false;
    HWND view = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!view)
        return false;
    WindowSide side;
    side.taking = taking;
    side.progress = std::make_shared<CQVGrepProgress>();
    side.progress->SetWindow(view);
    side.feed = std::make_shared<CQVGrepFeed>(view, nullptr, side.progress);
    SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&side));
    request.output = side.feed;
    bool started = false;
    {
        CQVFindInFolderThread worker;
        worker.SetSearchThreads(threads);
        side.start = bench::Now();
        started = worker.Initialize() && worker.Start(request);
        while (started) {
            // The job's end posts: the timeout is only a fail-safe.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            const bool finished = side.feed->IsFinished();  // before the last messages are taken
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            if (finished)
                break;
        }
        if (started)
            side.units += side.feed->TakeText().size();
        done.counts = worker.GetCounts();
    }
    done.units = side.units;
    done.posts = side.posts;
    done.first = side.first;
    KillTimer(view, WindowSide::kTextTimer);
    KillTimer(view, WindowSide::kProgressTimer);
    SetWindowLongPtrW(view, GWLP_USERDATA, 0);
    DestroyWindow(view);
    return started;
}

// window: 0 the job's text is counted on its threads; 1 and 2 a window of this thread takes its
// text and progress, at each message or on its timers (Taking).
int Search(const std::wstring& folder, const std::wstring& text, int regex, unsigned threads, int window)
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
    // As the window starts it: with the file types' codes read before the job.
    request.fallbackCodes = CQVFallbackCodes::Publish(*CQVFormatManager::GetInstance());
    CQVFindInFolderThread job;
    job.SetSearchThreads(threads);
    WindowedJob windowed;
    bench::PeakSampler peak;
    peak.Start();
    const double cpuStart = ProcessCpuSeconds();
    output->start = bench::Now();
    if (window == 0) {
        job.Run(request);
    } else if (!JobIntoWindow(request, window == 1 ? Taking::AtEachMessage : Taking::OnTimer, threads, windowed)) {
        std::fprintf(stderr, "the job taken by a window could not start\n");
        return 1;
    }
    const double seconds = bench::Now() - output->start;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const size_t memory = peak.Stop();
    const QV_GREP_COUNTS& counts = window == 0 ? job.GetCounts() : windowed.counts;
    std::printf("search %.1f ms first %.1f ms hits %d files %d memory %zu KB cpu %.1f ms working set %zu KB\n",
                seconds * 1000, (window == 0 ? output->first : windowed.first) * 1000, int(counts.hits),
                int(counts.searchedFiles), memory / 1024, cpu * 1000, peak.WorkingSetGrowth() / 1024);
    return 0;
}

// The best clock time and the best processor time of a few runs of f, in ms: on a machine that
// other work keeps busy, the least disturbed run comes nearest to the cost. A run that fails makes
// the whole stage fail: a run that did nothing must not count as the fastest.
struct StageTimes {
    double wall = 1e30;
    double cpu = 1e30;
    bool ok = true;
};
StageTimes Best(const std::function<bool()>& f)
{
    StageTimes best;
    for (int i = 0; i < 5 && best.ok; ++i) {
        const double cpuStart = ProcessCpuSeconds();
        const double start = bench::Now();
        best.ok = f();
        best.wall = std::min(best.wall, (bench::Now() - start) * 1000);
        best.cpu = std::min(best.cpu, (ProcessCpuSeconds() - cpuStart) * 1000);
    }
    return best;
}
StageTimes Best(const std::function<void()>& f)
{
    return Best(std::function<bool()>([&] {
        f();
        return true;
    }));
}

int Job(const std::wstring& folder, const std::wstring& text)
{
    QV_GREP_OPTIONS options;
    options.text = text;
    options.matchCase = 1;
    const auto codes = CQVFallbackCodes::Publish(*CQVFormatManager::GetInstance());
    QV_FIND_IN_FOLDER_REQUEST request;
    request.condition.Text = text;
    request.condition.Folder = folder;
    request.condition.FileTypes = L"*.*";
    request.condition.SubFolder = 1;
    request.condition.MatchCase = 1;
    request.fallbackCodes = codes;
    ListingVisitor listing;
    double bytes = 0;
    size_t taken = 0, units = 0;
    WindowedJob atEachMessage, onTimer;
    CQVGrepFileWindow window(CQVFileGrep::kDefaultWindowBytes);
    CQVFileGrep grep;
    const auto job = [&](unsigned threads) {
        QV_FIND_IN_FOLDER_REQUEST counted = request;
        counted.output = std::make_shared<CountingOutput>();
        CQVFindInFolderThread worker;
        worker.SetSearchThreads(threads);
        worker.Run(counted);
    };
    const StageTimes walk = Best([&] {
        listing.paths.clear();
        WalkFolderTree(folder, true, CQVFolderFilter(L"*.*", L""), listing);
        for (const std::wstring& path : listing.paths)
            codes->Get(path);
    });
    const StageTimes handOver = Best([&] { HandOver(folder, options, *codes, true, taken); });
    const StageTimes read = Best([&] {
        bytes = 0;
        for (const std::wstring& path : listing.paths)
            if (window.Open(path)) {
                bytes += static_cast<double>(window.GetFileSize());
                window.Close();
            }
    });
    const StageTimes files = Best([&] {
        units = 0;
        for (const std::wstring& path : listing.paths) {
            grep.SearchFile(path, options, codes->Get(path));
            units += grep.GetResult().size();
        }
    });
    const StageTimes queued = Best([&] { HandOver(folder, options, *codes, false, taken); });
    const StageTimes one = Best([&] { job(1); });
    const StageTimes cores = Best([&] { job(0); });
    // The two ways of taking side by side, turn about, so that a passing load favours neither.
    StageTimes eachMessage, timer;
    const auto once = [&](Taking taking) {
        StageTimes& best = taking == Taking::OnTimer ? timer : eachMessage;
        const double cpuStart = ProcessCpuSeconds();
        const double start = bench::Now();
        best.ok = JobIntoWindow(request, taking, 1, taking == Taking::OnTimer ? onTimer : atEachMessage);
        best.wall = std::min(best.wall, (bench::Now() - start) * 1000);
        best.cpu = std::min(best.cpu, (ProcessCpuSeconds() - cpuStart) * 1000);
    };
    for (int i = 0; i < 5 && eachMessage.ok && timer.ok; ++i) {
        once(i % 2 ? Taking::OnTimer : Taking::AtEachMessage);
        if (eachMessage.ok && timer.ok)
            once(i % 2 ? Taking::AtEachMessage : Taking::OnTimer);
    }
    if (!eachMessage.ok || !timer.ok) {
        std::fprintf(stderr, "the job taken by a window could not start\n");
        return 1;
    }
    const double mb = bytes / (1024.0 * 1024.0);
    if (mb <= 0)
        return 1;
    std::printf("job: %zu files, %.1f MB, %zu result units (%zu and %zu through a window); best of 5, ms/MB on the "
                "clock / processor time of the process, then both as ratios to opening, reading and closing each "
                "file in this run\n", listing.paths.size(), mb, units, atEachMessage.units, onTimer.units);
    const auto line = [mb, &read](const char* what, const StageTimes& t) {
        // Processor time is counted in timer steps: a reference under one step gives no ratio.
        char cpuRatio[32] = "x-";
        if (read.cpu > 0)
            std::snprintf(cpuRatio, sizeof cpuRatio, "x%.2f", t.cpu / read.cpu);
        std::printf("  %-62s %6.2f / %5.2f   x%.2f / %s\n", what, t.wall / mb, t.cpu / mb,
                    read.wall > 0 ? t.wall / read.wall : 0.0, cpuRatio);
    };
    line("walk, with the codes' look-up", walk);
    line("walk, handed to a searching and a writing thread, none opened", handOver);
    line("open, read and close each file", read);
    line("search each file on one thread, reading included", files);
    line("the same through the queue beside the walk", queued);
    line("whole job, one searching thread", one);
    line("whole job, searching threads by cores", cores);
    line("whole job, one thread, taken by a window at each message", eachMessage);
    line("whole job, one thread, taken by a window on its timers", timer);
    std::printf("  the job's own cost (one thread, above searching each file alone): %.2f / %.2f; "
                "the window's at each message: %.2f / %.2f (%zu posts), on its timers: %.2f / %.2f (%zu posts); "
                "on its timers / at each message: x%.2f / x%.2f\n",
                (one.wall - files.wall) / mb, (one.cpu - files.cpu) / mb, (eachMessage.wall - one.wall) / mb,
                (eachMessage.cpu - one.cpu) / mb, atEachMessage.posts, (timer.wall - one.wall) / mb,
                (timer.cpu - one.cpu) / mb, onTimer.posts, timer.wall / eachMessage.wall,
                eachMessage.cpu > 0 ? timer.cpu / eachMessage.cpu : 0.0);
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
    if (argc == 4 && std::wstring(argv[1]) == L"--split")
        return Split(argv[2], argv[3]);
    if (argc == 4 && std::wstring(argv[1]) == L"--job")
        return Job(argv[2], argv[3]);
    if (argc >= 4 && argc <= 6)
        return Search(argv[1], argv[2], _wtoi(argv[3]), argc >= 5 ? static_cast<unsigned>(_wtoi(argv[4])) : 0,
                      argc == 6 ? _wtoi(argv[5]) : 0);
    std::fprintf(stderr, "FolderSearchBench --make ROOT MB | --make-big ROOT MB | --read FOLDER | --split FOLDER TEXT |\n"
                         "                  --job FOLDER TEXT |\n"
                         "                  FOLDER TEXT REGEX [THREADS [WINDOW]]\n");
    return 2;
}
