// CQVReplaceInFolderThread: the three replace jobs and their report.
#include "search/CQVReplaceInFolderThread.h"
#include <exception>
#include "base/Utility.h"
#include "resources/SearchIds.h"
#include "search/FolderWalk.h"
#include "search/IQVReplaceDocuments.h"

namespace {

const wchar_t kReplaceReportLineEnd[] = L"\r\n";

std::wstring ReportLine(const std::wstring& text)
{
    return text + kReplaceReportLineEnd;
}

std::wstring ReportFileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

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
    m_counts = QV_GREP_COUNTS();
    m_unsaved = 0;
    IQVFindInFolderOutput* output = request.output.get();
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
    default:
        RunDocuments(request, true);
        break;
    }
    output->Append(ReportLine(FillNumbers(LoadResourceString(IDS_QV_REPLACE_FOOTER),
                                    {m_counts.hits, m_counts.matchedFiles, m_counts.searchedFiles})));
    if (m_unsaved > 0)
        output->Append(ReportLine(FillNumbers(LoadResourceString(IDS_QV_REPLACE_UNSAVED), {m_unsaved})));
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
    struct Visitor : IQVFolderVisitor {
        CQVReplaceInFolderThread& job;
        IQVFindInFolderOutput& output;
        CQVFileReplace replace;
        Visitor(CQVReplaceInFolderThread& j, IQVFindInFolderOutput& o, const QV_REPLACE_SPEC& spec,
                IQVReplaceDocuments* documents)
            : job(j), output(o), replace(spec, j.m_stopped, documents)
        {
        }
        void OnFolder(const std::wstring& folder) override
        {
            output.OnFolderStarted(folder);
            output.OnFileStarted(std::wstring());
        }
        void OnFolderError(const std::wstring& folder, DWORD) override
        {
            output.Append(ReportLine(folder + L": " + LoadResourceString(IDS_QV_GREP_FILE_FAILED)));
        }
        void OnFile(const std::wstring& path, const std::wstring& name) override
        {
            output.OnFileStarted(name);
            ++job.m_counts.searchedFiles;
            QV_FILE_REPLACE_RESULT r;
            try {
                r = replace.ReplaceInFile(path);
            } catch (const std::exception&) {
                // One file that cannot be handled ends neither the walk nor the worker; the file
                // was not put in place, and the result names it.
                r.outcome = QV_FILE_REPLACE_RESULT::Skipped;
                r.reason = LoadResourceString(IDS_QV_GREP_FILE_FAILED);
            }
            switch (r.outcome) {
            case QV_FILE_REPLACE_RESULT::Replaced:
                ++job.m_counts.matchedFiles;
                job.m_counts.hits += r.count;
                output.Append(ReplaceResultLines(path, r.lines));
                output.OnCountChanged(job.m_counts.hits);
                break;
            case QV_FILE_REPLACE_RESULT::InDocument:
                job.ReportDocument(output, path, r.document);
                break;
            case QV_FILE_REPLACE_RESULT::Skipped:
                output.Append(ReportLine(path + L": " + r.reason));
                break;
            default:
                break;
            }
        }
        void OnLinkSkipped(const std::wstring& path) override
        {
            output.Append(ReportLine(path + L": " + LoadResourceString(IDS_QV_REPLACE_LINK)));
        }
        bool IsStopped() override { return job.Stopped(); }
    } visitor(*this, *request.output, spec, request.documents.get());
    WalkFolderTree(c.Folder, c.SubFolder != 0, CQVFolderFilter(c.FileTypes, c.Exclude), visitor);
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
        if (Stopped())
            break;
        QV_DOCUMENT_REPLACE_RESULT r = documents->ReplaceInWindow(window, spec, m_stopped);
        if (r.outcome == QV_DOCUMENT_REPLACE_RESULT::NotOpen)
            continue;
        output.OnFileStarted(ReportFileName(r.name));
        ++m_counts.searchedFiles;
        ReportDocument(output, r.name, r);
    }
}
