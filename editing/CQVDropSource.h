// CQVDropSource: the drop source and data object of a drag that a cursor starts: it offers the
// dragged text as UTF-16 (CF_UNICODETEXT) and as code page 932 bytes (CF_TEXT), and tells the
// system's drag loop when the drag ends.
#pragma once
#include <ole2.h>

#include "platform/ComObject.h"

class CQVText;

// Threads: made, asked and released on the UI thread that runs the drag loop; a target in
// another process reads the data through the system on that thread too.
class CQVDropSource : public IDropSource, public IDataObject {
public:
    VM_BEGIN_COM_MAP(CQVDropSource)
    VM_COM_INTERFACE_ENTRY(IDropSource)
    VM_COM_INTERFACE_ENTRY(IDataObject)
    VM_END_COM_MAP()

    virtual ~CQVDropSource() = default;

    // The text offered; not owned, it must outlive every use of the object's data.
    void SetText(const CQVText* text) { m_pText = text; }

    // IDropSource
    STDMETHOD(QueryContinueDrag)(BOOL escapePressed, DWORD keyState) override;
    STDMETHOD(GiveFeedback)(DWORD effect) override;

    // IDataObject
    STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHOD(GetDataHere)(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHOD(QueryGetData)(FORMATETC* format) override;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* in, FORMATETC* out) override;
    STDMETHOD(SetData)(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    STDMETHOD(EnumFormatEtc)(DWORD direction, IEnumFORMATETC** out) override;
    STDMETHOD(DAdvise)(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    STDMETHOD(DUnadvise)(DWORD connection) override;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** out) override;

private:
    const CQVText* m_pText = nullptr;
};

// The format record of a text format as drag and drop uses it: memory block, content aspect,
// no target device.
FORMATETC MakeTextFormat(CLIPFORMAT format);
