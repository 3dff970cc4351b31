// Marker list access and the "Marker" section of a format file.
#include "settings/CQVMarkerList.h"

#include <algorithm>
#include <cstdio>

#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"

const wchar_t* const CQVMarkerList::kConditionKeys[] = {
    L"Text",       L"MatchCase",   L"WordLap",       L"Reverse",      L"Regexp",      L"SubFolder",
    L"Hilight",    L"Loop",        L"SelectOnly",    L"AutoClose",    L"AdvanceFind", L"FindtFileName",
    L"FilenameList", L"ExistLineNo", L"Incremental", L"Exclude",
};
const int CQVMarkerList::kConditionKeyCount = static_cast<int>(std::size(CQVMarkerList::kConditionKeys));

namespace {

const wchar_t kSection[] = L"Marker";

int ReadInt(CQVProfile& profile, const std::wstring& key, int dflt, const wchar_t* path)
{
    std::wstring value;
    return profile.GetString(kSection, key.c_str(), path, value) ? ParseIniInt(value.c_str()) : dflt;
}

void ReadCondition(QV_MARKER_CONDITION& condition, CQVProfile& profile, const std::wstring& prefix,
                   const wchar_t* path)
{
    condition.clear();
    for (int k = 0; k < CQVMarkerList::kConditionKeyCount; ++k) {
        std::wstring value;
        if (profile.GetString(kSection, (prefix + CQVMarkerList::kConditionKeys[k]).c_str(), path, value))
            condition[CQVMarkerList::kConditionKeys[k]] = value;
    }
}

void WriteCondition(const QV_MARKER_CONDITION& condition, CQVProfile& profile, const std::wstring& prefix,
                    const wchar_t* path)
{
    for (int k = 0; k < CQVMarkerList::kConditionKeyCount; ++k) {
        auto it = condition.find(CQVMarkerList::kConditionKeys[k]);
        if (it != condition.end())
            profile.WriteString(kSection, (prefix + it->first).c_str(), it->second.c_str(), path);
    }
}

void LoadBuiltin(CQVMarkerItem& item, CQVProfile& profile, const std::wstring& prefix, const wchar_t* path)
{
    std::wstring enable;
    const bool hasEnable = profile.GetString(kSection, (prefix + L"Enable").c_str(), path, enable);
    item.enabled = hasEnable ? ParseIniInt(enable.c_str()) != 0 : 1;
    ReadCondition(item.condition, profile, prefix, path);
    // Files from before the built-in markers were stored mark whole words only.
    if (!hasEnable)
        item.condition[L"WordLap"] = L"1";
}

}  // namespace

int32_t CQVMarkerList::Add(const QV_MARKER_CONDITION& condition, int32_t color, bool enabled, bool hidden,
                           const std::wstring& name)
{
    CQVMarkerItem item;
    item.condition = condition;
    item.color = color;
    item.enabled = enabled;
    item.hidden = hidden;
    item.name = name;
    m_items.push_back(std::move(item));
    return GetCount() - 1;
}

void CQVMarkerList::SetAt(int32_t index, const CQVMarkerItem& item)
{
    if (index >= 0 && index < GetCount())
        m_items[static_cast<size_t>(index)] = item;
}

CQVMarkerItem CQVMarkerList::GetAt(int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : CQVMarkerItem();
}

void CQVMarkerList::Load(CQVMarkerList& list, CQVProfile& profile, const wchar_t* path)
{
    list.m_items.clear();
    std::wstring countText;
    if (profile.GetString(kSection, L"Count", path, countText)) {
        const int count = std::clamp(ParseIniInt(countText.c_str()), 0, kMaxMarkers);
        for (int i = 0; i < count; ++i) {
            const std::wstring prefix = NumberedKey(L"Marker%02d-", i);
            CQVMarkerItem item;
            item.color = ReadInt(profile, prefix + L"Color", -1, path);
            profile.GetString(kSection, (prefix + L"Name").c_str(), path, item.name);
            item.hidden = ReadInt(profile, prefix + L"Hidden", 0, path) != 0;
            item.enabled = ReadInt(profile, prefix + L"Enable", 1, path) != 0;
            ReadCondition(item.condition, profile, prefix, path);
            list.m_items.push_back(std::move(item));
        }
    }
    LoadBuiltin(list.m_auto, profile, L"MarkerAuto-", path);
    LoadBuiltin(list.m_select, profile, L"MarkerSelect-", path);
}

CQVMarkerList CQVMarkerList::Missing()
{
    CQVMarkerList list;
    list.m_auto.condition[L"WordLap"] = L"1";
    list.m_select.condition[L"WordLap"] = L"1";
    return list;
}

void CQVMarkerList::Save(const CQVMarkerList& list, CQVProfile& profile, const wchar_t* path)
{
    profile.DeleteSection(kSection, path);
    profile.WriteInt(kSection, L"Count", list.GetCount(), path);
    for (int i = 0; i < list.GetCount(); ++i) {
        const CQVMarkerItem& item = list.m_items[static_cast<size_t>(i)];
        const std::wstring prefix = NumberedKey(L"Marker%02d-", i);
        profile.WriteInt(kSection, (prefix + L"Color").c_str(), item.color, path);
        profile.WriteString(kSection, (prefix + L"Name").c_str(), item.name.c_str(), path);
        profile.WriteInt(kSection, (prefix + L"Hidden").c_str(), item.hidden ? 1 : 0, path);
        profile.WriteInt(kSection, (prefix + L"Enable").c_str(), item.enabled ? 1 : 0, path);
        WriteCondition(item.condition, profile, prefix, path);
    }
    profile.WriteInt(kSection, L"MarkerAuto-Enable", list.m_auto.enabled ? 1 : 0, path);
    WriteCondition(list.m_auto.condition, profile, L"MarkerAuto-", path);
    profile.WriteInt(kSection, L"MarkerSelect-Enable", list.m_select.enabled ? 1 : 0, path);
    WriteCondition(list.m_select.condition, profile, L"MarkerSelect-", path);
}
