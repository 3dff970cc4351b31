// CQVFileGrep: reading one file line by line and collecting its result lines.
#include "search/CQVFileGrep.h"
#include "search/FindText.h"
#include "search/FolderWalk.h"
#include "search/CQVLineSubject.h"
#include "search/GrepPrefilter.h"
#include "search/RegexEngine.h"
#include "text/CharCode.h"
#include "text/CQVLine.h"
#include "text/TextFileR.h"

namespace {

constexpr size_t kGrepReadUnits = TextFileR::kLineBufferUnits;
constexpr size_t kGrepBufferUnits = kGrepReadUnits + 3;  // a line end of two units and a NUL
// What a reader is kept ahead of the end of a window that the file goes on after: more than one
// read takes (half a byte a unit in the byte codes, two bytes a unit in UTF-16) and the unit
// after it that tells a line end's kind, so that no read meets the window's end.
constexpr size_t kGrepAheadBytes = 4 * kGrepReadUnits;
const uint8_t kGrepNoBytes = 0;

bool CanReadInWindows(const TextFileR& reader)
{
    // The readers whose position is all they carry from one line to the next.
    const TextFileRPimpl* lines = reader.GetReader();
    return lines && lines->CanSkipLines();
}

// The line end as the searched text shows it, as find in a document shows it: none unless the
// pattern names one, one LF for a pattern that names LF only, else the line's own.
void SubjectLineEnd(CQVLineSubject::Form form, int32_t eol, const wchar_t*& text, size_t& length)
{
    text = form == CQVLineSubject::kOwnKind ? GetEolText(eol) : L"\n";
    length = form == CQVLineSubject::kUnseen || eol == QV_EOL_NONE
                 ? 0
                 : form == CQVLineSubject::kLf ? 1 : static_cast<size_t>(GetEolLength(eol));
}

}  // namespace

CQVFileGrep::CQVFileGrep(const std::atomic<bool>* stop)
    : m_stop(stop), m_buffer(new wchar_t[kGrepBufferUnits]), m_window(kDefaultWindowBytes)
{
}

CQVFileGrep::~CQVFileGrep() = default;

void CQVFileGrep::Clear()
{
    DropResult();
    m_skipped = false;
    m_skippedLine = 0;
    m_failed = false;
    m_binary = false;
    m_givenUp = false;
    m_searchedWhole = false;
}

void CQVFileGrep::SetWindowBytes(size_t bytes)
{
    m_window.SetCapacity(bytes);
}

bool CQVFileGrep::SearchFile(const std::wstring& path, const QV_GREP_OPTIONS& options)
{
    return SearchFile(path, options, GetFallbackCharCode(path));
}

bool CQVFileGrep::SearchFile(const std::wstring& path, const QV_GREP_OPTIONS& options, int fallbackCodePage)
{
    Clear();
    TakeRegexGivenUp();  // a mark an earlier search on this thread left is not this file's
    if (Stopped())
        return false;  // stopped before the file: it is not opened
    TextFileR reader(0, fallbackCodePage);
    if (!OpenFile(reader, path))
        return false;
    const uint8_t* bytes = m_windowed ? m_window.GetData() : reader.GetFile().GetView();
    const size_t size = m_windowed ? m_window.GetSize() : static_cast<size_t>(reader.GetFile().GetSize());
    bool found = false;
    m_binary = IsBinaryText(reader.GetCharCode(), size ? bytes : &kGrepNoBytes, size);
    if (!m_binary) {
        if (const CQVGrepPrefilter* prefilter = GetPrefilter(reader, options))
            found = SearchHits(reader, *prefilter, path, options);
        else
            found = SearchLines(reader, path, options);
    }
    // A NUL byte anywhere makes the file binary, also past the line where a names-only search
    // ended: the rest of the windows are read for it, as a whole read would have read them.
    for (size_t fresh = 0; found && m_windowed && !m_window.IsLast();) {
        if (Stopped() || !m_window.Advance(m_window.GetSize(), fresh))
            m_failed = !Stopped();
        else
            m_binary = IsBinaryText(reader.GetCharCode(), m_window.GetData() + fresh, m_window.GetSize() - fresh);
        if (Stopped() || m_failed || m_binary) {
            DropResult();
            found = false;
        }
    }
    // Lines the engine gave up on were not searched: the file was searched only in part.
    m_givenUp = TakeRegexGivenUp() && options.regex && !m_failed && !m_binary && !Stopped();
    m_searchedWhole = !m_failed && !m_binary && !m_skipped && !m_givenUp && !Stopped();
    m_windowed = false;
    m_window.Close();
    return found;
}

