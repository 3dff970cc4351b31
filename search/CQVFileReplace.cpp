// CQVFileReplace: the open document first, the scan for a first match, the rewrite into a file
// beside the original with the byte check of the unchanged text in memory, and the one-step
// replacement.
#include "search/CQVFileReplace.h"
#include <cstring>
#include <optional>
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "document/FileReplacement.h"
#include "resources/SearchIds.h"
#include "search/CQVFileGrep.h"
#include "search/CQVLineSubject.h"
#include "search/CQVRegex.h"
#include "search/FileIdentityClaims.h"
#include "search/FindText.h"
#include "search/FolderWalk.h"
#include "text/CQVLine.h"
#include "text/FileR.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

namespace {

constexpr size_t kReplaceReadUnits = TextFileR::kLineBufferUnits;

// The next whole line, however many reads of the buffer it takes; false once the data has ended.
bool ReadReplaceLine(TextFileR& reader, wchar_t* buffer, std::wstring& text, int32_t& eol)
{
    if (reader.GetStatus() == TextFileRPimpl::kStatusEnd)
        return false;
    text.clear();
    for (;;) {
        const size_t n = reader.ReadBuf(buffer, kReplaceReadUnits, eol);
        text.append(buffer, n);
        if (eol != QV_EOL_NONE || reader.GetStatus() == TextFileRPimpl::kStatusEnd)
            return true;
    }
}

// The new file's lines, written so that a reader reads them back as the same lines. An empty line
// ended by a lone LF after a lone CR (or by a CR after an LF) would come back as one CR LF (LF CR)
// pair, and the file would lose that line: such an empty line is ended by the pair that reads
// back apart, as a document's save ends it.
class SeparateLines {
public:
    explicit SeparateLines(TextFileW& writer) : m_writer(writer) {}
    void Write(const wchar_t* text, size_t length)
    {
        if (length == 0)
            return;
        m_writer.Write(text, length);
        m_empty = false;
    }
    void WriteEol(int32_t kind)
    {
        if (kind == QV_EOL_NONE)
            return;
        const int32_t written = SeparableLineEnd(m_previous, m_empty, kind);
        m_writer.WriteEol(GetEolText(written), static_cast<size_t>(GetEolLength(written)));
        m_previous = written;
        m_empty = true;
    }

private:
    TextFileW& m_writer;
    int32_t m_previous = QV_EOL_NONE;
    bool m_empty = true;
};

// Text with line breaks in it: each break goes to the writer as a line end of its own kind.
void WriteReplacedText(SeparateLines& writer, const std::wstring& text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t next = text.find_first_of(L"\r\n", i);
        if (next == std::wstring::npos) {
            writer.Write(text.data() + i, text.size() - i);
            return;
        }
        writer.Write(text.data() + i, next - i);
        const int32_t eol = ReadLineEnd(text.data(), text.size(), next);
        writer.WriteEol(eol);
        i = next + static_cast<size_t>(GetEolLength(eol));
    }
}

// The new text of a changed line as a result line shows it: up to its first line break.
std::wstring ShownReplacedLine(const std::wstring& text)
{
    return text.substr(0, text.find_first_of(L"\r\n"));
}

bool SameFileIdentity(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b)
{
    return a.nFileSizeHigh == b.nFileSizeHigh && a.nFileSizeLow == b.nFileSizeLow &&
           CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

std::wstring ReplaceReason(UINT id, DWORD error)
{
    return FillPlaceholders(LoadResourceString(id), {CQVDocument::GetErrorText(error)});
}

QV_FILE_REPLACE_RESULT SkipFile(const std::wstring& reason)
{
    QV_FILE_REPLACE_RESULT result;
    result.outcome = QV_FILE_REPLACE_RESULT::Skipped;
    result.reason = reason;
    return result;
}

// The expanded replacement with its line breaks made lineEnd (none: kept as they are).
void AppendExpandedReplacement(std::wstring& out, const std::wstring& expanded, int32_t lineEnd)
{
    if (lineEnd == QV_EOL_NONE) {
        out += expanded;
        return;
    }
    for (size_t i = 0; i < expanded.size();) {
        const int32_t eol = ReadLineEnd(expanded.data(), expanded.size(), i);
        if (eol != QV_EOL_NONE) {
            out.append(GetEolText(lineEnd), static_cast<size_t>(GetEolLength(lineEnd)));
            i += static_cast<size_t>(GetEolLength(eol));
            continue;
        }
        const size_t next = std::min(expanded.find_first_of(L"\r\n", i), expanded.size());
        out.append(expanded, i, next - i);
        i = next;
    }
}

}  // namespace

