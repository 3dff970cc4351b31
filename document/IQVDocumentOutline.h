// IQVDocumentOutline: what a document needs of its outline builder; the outline hears every
// text change directly, not through the listener list.
#pragma once
#include <windows.h>
#include "document/CQVDocumentEventer.h"

class CQVDocument;

class IQVDocumentOutline : public CQVDocumentEventer {
public:
    // mode 1: a refresh of the whole document; mode 2: the outline timer fired.
    virtual void Build(int mode) = 0;
    // Stops a running build before large edits.
    virtual void CancelBuild() = 0;
    // Arms the outline's timer (the handle below), which the document's worker waits on.
    virtual void ScheduleBuild() = 0;
    virtual void UpdateSettings(bool notify) = 0;
    virtual void NotifyRebuild() = 0;
    // The waitable timer, or null; the document registers it with its worker.
    virtual HANDLE GetTimerHandle() const = 0;
    virtual void ClearScheduled() = 0;
};

// The panes subsystem installs the factory; without one a document has no outline.
using QVOutlineFactory = IQVDocumentOutline* (*)(CQVDocument* document);
void SetOutlineFactory(QVOutlineFactory factory);
QVOutlineFactory GetOutlineFactory();
