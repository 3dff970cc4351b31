// The drop target of a window.
#include "editing/CQVDropTarget.h"

#include <string>

#include "editing/CQVClipboard.h"
#include "editing/CQVDropSource.h"
#include "text/CQVText.h"

namespace {

// The block of a format the data hands over, read through f; false when it gave none.
template <class F>
bool ReadBlock(IDataObject* data, CLIPFORMAT format, F f)
{
    FORMATETC etc = MakeTextFormat(format);
    STGMEDIUM medium = {};
    // Once this succeeds the medium belongs to this function and must reach ReleaseStgMedium
    // below.
    if (FAILED(data->GetData(&etc, &medium)))
        return false;
    bool read = false;
    // A source may answer with another kind of medium than the one asked for; such an answer is
    // released unread.
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        if (const void* p = GlobalLock(medium.hGlobal)) {
            // The size is that of the block, which may exceed the text in it, so f has to find the
            // end itself. It must also copy what it keeps, as p is invalid after the unlock.
            f(p, GlobalSize(medium.hGlobal));
            GlobalUnlock(medium.hGlobal);
            read = true;
        }
    }
    ReleaseStgMedium(&medium);
    return read;
}

bool HasText(IDataObject* data) { return HasDataFormat(data, CF_UNICODETEXT) || HasDataFormat(data, CF_TEXT); }

}  // namespace

bool HasDataFormat(IDataObject* data, CLIPFORMAT format)
{
    FORMATETC etc = MakeTextFormat(format);
    // Only S_OK counts, since S_FALSE would pass a SUCCEEDED test. Format 0 is what a failed
    // registration gives, and it is never on offer.
    return data && format && data->QueryGetData(&etc) == S_OK;
}

// Registering the same name again gives the same number, so nothing needs to be cached.
CLIPFORMAT GetUrlFormat() { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocator")); }

POINT CQVDropTarget::ToClient(POINT screenPoint) const
{
    POINT p = screenPoint;
    // Without a window the point stays in screen pixels.
    if (m_hWnd)
        ScreenToClient(m_hWnd, &p);
    return p;
}

STDMETHODIMP CQVDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    // DragOver is not given the data by the system, so it is kept from here on.
    m_pData = data;
    if (m_pListener && effect)
        m_pListener->OnDragEnter(data, keyState, POINT{point.x, point.y}, effect);
    // The first answer comes from the same path as later moves. Whatever the listener left in
    // effect is what DragOver takes as allowed.
    return DragOver(keyState, point, effect);
}

// The effect chosen, kept to those the source allowed: one it did not allow (a move, a link)
// becomes a copy where it allowed that, otherwise nothing.
DWORD CQVDropTarget::AllowedEffect(DWORD chosen, DWORD allowed)
{
    // A move (2) where copy and link (5) are allowed gives 2 & 5 = 0, so it is not kept and
    // becomes a copy.
    if (chosen == DROPEFFECT_NONE || (chosen & allowed) == chosen)
        return chosen;
    return (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

STDMETHODIMP CQVDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect)
{
    if (!m_pData || !effect)
        return E_FAIL;
    // On entry effect holds what the source allows, on return what the drop would do. It is
    // cleared first so that a refusal leaves no effect behind.
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    DWORD chosen = allowed;
    if (!HandleDragOver(m_pData, keyState, POINT{point.x, point.y}, &chosen))
        return E_INVALIDARG;
    *effect = AllowedEffect(chosen, allowed);
    return S_OK;
}

STDMETHODIMP CQVDropTarget::DragLeave()
{
    // Forgotten before the listener hears of it; a DragOver without a new DragEnter then fails.
    m_pData = nullptr;
    if (m_pListener)
        m_pListener->OnDragLeave();
    return S_OK;
}

STDMETHODIMP CQVDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect)
{
    if (!data || !effect)
        return E_INVALIDARG;
    m_pData = data;
    // A refused drop must not tell the source that its text moved, nor may any drop answer a
    // move the source did not allow.
    const DWORD allowed = *effect;
    DWORD chosen = *effect;
    *effect = DROPEFFECT_NONE;
    const int32_t answer = HandleDrop(data, keyState, POINT{point.x, point.y}, &chosen);
    // The drag is over whether the drop was taken or refused.
    m_pData = nullptr;
    if (!answer)
        return E_FAIL;
    *effect = AllowedEffect(chosen, allowed);
    return S_OK;
}

int32_t CQVDropTarget::HandleDragOver(IDataObject* data, DWORD keyState, POINT screenPoint, DWORD* effect)
{
    const POINT point = ToClient(screenPoint);
    if (m_pListener) {
        int32_t handled = 1;
        const int32_t answer = m_pListener->OnDragOverData(point, data, keyState, effect, &handled);
        // An answer of 0 from a listener that took the data refuses the drag, even with text on
        // offer.
        if (handled)
            return answer;
    }
    if (!HasText(data)) {
        if (!HasDataFormat(data, CF_HDROP))
            return 0;
        *effect = DROPEFFECT_COPY;
        return 1;
    }
    *effect = (keyState & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    // The listener sees the effect the Shift key chose and may change it; without a listener text
    // is accepted.
    const int32_t answer = m_pListener ? m_pListener->OnDragOver(point, keyState, effect) : 1;
    // A link from a browser shows as one, where a drop may happen at all.
    if (*effect != DROPEFFECT_NONE && HasDataFormat(data, GetUrlFormat()))
        *effect = DROPEFFECT_LINK;
    return answer;
}

int32_t CQVDropTarget::HandleDrop(IDataObject* data, DWORD keyState, POINT screenPoint, DWORD* effect)
{
    const POINT point = ToClient(screenPoint);
    if (m_pListener) {
        int32_t handled = 1;
        const int32_t answer = m_pListener->OnDropData(point, data, keyState, effect, &handled);
        if (handled)
            return answer;
    }
    std::wstring text;
    // Unicode is tried first because code page 932 cannot hold every character. The bytes are read
    // when Unicode is not offered or its block could not be read.
    bool read = HasDataFormat(data, CF_UNICODETEXT) &&
                ReadBlock(data, CF_UNICODETEXT, [&](const void* p, size_t size) {
                    const auto* units = static_cast<const wchar_t*>(p);
                    text.assign(units, size / sizeof(wchar_t));
                    // Cuts at the first null: a 16-byte block holding "ab" and zeros gives 8
                    // units, then 2. A block without a null is taken whole.
                    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
                });
    if (!read) {
        read = HasDataFormat(data, CF_TEXT) &&
               ReadBlock(data, CF_TEXT, [&](const void* p, size_t size) { text = Cp932BlockToText(p, size); });
    }
    if (!read)
        return 0;
    CQVText lines;
    lines.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    *effect = (keyState & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    // The text is a local, so the listener must copy what it wants to keep beyond this call.
    return m_pListener ? m_pListener->OnDrop(point, lines, keyState, effect) : 1;
}
