// CQVReplaceInFolderThread: the three replace jobs and their report.
#include "search/CQVReplaceInFolderThread.h"
#include <algorithm>
#include <exception>
#include <thread>
#include "base/Utility.h"
#include "resources/SearchIds.h"
#include "search/FileReplaceQueue.h"
#include "search/FolderWalk.h"
#include "search/IQVReplaceDocuments.h"
#include "base/Folders.h"

namespace {

// Runs one replace job and writes its report. Run sends the header, hands the work to RunFolder or
// RunDocuments, then builds the footer from the counts those two have filled. RunFolder feeds a
// tree walk into a FileReplaceQueue, whose results come back through one report callback;
// RunDocuments handles the windows one after another. Both paths pass results held in open
// documents to ReportDocument, so changed documents add to the same counts as changed files and
// also to the unsaved count.
const wchar_t kReplaceReportLineEnd[] = L"\r\n";

std::wstring ReportLine(const std::wstring& text)
{
    return text + kReplaceReportLineEnd;
}

// Gives one line per pair and an empty string for no pairs: the name a.txt with (3, foo) and (7,
// bar) becomes "a.txt(3):foo" and "a.txt(7):bar", each with its line end.
std::wstring ReplaceResultLines(const std::wstring& name, const std::vector<std::pair<int32_t, std::wstring>>& lines)
{
    std::wstring text;
    for (const auto& [number, line] : lines)
        text += ReportLine(name + L"(" + std::to_wstring(number) + L"):" + line);
    return text;
}

}  // namespace

CQVReplaceInFolderThread::CQVReplaceInFolderThread(std::function<bool()> stopped) : m_stopped(std::move(stopped)) {}

void CQVReplaceInFolderThread::Run(const QV_FIND_IN_FOLDER_REQUEST& request)
{
    // Reset ahead of the output check, so a run without output doesn't leave the counts of an
    // earlier one.
    m_counts = QV_GREP_COUNTS();
    m_unsaved = 0;
    IQVFindInFolderOutput* output = request.output.get();
    // RunFolder and RunDocuments dereference the request's output unchecked and rely on this
    // return. Without an output nothing is replaced either.
    if (!output)
        return;
    const CQVFindCondition& c = request.condition;
    output->Append(ReportLine(
        FillPlaceholders(LoadResourceString(IDS_QV_REPLACE_HEADER), {c.Text, request.replacement, c.Folder, c.FileTypes})));
    output->OnJobStarted();
    switch (request.job) {
    case QV_GREP_REPLACE_FOLDER:
        RunFolder(request);
        break;
    case QV_GREP_REPLACE_ACTIVE_DOCUMENT:
        RunDocuments(request, false);
        break;
    // Every job value other than the two above ends here and covers all documents.
    default:
        RunDocuments(request, true);
        break;
    }
    output->Append(ReportLine(FillNumbers(LoadResourceString(IDS_QV_REPLACE_FOOTER),
                                    {m_counts.hits, m_counts.matchedFiles, m_counts.searchedFiles})));
    if (m_unsaved > 0)
        output->Append(ReportLine(FillNumbers(LoadResourceString(IDS_QV_REPLACE_UNSAVED), {m_unsaved})));
    // Asked once and kept, so the cancelled line and OnJobFinished agree even if the flag changes
    // in between. A stop that arrives after the last file still counts as cancelled.
    const bool cancelled = Stopped();
    if (cancelled)
        output->Append(ReportLine(LoadResourceString(IDS_QV_REPLACE_CANCELLED)));
    output->OnJobFinished(cancelled);
}

void CQVReplaceInFolderThread::ReportDocument(IQVFindInFolderOutput& output, const std::wstring& path,
                                              const QV_DOCUMENT_REPLACE_RESULT& r)
{
    const std::wstring& name = r.name.empty() ? path : r.name;
    switch (r.outcome) {
    case QV_DOCUMENT_REPLACE_RESULT::Replaced:
        ++m_counts.matchedFiles;
        ++m_unsaved;
        m_counts.hits += r.count;
        output.Append(ReplaceResultLines(name, r.lines) + ReportLine(name + L": " + LoadResourceString(IDS_QV_REPLACE_IN_DOCUMENT)));
        output.OnCountChanged(m_counts.hits);
        break;
    case QV_DOCUMENT_REPLACE_RESULT::Refused:
        output.Append(ReportLine(name + L": " + LoadResourceString(IDS_QV_REPLACE_DOCUMENT_REFUSED)));
        break;
    // Other outcomes add no line; the caller has already counted the item as searched.
    default:
        break;
    }
}

