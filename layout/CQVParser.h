// CQVParser: the lexer of a format. It writes one attribute byte per character of a line (plain,
// line comment, block comment, quoted string) and carries the block-comment state from line to
// line; keywords and URLs are matched while painting. Also the URL matcher and the indentation
// of a line.
#pragma once
#include <cstdint>
#include <string>

#include "settings/CQVParserData.h"

class CQVLine;

// One attribute byte per character: bits 0-2 the kind, bits 3-7 a number n (0-31).
using QV_CHAR_ATTR = uint8_t;
enum : QV_CHAR_ATTR {
    QV_ATTR_PLAIN = 0,                // ordinary text and the closing quote of a string
    QV_ATTR_LINE_COMMENT_START = 1,   // first character of a line-comment marker; n = marker index
    QV_ATTR_LINE_COMMENT = 2,         // the rest of the line; n = marker index
    QV_ATTR_BLOCK_COMMENT_START = 3,  // first character of a block-comment start; n = its index
    QV_ATTR_BLOCK_COMMENT_END = 4,    // last character of a block-comment end; the byte is exactly 4
    QV_ATTR_BLOCK_COMMENT = 5,        // inside, the other marker characters included; n = start index
    QV_ATTR_SQUOTE = 6,               // an apostrophe string; its opening quote's n = units inside
    QV_ATTR_DQUOTE = 7,               // the same for a quotation-mark string
};
constexpr QV_CHAR_ATTR QV_ATTR_KIND_MASK = 7;
inline int GetAttrKind(QV_CHAR_ATTR attr) { return attr & QV_ATTR_KIND_MASK; }
inline int GetAttrNumber(QV_CHAR_ATTR attr) { return attr >> 3; }
// Kinds 1 to 5.
inline bool IsCommentAttr(QV_CHAR_ATTR attr) { return ((attr - 1) & 7) < 5; }

// The state at a line's end: 0 outside a block comment, (start index << 4) | 2 inside (the index
// kept in 4 bits).
using QV_PARSE_STATE = uint8_t;

// Threads: one parser serves every document of its format, and ParseLine runs on the thread of
// whichever frame parses (under that document's lock) while another frame's format dialog may
// replace the markers. Each line is parsed with one marker set taken with GetCommentMarkers, and
// keywords are matched against words taken with GetKeywordWords; no thread changes a set handed
// out (see CQVParserData, whose m_groupLock guards which set is current).
class CQVParser : public CQVParserData {
public:
    explicit CQVParser(CQVFormat* format);

    // Makes every format created from now on use this lexer (once, at start-up).
    static void Register();

    int ParseLine(CQVLine* line, int state) override;

    // The first of the ten keyword groups, in order, that has a word the text starts with
    // (ending at a character-class boundary): true with its index and the word's length.
    static bool MatchKeyword(const QV_KEYWORD_GROUPS& words, const wchar_t* text, int count, int* group, int* length);
    // The same against the groups' words as they stand now.
    bool MatchKeyword(const wchar_t* text, int count, int* group, int* length) const;
};

// The length of the comment marker the lexer marked at text[0] with number (the number of the
// marker's start byte), from the set a painter holds: marker number of the set when it stands
// there, else the first of the set that does. The line may have been parsed with a set replaced
// since (it is parsed again once the change is told), and numbers past 31 are kept as 31, so the
// number alone may name another marker. 0 when no marker of the set stands there.
int GetMarkedLength(const CQVKeyword& markers, int number, const wchar_t* text, int available);

// A URL at the text's start: one of the prefixes "file://", "ftp://", "http://", "https://",
// "mailto:", "tp://", "ttp://" (case-sensitive, tried in that order) and the URL characters after
// it. true with the length.
bool MatchUrl(const wchar_t* text, int count, int* length);

// The leading run of TAB, blank and U+3000 of the line.
std::wstring GetLineIndent(const CQVLine* line);
