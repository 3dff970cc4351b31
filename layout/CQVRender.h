// CQVRender: the drawing surface of one editor view (size, origin, clip stack, current format and
// font set) behind which the GDI and DirectWrite back ends sit, and the shapes of its marks.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

class CQVDocumentArea;
class CQVFormat;

// One mark as polylines relative to the top left of its cell. Both back ends draw the same
// shapes, so the geometry lives here and they only stroke it.
struct QV_MARK_SHAPE {
    static constexpr int kMaxLines = 3;
    static constexpr int kMaxPoints = 5;
    int lineCount = 0;
    int pointCounts[kMaxLines] = {};
    POINT points[kMaxLines][kMaxPoints] = {};

    void AddLine(std::initializer_list<POINT> line);
};

// Threads: a render object belongs to the UI thread of the frame that owns its view; measuring
// for the layout and painting both happen there, so it has no lock.
class CQVRender {
public:
    CQVRender() = default;
    virtual ~CQVRender() = default;
    CQVRender(const CQVRender&) = delete;
    CQVRender& operator=(const CQVRender&) = delete;

    // 0 or a success code; negative when the back end could not bind to the window.
    virtual long Attach(HWND window, CQVFormat* format);
    virtual void Resize(int cx, int cy);
    SIZE GetSize() const { return m_size; }
    virtual void SetOrigin(int x, int y);
    POINT GetOrigin() const { return m_origin; }

    // The character cell of the area's plain font: width and height in pixels.
    virtual SIZE GetCharCellSize(CQVDocumentArea* area) = 0;

    virtual void BeginDraw(CQVDocumentArea* area, CQVFormat* format, HDC dc);
    // Pops what is still on the clip stack, puts the origin back to (0, 0) and forgets the format.
    virtual void EndDraw();
    virtual void SetAntialias(bool on);

    // Advance in pixels of the character at text; left is the number of units readable from
    // there (a surrogate pair needs two).
    virtual int MeasureChar(const wchar_t* text, int left);
    // Fills one advance per unit of the run and answers their sum.
    virtual int MeasureRun(const wchar_t* text, int count, int* advances);

    // A rectangle pushes, null pops; popping an empty stack does nothing. The effective clip is
    // the intersection of everything on the stack.
    virtual void PushClip(const RECT* rect);
    // The effective clip, or the whole target while that is empty.
    RECT GetClip() const;

    virtual void SelectTextColor(COLORREF color) = 0;
    // 0-7: the bold, italic and underline combinations of the area's fonts; 8: the ruler font.
    virtual void SelectFont(int style) = 0;
    virtual void SelectPen(int kind) = 0;
    virtual void SelectPenColor(COLORREF color);

    // rect's left and top place the text; length -1 runs to the terminating zero; advances
    // (one per unit) may be null.
    virtual void DrawString(const RECT* rect, const wchar_t* text, int length, const int* advances);
    virtual void DrawLine(int x1, int y1, int x2, int y2);
    virtual void FillRectangle(const RECT* rect, COLORREF color, int alpha);
    virtual void DrawHighlightFrame(const RECT* rect);
    virtual void InvertRectangle(const RECT* rect);
    virtual void DrawPolyline(const POINT* points, int count);
    // shape 0 CR LF, 1 LF, 2 CR.
    virtual void DrawEolMark(POINT cell, int shape, int width, int height);
    virtual void DrawSpaceMark(POINT cell, int width, int height);
    virtual void DrawWideSpaceMark(POINT cell, int width, int height);
    virtual void DrawControlMark(POINT cell, int width, int height);
    // A text item left the display list: a back end that caches layouts may drop its own.
    virtual void ForgetCharLayout(const wchar_t* text, int length);

    CQVFormat* GetFormat() const { return m_pFormat; }
    CQVDocumentArea* GetArea() const { return m_pArea; }

    // The mark geometry both back ends stroke. Divisions drop the fraction.
    static QV_MARK_SHAPE GetEolMarkShape(int shape, int width, int height);
    static QV_MARK_SHAPE GetSpaceMarkShape(int width, int height);
    static QV_MARK_SHAPE GetWideSpaceMarkShape(int width, int height);
    static QV_MARK_SHAPE GetControlMarkShape(int width, int height);

protected:
    // The area whose fonts the back end draws and measures with; GetCharCellSize sets it too.
    void SetArea(CQVDocumentArea* area) { m_pArea = area; }
    size_t GetClipDepth() const { return m_clips.size(); }
    // The intersection of the stack, empty when it is empty or the rectangles do not meet.
    const RECT& GetEffectiveClip() const { return m_clip; }

private:
    SIZE m_size{0, 0};
    POINT m_origin{0, 0};
    CQVFormat* m_pFormat = nullptr;  // set only during a paint
    CQVDocumentArea* m_pArea = nullptr;
    RECT m_clip{0, 0, 0, 0};
    std::vector<RECT> m_clips;  // oldest first
};
