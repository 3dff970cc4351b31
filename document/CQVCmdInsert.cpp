// CQVCmdInsert: the four insertion variants and the delete that undoes each.
#include "document/CQVCmdInsert.h"
#include <algorithm>
#include <cstring>
#include "text/CharClass.h"
#include "text/CQVText.h"
#include "base/Object.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVDocument.h"

namespace {

// More entries than this defer parsing and outline updates to the end of the command.
const int32_t kLargeChange = 1000;

std::unique_ptr<CQVCmdBase> InverseDelete(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t restoreMark)
{
    return std::make_unique<CQVCmdDelete>(start, end, restoreMark, 0);
}

uint8_t ModifiedMark(CQVDocument* document, int32_t line)
{
    CQVLine* p = document->GetLine(line);
    return p && p->HasFlag(QV_LINE_MODIFIED) ? 1 : 0;
}

int32_t ClampLine(CQVDocument* document, int32_t line)
{
    int32_t last = document->GetLineCount() - 1;
    return static_cast<uint32_t>(line) > static_cast<uint32_t>(last) ? last : line;
}

// The position as the document will use it (-1 and past-the-end values compared unsigned, as
// the document does). An insert that adds nothing reports this position as its range, and an
// unclamped column there would make the inverse delete take the line end.
QV_TEXT_POS ClampPosition(CQVDocument* document, QV_TEXT_POS pos)
{
    pos.line = ClampLine(document, pos.line);
    uint32_t length = static_cast<uint32_t>(document->GetLineLength(pos.line));
    if (static_cast<uint32_t>(pos.column) > length)
        pos.column = static_cast<int32_t>(length);
    return pos;
}

}  // namespace

CQVCmdInsert::CQVCmdInsert(const QV_TEXT_POS& position, const wchar_t* text, int32_t length, int32_t autoIndent,
                           uint8_t tab)
    : CQVCmdBase(QV_CMD_INSERT), m_position(position), m_autoIndent(autoIndent), m_tab(tab)
{
    if (!text || length < 0)
        length = 0;
    if (length > 0 && text[length - 1] == 0)
        --length;
    if (length > 0) {
        m_pBuffer = static_cast<wchar_t*>(AllocPoolBlock(static_cast<size_t>(length) * sizeof(wchar_t)));
        std::memcpy(m_pBuffer, text, static_cast<size_t>(length) * sizeof(wchar_t));
    }
    m_nBuffer = length;
    if (!m_pBuffer) {
        // An empty buffer is still a buffer source (it inserts nothing), not an empty line.
        static wchar_t empty = 0;
        m_pBuffer = &empty;
    }
}

CQVCmdInsert::CQVCmdInsert(const QV_TEXT_POS& position, CQVText* text)
    : CQVCmdBase(QV_CMD_INSERT), m_position(position), m_pText(text)
{
}

CQVCmdInsert::CQVCmdInsert(const QV_TEXT_POS& position, CQVLineVector* lines)
    : CQVCmdBase(QV_CMD_INSERT), m_position(position), m_pLines(lines)
{
}

CQVCmdInsert::CQVCmdInsert(const QV_TEXT_POS& position, int32_t autoIndent)
    : CQVCmdBase(QV_CMD_INSERT), m_position(position), m_autoIndent(autoIndent)
{
}

CQVCmdInsert::~CQVCmdInsert()
{
    FreeSource();
}

void CQVCmdInsert::FreeSource()
{
    delete m_pText;
    m_pText = nullptr;
    if (m_pBuffer && m_nBuffer > 0)
        FreePoolBlock(m_pBuffer, static_cast<size_t>(m_nBuffer) * sizeof(wchar_t));
    m_pBuffer = nullptr;
    m_nBuffer = 0;
    if (m_pLines) {
        for (int32_t i = 0; i < m_pLines->GetSize(); ++i)
            delete m_pLines->GetAt(i);
        delete m_pLines;
        m_pLines = nullptr;
    }
}

std::unique_ptr<CQVCmdBase> CQVCmdInsert::Execute(CQVDocument* document, bool wantInverse)
{
    if (!document)
        return nullptr;
    if (m_position.line == -1)
        m_position.line = document->GetLineCount() - 1;
    CQVDocument::NotifyScope scope(document);
    if (m_pText)
        return InsertTextBlock(document, m_pText, wantInverse);
    if (m_pBuffer)
        return InsertBuffer(document, m_pBuffer, m_nBuffer, wantInverse);
    if (m_pLines) {
        CQVLineVector* lines = m_pLines;
        m_pLines = nullptr;  // the lines pass to the document; the command keeps no source
        return InsertLines(document, lines, wantInverse);
    }
    return InsertEmptyLine(document, wantInverse);
}

