// Stand-ins a bench document needs: a layout area that keeps no rows and a host without
// settings, questions or file locks, so that the figures are the document's own work.
#pragma once
#include <windows.h>
#include <string>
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

}  // namespace bench
