// CQVDropTarget: the drop target of a window: it tells text (Unicode, or code page 932 bytes) and
// files on offer from anything else, reads dropped text, and reports the drag to one listener,
// which may take any data (files) first.
#pragma once
#include <ole2.h>

#include "editing/CQVDropTargetEventer.h"
#include "platform/ComObject.h"

// Threads: registered for a window and called by the system's drag loop on that window's UI
// thread only; the listener is called there too.
class CQVDropTarget : public IDropTarget {
public:
    VM_BEGIN_COM_MAP(CQVDropTarget)
    VM_COM_INTERFACE_ENTRY(IDropTarget)
    VM_END_COM_MAP()

    virtual ~CQVDropTarget() = default;

    // The window whose client points the listener hears, and the listener (not owned; null
    // takes text drops without anyone to hand them to).
    void Attach(HWND window, CQVDropTargetEventer* listener)
    {
        m_hWnd = window;
        m_pListener = listener;
    }

    STDMETHOD(DragEnter)(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    STDMETHOD(DragOver)(DWORD keyState, POINTL point, DWORD* effect) override;
    STDMETHOD(DragLeave)() override;
    STDMETHOD(Drop)(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

    // What a drag over the window may do (effect), and whether it may drop at all.
    virtual int32_t HandleDragOver(IDataObject* data, DWORD keyState, POINT screenPoint, DWORD* effect);
    // The drop; false when it was refused.
    virtual int32_t HandleDrop(IDataObject* data, DWORD keyState, POINT screenPoint, DWORD* effect);

private:
    POINT ToClient(POINT screenPoint) const;
    static DWORD AllowedEffect(DWORD chosen, DWORD allowed);

    HWND m_hWnd = nullptr;
    // The data of the drag in progress, between DragEnter and DragLeave or the end of Drop; the
    // system keeps it alive meanwhile.
    IDataObject* m_pData = nullptr;
    CQVDropTargetEventer* m_pListener = nullptr;
};

// The data offers the format (memory block, content aspect).
bool HasDataFormat(IDataObject* data, CLIPFORMAT format);
// The registered format of a link dragged from a browser.
CLIPFORMAT GetUrlFormat();
