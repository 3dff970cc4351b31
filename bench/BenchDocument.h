// Stand-ins a bench document needs: a layout area that keeps no rows and a host without
// settings, questions or file locks, so that the figures are the document's own work.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "document/CQVDocument.h"
#include "document/IQVDocumentArea.h"
#include "document/IQVDocumentHost.h"

namespace bench {

// An area that keeps no rows. Attached to a document it makes the document measure what a view
// makes it measure (text width, column widths).
class NullArea : public IQVDocumentArea {
public:
    int GetCharWidth() const override { return 8; }
    void SetZoom(int) override {}
    void CreateFonts() override {}
    bool GetRenderCellSize(int*, int*) override { return false; }
    void SetCellMetrics(int, int) override {}
    void SetWrap(bool, int, int) override {}
    HWND GetWindow() const override { return nullptr; }
    void RecalcAll(bool) override {}
    void RemoveRowCount(int, int) override {}
    void AddRowCount(int, int) override {}
    void LineTextChanged(int, int32_t, int) override {}
};

class NullHost : public IQVDocumentHost {
public:
    uint32_t GetFileFlag() override { return 0; }
    int ShowMessage(const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
    void SendQuery(int32_t, CQVDocument*) override {}
};

// The lines as the document's text, put in as a load puts them (no undo, no change notices).
inline void FillLines(CQVDocument& doc, const std::vector<std::wstring>& lines)
{
    doc.SetLoadState(QV_LOAD_LOADING);
    doc.ReserveLines(static_cast<uint32_t>(lines.size()) + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        QV_TEXT_POS pos = MakeTextPos(-1, static_cast<int32_t>(i));
        doc.InsertText(pos, lines[i].data(), static_cast<int32_t>(lines[i].size()),
                       i + 1 < lines.size() ? QV_EOL_CRLF : QV_EOL_NONE, nullptr, nullptr, 0, 0, 0);
    }
    doc.SetLoadState(QV_LOAD_IDLE);
}

}  // namespace bench
