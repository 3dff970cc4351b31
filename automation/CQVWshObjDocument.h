// CQVWshObjDocument: the script object of one open document (name and path, format, text and
// lines, save, undo and redo, activation, closing, another window, writing at the caret).
// CQVWshObjDocuments counts, indexes and enumerates the frame's documents in tab order, and
// CQVWshObjDocumentsEnum is the enumerator behind the engines' for-each loops.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "automation/CQVWshObj.h"

class CQVDocument;
class CQVScriptCalls;
class CQVWshObjSelection;

// Threads: the script's UI thread only (see CQVWshObj).
class CQVWshObjDocument : public CQVWshObj {
public:
    // document: null for an object made while no document was active.
    CQVWshObjDocument(CQVWshSite* site, IQVScriptFrame* frame, CQVDocument* document);
    ~CQVWshObjDocument() override;

    const QV_WSH_MEMBER* GetMemberTable() override;

    // The document while it is open in the script's frame, else null: the user, the script's
    // own Close or a command may close it while the script waits, and the object then answers
    // DISP_E_MEMBERNOTFOUND instead of reaching a document that is gone.
    CQVDocument* GetDocument() const;
    // The Selection object of the view that shows the document, made on first request and
    // kept; null when no view shows it. One made for a view that is gone since is replaced by
    // one for the view that shows the document now. No reference for the caller.
    CQVWshObjSelection* GetSelectionObject();

private:
    CQVDocument* m_pDocument;             // not owned; read only through GetDocument
    std::weak_ptr<const void> m_life;     // the document's life token
    CQVWshObjSelection* m_pSelection = nullptr;  // one reference
};

class CQVWshObjDocuments : public CQVWshObj {
public:
    using CQVWshObj::CQVWshObj;
    const QV_WSH_MEMBER* GetMemberTable() override;
    // A new enumerator over a snapshot of the documents, as VT_UNKNOWN with one reference.
    HRESULT NewEnum(WORD flags, DISPPARAMS* params, VARIANT* result) override;
};

// Threads: as the script objects (see CQVWshObj): its methods do their work on the UI thread.
class CQVWshObjDocumentsEnum : public IEnumVARIANT {
public:
    CQVWshObjDocumentsEnum(CQVWshSite* site, IQVScriptFrame* frame);
    virtual ~CQVWshObjDocumentsEnum() = default;
    CQVWshObjDocumentsEnum(const CQVWshObjDocumentsEnum&) = delete;
    CQVWshObjDocumentsEnum& operator=(const CQVWshObjDocumentsEnum&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Delivers Document objects from the position on; S_FALSE when fewer than asked were left.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* slots, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override;

private:
    // Next on the UI thread.
    HRESULT NextHere(ULONG count, VARIANT* slots, ULONG* fetched);
    // Next's work; may throw, which Next turns into a failure code. delivered counts the slots filled.
    HRESULT NextObjects(ULONG count, VARIANT* slots, ULONG* fetched, ULONG& delivered);

    // Runs the work through the site's calls, or here without them.
    HRESULT OnFrameThread(const std::function<HRESULT()>& work);

    std::atomic<ULONG> m_nRef{0};
    std::shared_ptr<CQVScriptCalls> m_calls;
    size_t m_position = 0;
    IQVScriptFrame* m_pFrame;            // not owned
    CQVWshSite* m_pSite;                 // not owned; its Editor makes the Document objects
    // The documents when the enumerator was made, with their life tokens: one closed since is
    // delivered as the object of the active document, as the object model has always done.
    std::vector<std::pair<CQVDocument*, std::weak_ptr<const void>>> m_documents;
};
