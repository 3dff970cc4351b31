// CQVLineSubject: which line end a pattern names, and the searched text of a line with it.
#include "search/CQVLineSubject.h"
#include "text/CQVLine.h"

CQVLineSubject::Form CQVLineSubject::GetForm(const wchar_t* pattern, size_t patternLength, int32_t regex)
{
    if (!regex)
        return kLf;
    bool lf = false, cr = false;
    for (size_t i = 0; pattern && i < patternLength; ++i) {
        wchar_t c = pattern[i];
        if (c == L'\\' && i + 1 < patternLength) {
            // An escape names its character; "\\n" is a backslash and the letter n.
            c = pattern[++i];
            lf = lf || c == L'n' || c == L'R';
            cr = cr || c == L'r' || c == L'R';
            continue;
        }
        lf = lf || c == L'\n';
        cr = cr || c == L'\r';
    }
    return cr ? kOwnKind : lf ? kLf : kUnseen;
}

CQVLineSubject::CQVLineSubject(const wchar_t* pattern, size_t patternLength, int32_t regex)
    : m_form(GetForm(pattern, patternLength, regex))
{
}

void CQVLineSubject::SetLine(const wchar_t* text, size_t length, bool lineEnd, int32_t lineEndKind)
{
    m_lineLength = length;
    m_text = text;
    m_length = length;
    if (!lineEnd || m_form == kUnseen)
        return;
    if (m_form == kLf) {
        ++m_length;  // the LF that follows the line's text
        return;
    }
    m_copy.assign(text ? text : L"", text ? length : 0);
    // A line without a line end of its own (one a loader is still adding to) shows as CR LF.
    m_copy += GetEolLength(lineEndKind) > 0 ? GetEolText(lineEndKind) : L"\r\n";
    m_text = m_copy.data();
    m_length = m_copy.size();
}

bool CQVLineSubject::Place(size_t& position, size_t& matchLength) const
{
    if (position <= m_lineLength)
        return true;
    if (matchLength == 0)
        return false;
    matchLength += position - m_lineLength;
    position = m_lineLength;
    return true;
}
