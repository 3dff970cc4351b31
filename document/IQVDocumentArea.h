// IQVDocumentArea: what a document needs of the layout of one child frame or special view.
#pragma once
#include <windows.h>
#include <cstdint>

class IQVDocumentArea {
public:
    virtual ~IQVDocumentArea() = default;
    // Character cell width in pixels (cell width plus the format's character gap); must be
    // positive once fonts exist.
    virtual int GetCharWidth() const = 0;
    virtual void SetZoom(int percent) = 0;
    // Re-creates the fonts from the format at the area's zoom.
    virtual void CreateFonts() = 0;
    // The cell size of the attached render object; false when there is none.
    virtual bool GetRenderCellSize(int* width, int* height) = 0;
    virtual void SetCellMetrics(int charWidth, int lineHeight) = 0;
    virtual void SetWrap(bool on, int column, int mode) = 0;
    // Receives the relayout message (WM_QV_AREA_RELAYOUT); may be null.
    virtual HWND GetWindow() const = 0;
    // Recomputes the row count of every line; without forced nothing happens during a load.
    virtual void RecalcAll(bool forced) = 0;
    // Before lines change: takes their cached row counts off the total (last first - 1: no line,
    // the edit only puts lines in).
    virtual void RemoveRowCount(int first, int last) = 0;
    // After lines changed: recomputes their row counts and adds them to the total.
    virtual void AddRowCount(int first, int last) = 0;
    // After the text of one line changed from column on (its stamp was oldStamp before): what
    // the layout knows of the text before column still holds.
    virtual void LineTextChanged(int line, int32_t oldStamp, int column) = 0;
};
