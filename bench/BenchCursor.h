// A cursor view for bench programs that drive a cursor without a window (replace all asks
// nothing of its view).
#pragma once
#include <windows.h>
#include "editing/CQVCursor.h"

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

}  // namespace bench
