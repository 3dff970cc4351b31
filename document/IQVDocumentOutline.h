// IQVDocumentOutline: what a document needs of its outline builder; the outline hears every
// text change directly, not through the listener list.
#pragma once
#include <windows.h>
#include "document/CQVDocumentEventer.h"

class CQVDocument;

class IQVDocumentOutline : public CQVDocumentEventer {
public:
    // mode 1: a refresh of the whole document; mode 2: the outline timer fired (the document
    // cancels the timer first; the build itself decides whether a rebuild is still wanted).
    virtual void Build(int mode) = 0;
    // Stops a running build and holds rebuilds back while a large edit runs.
    virtual void CancelBuild() = 0;
    // Asks for a rebuild after a pause: arms the outline's timer (the handle below), which the
    // document's worker waits on.
    virtual void ScheduleBuild() = 0;
    virtual void UpdateSettings(bool notify) = 0;
    virtual void NotifyRebuild() = 0;
    // The waitable timer, or null; the document registers it with its worker.
    virtual HANDLE GetTimerHandle() const = 0;
};

// The outline floor installs the factory; without one a document has no outline.
using QVOutlineFactory = IQVDocumentOutline* (*)(CQVDocument* document);
void SetOutlineFactory(QVOutlineFactory factory);
QVOutlineFactory GetOutlineFactory();
