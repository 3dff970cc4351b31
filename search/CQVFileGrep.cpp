// CQVFileGrep: reading one file line by line and collecting its result lines.
#include "search/CQVFileGrep.h"
#include "search/FindText.h"
#include "search/FolderWalk.h"
#include "text/CQVLine.h"
#include "text/TextFileR.h"

namespace {

constexpr size_t kGrepReadUnits = TextFileR::kLineBufferUnits;
constexpr size_t kGrepBufferUnits = kGrepReadUnits + 3;  // a line end of two units and a NUL

}  // namespace

CQVFileGrep::CQVFileGrep(const std::atomic<bool>* stop) : m_stop(stop), m_buffer(new wchar_t[kGrepBufferUnits]) {}

CQVFileGrep::~CQVFileGrep() = default;

void CQVFileGrep::Clear()
{
    m_result.clear();
    m_resultLines = 0;
}

bool CQVFileGrep::SearchFile(const std::wstring& path, const QV_GREP_OPTIONS& options)
{
    Clear();
    TextFileR reader(0, GetFallbackCharCode(path));
    if (!reader.Open(path.c_str()) || IsBinaryText(reader))
        return false;
    return SearchLines(reader, path, options);
}

bool CQVFileGrep::SearchLines(TextFileR& reader, const std::wstring& path, const QV_GREP_OPTIONS& options)
{
    Clear();
    int32_t number = 0;
    wchar_t* buffer = m_buffer.get();
    bool longLine = false;
    while (reader.GetStatus() != TextFileRPimpl::kStatusEnd && !Stopped()) {
        int32_t eol = QV_EOL_NONE;
        const size_t n = reader.ReadBuf(buffer, kGrepReadUnits, eol);
        const bool ended = eol != QV_EOL_NONE || reader.GetStatus() == TextFileRPimpl::kStatusEnd;
        if (!ended || longLine) {
            // Part of a longer line: kept until its end comes.
            if (!longLine)
                m_long.clear();
            m_long.append(buffer, n);
            longLine = true;
            if (!ended)
                continue;
        }
        ++number;
        const wchar_t* eolText = GetEolText(eol);
        const size_t eolLength = static_cast<size_t>(GetEolLength(eol));
        const wchar_t* text = buffer;
        size_t length = n;
        if (longLine) {
            length = m_long.size();
            m_long.append(eolText, eolLength);
            text = m_long.c_str();
            longLine = false;
        } else {
            for (size_t i = 0; i < eolLength; ++i)
                buffer[n + i] = eolText[i];
            buffer[n + eolLength] = 0;
        }
        if (SearchLine(text, length, eolLength, options)) {
            AddResultLine(path, number, text, length, options);
            if (options.namesOnly)
                break;
        }
    }
    if (Stopped())
        Clear();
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
