// CQVDropTargetEventer: the listener through which a drop target tells the window that owns it
// about a drag over it. Every operation answers 1 and takes nothing unless a listener overrides
// it. Points are screen pixels for OnDragEnter and the window's client pixels elsewhere; key
// states are the MK_ bits; effects the DROPEFFECT_ bits (in: what the source allows, out: what
// the drop does).
#pragma once
#include <windows.h>
#include <ole2.h>

#include <cstdint>

class CQVText;

class CQVDropTargetEventer {
public:
    virtual ~CQVDropTargetEventer() = default;
    virtual int32_t OnDragEnter(IDataObject* data, DWORD keyState, POINT screenPoint, DWORD* effect) { return 1; }
    virtual int32_t OnDragLeave() { return 1; }
    // Over the window with text on offer.
    virtual int32_t OnDragOver(POINT point, DWORD keyState, DWORD* effect) { return 1; }
    // Any data, before the target looks for text: a listener that takes it leaves handled 1
    // (preset) and its answer is final; one that does not sets handled 0.
    virtual int32_t OnDragOverData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled)
    {
        *handled = 0;
        return 1;
    }
    // The dropped text.
    virtual int32_t OnDrop(POINT point, const CQVText& text, DWORD keyState, DWORD* effect) { return 1; }
    // The dropped data, before the target looks for text (as OnDragOverData).
    virtual int32_t OnDropData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled)
    {
        *handled = 0;
        return 1;
    }
};
