// The folder walk with its filters, shared by the folder searches and the folder conversion.
#include "search/FolderWalk.h"
#include <shlwapi.h>
#include <cstring>
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "search/FindText.h"
#include "settings/IQVDocumentFormat.h"
#include "text/CharCode.h"
#include "text/TextFileR.h"

std::wstring JoinFolderPath(const std::wstring& folder, const std::wstring& name)
{
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        return folder + name;
    return folder + L"\\" + name;
}

bool ListFolderEntries(const std::wstring& folder, std::vector<QV_FOLDER_ENTRY>& entries, DWORD& error)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(JoinFolderPath(folder, L"*.*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    }
    do {
        entries.push_back({data.cFileName, data.dwFileAttributes});
    } while (FindNextFileW(find, &data));
    error = GetLastError();
    FindClose(find);
    return error == ERROR_NO_MORE_FILES;
}

CQVFolderFilter::CQVFolderFilter(const std::wstring& types, const std::wstring& excludes)
    : m_types(SplitTrimmed(types, L';')), m_excludes(SplitTrimmed(excludes, L';'))
{
    for (const std::wstring& type : m_types)
        if (type == L"*.*")
            m_filterTypes = false;
}

bool CQVFolderFilter::IsExcluded(const std::wstring& name) const
{
    for (const std::wstring& pattern : m_excludes)
        if (MatchWildcard(pattern.c_str(), name.c_str()))
            return true;
    return false;
}

bool CQVFolderFilter::TakesFile(const std::wstring& name) const
{
    bool taken = !m_filterTypes;
    for (size_t i = 0; !taken && i < m_types.size(); ++i)
        taken = PathMatchSpecW(name.c_str(), m_types[i].c_str()) != FALSE;
    return taken && !IsExcluded(name);
}

namespace {

struct WalkLevel {
    std::wstring folder;
    std::vector<std::wstring> subFolders;
    size_t next = 0;
};

// Visits the files of one folder; false when the walk is to end. The level receives the
// sub-folders to enter.
bool VisitFolderFiles(const std::wstring& folder, bool subFolders, const CQVFolderFilter& filter,
                      IQVFolderVisitor& visitor, WalkLevel& level)
{
    level.folder = folder;
    visitor.OnFolder(folder);
    std::vector<QV_FOLDER_ENTRY> entries;
    DWORD error = ERROR_SUCCESS;
    if (folder.empty() || !ListFolderEntries(folder, entries, error)) {
        visitor.OnFolderError(folder, folder.empty() ? ERROR_PATH_NOT_FOUND : error);
        return !visitor.IsStopped();
    }
    for (const QV_FOLDER_ENTRY& entry : entries) {
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or link may lead back up the tree or out of it.
            if (subFolders && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && entry.name != L"." &&
                entry.name != L".." && !filter.IsExcluded(entry.name))
                level.subFolders.push_back(entry.name);
            continue;
        }
        if (filter.TakesFile(entry.name))
            visitor.OnFile(JoinFolderPath(folder, entry.name), entry.name);
        if (visitor.IsStopped())
            return false;
    }
    return true;
}

}  // namespace

void WalkFolderTree(const std::wstring& root, bool subFolders, const CQVFolderFilter& filter,
                    IQVFolderVisitor& visitor)
{
    std::vector<WalkLevel> stack(1);
    if (!VisitFolderFiles(root, subFolders, filter, visitor, stack.back()))
        return;
    while (!stack.empty()) {
        WalkLevel& top = stack.back();
        if (top.next >= top.subFolders.size()) {
            stack.pop_back();
            continue;
        }
        const std::wstring folder = JoinFolderPath(top.folder, top.subFolders[top.next++]);
        stack.emplace_back();
        if (!VisitFolderFiles(folder, subFolders, filter, visitor, stack.back()) || visitor.IsStopped())
            return;
    }
}

int GetFallbackCharCode(const std::wstring& path)
{
    IQVDocumentFormat* format = GetDocumentHost()->GetFormatForFile(CQVDocument::GetFormatExtension(path));
    if (!format)
        format = GetBuiltinDocumentFormat(0);
    const int fallback = CharCodeToCodePage(format->GetDocumentSettings().DefaultCharCode, false);
    return fallback ? fallback : QV_CP_SJIS;
}

bool IsBinaryText(const TextFileR& reader)
{
    const int code = reader.GetCharCode();
    if (code <= QV_CP_UTF16BE_BOM && code >= QV_CP_UTF32LE)  // UTF-16 and UTF-32
        return false;
    const FileR& file = reader.GetFile();
    return file.GetSize() && std::memchr(file.GetView(), 0, static_cast<size_t>(file.GetSize())) != nullptr;
}
