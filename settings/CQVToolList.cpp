#include "settings/CQVToolList.h"

#include <shellapi.h>

#include <cwchar>
#include <iterator>

#include "base/Folders.h"
#include "base/ToolMacros.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"

namespace {

const wchar_t kToolSection[] = L"Tool";

std::wstring ToolKey(size_t n, const wchar_t* field)
{
    return FormatText(L"Item%02zu-%ls", n, field);
}

// The decimal Count; false when it is missing or no number, which reads as "no list yet".
bool ReadToolCount(CQVProfile& profile, const std::wstring& path, long long& count)
{
    std::wstring text;
    if (!profile.GetString(kToolSection, L"Count", path.c_str(), text) || text.empty())
        return false;
    wchar_t* end = nullptr;
    count = wcstoll(text.c_str(), &end, 10);
    return end != text.c_str();
}

}  // namespace

CQVToolList::CQVToolList(const std::wstring& path)
    : m_path(path.empty() ? GetSettingsFolder() + L"Tool.ini" : path),
      m_items(std::make_shared<const QV_TOOL_ITEMS>())
{
    Load();
}

CQVToolList& CQVToolList::GetInstance()
{
    static CQVToolList list;  // constructed once even when two threads ask at the same moment
    return list;
}

QV_TOOL_ITEMS CQVToolList::Defaults()
{
    return {
        {L"エクスプローラ", L"%WINDIR%\\explorer.exe", L"/select,\"$(FilePath)\"", L""},
        {L"Internet Explorer", L"%PROGRAMFILES%\\Internet Explorer\\iexplore.exe", L"$(FilePath)", L""},
    };
}

void CQVToolList::Load()
{
    CQVProfile& profile = *CQVProfile::GetInstance();
    auto items = std::make_shared<QV_TOOL_ITEMS>();
    long long count = 0;
    if (!ReadToolCount(profile, m_path, count) || count < 0) {
        *items = Defaults();
    } else {
        // A hand-made Count far beyond what any list holds must not keep the reader busy.
        const size_t n = count > static_cast<long long>(kMaxTools) ? kMaxTools : static_cast<size_t>(count);
        for (size_t i = 0; i < n; ++i) {
            CQVToolItem item;
            profile.GetString(kToolSection, ToolKey(i, L"Title").c_str(), m_path.c_str(), item.Title);
            profile.GetString(kToolSection, ToolKey(i, L"ToolPath").c_str(), m_path.c_str(), item.ToolPath);
            profile.GetString(kToolSection, ToolKey(i, L"CommandLine").c_str(), m_path.c_str(), item.CommandLine);
            profile.GetString(kToolSection, ToolKey(i, L"WorkPath").c_str(), m_path.c_str(), item.WorkPath);
            items->push_back(std::move(item));
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_items = std::move(items);
}

std::shared_ptr<const QV_TOOL_ITEMS> CQVToolList::GetItems() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items;
}

bool CQVToolList::Replace(QV_TOOL_ITEMS items)
{
    auto list = std::make_shared<const QV_TOOL_ITEMS>(std::move(items));
    std::shared_ptr<const QV_TOOL_ITEMS> before;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        before = m_items;
        m_items = list;
    }
    // The list is one unit: a tool's fields are never mixed with another's, as key-by-key
    // writes over a list another Vemo changed meanwhile would do. A list this Vemo left as it
    // read it (or last wrote it) is not written, so the other Vemo's list stays; a changed one
    // is written whole. Keys of items beyond the new Count stay in the file; they are never read.
    CQVProfile& profile = *CQVProfile::GetInstance();
    const wchar_t* path = m_path.c_str();
    static const wchar_t* const kFields[] = {L"Title", L"ToolPath", L"CommandLine", L"WorkPath"};
    if (!before || *before != *list) {
        profile.WriteString(kToolSection, L"Count", std::to_wstring(list->size()).c_str(), path);
        for (size_t i = 0; i < list->size(); ++i) {
            const CQVToolItem& item = (*list)[i];
            const std::wstring* values[] = {&item.Title, &item.ToolPath, &item.CommandLine, &item.WorkPath};
            for (size_t f = 0; f < std::size(kFields); ++f)
                profile.WriteString(kToolSection, ToolKey(i, kFields[f]).c_str(), values[f]->c_str(), path);
        }
    }
    if (profile.SaveFile(path))
        return true;
    profile.ReportWriteFailure(m_path);
    return false;
}

bool CQVToolList::GetToolPath(size_t n, std::wstring& path) const
{
    const auto items = GetItems();
    if (n >= items->size())
        return false;
    path = ExpandEnvironmentFolders((*items)[n].ToolPath);
    return true;
}

bool CQVToolList::GetTitle(size_t n, std::wstring& title) const
{
    const auto items = GetItems();
    if (n >= items->size())
        return false;
    title = (*items)[n].Title;
    return true;
}

bool CQVToolList::CanRun(const CQVToolItem& tool, bool hasDocument, bool hasSelectedTab)
{
    if (ExpandEnvironmentFolders(tool.ToolPath).empty())
        return false;
    auto names = [&tool](const wchar_t* macro) {
        return tool.ToolPath.find(macro) != std::wstring::npos || tool.CommandLine.find(macro) != std::wstring::npos ||
               tool.WorkPath.find(macro) != std::wstring::npos;
    };
    if (!hasDocument && names(L"$(FilePath)"))
        return false;
    if (names(L"$(SelFilePath)") || names(L"$(SelFileDir)"))
        return hasSelectedTab;
    return true;
}

HRESULT CQVToolList::Execute(IQVToolMacroSource* source, size_t n, std::wstring& failure) const
{
    const auto items = GetItems();
    if (n >= items->size())
        return E_OUTOFMEMORY;
    const CQVToolItem tool = (*items)[n];
    QV_TOOL_COMMAND command;
    if (!PrepareToolCommand(source, tool.ToolPath, tool.CommandLine, tool.WorkPath, command, failure))
        return E_FAIL;
    if (command.program.empty())
        return S_FALSE;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = command.program.c_str();
    info.lpParameters = command.parameters.empty() ? nullptr : command.parameters.c_str();
    info.lpDirectory = command.folder.empty() ? nullptr : command.folder.c_str();
    info.nShow = SW_SHOW;
    if (ShellExecuteExW(&info))
        return S_OK;
    const DWORD error = GetLastError();
    failure = FormatText(L"外部ツール「%ls」を起動できませんでした。\n%ls\n(エラー %lu)", tool.Title.c_str(),
                         command.program.c_str(), static_cast<unsigned long>(error));
    return E_FAIL;
}
