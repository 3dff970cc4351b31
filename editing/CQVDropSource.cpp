// The drop source and data object of a cursor's drag.
#include "editing/CQVDropSource.h"

#include <shlobj.h>

#include <cstring>
#include <vector>

#include "text/CQVText.h"
#include "text/CodeConv.h"

namespace {

// Offers one text to a drag and tells the system's drag loop when to stop. A target first learns
// the formats from EnumFormatEtc or QueryGetData, then GetData builds a fresh memory block from
// the text as it is at that moment. SetText must therefore come before the drag starts, since
// GetData fails without a text. The object keeps no copy of what it handed out.
bool IsOfferedFormat(const FORMATETC& f)
{
    return (f.cfFormat == CF_TEXT || f.cfFormat == CF_UNICODETEXT) && !f.ptd && f.dwAspect == DVASPECT_CONTENT &&
           f.lindex == -1 && (f.tymed & TYMED_HGLOBAL);
}

// A movable block holding size bytes of data; null when memory ran out.
HGLOBAL MakeBlock(const void* data, size_t size)
{
    // Movable, because a block that travels in a TYMED_HGLOBAL medium is reached through
    // GlobalLock. The caller owns the block returned.
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    void* p = GlobalLock(block);
    if (!p) {
        // Nobody else knows the block yet, so it is freed here.
        GlobalFree(block);
        return nullptr;
    }
    memcpy(p, data, size);
    GlobalUnlock(block);
    return block;
}

}  // namespace

FORMATETC MakeTextFormat(CLIPFORMAT format) { return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

STDMETHODIMP CQVDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    const bool left = (keyState & MK_LBUTTON) != 0;
    const bool right = (keyState & MK_RBUTTON) != 0;
    // With both buttons down the drag ends without a drop, whichever button started it.
    if (escapePressed || (left && right))
        return DRAGDROP_S_CANCEL;
    // One button held keeps the drag going; the drop comes when neither is down.
    return left || right ? S_OK : DRAGDROP_S_DROP;
}

STDMETHODIMP CQVDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

STDMETHODIMP CQVDropSource::QueryGetData(FORMATETC* format)
{
    if (!format)
        return E_INVALIDARG;
    return IsOfferedFormat(*format) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP CQVDropSource::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!format || !medium)
        return E_INVALIDARG;
    // Each test has its own error code, so a target can tell which part of its request was not
    // met.
    if (format->lindex != -1)
        return DV_E_LINDEX;
    if (!(format->tymed & TYMED_HGLOBAL))
        return DV_E_TYMED;
    if (format->dwAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (format->cfFormat != CF_TEXT && format->cfFormat != CF_UNICODETEXT)
        return DV_E_FORMATETC;
    if (!m_pText)
        return E_UNEXPECTED;
    const int32_t n = m_pText->GetBufferLength();
    if (n < 0)
        return E_NOTIMPL;
    // One unit more than the text, all zero, so the copy stays terminated: 5 units of text give a
    // buffer of 6.
    std::vector<wchar_t> text(static_cast<size_t>(n) + 1, L'\0');
    const int32_t units = m_pText->CopyTo(text.data(), n);
    HGLOBAL block = nullptr;
    if (format->cfFormat == CF_UNICODETEXT) {
        block = MakeBlock(text.data(), (static_cast<size_t>(units) + 1) * sizeof(wchar_t));
    } else {
        // A unit never takes more than two bytes in code page 932.
        std::vector<uint8_t> bytes(static_cast<size_t>(units) * 2 + 1, 0);
        // The room without the terminator: 3 units give 7 bytes, of which 6 may be filled. After
        // the conversion count is taken as the bytes written.
        size_t count = bytes.size() - 1;
        UnicodeToCp932(text.data(), static_cast<size_t>(units), bytes.data(), count);
        bytes[count] = 0;
        block = MakeBlock(bytes.data(), count + 1);
    }
    if (!block)
        return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object the receiver owns the block and frees it through ReleaseStgMedium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

STDMETHODIMP CQVDropSource::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    // Targets that look the formats up before asking for one (many do) learn both text formats.
    FORMATETC formats[] = {MakeTextFormat(CF_UNICODETEXT), MakeTextFormat(CF_TEXT)};
    // Unicode stands first because targets commonly take the first format they can use. The
    // enumerator copies the array, so a local one is enough.
    return SHCreateStdEnumFmtEtc(2, formats, out);
}

STDMETHODIMP CQVDropSource::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }
STDMETHODIMP CQVDropSource::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return E_NOTIMPL; }
STDMETHODIMP CQVDropSource::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }
STDMETHODIMP CQVDropSource::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return E_NOTIMPL; }
STDMETHODIMP CQVDropSource::DUnadvise(DWORD) { return E_NOTIMPL; }
STDMETHODIMP CQVDropSource::EnumDAdvise(IEnumSTATDATA**) { return E_NOTIMPL; }
