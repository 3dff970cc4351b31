// CQVCursorEventer: the listener interface of a cursor. Every operation does nothing unless a
// listener overrides it; listeners are called on the cursor's UI thread in registration order.
#pragma once
#include <cstdint>

#include "document/QVTextPos.h"

class CQVCursorEventer {
public:
    virtual ~CQVCursorEventer() = default;
    // Around every caret move: first (old caret, 1 when no selection existed, noScroll 1), then
    // (new caret, 0, 0). Box edits send their own pairs.
    virtual void OnCaretMoved(const QV_TEXT_POS& position, int32_t unchanged, int32_t noScroll) {}
    // Part of the selection changed its look; repaint 0 when the listener need not repaint.
    virtual void OnRangeChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t selMode,
                                int32_t repaint) {}
    // A selection was dropped by a plain caret move or consumed by an edit.
    virtual void OnSelectionCleared() {}
    // A caret move extended the selection or changed its mode.
    virtual void OnSelectionChanged() {}
    // Insert or overwrite changed while the caret was shown.
    virtual void OnInsertModeChanged() {}
    // The drop caret moved while text is dragged over the view.
    virtual void OnDropPosition(const QV_TEXT_POS& position) {}
};
