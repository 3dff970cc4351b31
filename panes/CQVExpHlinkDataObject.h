// CQVExpHlinkDataObject and CQVExpTreeSource: what a drag of files out of the editor hands to
// other programs. The data object offers its paths as CF_HDROP (every path), and the first path
// as "FileNameW", "FileName" (code page 932), "Shell IDList Array" and "UniformResourceLocator";
// the two code-page formats are left out for a path that code page 932 cannot write exactly
// (a reader would get another file's name);
// the drop source ends the drag on release and cancels it on Esc or with both buttons down.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "panes/QVItemIdList.h"
#include "platform/ComObject.h"

// Threads: made and used on one UI thread (single-threaded COM objects); receivers call back on
// that thread through the drag loop or the clipboard.
class CQVExpHlinkDataObject : public IDataObject {
public:
    VM_BEGIN_COM_MAP(CQVExpHlinkDataObject)
    VM_COM_INTERFACE_ENTRY(IDataObject)
    VM_END_COM_MAP()

    virtual ~CQVExpHlinkDataObject();

    // A new object with one reference held by the caller.
    static HRESULT CreateInstance(CQVExpHlinkDataObject** out);
    // A new object offering the one path (with its ID list when the caller has it), one
    // reference for the caller: what a drag of one file out of a pane or a tab hands over.
    static HRESULT CreateForPath(const std::wstring& path, IDataObject** out, const QVIdList& list = {});
    // Appends a path ("/" becomes "\"), with the item's absolute ID list when the caller has it
    // (else the shell parses the path when the list is asked for); false when memory runs out.
    bool AddEntry(const std::wstring& text, const std::wstring& path, const QVIdList& list = {});

    // The clipboard formats there are, in the order EnumFormatEtc lists them.
    static std::vector<CLIPFORMAT> Formats();
    // Those this object offers: all of them, less the code-page ones for a lossy first path.
    std::vector<CLIPFORMAT> OfferedFormats() const;
    // The block of a format for the entries, or null when there is none (no entries, a path
    // the shell cannot parse for the ID list array, memory exhausted).
    HGLOBAL MakeBlock(CLIPFORMAT format) const;

    STDMETHOD(GetData)(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHOD(GetDataHere)(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHOD(QueryGetData)(FORMATETC* format) override;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHOD(SetData)(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(EnumFormatEtc)(DWORD direction, IEnumFORMATETC** out) override;
    STDMETHOD(DAdvise)(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    STDMETHOD(DUnadvise)(DWORD connection) override;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** out) override;

private:
    struct Entry {
        std::wstring text;
        std::wstring path;
        QVIdList list;  // empty: parsed from the path
    };
    std::vector<Entry> m_entries;
    // CF_HDROP lists the entries there were when it was first asked for.
    mutable std::vector<std::wstring> m_dropFiles;
    mutable bool m_dropFilesBuilt = false;
    IDataAdviseHolder* m_advise = nullptr;
};

class CQVExpTreeSource : public IDropSource {
public:
    VM_BEGIN_COM_MAP(CQVExpTreeSource)
    VM_COM_INTERFACE_ENTRY(IDropSource)
    VM_END_COM_MAP()

    virtual ~CQVExpTreeSource() = default;
    static HRESULT CreateInstance(IDropSource** out);

    STDMETHOD(QueryContinueDrag)(BOOL escapePressed, DWORD keyState) override;
    STDMETHOD(GiveFeedback)(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// A drop target that refuses everything: a tree that things are dragged out of takes nothing in.
class CQVNoDropTarget : public IDropTarget {
public:
    VM_BEGIN_COM_MAP(CQVNoDropTarget)
    VM_COM_INTERFACE_ENTRY(IDropTarget)
    VM_END_COM_MAP()

    virtual ~CQVNoDropTarget() = default;
    STDMETHOD(DragEnter)(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Refuse(effect); }
    STDMETHOD(DragOver)(DWORD, POINTL, DWORD* effect) override { return Refuse(effect); }
    STDMETHOD(DragLeave)() override { return S_OK; }
    STDMETHOD(Drop)(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Refuse(effect); }

private:
    static HRESULT Refuse(DWORD* effect)
    {
        if (effect)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }
};
