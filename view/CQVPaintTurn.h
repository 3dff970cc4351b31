// CQVPaintTurn: the painter of wrapped lines: a piece that does not fit goes on at the start of
// the next row; every piece is a row pitch high.
#pragma once
#include "view/CQVPaint.h"

class CQVPaintTurn : public CQVPaint {
public:
    CQVPaintTurn(CQVCanvas* canvas, const RECT* band, CQVEditorView* view, CQVDocumentArea* area,
                 CQVFormat* format, int originX);

    // A row takes characters while they fit, and always its first one.
    void PaintText(bool draw, int* x, int* y, const wchar_t* text, int count, int slot) override;
    void PaintSpace(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintWideSpace(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintControlChar(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintTab(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintEol(bool showMark, int* x, int* y, int kind) override;

private:
    void NextRow(int* x, int* y) const;
    // Blanks and control characters one at a time, each on the next row when it does not fit.
    void PaintBlanks(Mark mark, bool showMark, int* x, int* y, const wchar_t* text, int count);

    int m_nPitch;
    int m_nCell;
    int m_nRight;  // where every row ends
};
