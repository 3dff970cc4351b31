// CQVExpHlinkDataObject: the blocks of the five formats; CQVExpTreeSource: the drag's course.
#include "panes/CQVExpHlinkDataObject.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "panes/QVItemIdList.h"

namespace {
CLIPFORMAT RegisteredFormat(const wchar_t* name)
{
    // The same name gives the same number in every program of the session, which is how source and
    // receiver agree on a format. Registered numbers fit the 16 bits of CLIPFORMAT.
    return static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(name));
}

// Copies the data into a new movable global block that the caller owns. When the block cannot be
// locked it is freed here, so a null result leaves nothing to clean up.
HGLOBAL BlockOf(const void* data, size_t size)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return nullptr;
    void* at = ::GlobalLock(block);
    if (!at) {
        ::GlobalFree(block);
        return nullptr;
    }
    std::memcpy(at, data, size);
    ::GlobalUnlock(block);
    return block;
}

// The text in code page 932 with its terminating zero; empty when it cannot be converted
// exactly: no best-fit stand-ins ("\u00a5" would become a backslash) and no default character.
std::string ToCodePage932(const std::wstring& text)
{
    // The length leaves out the terminating zero, so the converted size does too. The string made
    // below is one byte longer to hold it: a path that converts to 6 bytes gives 7.
    const int length = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    const int size = ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.c_str(), length, nullptr, 0, nullptr, &lossy);
    // A size of 0 is a failure only for text that is not empty. Empty text yields a single zero
    // byte, which callers can tell from the empty string that means failure.
    if ((size <= 0 && !text.empty()) || lossy)
        return {};
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    if (size > 0 && (::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.c_str(), length, bytes.data(), size, nullptr, &lossy) != size || lossy))
        return {};
    return bytes;
}

// The shell's ID list array for one item: the list of its folder and its own last ID, both taken
// from the one absolute list so that they always fit together. The list is parsed from the path
// when none is given.
std::string IdListArrayOf(const std::wstring& path, const QVIdList& given)
{
    if (!given.empty()) {
        // A given list that is malformed or has no ID yields no block; the path is not parsed in
        // its place.
        if (!IsWellFormedIdList(given.data(), given.size()) || IdCount(given) == 0)
            return {};
        const QVIdList folder = IdListPrefix(given, IdCount(given) - 1);
        const QVIdList item = LastId(given);
        // The header is the item count and two byte offsets from the block's start. Three 4-byte
        // values put the folder list at 12, and a folder list of 40 bytes puts the item at 52.
        const UINT header[3] = {1, 12, static_cast<UINT>(12 + folder.size())};
        std::string block(reinterpret_cast<const char*>(header), sizeof(header));
        return block + folder + item;
    }
    IShellFolder* desktop = nullptr;
    if (FAILED(::SHGetDesktopFolder(&desktop)) || !desktop)
        return {};
    // ParseDisplayName takes a writable buffer, hence the copy of the path.
    std::wstring text = path;
    PIDLIST_RELATIVE parsed = nullptr;
    QVIdList whole;
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &parsed, nullptr)) && parsed) {
        // The shell's list belongs to this function, so it is copied and then freed with the COM
        // allocator. When parsing fails, whole stays empty.
        whole = CopyIdList(parsed);
        ::CoTaskMemFree(parsed);
    }
    desktop->Release();
    const int count = IdCount(whole);
    if (count == 0)
        return {};
    const QVIdList folder = IdListPrefix(whole, count - 1);
    const QVIdList item = LastId(whole);
    const UINT header[3] = {1, 12, static_cast<UINT>(12 + folder.size())};
    std::string block(reinterpret_cast<const char*>(header), sizeof(header));
    return block + folder + item;
}
}  // namespace

HRESULT CQVExpHlinkDataObject::CreateInstance(CQVExpHlinkDataObject** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    ComObject<CQVExpHlinkDataObject>* object = nullptr;
    const HRESULT hr = ComObject<CQVExpHlinkDataObject>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    object->AddRef();
    *out = object;
    return S_OK;
}

HRESULT CQVExpHlinkDataObject::CreateForPath(const std::wstring& path, IDataObject** out, const QVIdList& list)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CQVExpHlinkDataObject* object = nullptr;
    const HRESULT hr = CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    // A failed AddEntry means memory ran out. Releasing the only reference destroys the object,
    // and the caller's pointer stays null.
    if (!object->AddEntry(std::wstring(), path, list)) {
        object->Release();
        return E_OUTOFMEMORY;
    }
    *out = object;
    return S_OK;
}

CQVExpHlinkDataObject::~CQVExpHlinkDataObject()
{
    if (m_advise)
        m_advise->Release();
}