bool CQVFileGrep::OpenFile(TextFileR& reader, const std::wstring& path)
{
    m_windowed = false;
    if (!m_window.Open(path))
        return false;
    const size_t size = m_window.GetSize();
    // The first window holds all that detection looks at, so the code is the one the whole file
    // gives.
    if (!reader.CreateReader(size ? m_window.GetData() : &kGrepNoBytes, size))
        return false;
    if (m_window.IsLast() || CanReadInWindows(reader)) {
        m_windowed = true;
        return true;
    }
    // A longer file in a code whose reader carries state across lines is read whole.
    m_window.Close();
    return reader.Open(path.c_str());
}

bool CQVFileGrep::KeepAhead(TextFileR& reader)
{
    const TextFileRPimpl* lines = reader.GetReader();
    if (!m_windowed || !lines || m_window.IsLast() || m_window.GetSize() - lines->GetPosition() >= kGrepAheadBytes)
        return true;
    return MoveWindow(reader);
}

bool CQVFileGrep::MoveWindow(TextFileR& reader)
{
    TextFileRPimpl* lines = reader.GetReader();
    size_t fresh = 0;
    if (!m_window.Advance(lines->GetPosition(), fresh)) {
        m_failed = true;
        return false;
    }
    if (IsBinaryText(reader.GetCharCode(), m_window.GetData() + fresh, m_window.GetSize() - fresh)) {
        // A file that turns out binary past its first window gives no result lines, as it
        // would have when read whole.
        m_binary = true;
        return false;
    }
    lines->MoveOn(m_window.GetData(), m_window.GetSize());
    return true;
}

const CQVGrepPrefilter* CQVFileGrep::GetPrefilter(const TextFileR& reader, const QV_GREP_OPTIONS& options)
{
    const TextFileRPimpl* lines = reader.GetReader();
    // A hit must lie whole in the window it starts in: the bytes kept ahead hold any sought text
    // of fewer units (none takes more than three bytes a unit).
    if (!m_usePrefilter || !m_windowed || !lines || !lines->CanSkipLines() ||
        options.text.size() > kGrepAheadBytes / 4)
        return nullptr;
    const int code = reader.GetCharCode();
    const bool utf16 = code == QV_CP_UTF16LE || code == QV_CP_UTF16LE_BOM || code == QV_CP_UTF16BE ||
                       code == QV_CP_UTF16BE_BOM;
    if (utf16 && m_window.GetFileSize() % 2 != 0)
        return nullptr;  // the last unit is a lone byte, which no sought unit is
    std::wstring key = options.text;
    key += static_cast<wchar_t>(1 + (options.regex ? 2 : 0) + (options.matchCase ? 4 : 0));
    if (key != m_prefilterKey) {
        m_prefilters.clear();
        m_runs = GetSoughtRuns(options);
        m_prefilterKey = std::move(key);
    }
    for (const auto& prefilter : m_prefilters)
        if (prefilter->GetCode() == code)
            return prefilter->IsUsable() ? prefilter.get() : nullptr;
    // Letters fold only as the searches fold them: the plain scans and the built-in engine both
    // fold ASCII letters, and the runs hold no other character that folds.
    m_prefilters.push_back(std::make_unique<CQVGrepPrefilter>(m_runs, code, !options.matchCase));
    return m_prefilters.back()->IsUsable() ? m_prefilters.back().get() : nullptr;
}

