// CQVFileCharCodeConvertThread: the folder walk, the decision whether a file needs a change,
// the rewrite through a temporary file that replaces the original in one step, and the log.
#include "search/CQVFileCharCodeConvertThread.h"
#include <cstring>
#include "base/CQVExceptionDlg.h"
#include "base/Utility.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "document/CQVDocumentFileDialog.h"
#include "document/FileReplacement.h"
#include "platform/WideFormat.h"
#include "search/FolderWalk.h"
#include "search/WorkerStartEvent.h"
#include "text/CQVLine.h"
#include "text/CharClass.h"
#include "text/CharCode.h"
#include "text/CodeConv.h"
#include "text/FileR.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

namespace {

// Converts the files of a folder to another character code or line end on a worker and logs the
// outcome. Start stores the request under m_lock and signals the event; Execute copies it and
// calls Run, which walks the folder and hands each file to ConvertFile. That reads a file twice,
// first to decide whether it needs the change and can take it, then to write the new text to a
// temporary file that Commit puts in place. m_running admits one run at a time, and Cancelled
// joins the owner's stop with the user's.
const wchar_t kCrLf[] = L"\r\n";
const wchar_t kIndent[] = L"    ";
constexpr int kLineEndColumn = 80;  // where the line-end part of a log line starts

// A unit the reader made of a byte it could not decode (U+DC00 plus the byte, standing alone).
bool HasEscapeUnit(const wchar_t* units, size_t count)
{
    // Such a unit right after a high surrogate is the second half of an ordinary pair, not an
    // undecoded byte. At index 0 nothing comes before it, so it counts as standing alone.
    for (size_t i = 0; i < count; ++i)
        if (IsEscapeUnit(units[i]) && (i == 0 || !IsHighSurrogate(units[i - 1])))
            return true;
    return false;
}

bool SameBytes(const std::wstring& path, const FileR& original)
{
    FileR copy;
    // The sizes must agree before memcmp, which would otherwise read past the end of the shorter
    // view.
    if (!copy.Open(path.c_str()) || copy.GetSize() != original.GetSize())
        return false;
    return std::memcmp(copy.GetView(), original.GetView(), static_cast<size_t>(copy.GetSize())) == 0;
}

std::wstring Reason(const wchar_t* what, DWORD error)
{
    return kIndent + std::wstring(what) + L"(" + CQVDocument::GetErrorText(error) + L")";
}

// Blanks until the text is as wide as the column (a wide character takes two columns).
void PadToColumn(std::wstring& text, int column)
{
    int width = 0;
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
        width += GetCharClassAt(text.c_str(), i) == QV_CHARCLASS_WIDE ? 2 : 1;
    // A text 14 columns wide gets 66 blanks for column 80; one of 80 or more gets none, and what
    // follows joins it directly.
    if (width < column)
        text.append(static_cast<size_t>(column - width), L' ');
}

}  // namespace

CQVFileCharCodeConvertThread::CQVFileCharCodeConvertThread() = default;

CQVFileCharCodeConvertThread::~CQVFileCharCodeConvertThread()
{
    // Set before the shutdown, so that a run in progress sees it at its next Cancelled check and
    // ends after the current file.
    m_stop = true;
    if (m_hStart)
        m_worker.RemoveHandle(m_hStart);
    // A job inside a file is waited for beyond the time limit: the file must end old or new.
    m_worker.Shutdown(3000);
    // A run handed over that the worker never took up (the stop came first) still ends here,
    // touching no file, so that its owner hears the run is over and why.
    if (m_running)
        Execute(0, nullptr);
    // Closed last, once the worker that waits on it has been shut down.
    if (m_hStart)
        ::CloseHandle(m_hStart);
}

bool CQVFileCharCodeConvertThread::Initialize()
{
    return MakeWorkerStartEvent(m_worker, this, m_hStart);
}

bool CQVFileCharCodeConvertThread::Start(const QV_CHARCODE_CONVERT_REQUEST& request)
{
    // The exchange tests and sets in one step, so of two calls at the same time one gets the run.
    // Without an event it is not reached, and m_running stays false.
    if (!m_hStart || m_running.exchange(true))
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending = request;
    }
    SetEvent(m_hStart);
    return true;
}