CQVFileReplace::CQVFileReplace(const QV_REPLACE_SPEC& spec, std::function<bool()> stopped,
                               IQVReplaceDocuments* documents)
    : m_spec(spec), m_stopped(std::move(stopped)), m_documents(documents)
{
}

CQVFileReplace::~CQVFileReplace() = default;

int32_t CQVFileReplace::ReplaceLine(const wchar_t* subject, size_t textLength, size_t eolLength,
                                    const QV_REPLACE_SPEC& spec, int32_t lineEnd, std::wstring& out)
{
    const CQVFindCondition& c = spec.condition;
    // A regular expression sees the line end only when it names one, and as a document's search
    // sees it: "\s+$" takes the blanks before the line end, never the line end with them, which
    // would join the file's lines; a pattern that names LF only sees every line end as one LF, so
    // that ",\n" finds the comma before a CR LF; one that names CR sees the line's own line end.
    const CQVLineSubject::Form form = CQVLineSubject::GetForm(c.Text.c_str(), c.Text.size(), c.Regexp);
    const bool lineEndSeen = !c.Regexp || form != CQVLineSubject::kUnseen;
    const size_t whole = textLength + eolLength;
    std::wstring asLf;
    const wchar_t* searched = subject;
    size_t length = lineEndSeen ? whole : textLength;
    if (lineEndSeen && form == CQVLineSubject::kLf && eolLength > 0) {
        asLf.assign(subject, textLength);
        asLf += L'\n';
        searched = asLf.c_str();
        length = asLf.size();
    }
    out.clear();
    if (c.Text.empty())
        return 0;
    auto find = [&](size_t from, size_t* matchLength) {
        return FindTextForward(searched, length, from, c.Text.c_str(), c.Text.size(), c.MatchCase, c.WordLap,
                               c.Regexp, matchLength);
    };
    // One scan of the line serves every match of a regular expression.
    std::optional<CQVRegexScan> scan;
    if (c.Regexp)
        scan.emplace();
    int32_t count = 0;
    size_t copied = 0;
    size_t previousEnd = QV_NOT_FOUND;
    size_t matchLength = 0;
    size_t pos = find(0, &matchLength);
    while (pos != QV_NOT_FOUND) {
        if (matchLength == 0 && pos == previousEnd) {
            if (pos + 1 > length)
                break;
            pos = find(pos + 1, &matchLength);
            continue;
        }
        if (pos > textLength) {
            // Inside the line end: an empty match there is the next line's; another takes the
            // line end from its start.
            if (matchLength == 0)
                break;
            matchLength += pos - textLength;
            pos = textLength;
        }
        if (pos < copied)
            break;
        if (pos + matchLength > textLength)
            matchLength = length - pos;  // a line end is taken whole or not at all
        out.append(subject + copied, pos - copied);
        if (c.Regexp && !spec.replacement.empty()) {
            std::wstring expanded = spec.replacement;
            ExpandRegexReplacement(searched, length, pos, c.Text.c_str(), c.Text.size(), spec.replacement.c_str(),
                                   spec.replacement.size(), c.MatchCase, expanded);
            AppendExpandedReplacement(out, expanded, lineEnd);
        } else {
            out += spec.replacement;
        }
        ++count;
        copied = pos + matchLength;
        previousEnd = copied;
        if (previousEnd >= length)
            break;
        pos = find(previousEnd, &matchLength);
    }
    // A match that took the line end took all of it, whichever form the search saw.
    if (copied <= textLength)
        out.append(subject + copied, whole - copied);
    return count;
}

