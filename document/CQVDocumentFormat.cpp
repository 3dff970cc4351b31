// How a document chooses its file-type format: by the extension of its path or of a type name,
// through the format provider the format manager installs.
#include <shlobj.h>
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "document/IQVDocumentOutline.h"

std::wstring CQVDocument::GetFormatExtension(const std::wstring& name)
{
    // A type name may come without its dot.
    const std::wstring ext = name.find_first_of(L".\\/") == std::wstring::npos ? LowerFileNameCase(name) : GetFileExt(name);
    if (!ext.empty())
        return ext;
    // Pages saved by the browser's cache have no extension but are HTML. The folder is matched
    // with its backslash, so a sibling folder whose name merely starts the same does not count.
    std::wstring cache = GetDocumentHost()->GetInternetCacheFolder();
    if (!cache.empty() && cache.back() != L'\\')
        cache += L'\\';
    if (cache.size() > 1 && name.size() >= cache.size() &&
        CompareStringOrdinal(name.c_str(), static_cast<int>(cache.size()), cache.c_str(),
                             static_cast<int>(cache.size()), TRUE) == CSTR_EQUAL)
        return L"html";
    return L"NONE";
}

void CQVDocument::ChooseFormat(const std::wstring& name)
{
    IQVDocumentFormat* format = FindFormat(name);
    ChooseFormatObject(format ? format : GetBuiltinDocumentFormat(m_builtinFormat));
}

void CQVDocument::ChooseFormatObject(IQVDocumentFormat* format)
{
    AttachFormat(format);
    FormatDisplayMode();
    if (IQVDocumentOutline* outline = GetOutline())
        outline->UpdateSettings(false);
}
