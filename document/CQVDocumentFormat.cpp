// How a document chooses its file-type format: by the extension of its path or of a type name,
// through the format provider the format manager installs.
#include <shlobj.h>
#include "core/Folders.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentOutline.h"

std::wstring CQVDocument::GetFormatExtension(const std::wstring& name)
{
    std::wstring ext = GetFileExt(name);  // lower-cased
    if (!ext.empty())
        return ext;
    // Pages saved by the browser's cache have no extension but are HTML. The folder is matched
    // with its backslash, so a sibling folder whose name merely starts the same does not count.
    std::wstring cache = GetSpecialFolder(CSIDL_INTERNET_CACHE);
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
    ChooseFormatObject(GetDocumentFormatForFile(GetFormatExtension(name).c_str()));
}

void CQVDocument::ChooseFormatObject(IQVDocumentFormat* format)
{
    AttachFormat(format);
    FormatDisplayMode();
    if (IQVDocumentOutline* outline = GetOutline())
        outline->UpdateSettings(false);
}
