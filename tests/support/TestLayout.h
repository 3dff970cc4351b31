// A document shown through a real format and a document area measured by TestRender: the
// smallest layout a test of the view, the cursor or the painters needs. Cells are 8 x 16 pixels
// at zoom 100, so the character width is 8 and the line height 17 unless the format adds gaps.
// The format has a settings folder of its own: its file there holds the test's settings, and
// the format reads it as it reads a user's.
#pragma once
#include <string>

#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "tests/settings/FormatFolder.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestRender.h"

class TestLayout {
public:
    FormatFolder settings;
    CQVFormat format{-1, nullptr, settings.Path()};
    CQVDocument document;
    TestRender render;
    CQVDocumentArea area{&document};

    // wrapColumn 0: no wrapping; else fixed-width wrapping at that many cells. ini: further
    // sections of the format's file, as the program stores them (not [Display] or [General]).
    explicit TestLayout(int wrapColumn = 0, int tabWidth = 4, const std::string& ini = std::string())
    {
        std::string file = "[Display]\r\nTabWidth=" + std::to_string(tabWidth) + "\r\n";
        if (wrapColumn > 0)
            file += "LineLimit=" + std::to_string(wrapColumn) + "\r\n";
        file += "[General]\r\nTurnLine=" + std::string(wrapColumn > 0 ? "1" : "0") + "\r\n" + ini;
        WriteBytes(format.GetIniPath(), file);
        area.SetRender(&render);
        document.AddArea(&area);
        // The format reads its file when the first document joins it.
        document.SetFormat(&format);
        area.UpdateCharSize();
        area.RecalcAll(true);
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