QV_FILE_REPLACE_RESULT CQVFileReplace::ReplaceInFile(const std::wstring& path)
{
    // A window's document holds what the user sees and will save: it is changed in its text,
    // whatever the file on disk is (read-only, binary, locked, or without the match).
    if (QV_FILE_REPLACE_RESULT inDocument; ReplacedInDocument(path, inDocument))
        return inDocument;
    QV_FILE_REPLACE_RESULT result;
    const int fallback = m_spec.fallbackCodes ? m_spec.fallbackCodes->Get(path) : GetFallbackCharCode(path);
    if (SearchedWithoutMatch(path, fallback))
        return result;
    // What the file was when it was read: it is put in place only if it still is.
    WIN32_FILE_ATTRIBUTE_DATA before;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before))
        return SkipFile(ReplaceReason(IDS_QV_REPLACE_UNREADABLE, GetLastError()));
    TextFileR reader(0, fallback);
    if (!reader.Open(path.c_str()))
        return SkipFile(ReplaceReason(IDS_QV_REPLACE_UNREADABLE, reader.GetError()));
    const uint8_t* bytes = reader.GetFile().GetView();
    const uint64_t size = reader.GetFile().GetSize();
    const int code = reader.GetCharCode();
    // On the raw bytes, before a line is decoded: a binary file may be one long line.
    if (IsBinaryText(code, bytes, static_cast<size_t>(size)))
        return SkipFile(LoadResourceString(IDS_QV_REPLACE_BINARY));
    const int32_t guess = reader.GetLineEndGuess();
    const int32_t lineEnd = guess > QV_EOL_NONE && guess < QV_EOL_COUNT ? guess : QV_EOL_CRLF;
    wchar_t* buffer = reader.GetScratch(kReplaceReadUnits + 1);

    // The scan: up to the first line that changes; most files end here.
    std::wstring line, out;
    int32_t eol = QV_EOL_NONE;
    int32_t firstChanged = 0;
    bool found = false;
    while (!found && ReadReplaceLine(reader, buffer, line, eol)) {
        ++firstChanged;
        if (Stopped()) {
            result.outcome = QV_FILE_REPLACE_RESULT::Stopped;
            return result;
        }
        const size_t textLength = line.size();
        line += GetEolText(eol);
        found = ReplaceLine(line.c_str(), textLength, line.size() - textLength, m_spec, lineEnd, out) > 0;
    }
    if (!found)
        return result;
    if (before.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return SkipFile(LoadResourceString(IDS_QV_REPLACE_READ_ONLY));
    // A file with several names is written in place, so every name shows the new text: met
    // again under another name, it would be replaced a second time.
    if (m_spec.claims && !m_spec.claims->Claim(path))
        return SkipFile(LoadResourceString(IDS_QV_REPLACE_OTHER_NAME));

    // The rewrite, in one pass: the new text into a file beside the old one, and the unchanged
    // text encoded again and compared with the old bytes as it goes, so a file that would not
    // come back as it was where nothing changed is never put in place. The lines before the
    // first change are copied without a second search.
    FileReplacement target(path);
    if (!target.Begin())
        return SkipFile(ReplaceReason(IDS_QV_REPLACE_WRITE_FAILED, target.GetError()));
    TextFileW writer(code);
    TextFileW unchanged(code);
    // The temporary file is new and empty: opened as it is, without the attribute care an
    // existing target needs.
    const HANDLE temp = CreateFileW(target.GetTempPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (temp == INVALID_HANDLE_VALUE)
        return SkipFile(ReplaceReason(IDS_QV_REPLACE_WRITE_FAILED, GetLastError()));
    writer.GetFile().Adopt(temp);
    unchanged.OpenCompare(bytes, static_cast<size_t>(size));
    if (!writer.CreateWriter() || !unchanged.CreateWriter())
        return SkipFile(FillPlaceholders(LoadResourceString(IDS_QV_REPLACE_NOT_EXACT), {CQVDocument::GetCharCodeName(code)}));
    reader.Rewind();
    SeparateLines lines(writer);
    int32_t number = 0;
    while (ReadReplaceLine(reader, buffer, line, eol)) {
        ++number;
        if (Stopped()) {
            result.outcome = QV_FILE_REPLACE_RESULT::Stopped;
            return result;
        }
        const size_t textLength = line.size();
        const wchar_t* eolText = GetEolText(eol);
        const size_t eolLength = static_cast<size_t>(GetEolLength(eol));
        unchanged.Write(line.c_str(), textLength);
        if (eolLength)
            unchanged.WriteEol(eolText, eolLength);
        int32_t n = 0;
        if (number >= firstChanged) {
            line.append(eolText, eolLength);
            n = ReplaceLine(line.c_str(), textLength, eolLength, m_spec, lineEnd, out);
        }
        if (n == 0) {
            lines.Write(line.c_str(), textLength);
            lines.WriteEol(eol);
            continue;
        }
        WriteReplacedText(lines, out);
        result.count += n;
        result.lines.emplace_back(number, ShownReplacedLine(out));
    }
    const bool exact = reader.IsExact();
    const bool lossless = writer.IsLossless();
    const bool written = writer.Close();
    unchanged.Close();
    if (!written)
        return SkipFile(ReplaceReason(IDS_QV_REPLACE_WRITE_FAILED,
                                      writer.GetFile().GetError() ? writer.GetFile().GetError() : ERROR_WRITE_FAULT));
    if (!lossless)
        return SkipFile(FillPlaceholders(LoadResourceString(IDS_QV_REPLACE_LOSSY), {CQVDocument::GetCharCodeName(code)}));
    // A file written meanwhile may have changed the bytes read as well: that is said first.
    WIN32_FILE_ATTRIBUTE_DATA now;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now) || !SameFileIdentity(before, now))
        return SkipFile(LoadResourceString(IDS_QV_REPLACE_CHANGED_MEANWHILE));
    if (!exact || !unchanged.GetFile().IsSameAsExpected())
        return SkipFile(FillPlaceholders(LoadResourceString(IDS_QV_REPLACE_NOT_EXACT), {CQVDocument::GetCharCodeName(code)}));
    // The old bytes are let go: a file still mapped cannot be replaced.
    reader.Close();

    // Asked again just before the file changes: a window that opened it since gets the change
    // in its document instead, and the file stays as it is.
    if (QV_FILE_REPLACE_RESULT inDocument; ReplacedInDocument(path, inDocument))
        return inDocument;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now) || !SameFileIdentity(before, now))
        return SkipFile(LoadResourceString(IDS_QV_REPLACE_CHANGED_MEANWHILE));
    if (Stopped()) {
        QV_FILE_REPLACE_RESULT stopped;
        stopped.outcome = QV_FILE_REPLACE_RESULT::Stopped;
        return stopped;
    }
    if (!target.Commit()) {
        // A file with other names is written in place; when that failed half-way and its old
        // bytes could not be put back, the user learns where they are (the next start offers
        // them back too).
        if (!target.GetKeptCopy().empty())
            return SkipFile(FillPlaceholders(LoadResourceString(IDS_QV_REPLACE_CUT_KEPT),
                                             {target.GetKeptCopy(), CQVDocument::GetErrorText(target.GetError())}));
        return SkipFile(ReplaceReason(IDS_QV_REPLACE_COMMIT_FAILED, target.GetError()));
    }
    result.outcome = QV_FILE_REPLACE_RESULT::Replaced;
    return result;
}

