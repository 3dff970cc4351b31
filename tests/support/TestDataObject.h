// TestData: data offered to a drop target by some program, as blocks by format. A format in
// `failing` is offered but its GetData fails.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ComObject.h"
#include "platform/ComPtr.h"

// Keeps byte blocks keyed by clipboard format, filled by Put and its typed forms, and hands out
// copies of them in movable global memory. GetData first asks QueryGetData, so a format needs a
// block and a caller that accepts TYMED_HGLOBAL; one in failing passes the query and fails only
// when fetched. Enumeration is not implemented, so a drop target has to ask for formats by name.
class TestData : public IDataObject {
public:
    VM_BEGIN_COM_MAP(TestData)
    VM_COM_INTERFACE_ENTRY(IDataObject)
    VM_END_COM_MAP()
    virtual ~TestData() = default;

    std::map<CLIPFORMAT, std::vector<BYTE>> blocks;
    std::set<CLIPFORMAT> failing;

    void Put(CLIPFORMAT format, const void* data, size_t size)
    {
        const auto* p = static_cast<const BYTE*>(data);
        blocks[format].assign(p, p + size);
    }
    // The size includes the terminating null that CF_UNICODETEXT data ends with: "ab" gives (2 +
    // 1) * 2 = 6 bytes.
    void PutText(const std::wstring& text) { Put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t)); }
    void PutAnsi(const std::string& bytes) { Put(CF_TEXT, bytes.c_str(), bytes.size() + 1); }
    void PutFile(const std::wstring& path)
    {
        // Two nulls follow the path, one for the name and one for the end of the list; the block
        // starts zeroed, so copying the path is enough. For 6 characters it is 20 + 8 * 2 = 36
        // bytes.
        std::vector<BYTE> block(sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t), 0);
        auto* header = reinterpret_cast<DROPFILES*>(block.data());
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        memcpy(block.data() + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
        blocks[CF_HDROP] = block;
    }

    STDMETHOD(GetData)(FORMATETC* f, STGMEDIUM* medium) override
    {
        if (QueryGetData(f) != S_OK || failing.count(f->cfFormat))
            return DV_E_FORMATETC;
        const std::vector<BYTE>& b = blocks[f->cfFormat];
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, b.size());
        memcpy(GlobalLock(block), b.data(), b.size());
        GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // No release object: the receiver owns the memory and frees it with ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    STDMETHOD(QueryGetData)(FORMATETC* f) override
    {
        return f && blocks.count(f->cfFormat) && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHOD(GetDataHere)(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHOD(SetData)(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(EnumFormatEtc)(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHOD(DAdvise)(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHOD(DUnadvise)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

inline ComPtr<IDataObject> MakeData(ComObject<TestData>** out)
{
    // The returned pointer is built from *out, so out must not be null.
    ComObject<TestData>::CreateInstance(out);
    return ComPtr<IDataObject>(*out);
}

