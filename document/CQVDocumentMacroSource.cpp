// CQVDocumentMacroSource: path, folder, temporary copy and texts of a document for tool macros.
#include "document/CQVDocumentMacroSource.h"
#include <algorithm>
#include "document/CQVDocument.h"
#include "text/CQVLine.h"
#include "text/CQVText.h"

// Answers tool-macro queries from a document and a caret position fixed at construction. Without a
// document the texts are empty, the lengths 0 and the text counts as complete, as there is no load
// to wait for. The length methods count from the line records without building a string, so they
// must stay in step with GetLineText and GetDocText.
bool CQVDocumentMacroSource::IsTextComplete()
{
    return !m_document || !m_document->IsLoadRunning();
}

std::wstring CQVDocumentMacroSource::GetPathName()
{
    return m_document ? m_document->GetPathName() : std::wstring();
}

std::wstring CQVDocumentMacroSource::WriteTempCopy()
{
    return m_document ? m_document->WriteTempCopy() : std::wstring();
}

std::wstring CQVDocumentMacroSource::GetFolder()
{
    return m_document ? m_document->GetFolder() : std::wstring();
}

void CQVDocumentMacroSource::GetCaret(int32_t* column, int32_t* line)
{
    *column = m_caret.column;
    *line = m_caret.line;
}

std::wstring CQVDocumentMacroSource::GetLineText()
{
    if (!m_document)
        return std::wstring();
    const int32_t line = m_caret.line;
    return m_document->GetRangeString(MakeTextPos(0, line), MakeTextPos(m_document->GetLineLength(line), line));
}

size_t CQVDocumentMacroSource::GetLineTextLength()
{
    // A negative length is raised to 0 first, as the cast to size_t would make it huge.
    return m_document ? static_cast<size_t>(std::max(m_document->GetLineLength(m_caret.line), 0)) : 0;
}

std::wstring CQVDocumentMacroSource::GetDocText()
{
    if (!m_document)
        return std::wstring();
    // Lines are zero-based; ending the range at this line's length leaves out its line end.
    const int32_t last = m_document->GetLineCount() - 1;
    CQVText text;
    m_document->GetRangeText(MakeTextPos(0, 0), MakeTextPos(m_document->GetLineLength(last), last), &text);
    return text.ToString();
}

size_t CQVDocumentMacroSource::GetDocTextLength()
{
    if (!m_document)
        return 0;
    const int32_t count = m_document->GetLineCount();
    size_t length = 0;
    for (int32_t line = 0; line < count; ++line) {
        // Lines "ab" with CR+LF and "c" give 2 + 2 + 1 = 5.
        length += static_cast<size_t>(m_document->GetLineLength(line));
        // The last line's end is not part of the text.
        if (line + 1 < count)
            length += static_cast<size_t>(GetEolLength(m_document->GetLineEnd(line)));
    }
    return length;
}
