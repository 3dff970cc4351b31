// A cursor view for bench programs that drive a cursor without a window (replace all asks
// nothing of its view), and a document with a layout area and a cursor over it.
#pragma once
#include <windows.h>
#include <string>
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "tests/support/TestRender.h"

namespace bench {

class NoView : public IQVCursorView {
public:
    HWND GetCaretWindow() override { return nullptr; }
    POINT GetTextOrigin() override { return POINT{0, 0}; }
    int32_t GetFirstColumn() override { return 0; }
    int32_t GetTopLine() override { return 0; }
    int32_t GetTopSubRow() override { return 0; }
    int32_t GetVisibleColumns() override { return 80; }
    int32_t GetVisibleRows() override { return 40; }
};

// A document holding a text, laid out as a view lays it out (wrapped at wrapColumns when that is
// above 0), with a cursor on it; its undo list starts empty.
struct CursorDocument {
    CursorDocument(const std::wstring& text, CQVFormat& format, int wrapColumns = 0) : area(&document)
    {
        area.SetRender(&render);
        if (wrapColumns > 0)
            area.SetWrap(true, wrapColumns, 1);
        document.AddArea(&area);
        document.SetFormat(&format);
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        document.ExecuteCommand(&insert, false);
        document.GetUndoList().Clear();
        area.RecalcAll(true);
        cursor.Attach(&view, &document, &area);
    }
    ~CursorDocument() { document.RemoveArea(&area); }
    CursorDocument(const CursorDocument&) = delete;
    CursorDocument& operator=(const CursorDocument&) = delete;

    // The lines joined with CR LF.
    std::wstring Text()
    {
        std::wstring all;
        for (int32_t i = 0; i < document.GetLineCount(); ++i) {
            if (i)
                all += L"\r\n";
            all.append(document.GetLineText(i), static_cast<size_t>(document.GetLineLength(i)));
        }
        return all;
    }

    CQVDocument document;
    TestRender render;
    CQVDocumentArea area;
    NoView view;
    CQVCursor cursor;
};

}  // namespace bench
