// CQVFileGrep: reading one file line by line and collecting its result lines.
#include "search/CQVFileGrep.h"
#include "search/FindText.h"
#include "search/FolderWalk.h"
#include "search/GrepPrefilter.h"
#include "text/CharCode.h"
#include "text/CQVLine.h"
#include "text/TextFileR.h"

namespace {

constexpr size_t kGrepReadUnits = TextFileR::kLineBufferUnits;
constexpr size_t kGrepBufferUnits = kGrepReadUnits + 3;  // a line end of two units and a NUL
// Files up to this size are read whole into one buffer that the next file reuses: a mapping of the
// file, and the question of its volume that comes before one, cost more than reading such a file.
// Larger files are mapped as the reader maps them, so that the buffer stays this small.
constexpr uint64_t kGrepWholeReadBytes = 8 * 1024 * 1024;
const uint8_t kGrepNoBytes = 0;

}  // namespace

CQVFileGrep::CQVFileGrep(const std::atomic<bool>* stop) : m_stop(stop), m_buffer(new wchar_t[kGrepBufferUnits]) {}

CQVFileGrep::~CQVFileGrep() = default;

void CQVFileGrep::Clear()
{
    DropResult();
    m_skipped = false;
}

bool CQVFileGrep::SearchFile(const std::wstring& path, const QV_GREP_OPTIONS& options)
{
    Clear();
    TextFileR reader(0, GetFallbackCharCode(path));
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (!OpenFile(reader, path, bytes, size) || IsBinaryText(reader.GetCharCode(), bytes, size))
        return false;
    if (const CQVGrepPrefilter* prefilter = GetPrefilter(reader, size, options))
        return SearchHits(reader, *prefilter, bytes, size, path, options);
    return SearchLines(reader, path, options);
}

bool CQVFileGrep::OpenFile(TextFileR& reader, const std::wstring& path, const uint8_t*& bytes, size_t& size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length;
    const bool whole = GetFileSizeEx(file, &length) && static_cast<uint64_t>(length.QuadPart) <= kGrepWholeReadBytes;
    bool read = whole;
    size_t got = 0;
    if (whole) {
        const size_t want = static_cast<size_t>(length.QuadPart);
        if (m_bytes.size() < want)
            m_bytes.resize(want);
        while (read && got < want) {
            DWORD step = 0;
            read = ReadFile(file, m_bytes.data() + got, static_cast<DWORD>(want - got), &step, nullptr) && step > 0;
            got += step;
        }
        read = got == want;  // a file that shrinks meanwhile fails, as the reader's own open does
    }
    CloseHandle(file);
    if (!whole) {
        if (!reader.Open(path.c_str()))
            return false;
        bytes = reader.GetFile().GetView();
        size = static_cast<size_t>(reader.GetFile().GetSize());
        return true;
    }
    if (!read)
        return false;
    bytes = got ? m_bytes.data() : &kGrepNoBytes;
    size = got;
    return reader.CreateReader(bytes, size);
}

const CQVGrepPrefilter* CQVFileGrep::GetPrefilter(const TextFileR& reader, size_t size, const QV_GREP_OPTIONS& options)
{
    const TextFileRPimpl* lines = reader.GetReader();
    if (!m_usePrefilter || !lines || !lines->CanSkipLines())
        return nullptr;
    const int code = reader.GetCharCode();
    const bool utf16 = code == QV_CP_UTF16LE || code == QV_CP_UTF16LE_BOM || code == QV_CP_UTF16BE ||
                       code == QV_CP_UTF16BE_BOM;
    if (utf16 && size % 2 != 0)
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

bool CQVFileGrep::SearchHits(TextFileR& reader, const CQVGrepPrefilter& prefilter, const uint8_t* bytes, size_t size,
                             const std::wstring& path, const QV_GREP_OPTIONS& options)
{
    // The stop flag is read between blocks of bytes as well as between lines.
    constexpr size_t kScanBlock = 4 * 1024 * 1024;
    TextFileRPimpl& lines = *reader.GetReader();
    int32_t number = 0;  // of the last line read
    for (size_t from = lines.GetPosition(); from < size && !Stopped();) {
        const size_t limit = size - from > kScanBlock ? from + kScanBlock : size;
        const size_t hit = prefilter.Find(bytes, size, from, limit);
        if (hit == CQVGrepPrefilter::npos) {
            from = limit;
            continue;
        }
        number += static_cast<int32_t>(lines.SkipLinesBefore(hit)) + 1;
        const wchar_t* text = nullptr;
        size_t length = 0;
        bool matched = false;
        if (!ReadLine(reader, options, text, length, matched))
            break;
        if (matched) {
            AddResultLine(path, number, text, length, options);
            if (options.namesOnly)
                break;
        }
        if (lines.GetStatus() == TextFileRPimpl::kStatusEnd)
            break;
        from = lines.GetPosition();
    }
    if (Stopped() || m_skipped)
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
        int32_t eol = QV_EOL_NONE;
        const size_t n = reader.ReadBuf(buffer, kGrepReadUnits, eol);
        const bool ended = eol != QV_EOL_NONE || reader.GetStatus() == TextFileRPimpl::kStatusEnd;
        const wchar_t* eolText = GetEolText(eol);
        const size_t eolLength = static_cast<size_t>(GetEolLength(eol));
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
        while (!matched && m_long.size() + (n - used) > m_lineBound) {
            const bool first = !pieces;
            if (first) {
                // The overlap must leave each piece room to move on.
                if (options.regex || options.text.size() + 1 > m_lineBound / 2) {
                    m_skipped = true;
                    return false;
                }
                pieces = true;
                m_from = 0;
            }
            const size_t part = m_lineBound - m_long.size();
            m_long.append(buffer + used, part);
            used += part;
            if (first)
                m_head = m_long;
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
    int32_t number = 0;
    while (reader.GetStatus() != TextFileRPimpl::kStatusEnd && !Stopped()) {
        const wchar_t* text = nullptr;
        size_t length = 0;
        bool matched = false;
        if (!ReadLine(reader, options, text, length, matched))
            break;
        ++number;
        if (matched) {
            AddResultLine(path, number, text, length, options);
            if (options.namesOnly)
                break;
        }
    }
    if (Stopped() || m_skipped)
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
