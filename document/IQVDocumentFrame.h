// IQVDocumentFrame: what a document needs of a child frame that shows it.
#pragma once
#include <windows.h>

class IQVDocumentArea;

class IQVDocumentFrame {
public:
    virtual ~IQVDocumentFrame() = default;
    // Recomputes the caption (with the view number when several frames show one document).
    virtual void UpdateTitle() = 0;
    // The frame's editor view window; its listener is the one that hears a late attach.
    virtual HWND GetViewWindow() const = 0;
    virtual IQVDocumentArea* GetArea() = 0;
};
