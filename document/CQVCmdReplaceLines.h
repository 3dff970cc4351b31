// CQVCmdReplaceLines: changes inside many lines as one command, none of which adds or removes a
// line end (replace all of a word). Where one delete and one insert per line would keep a record
// of their own for every line and piece, this keeps the old and the new text of every changed
// piece in one buffer, and its inverse takes that buffer over instead of copying it.
// Threads: made and run on the document's UI thread like every command. The document changes
// each line under its lock, so a reader on another thread sees a line before or after its
// change, never in between.
#pragma once
#include <cstdint>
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
    size_t GetLineCount() const { return m_lines.size(); }
    size_t GetPieceCount() const { return m_pieces.size(); }

    // Changes the lines in document order; the first line's change notice carries the follow
    // byte. The inverse takes the stored texts over, so a command that gave an inverse is spent.
    std::unique_ptr<CQVCmdBase> Execute(CQVDocument* document, bool wantInverse) override;
    bool IsApplicable() const override { return !m_lines.empty(); }
    // Any place in the history but the save point: undoing or redoing makes the lines differ
    // from the saved text.
    void SetSaveDistance(int n) override;

private:
    struct Piece {
        int32_t column;      // in the text the command changes from
        uint32_t fromOffset; // into m_text
        uint32_t fromLength;
        uint32_t toOffset;
        uint32_t toLength;
    };
    struct Line {
        int32_t line;
        uint32_t firstPiece;
        uint32_t pieceCount;
        uint8_t mark;        // the line's modified mark once the command ran
    };

    // The offset of the text in m_text; equal texts in a row are stored once.
    uint32_t Store(const wchar_t* text, uint32_t length, uint32_t previousOffset, uint32_t previousLength,
                   bool hasPrevious);

    std::vector<Line> m_lines;
    std::vector<Piece> m_pieces;
    std::vector<wchar_t> m_text;
};
