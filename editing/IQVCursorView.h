// IQVCursorView: what a cursor asks of the view it serves: the window that owns the system
// caret and the part of the layout the view shows. The editor view implements it; the cursor
// only reads, on the view's UI thread, and never keeps the answers.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <cstdint>

class IQVCursorView {
public:
    // The window that owns the system caret; null while there is none (no caret is made then).
    virtual HWND GetCaretWindow() = 0;
    // Client pixel point of the text area's top-left corner (right of the gutter, below the ruler).
    virtual POINT GetTextOrigin() = 0;
    // First display column visible at the left edge (horizontal scroll in cells).
    virtual int32_t GetFirstColumn() = 0;
    // First display row visible at the top.
    virtual int32_t GetTopLine() = 0;
    virtual int32_t GetTopSubRow() = 0;
    // Size of the visible text area in cells and display rows.
    virtual int32_t GetVisibleColumns() = 0;
    virtual int32_t GetVisibleRows() = 0;
    // An edit was refused because the document does not take changes now (a load runs, an
    // elevated save waits): the user hears it; a view may say more in its status bar.
    virtual void OnEditRefused() { MessageBeep(MB_OK); }
    // The clipboard stayed taken by another program (or refused the text): a copy or cut did
    // not happen, a paste found nothing. The user hears it; a view may say more.
    virtual void OnClipboardUnavailable() { MessageBeep(MB_ICONWARNING); }
    // The view's busy flag: while it is set a document change does not move the view's caret
    // nor scroll. Answers the value before.
    virtual int32_t SetBusy(int32_t busy) { return 0; }
    // The system's drag loop for a drag the cursor starts: it answers when the text was dropped
    // (the effect the target chose) or the drag was cancelled (DROPEFFECT_NONE).
    virtual HRESULT RunDragLoop(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect)
    {
        return DoDragDrop(data, source, allowedEffects, effect);
    }

protected:
    ~IQVCursorView() = default;
};
