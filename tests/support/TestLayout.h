// A document shown through a real format and a document area measured by TestRender: the
// smallest layout a test of the view, the cursor or the painters needs. Cells are 8 x 16 pixels
// at zoom 100, so the character width is 8 and the line height 17 unless the format adds gaps.
#pragma once
#include <string>

#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "tests/support/TestRender.h"

class TestLayout {
public:
    CQVFormat format{-1};
    CQVDocument document;
    TestRender render;
    CQVDocumentArea area{&document};

    // wrapColumn 0: no wrapping; else fixed-width wrapping at that many cells.
    explicit TestLayout(int wrapColumn = 0, int tabWidth = 4)
    {
        area.SetRender(&render);
        document.AddArea(&area);
        // A format loads itself (file defaults for a file that is not there) when the first
        // document joins it; the test's values go on top of that.
        document.SetFormat(&format);
        CQVFormatRecord& r = format.GetRecord();
        r.TurnLine = wrapColumn > 0 ? 1 : 0;
        r.LineLimit = wrapColumn > 0 ? wrapColumn : r.LineLimit;
        r.TabWidth = tabWidth;
        Apply();
    }
    ~TestLayout() { document.RemoveArea(&area); }
    TestLayout(const TestLayout&) = delete;
    TestLayout& operator=(const TestLayout&) = delete;

    // After a change of format.GetRecord(): the document and the area take the new values, as
    // they do when the user saves the format.
    void Apply()
    {
        format.RebuildParserData();
        document.SetFormat(&format);
        area.UpdateCharSize();
        area.RecalcAll(true);
    }

    // Replaces the text as if it had been loaded (lines split at "\n").
    void SetText(const std::wstring& text)
    {
        document.Clear();
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        document.ExecuteCommand(&insert, false);
        document.GetUndoList().Clear();
        area.RecalcAll(true);
    }
};
