// The bracket partner search.
#include "editing/QVBracketMatch.h"

#include <algorithm>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVParser.h"

namespace {

// Finds the other half of a bracket by walking the document character by character with a depth
// counter. GetBracketPartner turns the character into its counterpart and a side, and the side
// sets the walking direction of FindBracketPartner. The document lock is held for the whole walk,
// across all lines it visits.
constexpr wchar_t kPairs[][2] = {{L'(', L')'}, {L'[', L']'}, {L'{', L'}'}, {L'<', L'>'}};

// Null attributes count as outside a comment.
bool IsInComment(const uint8_t* attributes, int32_t column)
{
    return attributes && IsCommentAttr(attributes[column]);
}

}  // namespace

// For any other character opening is left untouched, so callers initialise it.
wchar_t GetBracketPartner(wchar_t c, bool* opening)
{
    for (const auto& pair : kPairs) {
        if (c == pair[0] || c == pair[1]) {
            *opening = c == pair[0];
            return *opening ? pair[1] : pair[0];
        }
    }
    return 0;
}

int FindBracketPartner(CQVDocument* document, int32_t line, int32_t column, int32_t lineLimit,
                       QV_TEXT_POS* partner)
{
    CSingleLock lock(document->GetLock());
    const int32_t lineCount = document->GetLineCount();
    if (line < 0 || line >= lineCount || column < 0 || column >= document->GetLineLength(line))
        return QV_BRACKET_NONE;
    const wchar_t self = document->GetLineText(line)[column];
    bool opening = false;
    const wchar_t other = GetBracketPartner(self, &opening);
    if (!other)
        return QV_BRACKET_NONE;
    const bool comment = IsInComment(document->GetLineAttributes(line), column);
    const int32_t step = opening ? 1 : -1;
    int32_t depth = 1;
    for (int32_t l = line, read = 0; l >= 0 && l < lineCount; l += step, ++read) {
        // read is 0 on the bracket's own line, so a limit of 0 searches that line alone. Empty
        // lines use up the limit too.
        if (lineLimit >= 0 && read > lineLimit)
            return QV_BRACKET_GAVE_UP;
        const int32_t length = document->GetLineLength(l);
        const wchar_t* text = document->GetLineText(l);
        if (!text || length == 0)
            continue;
        int32_t i = l == line ? column + step : (opening ? 0 : length - 1);
        // Most lines hold neither character: their attributes are never asked for.
        const uint8_t* attributes = nullptr;
        bool attributesRead = false;
        for (; i >= 0 && i < length; i += step) {
            if (text[i] != self && text[i] != other)
                continue;
            if (!attributesRead) {
                attributes = document->GetLineAttributes(l);
                // Fetched again so that the loop does not rely on the earlier pointer surviving
                // the attribute call.
                text = document->GetLineText(l);
                attributesRead = true;
            }
            if (IsInComment(attributes, i) != comment)
                continue;
            // From column 0 of "(a(b)c)" the depth goes 1, 2 at column 2, 1 at column 4 and 0 at
            // column 6, the partner.
            depth += text[i] == self ? 1 : -1;
            if (depth == 0) {
                *partner = MakeTextPos(i, l);
                return QV_BRACKET_FOUND;
            }
        }
    }
    return QV_BRACKET_NONE;
}