bool CQVFileReplace::SearchedWithoutMatch(const std::wstring& path, int fallbackCodePage)
{
    // A plain text without line breaks finds in a line what a folder search finds there: the
    // search's first pass over the raw bytes then rules out most files for a fraction of a read.
    // Anything else (a regular expression, a line break in the text) is left to the scan.
    const CQVFindCondition& c = m_spec.condition;
    if (c.Regexp || c.Text.empty() || c.Text.find_first_of(L"\r\n") != std::wstring::npos)
        return false;
    if (!m_grep)
        m_grep = std::make_unique<CQVFileGrep>();
    QV_GREP_OPTIONS options;
    options.text = c.Text;
    options.matchCase = c.MatchCase;
    options.wholeWord = c.WordLap;
    options.namesOnly = 1;
    // A file that could not be read whole, or is binary, goes on to the scan, which says why.
    return !m_grep->SearchFile(path, options, fallbackCodePage) && m_grep->WasSearchedWhole();
}

bool CQVFileReplace::ReplacedInDocument(const std::wstring& path, QV_FILE_REPLACE_RESULT& result)
{
    if (!m_documents)
        return false;
    QV_DOCUMENT_REPLACE_RESULT document = m_documents->ReplaceInOpenFile(path, m_spec, m_stopped);
    if (document.outcome == QV_DOCUMENT_REPLACE_RESULT::NotOpen)
        return false;
    result = QV_FILE_REPLACE_RESULT();
    result.outcome = QV_FILE_REPLACE_RESULT::InDocument;
    result.count = document.count;
    result.document = std::move(document);
    return true;
}
