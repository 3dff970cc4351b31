// CQVFindInFolderThread: the queue of jobs, the five jobs, and the header and footer of the
// result document.
#include "search/CQVFindInFolderThread.h"
#include <objbase.h>
#include <process.h>
#include <algorithm>
#include <exception>
#include <memory>
#include <thread>
#include "base/Utility.h"
#include "resources/SearchIds.h"
#include "search/CQVFileGrep.h"
#include "search/CQVLineSubject.h"
#include "search/CQVRegex.h"
#include "text/CQVLine.h"
#include "search/CQVReplaceInFolderThread.h"
#include "search/FindText.h"
#include "search/FolderWalk.h"
#include "search/GrepFileQueue.h"
#include "search/RegexEngine.h"
#include "search/WorkerStartEvent.h"
#include "base/Folders.h"

namespace {

const wchar_t kGrepLineEnd[] = L"\r\n";

std::wstring Line(const std::wstring& text)
{
    return text + kGrepLineEnd;
}

// A file or document the regular-expression engine gave up on in some line: searched only in part.
std::wstring GivenUpLine(const std::wstring& name)
{
    return Line(name + L": " + LoadResourceString(IDS_QV_GREP_GIVEN_UP));
}

CQVFindInFolderThread::FolderWalkFunction& FolderWalkSeam()
{
    static CQVFindInFolderThread::FolderWalkFunction walk;
    return walk;
}

std::atomic<bool> g_writingThreadRefused{false};

}  // namespace

void CQVFindInFolderThread::SetWritingThreadRefused(bool refused)
{
    g_writingThreadRefused = refused;
}

void CQVFindInFolderThread::SetFolderWalk(FolderWalkFunction walk)
{
    FolderWalkSeam() = std::move(walk);
}

CQVFindInFolderThread::CQVFindInFolderThread() = default;

CQVFindInFolderThread::~CQVFindInFolderThread()
{
    // Both flags: the searching threads of a folder search watch the job's cancel flag, so the
    // file in progress stops at its next line and no further file is opened.
    m_stop = true;
    m_cancel = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.clear();
    }
    if (m_hStart)
        m_worker.RemoveHandle(m_hStart);
    m_worker.Shutdown();
    if (m_hStart)
        ::CloseHandle(m_hStart);
}

bool CQVFindInFolderThread::Initialize()
{
    return MakeWorkerStartEvent(m_worker, this, m_hStart);
}

bool CQVFindInFolderThread::Start(QV_FIND_IN_FOLDER_REQUEST request)
{
    if (!m_hStart || m_stop)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(std::move(request));
        ++m_busy;
    }
    SetEvent(m_hStart);
    return true;
}

HRESULT CQVFindInFolderThread::Execute(DWORD_PTR, HANDLE)
{
    // One signal may stand for several starts: the queue is worked off whole.
    for (;;) {
        QV_FIND_IN_FOLDER_REQUEST request;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_queue.empty())
                return S_OK;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (m_stop)
            return S_OK;
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        try {
            Run(request);
        } catch (...) {
            // The job is over; its output hears of the end so that the progress goes away.
            if (request.output)
                request.output->OnJobFinished(true);
        }
        if (SUCCEEDED(com))
            CoUninitialize();
        --m_busy;
    }
}

std::wstring CQVFindInFolderThread::MakeRefineHeader(const std::wstring& text, const std::wstring& firstLine)
{
    const size_t blank = firstLine.find(L' ');
    const std::wstring rest = blank == std::wstring::npos ? firstLine : firstLine.substr(blank + 1);
    return FillPlaceholders(LoadResourceString(IDS_QV_GREP_REFINE_HEADER), {text, rest});
}

