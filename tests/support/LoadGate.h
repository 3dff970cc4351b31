#pragma once
#include <windows.h>
#include <atomic>
#include "document/CQVDocument.h"

// Holds the loader inside its first "lines" notice, after which the views are already painting,
// so that the test thread can act on the document the way a view's UI thread does mid-load.
class LoadGate : public CQVDocumentEventer {
public:
    explicit LoadGate(CQVDocument* document)
        : m_document(document),
          m_reached(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        document->AddEventer(this);
    }
    ~LoadGate() override
    {
        m_document->RemoveEventer(this);
        CloseHandle(m_reached);
        CloseHandle(m_release);
    }
    LoadGate(const LoadGate&) = delete;
    LoadGate& operator=(const LoadGate&) = delete;

    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override
    {
        if (kind != QV_LOADPROGRESS_LINES || m_passed.exchange(true))
            return;
        m_held = true;
        SetEvent(m_reached);
        // Bounded, so that a test whose document waits for the loader ends instead of hanging.
        WaitForSingleObject(m_release, 60000);
        m_held = false;
    }
    bool WaitHeld() { return WaitForSingleObject(m_reached, 60000) == WAIT_OBJECT_0; }
    // Whether the loader is still held (it gives up after 60 s).
    bool IsHeld() const { return m_held; }
    void Release() { SetEvent(m_release); }

private:
    CQVDocument* m_document;
    HANDLE m_reached;
    HANDLE m_release;
    std::atomic<bool> m_passed{false};
    std::atomic<bool> m_held{false};
};