bool CQVFileGrep::SearchHits(TextFileR& reader, const CQVGrepPrefilter& prefilter, const std::wstring& path,
                             const QV_GREP_OPTIONS& options)
{
    m_lineForm = CQVLineSubject::GetForm(options.text.c_str(), options.text.size(), options.regex);
    // The stop flag is read between blocks of bytes as well as between lines.
    constexpr size_t kScanBlock = 4 * 1024 * 1024;
    int32_t number = 0;  // of the last line read
    // The bytes before scan were sought; the reader stands at the start of the line they end in.
    size_t scan = reader.GetReader()->GetPosition();
    while (!Stopped()) {
        TextFileRPimpl& lines = *reader.GetReader();
        const size_t size = m_window.GetSize();
        // Where a hit may start: in a window that the file goes on after, a hit stays clear of
        // the bytes kept ahead, so that it ends within the window.
        const size_t end = m_window.IsLast() ? size : size - kGrepAheadBytes;
        bool readLine = false;
        if (scan >= end) {
            if (m_window.IsLast())
                break;
            number += static_cast<int32_t>(lines.SkipLinesBefore(end));
            const size_t start = lines.GetPosition();
            // A line that takes half the window is read through instead: moving the window by
            // the little before it would cost more than reading it.
            readLine = start < m_window.GetCapacity() / 2;
            if (!readLine) {
                if (!MoveWindow(reader))
                    break;
                scan -= start;
                continue;
            }
        } else {
            const size_t limit = end - scan > kScanBlock ? scan + kScanBlock : end;
            const size_t hit = prefilter.Find(m_window.GetData(), size, scan, limit);
            if (hit == CQVGrepPrefilter::npos) {
                scan = limit;
                continue;
            }
            number += static_cast<int32_t>(lines.SkipLinesBefore(hit));
        }
        ++number;
        const wchar_t* text = nullptr;
        size_t length = 0;
        bool matched = false;
        if (!ReadLine(reader, options, text, length, matched)) {
            m_skippedLine = number;
            break;
        }
        if (matched) {
            AddResultLine(path, number, text, length, options);
            if (options.namesOnly)
                break;
        }
        if (reader.GetStatus() == TextFileRPimpl::kStatusEnd)
            break;
        scan = reader.GetReader()->GetPosition();
    }
    if (Stopped() || m_skipped || m_failed || m_binary)
        DropResult();
    return m_resultLines > 0;
}

void CQVFileGrep::SetLineBound(size_t units)
{
    m_lineBound = units < 2 * kGrepReadUnits ? 2 * kGrepReadUnits : units;
}

