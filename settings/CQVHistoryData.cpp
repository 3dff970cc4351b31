// CQVHistoryData: reading, growing and writing the input histories.
#include "settings/CQVHistoryData.h"
#include <algorithm>
#include <cwchar>
#include <string>
#include "base/Folders.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"

namespace {

const wchar_t* const kSections[QV_HISTORY_KIND_COUNT] = {
    L"HistoryFind", L"HistoryReplace", L"HistoryFileExt", L"HistoryFolder", L"HistoryTags", L"HistoryGrepClose",
};

const wchar_t* const kDefaultFilters[] = {
    L"*.*", L"*.txt;*.ini", L"*.htm;*.html;*.xml", L"*.c;*.cc;*.cpp;*.h;*.hpp;*.hrh;*.inl",
};

std::wstring ItemKey(size_t index)
{
    // "Item%02d": at least two digits.
    return (index < 10 ? L"Item0" : L"Item") + std::to_wstring(index);
}

}  // namespace

CQVHistoryData::CQVHistoryData(const wchar_t* iniPath) : m_iniPath(iniPath ? iniPath : L"") {}

int32_t CQVHistoryData::GetSaveBit(QV_HISTORY_KIND kind)
{
    switch (kind) {
    case QV_HISTORY_FIND:
        return 0x80000;
    case QV_HISTORY_REPLACE:
        return 0x100000;
    case QV_HISTORY_FILEEXT:
        return 0x200000;
    case QV_HISTORY_FOLDER:
        return 0x400000;
    default:
        return 0;
    }
}

bool CQVHistoryData::MaySave(QV_HISTORY_KIND kind) const
{
    const int32_t bit = GetSaveBit(kind);
    return bit == 0 || (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::historyFlag) & bit) != 0;
}

void CQVHistoryData::Load(QV_HISTORY_KIND kind)
{
    Kind& k = m_kinds[kind];
    if (k.loaded)
        return;
    const std::wstring path = m_iniPath.empty() ? GetSettingsIniPath() : m_iniPath;
    CQVProfile* profile = CQVProfile::GetInstance();
    std::wstring value;
    if (profile->GetString(kSections[kind], L"Count", path.c_str(), value)) {
        // The leading digits; a file that holds more than the list keeps is read in full and cut
        // at the next AddItem. The count is bounded by what a section can hold in any case.
        const unsigned long count = std::min<unsigned long>(std::wcstoul(value.c_str(), nullptr, 10), 100000);
        for (unsigned long i = 0; i < count; ++i) {
            std::wstring item;
            profile->GetString(kSections[kind], ItemKey(i).c_str(), path.c_str(), item);
            k.items.push_back(std::move(item));
        }
    }
    if (kind == QV_HISTORY_FILEEXT && k.items.empty())
        k.items.assign(std::begin(kDefaultFilters), std::end(kDefaultFilters));
    k.current.clear();
    profile->GetString(kSections[kind], L"Current", path.c_str(), k.current);
    k.loaded = true;
}

void CQVHistoryData::AddItem(QV_HISTORY_KIND kind, const std::wstring& text)
{
    Load(kind);
    std::vector<std::wstring>& items = m_kinds[kind].items;
    const auto found = std::find(items.begin(), items.end(), text);
    if (found == items.begin() && found != items.end())
        return;
    if (found != items.end())
        items.erase(found);
    items.insert(items.begin(), text);
    if (items.size() > kMaxItems)
        items.resize(kMaxItems);
}

void CQVHistoryData::SetCurrent(QV_HISTORY_KIND kind, const std::wstring& text)
{
    Load(kind);
    m_kinds[kind].current = text;
}

void CQVHistoryData::Save()
{
    for (int32_t kind = 0; kind < QV_HISTORY_KIND_COUNT; ++kind)
        SaveHistory(static_cast<QV_HISTORY_KIND>(kind), false);
}

void CQVHistoryData::SaveHistory(QV_HISTORY_KIND kind, bool force)
{
    const Kind& k = m_kinds[kind];
    if (!k.loaded || (!force && !MaySave(kind)))
        return;
    const std::wstring path = m_iniPath.empty() ? GetSettingsIniPath() : m_iniPath;
    CQVProfile* profile = CQVProfile::GetInstance();
    profile->DeleteSection(kSections[kind], path.c_str());
    if (!k.items.empty()) {
        profile->WriteInt(kSections[kind], L"Count", static_cast<int>(k.items.size()), path.c_str());
        for (size_t i = 0; i < k.items.size(); ++i)
            profile->WriteString(kSections[kind], ItemKey(i).c_str(), k.items[i].c_str(), path.c_str());
    }
    if (!k.current.empty())
        profile->WriteString(kSections[kind], L"Current", k.current.c_str(), path.c_str());
}

void CQVHistoryData::Clear(QV_HISTORY_KIND kind)
{
    Kind& k = m_kinds[kind];
    k.loaded = true;
    k.items.clear();
    k.current.clear();
    if (kind == QV_HISTORY_FILEEXT)
        k.items.push_back(L"*.*");
}
