// CQVCmdReplaceLines: changes inside many lines as one command, none of which adds or removes a
// line end (replace all of a word). Where one delete and one insert per line would keep a record
// of their own for every line and piece, this keeps the old and the new text of every changed
// piece in one buffer, and its inverse takes that buffer over instead of copying it. A replace
// all of a million lines makes millions of pieces: each is eight bytes, pieces that change the
// same text into the same text share one record of the texts, and the records are kept in
// segments, so the command never copies them as it grows.
// Threads: made and run on the document's UI thread like every command. The document changes
// each line under its lock, so a reader on another thread sees a line before or after its
// change, never in between.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "document/CQVCmdBase.h"

class CQVCmdReplaceLines : public CQVCmdBase {
public:
    CQVCmdReplaceLines();

    // Adds a piece: the units [column, column + oldLength) of the line, which hold oldText, become
    // newText. Pieces come in document order, on a line after the previous piece's end; neither
    // text may hold CR or LF.
    void Add(int32_t line, int32_t column, const wchar_t* oldText, int32_t oldLength, const wchar_t* newText,
             int32_t newLength);

    // Changes the lines in document order; the first line's change notice carries the follow
    // byte. The inverse takes the stored texts over, so a command that gave an inverse is spent.
    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;
    bool IsApplicable() const override { return !m_lines.empty(); }
    // Any place in the history but the save point: undoing or redoing makes the lines differ
    // from the saved text.
    void SetSaveDistance(int n) override;

private:
    // The old and the new text of a piece, in m_text.
    struct Texts {
        uint32_t fromOffset;
        uint32_t fromLength;
        uint32_t toOffset;
        uint32_t toLength;
    };
    struct Piece {
        int32_t column;      // in the text the command changes from
        uint32_t texts;      // index into m_texts
    };
    struct Line {
        int32_t line;
        uint32_t pieceCount : 31;  // the line's pieces follow those of the lines before it
        uint32_t mark : 1;         // the line's modified mark once the command ran
    };

    // The offset of the text in m_text; a text equal to the one at previousOffset is stored once.
    uint32_t Store(const wchar_t* text, uint32_t length, uint32_t previousOffset, uint32_t previousLength,
                   bool hasPrevious);

    std::deque<Line> m_lines;
    std::deque<Piece> m_pieces;
    std::vector<Texts> m_texts;
    std::vector<wchar_t> m_text;
};