void CQVReplaceInFolderThread::RunFolder(const QV_FIND_IN_FOLDER_REQUEST& request)
{
    const CQVFindCondition& c = request.condition;
    QV_REPLACE_SPEC spec;
    spec.condition = c;
    spec.replacement = request.replacement;
    spec.fallbackCodes = request.fallbackCodes;
    IQVFindInFolderOutput& output = *request.output;
    // The report of each item, in the order the walk met them.
    auto report = [this, &output](FileReplaceQueue::Item& item) {
        switch (item.kind) {
        case FileReplaceQueue::Item::Folder:
            output.OnFolderStarted(item.path);
            output.OnFileStarted(std::wstring());
            return;
        case FileReplaceQueue::Item::Line:
            output.Append(ReportLine(item.path));
            return;
        case FileReplaceQueue::Item::File:
            break;
        }
        // A file that was never started leaves no trace, so the footer's searched figure covers
        // only files that were.
        if (!item.started)
            return;
        output.OnFileStarted(item.name);
        ++m_counts.searchedFiles;
        QV_FILE_REPLACE_RESULT& r = item.result;
        // Overrides whatever outcome the item held when it threw, so no hits are added from it;
        // the file still counts as searched.
        if (item.threw) {
            r.outcome = QV_FILE_REPLACE_RESULT::Skipped;
            r.reason = LoadResourceString(IDS_QV_GREP_FILE_FAILED);
        }
        switch (r.outcome) {
        case QV_FILE_REPLACE_RESULT::Replaced:
            ++m_counts.matchedFiles;
            m_counts.hits += r.count;
            output.Append(ReplaceResultLines(item.path, r.lines));
            output.OnCountChanged(m_counts.hits);
            break;
        case QV_FILE_REPLACE_RESULT::InDocument:
            ReportDocument(output, item.path, r.document);
            break;
        case QV_FILE_REPLACE_RESULT::Skipped:
            output.Append(ReportLine(item.path + L": " + r.reason));
            break;
        default:
            break;
        }
    };
    // Files are replaced on as many threads as a folder search reads them on: each file is read,
    // searched and, when it changes, written and checked on its own.
    const unsigned cores = std::thread::hardware_concurrency();
    // Leaves one core free and stops at four threads: 4 cores give 3, 8 give 4.
    // hardware_concurrency may return 0 when it can't tell; the first test catches that before
    // cores - 1 would wrap around.
    const unsigned threads = cores <= 2 ? 1u : std::min(cores - 1, 4u);
    FileReplaceQueue queue(spec, m_stopped, request.documents.get(), threads, report);
    struct Visitor : IQVFolderVisitor {
        FileReplaceQueue& queue;
        explicit Visitor(FileReplaceQueue& q) : queue(q) {}
        // Folder changes and error lines go through the queue like files, not straight to the
        // output, so they keep their place among the file results.
        void Note(FileReplaceQueue::Item::Kind kind, std::wstring text)
        {
            FileReplaceQueue::Item item;
            item.kind = kind;
            item.path = std::move(text);
            queue.Add(std::move(item));
        }
        void OnFolder(const std::wstring& folder) override { Note(FileReplaceQueue::Item::Folder, folder); }
        void OnFolderError(const std::wstring& folder, DWORD) override
        {
            Note(FileReplaceQueue::Item::Line, folder + L": " + LoadResourceString(IDS_QV_GREP_FILE_FAILED));
        }
        void OnFile(const std::wstring& path, const std::wstring& name) override
        {
            FileReplaceQueue::Item item;
            item.path = path;
            item.name = name;
            queue.Add(std::move(item));
        }
        void OnLinkSkipped(const std::wstring& path) override
        {
            Note(FileReplaceQueue::Item::Line, path + L": " + LoadResourceString(IDS_QV_REPLACE_LINK));
        }
        bool IsStopped() override { return queue.Stopped(); }
    } visitor(queue);
    WalkFolderTree(c.Folder, c.SubFolder != 0, CQVFolderFilter(c.FileTypes, c.Exclude), visitor);
    // Run reads the counts for the footer right after this function returns, so the queue has to
    // be finished first.
    queue.Finish();
}

void CQVReplaceInFolderThread::RunDocuments(const QV_FIND_IN_FOLDER_REQUEST& request, bool all)
{
    IQVReplaceDocuments* documents = request.documents.get();
    if (!documents)
        return;
    IQVFindInFolderOutput& output = *request.output;
    QV_REPLACE_SPEC spec;
    spec.condition = request.condition;
    spec.replacement = request.replacement;
    output.OnFolderStarted(request.condition.Folder);
    for (HWND window : documents->GetDocumentWindows(all)) {
        // Documents changed before the stop keep their changes and stay in the counts.
        if (Stopped())
            break;
        QV_DOCUMENT_REPLACE_RESULT r = documents->ReplaceInWindow(window, spec, m_stopped);
        // Skipped before counting: of three windows with one NotOpen, one replaced with 5 hits and
        // one without a match, the footer gets 5, 1 and 2.
        if (r.outcome == QV_DOCUMENT_REPLACE_RESULT::NotOpen)
            continue;
        // The name comes with the result, so the file is announced after its replace, not before.
        output.OnFileStarted(FileNameOf(r.name));
        ++m_counts.searchedFiles;
        ReportDocument(output, r.name, r);
    }
}