bool CQVExpHlinkDataObject::AddEntry(const std::wstring& text, const std::wstring& path, const QVIdList& list)
{
    // Running out of memory becomes a false result, so that no exception passes through the COM
    // methods' callers.
    try {
        std::wstring backslashed = path;
        std::replace(backslashed.begin(), backslashed.end(), L'/', L'\\');
        m_entries.push_back({text, std::move(backslashed), list});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::vector<CLIPFORMAT> CQVExpHlinkDataObject::Formats()
{
    // OfferedFormats and MakeBlock refer to these formats by position, 1 to 4, so a change of
    // order here must be made there too.
    return {CF_HDROP, RegisteredFormat(L"FileNameW"), RegisteredFormat(L"FileName"), RegisteredFormat(CFSTR_SHELLIDLIST),
            RegisteredFormat(L"UniformResourceLocator")};
}

std::vector<CLIPFORMAT> CQVExpHlinkDataObject::OfferedFormats() const
{
    std::vector<CLIPFORMAT> formats = Formats();
    // Only the first path is tested, because the code-page formats carry no other. Later paths
    // that code page 932 cannot write still travel in CF_HDROP.
    if (!m_entries.empty() && ToCodePage932(m_entries.front().path).empty()) {
        // The higher position goes first: erasing position 2 before it would move the last format
        // from 4 to 3, and this erase would then point past the last element.
        formats.erase(formats.begin() + 4);
        formats.erase(formats.begin() + 2);
    }
    return formats;
}

HGLOBAL CQVExpHlinkDataObject::MakeBlock(CLIPFORMAT format) const
{
    if (m_entries.empty())
        return nullptr;
    const std::vector<CLIPFORMAT> formats = Formats();
    const std::wstring& first = m_entries.front().path;
    try {
        if (format == CF_HDROP) {
            if (!m_dropFilesBuilt) {
                for (const Entry& entry : m_entries)
                    m_dropFiles.push_back(entry.path);
                m_dropFilesBuilt = true;
            }
            DROPFILES header{};
            // pFiles is the offset of the path list from the block's start; the list follows the
            // header directly. fWide tells the reader that the paths are UTF-16.
            header.pFiles = sizeof(DROPFILES);
            header.fNC = TRUE;
            header.fWide = TRUE;
            std::wstring list;
            for (const std::wstring& path : m_dropFiles)
                list.append(path).push_back(L'\0');
            // The list ends with an empty string: paths A and B become A, zero, B, zero, zero. A
            // reader stops at the second of two zeros in a row.
            list.push_back(L'\0');
            std::string block(reinterpret_cast<const char*>(&header), sizeof(header));
            block.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
            return BlockOf(block.data(), block.size());
        }
        if (format == formats[1])
            return BlockOf(first.c_str(), (first.size() + 1) * sizeof(wchar_t));
        if (format == formats[2] || format == formats[4]) {
            const std::string bytes = ToCodePage932(first);
            // Empty means the path does not convert exactly. OfferedFormats already leaves the
            // format out then, but a direct caller of MakeBlock still needs the null.
            return bytes.empty() ? nullptr : BlockOf(bytes.data(), bytes.size());
        }
        if (format == formats[3]) {
            const std::string block = IdListArrayOf(first, m_entries.front().list);
            return block.empty() ? nullptr : BlockOf(block.data(), block.size());
        }
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

STDMETHODIMP CQVExpHlinkDataObject::QueryGetData(FORMATETC* format)
{
    if (!format)
        return E_POINTER;
    const std::vector<CLIPFORMAT> formats = OfferedFormats();
    // Only the clipboard format is compared; aspect and index are not looked at, and the medium is
    // checked in GetData.
    return std::find(formats.begin(), formats.end(), format->cfFormat) != formats.end() ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP CQVExpHlinkDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!format || !medium)
        return E_POINTER;
    *medium = STGMEDIUM{};
    // tymed is a set of bits, so a caller that also accepts other media is served as long as
    // global memory is among them.
    if (!(format->tymed & TYMED_HGLOBAL) || QueryGetData(format) != S_OK)
        return DV_E_FORMATETC;
    HGLOBAL block = MakeBlock(format->cfFormat);
    // An offered format can still have no block, for example an ID list for a path that the shell
    // cannot parse.
    if (!block)
        return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object, the receiver frees the block itself through ReleaseStgMedium. Each
    // call must therefore hand out a new block, never a shared one.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

STDMETHODIMP CQVExpHlinkDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // SetData accepts nothing, so there are no formats to list for that direction.
    if (direction == DATADIR_SET)
        return S_FALSE;
    std::vector<FORMATETC> records;
    for (CLIPFORMAT format : OfferedFormats())
        records.push_back({format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    return ::SHCreateStdEnumFmtEtc(static_cast<UINT>(records.size()), records.data(), out);
}

STDMETHODIMP CQVExpHlinkDataObject::DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection)
{
    // The advise holder is made at the first connection and then keeps them all; an object nobody
    // advises on never has one.
    if (!m_advise) {
        const HRESULT hr = ::CreateDataAdviseHolder(&m_advise);
        if (FAILED(hr))
            return hr;
    }
    return m_advise->Advise(this, format, flags, sink, connection);
}

STDMETHODIMP CQVExpHlinkDataObject::DUnadvise(DWORD connection)
{
    // Without a holder no connection was ever made, so any number passed in is unknown.
    return m_advise ? m_advise->Unadvise(connection) : OLE_E_NOCONNECTION;
}

STDMETHODIMP CQVExpHlinkDataObject::EnumDAdvise(IEnumSTATDATA** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return m_advise ? m_advise->EnumAdvise(out) : E_FAIL;
}

HRESULT CQVExpTreeSource::CreateInstance(IDropSource** out)
{
    if (!out)
        return E_POINTER;
    ComObject<CQVExpTreeSource>* object = nullptr;
    const HRESULT hr = ComObject<CQVExpTreeSource>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    // This reference is the caller's; the drag source lives until the caller and the drag loop
    // have released it.
    object->AddRef();
    *out = object;
    return S_OK;
}

STDMETHODIMP CQVExpTreeSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    // Both buttons must be tested before either one, or the next test would let the drag go on.
    // Left alone (1) continues, left and right (3) cancels, and neither (0) drops.
    if (escapePressed || ((keyState & MK_LBUTTON) && (keyState & MK_RBUTTON)))
        return DRAGDROP_S_CANCEL;
    if (keyState & (MK_LBUTTON | MK_RBUTTON))
        return S_OK;
    return DRAGDROP_S_DROP;
}
