// A render target for layout and display-list tests: fixed advances (one cell for a half-width
// character, two for a wide one or a surrogate pair, optional widths of single characters) and a
// log of every drawing call, one short text per call.
#pragma once
#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "layout/CQVDocumentArea.h"
#include "layout/CQVRender.h"
#include "text/CharClass.h"

// Measures text by arithmetic instead of a font and writes drawing calls as text into calls, so a
// test can compare layout and painting with exact values. GetCharCellSize stores the area and its
// zoom, and the measuring methods scale by that stored zoom, so it has to run again before a new
// zoom shows in the widths. The measuring counters are atomic, but calls is a plain vector, so
// drawing must stay on one thread at a time.
class TestRender : public CQVRender {
public:
    // The cell at zoom 100; GetCharCellSize scales it by the area's zoom, and advances follow.
    int cellWidth = 8;
    int cellHeight = 16;
    // Characters with a width of their own (a proportional font's narrow letters).
    std::map<wchar_t, int> widths;
    std::vector<std::string> calls;
    // Measures asked on another thread than the one that made the target.
    const DWORD ownerThread = GetCurrentThreadId();
    // CountThread raises this for the cell size and for single characters; MeasureRun gets there
    // through MeasureChar, so a run from another thread adds one for each character it measures.
    std::atomic<int> foreignMeasures{0};
    // Characters measured, one by one or in runs.
    std::atomic<int> measured{0};

    SIZE GetCharCellSize(CQVDocumentArea* area) override
    {
        CountThread();
        SetArea(area);
        // Before the first call the zoom is 100, and a null area sets it back to 100.
        m_zoom = area ? area->GetZoom() : 100;
        return SIZE{Scaled(cellWidth), Scaled(cellHeight)};
    }

    int MeasureChar(const wchar_t* text, int left) override
    {
        CountThread();
        ++measured;
        const wchar_t c = text[0];
        if (c >= 0xDC00 && c <= 0xDFFF)
            return Scaled(cellWidth);
        // left counts the characters from text onwards, so text[1] is read only when it exists. At
        // zoom 100 a whole pair is 16 wide and a high surrogate without its partner 8.
        if (c >= 0xD800 && c <= 0xDBFF)
            return Scaled(left > 1 && text[1] >= 0xDC00 && text[1] <= 0xDFFF ? 2 * cellWidth : cellWidth);
        // A width set by the test wins over the character class and is scaled like the others.
        // Surrogates have returned by now, so an entry for one has no effect.
        auto it = widths.find(c);
        if (it != widths.end())
            return Scaled(it->second);
        return Scaled(GetCharClass(text) == QV_CHARCLASS_WIDE ? 2 * cellWidth : cellWidth);
    }

    int MeasureRun(const wchar_t* text, int count, int* advances) override
    {
        int sum = 0;
        for (int i = 0; i < count; ++i) {
            const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
            const bool afterHigh = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
            // The high surrogate already carries the width of the pair, so the low one gets 0. For
            // "a", a pair and "b" at zoom 100 the advances are 8, 16, 0, 8, the sum is 32 and
            // measured rises by 3.
            advances[i] = low && afterHigh ? 0 : MeasureChar(text + i, count - i);
            sum += advances[i];
        }
        return sum;
    }

    void SelectTextColor(COLORREF color) override { Log("textcolor", Hex(color)); }
    void SelectFont(int style) override { Log("font", std::to_string(style)); }
    void SelectPen(int kind) override { Log("pen", std::to_string(kind)); }
    void SelectPenColor(COLORREF color) override { Log("pencolor", Hex(color)); }
    void SetAntialias(bool on) override { Log("antialias", on ? "on" : "off"); }
    void DrawString(const RECT* rect, const wchar_t* text, int length, const int* advances) override
    {
        std::string widths;
        // Null advances skip the loop and the brackets; otherwise an entry reads like "text
        // 0,0,16,16 ab [8,8]".
        for (int i = 0; advances && i < length; ++i)
            widths += (i ? "," : "") + std::to_string(advances[i]);
        Log("text", Rect(*rect) + " " + Narrow(text, length) + (advances ? " [" + widths + "]" : ""));
    }
    void DrawLine(int x1, int y1, int x2, int y2) override
    {
        Log("line", std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
                        std::to_string(y2));
    }
    void InvertRectangle(const RECT* rect) override { Log("invert", Rect(*rect)); }
    void FillRectangle(const RECT* rect, COLORREF color, int alpha) override
    {
        Log("fill", Rect(*rect) + " " + Hex(color) + " " + std::to_string(alpha));
    }
    void DrawEolMark(POINT cell, int shape, int width, int height) override
    {
        Log("eol", Point(cell) + " " + std::to_string(shape) + " " + Size(width, height));
    }
    void DrawSpaceMark(POINT cell, int width, int height) override { Log("space", Point(cell) + " " + Size(width, height)); }
    void DrawWideSpaceMark(POINT cell, int width, int height) override
    {
        Log("widespace", Point(cell) + " " + Size(width, height));
    }
    void DrawControlMark(POINT cell, int width, int height) override
    {
        Log("control", Point(cell) + " " + Size(width, height));
    }
    void ForgetCharLayout(const wchar_t* text, int length) override { Log("forget", Narrow(text, length)); }

    // ASCII as it stands, anything else as '?'.
    static std::string Narrow(const wchar_t* text, int length)
    {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
        return s;
    }

private:
    void CountThread()
    {
        if (GetCurrentThreadId() != ownerThread)
            ++foreignMeasures;
    }
    // The division drops the fraction: at zoom 110 a width of 8 stays 8 while 16 becomes 17, so a
    // wide character need not be exactly two scaled cells.
    int Scaled(int v) const { return v * m_zoom / 100; }
    void Log(const char* what, const std::string& args) { calls.push_back(std::string(what) + " " + args); }
    static std::string Hex(COLORREF c)
    {
        char buffer[16];
        // A COLORREF holds blue, green, red from the high byte down, so pure red is logged as
        // 0000ff.
        snprintf(buffer, sizeof buffer, "%06lx", static_cast<unsigned long>(c));
        return buffer;
    }
    static std::string Rect(const RECT& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    static std::string Point(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

    int m_zoom = 100;
};
