// CQVPaintNoTurn: the painter of lines that do not wrap: every piece goes right of the last.
#pragma once
#include "view/CQVPaint.h"

class CQVPaintNoTurn : public CQVPaint {
public:
    using CQVPaint::CQVPaint;

    void PaintText(bool draw, int* x, int* y, const wchar_t* text, int count, int slot) override;
    void PaintSpace(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintWideSpace(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintControlChar(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    // To the next tab stop, the mark's first characters up to it shown when marks are shown.
    void PaintTab(bool showMark, int* x, int* y, const wchar_t* text, int count) override;
    void PaintEol(bool showMark, int* x, int* y, int kind) override;

protected:
    // Text rows are a row pitch high; blanks, control characters and line ends a line height.
    int Pitch() const;
    int LineHeight() const;
    int Cell() const;
    void PaintBlank(Mark mark, int width, bool showMark, int* x, int* y, const wchar_t* text, int count);
};