void CQVFindInFolderThread::Run(const QV_FIND_IN_FOLDER_REQUEST& request)
{
    // The job's searches compile their own expression: a long job never holds up a window's find.
    CQVRegexThreadExpression ownExpression;
    m_cancel = false;
    if (m_stop)
        m_cancel = true;  // the destructor came between: its cancel stands
    m_counts = QV_GREP_COUNTS();
    m_unreadFolders.clear();
    IQVFindInFolderOutput* output = request.output.get();
    if (!output)
        return;
    output->WatchStop(&m_cancel);
    if (IsReplaceJob(request.job)) {
        CQVReplaceInFolderThread replace([this] { return Cancelled(); });
        replace.Run(request);
        m_counts = replace.GetCounts();
        return;
    }
    const CQVFindCondition& c = request.condition;
    switch (request.job) {
    case QV_GREP_FOLDER:
    case QV_GREP_FILE_NAMES:
        output->Append(Line(FillPlaceholders(LoadResourceString(IDS_QV_GREP_FOLDER_HEADER),
                                             {c.Text, c.Folder, c.FileTypes})));
        break;
    case QV_GREP_REFINE:
        output->Append(Line(MakeRefineHeader(
            c.Text, request.sources.empty() || request.sources.front().lines.empty() ? c.Folder
                                                                                      : request.sources.front().lines.front())));
        break;
    default:
        output->Append(Line(FillPlaceholders(LoadResourceString(IDS_QV_GREP_DOCUMENT_HEADER), {c.Text, c.Folder})));
        break;
    }
    output->OnJobStarted();
    switch (request.job) {
    case QV_GREP_FOLDER:
        RunFolder(request, false);
        break;
    case QV_GREP_FILE_NAMES:
        RunFolder(request, true);
        break;
    case QV_GREP_REFINE:
        for (const QV_GREP_SOURCE& source : request.sources)
            RefineSource(request, source);
        break;
    default:
        for (const QV_GREP_SOURCE& source : request.sources)
            SearchSource(request, source);
        break;
    }
    if (request.job == QV_GREP_FILE_NAMES)
        output->Append(Line(FillNumbers(LoadResourceString(IDS_QV_GREP_NAMES_FOOTER),
                                        {m_counts.matchedFiles, m_counts.searchedFiles})));
    else
        output->Append(Line(FillNumbers(LoadResourceString(IDS_QV_GREP_FOOTER),
                                        {m_counts.hits, m_counts.matchedFiles, m_counts.searchedFiles})));
    if (!m_unreadFolders.empty())
        output->Append(m_unreadFolders);
    const bool cancelled = Cancelled();
    if (cancelled)
        output->Append(Line(LoadResourceString(IDS_QV_GREP_CANCELLED)));
    output->OnJobFinished(cancelled);
}