HRESULT CQVFileCharCodeConvertThread::Execute(DWORD_PTR, HANDLE)
{
    QV_CHARCODE_CONVERT_REQUEST request;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The run works on its own copy, so m_lock is not held while files are converted.
        request = m_pending;
    }
    try {
        Run(request);
    } catch (...) {
        ReportCaughtException(L"CQVFileCharCodeConvertThread::Execute");
    }
    // Reached after an exception too, or Start would refuse from then on. Run has already called
    // OnRunFinished by now, so a Start made inside that callback still returns false.
    m_running = false;
    return S_OK;
}

bool CQVFileCharCodeConvertThread::Cancelled()
{
    // Once seen, the stop sticks until Run resets it, so the walk and the closing log line agree
    // even if the output's answer changes. m_stop is not reset by Run: the run made by the
    // destructor is cancelled from the start.
    if (!m_cancelled && (m_stop || (m_request.output && m_request.output->IsCancelled())))
        m_cancelled = true;
    return m_cancelled;
}

void CQVFileCharCodeConvertThread::Append(CQVDocument* document, const std::wstring& text)
{
    if (!document || text.empty())
        return;
    // A document implies an output here, since Run gets the document from it.
    m_request.output->BeginAppend();
    const int32_t last = document->GetLineCount() - 1;
    // Inserts at the end of the last line. Texts passed here end in a line break, so the next one
    // starts on a fresh line.
    CQVCmdInsert insert(MakeTextPos(document->GetLineLength(last), last), text.c_str(),
                        static_cast<int32_t>(text.size()));
    document->ExecuteCommand(&insert);
    m_request.output->EndAppend();
}

void CQVFileCharCodeConvertThread::AppendPath(CQVDocument* document, const std::wstring& path, const std::wstring& log)
{
    Append(document, path + kCrLf + log + kCrLf);
}

void CQVFileCharCodeConvertThread::Run(const QV_CHARCODE_CONVERT_REQUEST& request)
{
    // Kept as a member because Cancelled, Append and ConvertFile read it; it must be set before
    // the first of them is called.
    m_request = request;
    m_examined = 0;
    m_changed = 0;
    m_cancelled = false;
    IQVCharCodeConvertOutput* output = request.output;
    // The frame is enabled again even when the job fails on the way.
    struct Finish {
        IQVCharCodeConvertOutput* output;
        ~Finish()
        {
            if (output)
                output->OnRunFinished();
        }
    } finish{output};
    if (output)
        output->OnRunStarted();

    const CQVFindCondition& condition = request.condition;

    CQVDocument* document = output ? output->GetLogDocument() : nullptr;
    Append(document, FormatText(L"文字コードの変更 \"%ls\", \"%ls\", \"%ls\", \"%ls\"", condition.Folder,
                                condition.FileTypes, CQVDocumentFileDialog::GetCharCodeChoiceName(request.charCode),
                                CQVDocumentFileDialog::GetLineEndName(request.lineEnd)) +
                         kCrLf);
    if (!Cancelled())
        ScanFolder(condition.Folder, document);
    Append(document, FormatText(L"  変更したファイル: %d  検索ファイル総数: %d", static_cast<int>(m_changed),
                                static_cast<int>(m_examined)) +
                         kCrLf);
    if (Cancelled())
        Append(document, std::wstring(L"  検索が処理中に中止されました。") + kCrLf);
}

void CQVFileCharCodeConvertThread::ScanFolder(const std::wstring& folder, CQVDocument* document)
{
    struct Visitor : IQVFolderVisitor {
        CQVFileCharCodeConvertThread& job;
        CQVDocument* document;
        Visitor(CQVFileCharCodeConvertThread& j, CQVDocument* d) : job(j), document(d) {}
        void OnFolderError(const std::wstring& where, DWORD error) override
        {
            job.AppendPath(document, where, Reason(L"フォルダの内容を読めませんでした。", error));
        }
        void OnFile(const std::wstring& path, const std::wstring& name) override
        {
            if (job.m_request.output) {
                // The folder is the path without the name: "C:\a\b.txt" with "b.txt" gives 10 - 5
                // = 5 characters, "C:\a\". The size test keeps the subtraction from wrapping.
                const size_t cut = path.size() >= name.size() ? path.size() - name.size() : 0;
                job.m_request.output->OnFileStarted(path.substr(0, cut), name);
            }
            std::wstring log;
            QV_CONVERT_RESULT result = job.ConvertFile(path, log);
            if (result != QV_CONVERT_RESULT::Unchanged)
                job.AppendPath(document, path, log);
            if (result == QV_CONVERT_RESULT::Changed) {
                ++job.m_changed;
                if (job.m_request.output)
                    job.m_request.output->OnChangedCount(job.m_changed);
            }
            // Counts refused and failed files too, so the total can exceed the changed ones plus
            // those left as they were.
            ++job.m_examined;
        }
        // ConvertFile does not ask for a stop itself, so a file once begun is carried to its end.
        bool IsStopped() override { return job.Cancelled(); }
    } visitor(*this, document);
    const CQVFindCondition& condition = m_request.condition;
    WalkFolderTree(folder, condition.SubFolder != 0, CQVFolderFilter(condition.FileTypes, condition.Exclude),
                   visitor);
}