std::unique_ptr<CQVCmdBase> CQVCmdInsert::InsertTextBlock(CQVDocument* document, const CQVText* text,
                                                          bool wantInverse)
{
    int32_t count = text->GetCount();
    CQVDocument::LargeChangeScope large(document, count > kLargeChange);
    QV_TEXT_POS pos = ClampPosition(document, m_position);
    uint8_t mark = ModifiedMark(document, pos.line);
    QV_TEXT_POS first = pos, last = pos;
    for (int32_t i = 0; i < count; ++i) {
        QV_TEXT_POS s, e;
        int32_t eol = text->GetLineEol(i);
        document->InsertText(pos, text->GetLineText(i), text->GetLineLength(i), eol, &s, &e, 0, m_follow, m_flag2);
        if (i == 0)
            first = s;
        last = e;
        if (eol != QV_EOL_NONE)
            pos = MakeTextPos(0, s.line + 1);
    }
    if (!wantInverse)
        return nullptr;
    return InverseDelete(first, last, mark);
}

std::unique_ptr<CQVCmdBase> CQVCmdInsert::InsertBuffer(CQVDocument* document, const wchar_t* buffer,
                                                       int32_t length, bool wantInverse)
{
    if (m_tab && document->GetFormat()->GetDocumentSettings()->SpaceTab && length == 1 && buffer[0] == L'\t')
        return InsertTabBlanks(document, buffer, length, wantInverse);

    QV_TEXT_POS pos = ClampPosition(document, m_position);
    uint8_t mark = ModifiedMark(document, pos.line);
    QV_TEXT_POS first = pos, last = pos;
    bool mixed = false;
    const int32_t defaultEol = document->GetDefaultLineEnd();
    int32_t i = 0;
    bool firstPiece = true;
    do {
        int32_t begin = i;
        while (i < length && buffer[i] != L'\r' && buffer[i] != L'\n')
            ++i;
        int32_t pieceLength = i - begin;
        const int32_t eol = ReadLineEnd(buffer, static_cast<size_t>(length), static_cast<size_t>(i));
        i += GetEolLength(eol);
        if (eol != QV_EOL_NONE && eol != defaultEol)
            mixed = true;
        // Only a buffer that begins with a line end (Enter) indents the new line.
        int32_t indent = (firstPiece && pieceLength == 0 && eol != QV_EOL_NONE) ? m_autoIndent : 0;
        QV_TEXT_POS s, e;
        document->InsertText(pos, buffer + begin, pieceLength, eol, &s, &e, indent, m_follow, m_flag2);
        if (firstPiece)
            first = s;
        last = e;
        firstPiece = false;
        // The next piece goes where this one ended: after the new line's automatic indentation,
        // so that the indentation stays in front of it and inside the range the inverse deletes.
        pos = e;
        if (eol == QV_EOL_NONE)
            break;
    } while (i < length);
    if (mixed) {
        document->SetMixedLineEnds(1);
        document->NotifyLineEndsChanged(-1, 1);
    }
    if (!wantInverse)
        return nullptr;
    return InverseDelete(first, last, mark);
}

std::unique_ptr<CQVCmdBase> CQVCmdInsert::InsertTabBlanks(CQVDocument* document, const wchar_t* buffer,
                                                          int32_t length, bool wantInverse)
{
    const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = document->GetFormat()->GetDocumentSettings();
    const QV_DOCUMENT_FORMAT_SETTINGS& s = *held;
    QV_TEXT_POS pos = ClampPosition(document, m_position);
    int32_t column = pos.x;
    if (!(s.FontPitchAndFamily & 0x01)) {
        // A proportional font has no caret cell to go by: count the cells of the units before it.
        const wchar_t* text = document->GetLineText(pos.line);
        int32_t end = std::min(std::max(pos.column, 0), document->GetLineLength(pos.line));
        column = 0;
        for (int32_t i = 0; i < end; ++i) {
            if (text[i] >= 0xDC00 && text[i] <= 0xDFFF)
                continue;  // the low half of a pair: the high half counted the character
            column += GetCharClass(text + i) == QV_CHARCLASS_WIDE ? 2 : 1;
        }
    }
    int32_t tab = document->GetDisplayMode() != QV_DISPLAY_NORMAL ? 1 : std::max(s.TabWidth, 1);
    int32_t blanks = tab - (std::max(column, 0) % tab);
    std::wstring text(static_cast<size_t>(blanks), L' ');
    uint8_t mark = ModifiedMark(document, pos.line);
    QV_TEXT_POS first, last;
    document->InsertText(pos, text.c_str(), blanks, QV_EOL_NONE, &first, &last, 0, m_follow, m_flag2);
    if (!wantInverse)
        return nullptr;
    return InverseDelete(first, last, mark);
}