void CQVFindInFolderThread::RunFolder(const QV_FIND_IN_FOLDER_REQUEST& request, bool names)
{
    const CQVFindCondition& c = request.condition;
    // Files are searched on a few threads ahead of the walk; what they found is written here, in
    // the walk's order, with the progress of each folder and file just before it.
    QV_GREP_OPTIONS options;
    options.text = c.Text;
    options.matchCase = c.MatchCase;
    options.wholeWord = c.WordLap;
    options.regex = c.Regexp;
    options.namesOnly = c.AdvanceFind ? c.FilenameList : 0;
    options.lineNumbers = c.ExistLineNo;
    struct Visitor : IQVFolderVisitor {
        CQVFindInFolderThread& job;
        IQVFindInFolderOutput& output;
        const CQVFindCondition& condition;
        bool names;
        std::unique_ptr<CQVGrepFileQueue> queue;
        const CQVFallbackCodes* fallbackCodes = nullptr;
        std::atomic<bool> ended{false};  // stopped while results were written: the rest is not
        bool writer = false;             // a thread of its own writes the results; the walk only queues
        std::exception_ptr writeFailure;  // the writing thread's; read after it is joined
        Visitor(CQVFindInFolderThread& j, IQVFindInFolderOutput& o, const CQVFindCondition& c, bool n,
                const QV_GREP_OPTIONS& options)
            : job(j), output(o), condition(c), names(n)
        {
            const unsigned threads = j.m_searchThreads.load();
            if (!names)
                queue = std::make_unique<CQVGrepFileQueue>(&j.m_cancel, options, threads ? threads : SearchThreads());
        }
        static unsigned SearchThreads()
        {
            const unsigned cores = std::thread::hardware_concurrency();
            return cores <= 2 ? 1u : std::min(cores - 1, 4u);
        }
        void Write(const CQVGrepFileQueue::Result& r)
        {
            if (r.folder) {
                output.OnFolderStarted(r.path);
                output.OnFileStarted(std::wstring());
                return;
            }
            output.OnFileStarted(r.name);
            ++job.m_counts.searchedFiles;
            if (job.Cancelled()) {
                // Stopped before this file, as far as the result goes.
                ended = true;
                return;
            }
            if (r.threw) {
                output.Append(Line(r.path + L": " + LoadResourceString(IDS_QV_GREP_FILE_FAILED)));
            } else if (!r.matched) {
                if (r.failed)
                    output.Append(Line(r.path + L": " + LoadResourceString(IDS_QV_GREP_FILE_FAILED)));
                else if (r.skipped)
                    output.Append(Line(r.path + L": " + FillNumbers(LoadResourceString(IDS_QV_GREP_LINE_TOO_LONG),
                                                                    {r.skippedLine, r.lineBound})));
            } else {
                ++job.m_counts.matchedFiles;
                job.m_counts.hits += r.lines;
                output.Append(r.text);
                output.OnCountChanged(job.m_counts.hits);
            }
            if (r.givenUp && !r.threw)
                output.Append(GivenUpLine(r.path));
        }
        // Writes what is done, in order; waits for the oldest (and, while the walk goes on, for
        // the next one queued) while wait is true.
        void WriteDone(bool wait)
        {
            CQVGrepFileQueue::Result r;
            while (!ended && queue->Take(r, wait))
                Write(r);
        }
        // The writing thread: each result is written as soon as it and those before it are done,
        // whatever the walk is doing meanwhile (listing a large or slow folder).
        // Nothing may leave the thread: a throw (memory running out in an output) ends the writing,
        // and the worker hands it on once the walk is done, so the job ends as stopped.
        void WriteAll()
        {
            try {
                CQVRegexThreadExpression ownExpression;  // a search of the oldest file may run here
                WriteDone(true);
            } catch (...) {
                writeFailure = std::current_exception();
                ended = true;
            }
            queue->Abandon();  // ended early: a walk waiting for room goes on to its stop
        }
        static unsigned __stdcall WritingThread(void* visitor)
        {
            static_cast<Visitor*>(visitor)->WriteAll();
            return 0;
        }
        // After an item is queued. Memory stays with a few items' results: the walk waits for
        // the oldest to be taken; folders without files count too, so memory does not grow
        // with the tree.
        void Queued()
        {
            if (writer) {
                queue->WaitForRoom();
                return;
            }
            WriteDone(false);
            CQVGrepFileQueue::Result r;
            while (!ended && queue->GetQueued() >= CQVGrepFileQueue::kAhead && queue->Take(r, true))
                Write(r);
        }
        void OnFolder(const std::wstring& folder) override
        {
            if (queue) {
                queue->QueueFolder(folder);
                Queued();
                return;
            }
            output.OnFolderStarted(folder);
            output.OnFileStarted(std::wstring());
        }
        void OnFile(const std::wstring& path, const std::wstring& name) override
        {
            if (queue) {
                // The code comes from the copy the job was given; without one the formats are read
                // here, on the job's worker, never on a searching thread.
                queue->QueueFile(path, name, fallbackCodes ? fallbackCodes->Get(path) : GetFallbackCharCode(path));
                Queued();
                return;
            }
            output.OnFileStarted(name);
            ++job.m_counts.searchedFiles;
            size_t matchLength = 0;
            if (FindTextForward(path.c_str(), path.size(), 0, condition.Text.c_str(), condition.Text.size(),
                                condition.MatchCase, condition.WordLap, condition.Regexp,
                                &matchLength) != QV_NOT_FOUND) {
                ++job.m_counts.matchedFiles;
                output.Append(Line(path));
                output.OnCountChanged(job.m_counts.matchedFiles);
            }
        }
        // Folders that could not be listed: how many, and the first few (walking thread).
        void OnFolderError(const std::wstring& folder, DWORD) override
        {
            if (unread.size() < 3)  // the first few are named
                unread.push_back(folder);
            ++unreadCount;
        }
        std::vector<std::wstring> unread;
        int32_t unreadCount = 0;
        bool IsStopped() override { return ended || job.Cancelled(); }
    } visitor(*this, *request.output, c, names, options);
    visitor.fallbackCodes = request.fallbackCodes.get();
    // The results are written on a thread of their own while the walk goes on here; without one,
    // between the walk's steps. Whatever ends the walk, the writer has written everything queued
    // before this returns; a throw from the walk or the writing is handed on only after that, so
    // no thread is left using the visitor.
    HANDLE writing = nullptr;
    if (visitor.queue && !g_writingThreadRefused) {
        writing = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Visitor::WritingThread, &visitor, 0, nullptr));
        visitor.writer = writing != nullptr;
    }
    std::exception_ptr failure;
    try {
        const FolderWalkFunction& walk = FolderWalkSeam();
        if (walk)
            walk(c.Folder, c.SubFolder != 0, CQVFolderFilter(c.FileTypes, c.Exclude), visitor);
        else
            WalkFolderTree(c.Folder, c.SubFolder != 0, CQVFolderFilter(c.FileTypes, c.Exclude), visitor);
    } catch (...) {
        failure = std::current_exception();
        visitor.ended = true;
    }
    if (visitor.queue) {
        visitor.queue->CloseInput();
        if (writing) {
            WaitForSingleObject(writing, INFINITE);
            ::CloseHandle(writing);
            if (!failure)
                failure = visitor.writeFailure;
        } else if (!failure) {
            try {
                visitor.WriteDone(true);
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    // The footer names the folders left out, so that the totals are not taken for the whole tree.
    if (visitor.unreadCount > 0) {
        std::wstring names;
        for (const std::wstring& folder : visitor.unread)
            names += (names.empty() ? L"\"" : L", \"") + folder + L"\"";
        if (visitor.unreadCount > static_cast<int32_t>(visitor.unread.size()))
            names += L", ...";
        m_unreadFolders = Line(FillPlaceholders(LoadResourceString(IDS_QV_GREP_FOLDERS_UNREAD),
                                                {std::to_wstring(visitor.unreadCount), names}));
    }
}

void CQVFindInFolderThread::SearchSource(const QV_FIND_IN_FOLDER_REQUEST& request, const QV_GREP_SOURCE& source)
{
    const CQVFindCondition& c = request.condition;
    IQVFindInFolderOutput& output = *request.output;
    output.OnFolderStarted(c.Folder);
    output.OnFileStarted(FileNameOf(source.name));
    ++m_counts.searchedFiles;
    const int32_t hitsBefore = m_counts.hits;
    const bool namesOnly = c.AdvanceFind && c.FilenameList;
    CQVLineSubject subject(c.Text.c_str(), c.Text.size(), c.Regexp);
    std::wstring withEnd, result;
    TakeRegexGivenUp();  // a mark an earlier search on this thread left is not this document's
    for (size_t i = 0; i < source.lines.size(); ++i) {
        // A document line is searched as the view's find searches it: followed by its line end
        // when the pattern asks for one, except the last line, which has none.
        withEnd.assign(source.lines[i]);
        withEnd += L'\n';
        subject.SetLine(withEnd.c_str(), source.lines[i].size(), i + 1 < source.lines.size(),
                        i < source.lineEnds.size() ? source.lineEnds[i] : QV_EOL_NONE);
        size_t matchLength = 0;
        if (FindTextForward(subject.GetText(), subject.GetLength(), 0, c.Text.c_str(), c.Text.size(), c.MatchCase,
                            c.WordLap, c.Regexp, &matchLength) == QV_NOT_FOUND)
            continue;
        ++m_counts.hits;
        const std::wstring number = std::to_wstring(i + 1);
        if (namesOnly) {
            result += c.ExistLineNo ? Line(source.name + L"(" + number + L")") : Line(source.name);
            break;
        }
        result += Line(source.name + L"(" + number + L"):" + source.lines[i]);
    }
    if (c.Regexp && TakeRegexGivenUp())
        result += GivenUpLine(source.name);
    if (result.empty())
        return;
    if (m_counts.hits != hitsBefore)
        ++m_counts.matchedFiles;
    output.Append(result);
    output.OnCountChanged(m_counts.hits);
}

void CQVFindInFolderThread::RefineSource(const QV_FIND_IN_FOLDER_REQUEST& request, const QV_GREP_SOURCE& source)
{
    const CQVFindCondition& c = request.condition;
    IQVFindInFolderOutput& output = *request.output;
    output.OnFolderStarted(std::wstring());
    output.OnFileStarted(c.Folder);
    ++m_counts.searchedFiles;
    const int32_t hitsBefore = m_counts.hits;
    std::wstring result;
    TakeRegexGivenUp();  // a mark an earlier search on this thread left is not this result's
    // The header, the footer and the empty last line of a result stay out; a result too short
    // to hold a finding gives none.
    for (size_t i = 1; i + 2 < source.lines.size(); ++i) {
        const std::wstring& line = source.lines[i];
        size_t matchLength = 0;
        if (FindTextForward(line.c_str(), line.size(), 0, c.Text.c_str(), c.Text.size(), c.MatchCase, c.WordLap,
                            c.Regexp, &matchLength) == QV_NOT_FOUND)
            continue;
        ++m_counts.hits;
        result += Line(line);
    }
    if (c.Regexp && TakeRegexGivenUp())
        result += GivenUpLine(c.Folder);
    if (result.empty())
        return;
    if (m_counts.hits != hitsBefore)
        ++m_counts.matchedFiles;
    output.Append(result);
    output.OnCountChanged(m_counts.hits);
}