QV_CONVERT_RESULT CQVFileCharCodeConvertThread::ConvertFile(const std::wstring& path, std::wstring& log)
{
    log.clear();
    const int32_t lineEnd = m_request.lineEnd;
    const int target = CharCodeToCodePage(m_request.charCode, m_request.withMark != 0);
    if (target == 0) {
        log = kIndent + std::wstring(L"変換先の文字コードが正しくありません。");
        return QV_CONVERT_RESULT::NotConverted;
    }
    // The request's own fallback codes come first; without them the code is looked up from the
    // path.
    TextFileR reader(0, m_request.fallbackCodes ? m_request.fallbackCodes->Get(path) : GetFallbackCharCode(path));
    if (!reader.Open(path.c_str())) {
        log = Reason(L"ファイルを開けませんでした。", reader.GetError());
        return QV_CONVERT_RESULT::NotConverted;
    }
    const int detected = reader.GetCharCode();
    if (IsBinaryText(reader)) {
        log = kIndent + std::wstring(L"バイナリファイルのため変更しませんでした。");
        return QV_CONVERT_RESULT::NotConverted;
    }

    // First pass: the line ends as they are, and whether the text survives the new code.
    TextFileW probe(target);
    if (!probe.CreateWriter()) {
        log = kIndent + std::wstring(L"変換先の文字コードが正しくありません。");
        return QV_CONVERT_RESULT::NotConverted;
    }
    // Compares the choices, while the test for "unchanged" further down compares code pages, which
    // depend on the mark as well. A file can thus have the same code and still be rewritten. With
    // the same code neither undecodable nor lossy is looked for.
    const bool sameCode = CodePageToCharCode(detected) == CodePageToCharCode(target);
    wchar_t* buffer = reader.GetScratch(TextFileR::kLineBufferUnits);
    int32_t firstEol = QV_EOL_NONE;
    bool mixed = false, undecodable = false, lossy = false;
    for (bool first = true; reader.GetStatus() != TextFileRPimpl::kStatusEnd; first = false) {
        int32_t eol;
        size_t n = reader.ReadBuf(buffer, TextFileR::kLineBufferUnits, eol);
        // The first read sets the line end the others are compared with. Reads without one are
        // skipped, so a last line that just stops does not make the file mixed: CRLF, CRLF, none
        // is uniform, CRLF, LF is mixed.
        if (first)
            firstEol = eol;
        else if (eol != QV_EOL_NONE && eol != firstEol)
            mixed = true;
        // Bytes the old code could not read stay bytes only when the code stays.
        if (!sameCode && !undecodable && HasEscapeUnit(buffer, n))
            undecodable = true;
        else if (!sameCode && !lossy && !probe.CanEncode(buffer, n))
            lossy = true;
    }
    // QV_EOL_NONE as the request means "leave them". A single line without a line end also counts
    // as a change here, since NONE differs from the wanted kind; the byte comparison after the
    // second pass then finds it unchanged.
    const bool lineEndsChange = lineEnd != QV_EOL_NONE && (mixed || firstEol != lineEnd);
    if (detected == target && !lineEndsChange)
        return QV_CONVERT_RESULT::Unchanged;
    if (undecodable) {
        log = kIndent + FormatText(L"%ls として読めないバイトがあるため変更しませんでした。",
                                   CQVDocument::GetCharCodeName(detected));
        return QV_CONVERT_RESULT::NotConverted;
    }
    if (lossy) {
        log = kIndent + FormatText(L"%ls で表せない文字があるため変更しませんでした。",
                                   CQVDocumentFileDialog::GetCharCodeChoiceName(m_request.charCode));
        return QV_CONVERT_RESULT::NotConverted;
    }
    // Asked only now, so a read-only file that needs no change is not logged.
    // INVALID_FILE_ATTRIBUTES has every bit set and would look read-only, hence the separate test.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        log = kIndent + std::wstring(L"読み取り専用のため変更しませんでした。");
        return QV_CONVERT_RESULT::NotConverted;
    }

    // Second pass: the new text goes to a file of its own beside the old one.
    FileReplacement replacement(path);
    // From here until Commit, every return leaves the original file as it was.
    if (!replacement.Begin()) {
        log = Reason(L"一時ファイルを作れませんでした。", replacement.GetError());
        return QV_CONVERT_RESULT::NotConverted;
    }
    TextFileW writer(target);
    if (!writer.Open(replacement.GetTempPath().c_str())) {
        log = Reason(L"一時ファイルを作れませんでした。", writer.GetFile().GetError());
        return QV_CONVERT_RESULT::NotConverted;
    }
    if (!writer.CreateWriter()) {
        writer.Close();
        log = kIndent + std::wstring(L"変換先の文字コードが正しくありません。");
        return QV_CONVERT_RESULT::NotConverted;
    }
    // The first pass left the reader at its end; without this the loop would write nothing.
    reader.Rewind();
    while (reader.GetStatus() != TextFileRPimpl::kStatusEnd) {
        int32_t eol;
        size_t n = reader.ReadBuf(buffer, TextFileR::kLineBufferUnits, eol);
        // Only line ends that exist are replaced. A read without one gets none, so a last line
        // stays open and no break is put into a line read in several pieces.
        if (lineEnd != QV_EOL_NONE && eol != QV_EOL_NONE)
            eol = lineEnd;
        writer.Write(buffer, n);
        if (eol != QV_EOL_NONE)
            writer.WriteEol(GetEolText(eol), static_cast<size_t>(GetEolLength(eol)));
    }
    // With an unchanged code the first pass never asked the probe, so this is the only test for
    // lost characters in that case.
    const bool lossless = writer.IsLossless();
    if (!writer.Close()) {
        // A failed close may leave no error code; a general write fault then stands in, so that
        // the log does not give the text of error 0.
        log = Reason(L"ファイルを書き込めませんでした。", writer.GetFile().GetError() ? writer.GetFile().GetError()
                                                                                  : ERROR_WRITE_FAULT);
        return QV_CONVERT_RESULT::NotConverted;
    }
    if (!lossless) {
        log = kIndent + FormatText(L"%ls で表せない文字があるため変更しませんでした。",
                                   CQVDocumentFileDialog::GetCharCodeChoiceName(m_request.charCode));
        return QV_CONVERT_RESULT::NotConverted;
    }
    // Compares with the bytes the reader still holds open, so it must come before reader.Close. An
    // equal result leaves the file untouched and unlogged.
    if (SameBytes(replacement.GetTempPath(), reader.GetFile()))
        return QV_CONVERT_RESULT::Unchanged;
    // The old file's bytes are still open: they must be let go before it can be replaced.
    reader.Close();
    if (!replacement.Commit()) {
        // A kept copy means that the original content now lies under another name, which the log
        // must tell the user. Without one, only the replacement's error is given.
        log = replacement.GetKeptCopy().empty()
                  ? Reason(L"ファイルを置き換えられませんでした。", replacement.GetError())
                  : Reason((L"ファイルを元に戻せませんでした。元の内容: " + replacement.GetKeptCopy() + L" ").c_str(),
                           replacement.GetError());
        return QV_CONVERT_RESULT::NotConverted;
    }

    const int oldChoice = CodePageToCharCode(detected);
    const int newChoice = CodePageToCharCode(target);
    if (oldChoice != newChoice)
        log = kIndent + FormatText(L"文字コード:[%ls]->[%ls]", CQVDocumentFileDialog::GetCharCodeChoiceName(oldChoice),
                                   CQVDocumentFileDialog::GetCharCodeChoiceName(newChoice));
    // Written whenever a line end was asked for, even if the file already had it and only the code
    // changed. With no code part before it, log is empty and the line starts with 80 blanks.
    if (lineEnd != QV_EOL_NONE) {
        PadToColumn(log, kLineEndColumn);
        log += FormatText(L"改行コード:[%ls]->[%ls]",
                          mixed ? std::wstring(L"複合") : CQVDocumentFileDialog::GetLineEndName(firstEol),
                          CQVDocumentFileDialog::GetLineEndName(lineEnd));
    }
    return QV_CONVERT_RESULT::Changed;
}