bool CQVFileGrep::ReadLine(TextFileR& reader, const QV_GREP_OPTIONS& options, const wchar_t*& text, size_t& length,
                           bool& matched)
{
    wchar_t* buffer = m_buffer.get();
    bool longLine = false;
    bool pieces = false;  // past the bound
    matched = false;
    for (;;) {
        if (!KeepAhead(reader))
            return false;
        int32_t eol = QV_EOL_NONE;
        const size_t n = reader.ReadBuf(buffer, kGrepReadUnits, eol);
        const bool ended = eol != QV_EOL_NONE || reader.GetStatus() == TextFileRPimpl::kStatusEnd;
        const wchar_t* eolText = nullptr;
        size_t eolLength = 0;
        SubjectLineEnd(m_lineForm, eol, eolText, eolLength);
        if (ended && !longLine) {
            for (size_t i = 0; i < eolLength; ++i)
                buffer[n + i] = eolText[i];
            buffer[n + eolLength] = 0;
            text = buffer;
            length = n;
            matched = SearchLine(buffer, n, eolLength, options);
            return true;
        }
        // Part of a longer line: kept until its end comes, or searched in pieces of the bound.
        if (!longLine)
            m_long.clear();
        longLine = true;
        size_t used = 0;
        // A piece holds the bound's units after the ones kept from the piece before, so that it
        // moves on however long the sought text is.
        const size_t pieceUnits = m_lineBound + options.text.size() + 1;
        while (!matched && m_long.size() + (n - used) > (pieces ? pieceUnits : m_lineBound)) {
            if (!pieces) {
                if (options.regex) {
                    m_skipped = true;
                    return false;
                }
                pieces = true;
                m_from = 0;
                const size_t part = m_lineBound - m_long.size();
                m_long.append(buffer + used, part);
                used += part;
                m_head = m_long;
                continue;
            }
            const size_t part = pieceUnits - m_long.size();
            m_long.append(buffer + used, part);
            used += part;
            matched = SearchPiece(false, options);
        }
        if (!matched)
            m_long.append(buffer + used, n - used);
        if (!ended) {
            if (Stopped())
                return false;
            continue;
        }
        if (pieces) {
            if (!matched) {
                m_long.append(eolText, eolLength);
                matched = SearchPiece(true, options);
            }
            text = m_head.c_str();
            length = m_head.size();
        } else {
            length = m_long.size();
            m_long.append(eolText, eolLength);
            text = m_long.c_str();
            matched = SearchLine(text, length, eolLength, options);
        }
        return true;
    }
}

bool CQVFileGrep::SearchPiece(bool last, const QV_GREP_OPTIONS& options)
{
    const size_t size = m_long.size();
    const size_t patternLength = options.text.size();
    size_t matchLength = 0;
    const size_t at = FindTextForward(m_long.c_str(), size, m_from, options.text.c_str(), patternLength,
                                      options.matchCase, options.wholeWord, 0, &matchLength);
    // A whole word that ends at the piece's end may go on in the next piece.
    if (at != QV_NOT_FOUND && (last || !options.wholeWord || at + matchLength < size))
        return true;
    if (!last) {
        const size_t keep = patternLength + 1;
        m_long.erase(0, size - keep);
        m_from = 1;
    }
    return false;
}

void CQVFileGrep::DropResult()
{
    m_result.clear();
    m_resultLines = 0;
}

bool CQVFileGrep::SearchLines(TextFileR& reader, const std::wstring& path, const QV_GREP_OPTIONS& options)
{
    Clear();
    m_lineForm = CQVLineSubject::GetForm(options.text.c_str(), options.text.size(), options.regex);
    int32_t number = 0;
    while (reader.GetStatus() != TextFileRPimpl::kStatusEnd && !Stopped()) {
        const wchar_t* text = nullptr;
        size_t length = 0;
        bool matched = false;
        ++number;
        if (!ReadLine(reader, options, text, length, matched)) {
            m_skippedLine = number;
            break;
        }
        if (matched) {
            AddResultLine(path, number, text, length, options);
            if (options.namesOnly)
                break;
        }
    }
    if (Stopped() || m_skipped || m_failed || m_binary)
        DropResult();
    return m_resultLines > 0;
}

bool CQVFileGrep::SearchLine(const wchar_t* line, size_t length, size_t eolLength, const QV_GREP_OPTIONS& options)
{
    size_t matchLength = 0;
    return FindTextForward(line, length + eolLength, 0, options.text.c_str(), options.text.size(), options.matchCase,
                           options.wholeWord, options.regex, &matchLength) != QV_NOT_FOUND;
}

void CQVFileGrep::AddResultLine(const std::wstring& path, int32_t number, const wchar_t* text, size_t length,
                                const QV_GREP_OPTIONS& options)
{
    m_result += path;
    if (!options.namesOnly) {
        m_result += L'(';
        m_result += std::to_wstring(number);
        m_result += L"):";
        m_result.append(text, length);
    } else if (options.lineNumbers) {
        m_result += L'(';
        m_result += std::to_wstring(number);
        m_result += L')';
    }
    m_result += L"\r\n";
    ++m_resultLines;
}