std::unique_ptr<CQVCmdBase> CQVCmdInsert::InsertLines(CQVDocument* document, CQVLineVector* lines, bool wantInverse)
{
    const int32_t n = lines->GetSize();
    std::unique_ptr<CQVCmdBase> inverse;
    {
        CQVDocument::LargeChangeScope large(document, n > kLargeChange);
        QV_TEXT_POS base = ClampPosition(document, m_position);
        uint8_t mark = ModifiedMark(document, base.line);
        QV_TEXT_POS first = base, last = base;
        for (int32_t i = 0; i < n; ++i) {
            CQVLine* entry = lines->GetAt(i);
            lines->SetAt(i, nullptr);
            if (!entry)
                continue;
            QV_TEXT_POS pos = MakeTextPos(i == 0 ? base.column : 0, base.line + i);
            QV_TEXT_POS s = pos, e = pos;
            if (entry->HasFlag(QV_LINE_PIECE)) {
                int32_t eol = (i == 0 && n >= 2) ? entry->GetEol() : QV_EOL_NONE;
                if (entry->GetLength() > 0 || eol != QV_EOL_NONE) {
                    document->InsertText(pos, entry->GetText(), static_cast<int32_t>(entry->GetLength()), eol, &s,
                                         &e, 0, m_follow, m_flag2);
                    document->SetLineModified(s.line, entry->HasFlag(QV_LINE_MODIFIED));
                }
                delete entry;
            } else {
                document->InsertLine(pos, entry, &s, &e, m_follow, m_flag2);
            }
            if (i == 0)
                first = s;
            if (IsTextPosBefore(last, e))
                last = e;
        }
        if (wantInverse) {
            inverse = InverseDelete(first, last, mark);
            inverse->SetFollow(m_follow);
        }
    }
    delete lines;
    return inverse;
}

std::unique_ptr<CQVCmdBase> CQVCmdInsert::InsertEmptyLine(CQVDocument* document, bool wantInverse)
{
    int32_t line = ClampLine(document, m_position.line);
    QV_TEXT_POS pos;
    int32_t kind;
    if (line > 0) {
        pos = MakeTextPos(document->GetLineLength(line - 1), line - 1);
        kind = document->GetLine(line - 1)->GetEol();
    } else {
        pos = MakeTextPos(0, 0);
        kind = document->GetLine(0)->GetEol();
    }
    if (kind == QV_EOL_NONE)
        kind = document->GetDefaultLineEnd();
    QV_TEXT_POS first, last;
    document->InsertText(pos, nullptr, 0, kind, &first, &last, m_autoIndent, m_follow, m_flag2);
    if (!wantInverse)
        return nullptr;
    return InverseDelete(first, last, 0);
}

void CQVCmdInsert::SetSaveDistance(int n)
{
    if (!m_pLines)
        return;
    const int32_t size = m_pLines->GetSize();
    for (int32_t i = 0; i < size; ++i) {
        CQVLine* entry = m_pLines->GetAt(i);
        if (!entry)
            continue;
        // An empty first piece of a split line stands for a line end only: right next to the
        // save point it re-creates the saved state, so it does not count as a change.
        if (size >= 2 && (n == 1 || n == -1) && i == 0 && entry->HasFlag(QV_LINE_PIECE) && entry->GetLength() == 0)
            entry->ClearFlags(QV_LINE_MODIFIED);
        else
            entry->AddFlags(QV_LINE_MODIFIED);
    }
}

bool CQVCmdInsert::ChangesLineCount() const
{
    if (m_pText)
        return true;
    if (m_pBuffer)
        return std::any_of(m_pBuffer, m_pBuffer + m_nBuffer, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    if (m_pLines) {
        // Pieces rejoin the line they came from; one whole line is a line of its own.
        const int32_t n = m_pLines->GetSize();
        return n > 1 || (n == 1 && m_pLines->GetAt(0) && !m_pLines->GetAt(0)->HasFlag(QV_LINE_PIECE));
    }
    return true;
}
