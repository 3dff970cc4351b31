// Marker list access and the "Marker" section of a format file.
#include "settings/CQVMarkerList.h"

#include <algorithm>
#include <atomic>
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

uint64_t CQVMarkerList::NextId()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

CQVMarkerList::CQVMarkerList(const CQVMarkerList& other)
{
    std::lock_guard<std::mutex> hold(other.m_lock);
    m_items = other.m_items;
    m_auto = other.m_auto;
    m_select = other.m_select;
}

CQVMarkerList& CQVMarkerList::operator=(const CQVMarkerList& other)
{
    if (this != &other) {
        // Copied out first: the two locks are never held together.
        const CQVMarkerList copy(other);
        std::lock_guard<std::mutex> hold(m_lock);
        m_items = copy.m_items;
        m_auto = copy.m_auto;
        m_select = copy.m_select;
    }
    return *this;
}

int32_t CQVMarkerList::Add(const QV_MARKER_CONDITION& condition, int32_t color, bool enabled, bool hidden,
                           const std::wstring& name)
{
    CQVMarkerItem item;
    item.condition = condition;
    item.color = color;
    item.enabled = enabled;
    item.hidden = hidden;
    item.name = name;
    item.id = NextId();
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back(std::move(item));
    return static_cast<int32_t>(m_items.size()) - 1;
}

uint64_t CQVMarkerList::Append(CQVMarkerItem item)
{
    if (item.id == 0)
        item.id = NextId();
    const uint64_t id = item.id;
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back(std::move(item));
    return id;
}

void CQVMarkerList::SetAt(int32_t index, const CQVMarkerItem& item)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= 0 && static_cast<size_t>(index) < m_items.size()) {
        CQVMarkerItem& at = m_items[static_cast<size_t>(index)];
        const uint64_t id = at.id;
        at = item;
        at.id = id;
    }
}

CQVMarkerItem CQVMarkerList::GetAt(int32_t index) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return index >= 0 && static_cast<size_t>(index) < m_items.size() ? m_items[static_cast<size_t>(index)]
                                                                     : CQVMarkerItem();
}

int32_t CQVMarkerList::GetCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int32_t>(m_items.size());
}

std::vector<CQVMarkerItem> CQVMarkerList::GetItems() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_items;
}

bool CQVMarkerList::Find(uint64_t id, CQVMarkerItem* item, int32_t* index) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; id != 0 && i < m_items.size(); ++i) {
        if (m_items[i].id == id) {
            if (item)
                *item = m_items[i];
            if (index)
                *index = static_cast<int32_t>(i);
            return true;
        }
    }
    if (index)
        *index = -1;
    return false;
}

bool CQVMarkerList::Update(uint64_t id, const std::function<void(CQVMarkerItem&)>& change)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (CQVMarkerItem& item : m_items) {
        if (id != 0 && item.id == id) {
            change(item);
            item.id = id;
            return true;
        }
    }
    return false;
}

void CQVMarkerList::SetAllEnabled(bool enabled)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (CQVMarkerItem& item : m_items)
        item.enabled = enabled ? 1 : 0;
}

void CQVMarkerList::RemoveAt(int32_t index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= 0 && static_cast<size_t>(index) < m_items.size())
        m_items.erase(m_items.begin() + index);
}

bool CQVMarkerList::Remove(uint64_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto item = m_items.begin(); id != 0 && item != m_items.end(); ++item) {
        if (item->id == id) {
            m_items.erase(item);
            return true;
        }
    }
    return false;
}

void CQVMarkerList::RemoveAll()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.clear();
}

CQVMarkerItem CQVMarkerList::GetAutoMarker() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_auto;
}

CQVMarkerItem CQVMarkerList::GetSelectMarker() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_select;
}

void CQVMarkerList::SetAutoMarker(const CQVMarkerItem& item)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_auto = item;
}

void CQVMarkerList::SetSelectMarker(const CQVMarkerItem& item)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_select = item;
}

bool CQVMarkerList::IsEqual(const CQVMarkerList& other) const
{
    if (this == &other)
        return true;
    const CQVMarkerList copy(other);
    std::lock_guard<std::mutex> hold(m_lock);
    return m_items == copy.m_items && m_auto == copy.m_auto && m_select == copy.m_select;
}

void CQVMarkerList::Load(CQVMarkerList& list, CQVProfile& profile, const wchar_t* path)
{
    // Read aside and put in at once: the readers never see a list half read.
    CQVMarkerList read;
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
            item.id = NextId();
            read.m_items.push_back(std::move(item));
        }
    }
    LoadBuiltin(read.m_auto, profile, L"MarkerAuto-", path);
    LoadBuiltin(read.m_select, profile, L"MarkerSelect-", path);
    list = read;
}

CQVMarkerList CQVMarkerList::Missing()
{
    CQVMarkerList list;
    list.m_auto.condition[L"WordLap"] = L"1";
    list.m_select.condition[L"WordLap"] = L"1";
    return list;
}

std::map<std::wstring, std::wstring> CQVMarkerList::StoredKeys() const
{
    std::map<std::wstring, std::wstring> keys;
    auto condition = [&keys](const QV_MARKER_CONDITION& c, const std::wstring& prefix) {
        for (int k = 0; k < kConditionKeyCount; ++k) {
            auto it = c.find(kConditionKeys[k]);
            if (it != c.end())
                keys[prefix + it->first] = it->second;
        }
    };
    keys[L"Count"] = std::to_wstring(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CQVMarkerItem& item = m_items[i];
        const std::wstring prefix = NumberedKey(L"Marker%02d-", static_cast<int>(i));
        keys[prefix + L"Color"] = std::to_wstring(item.color);
        keys[prefix + L"Name"] = item.name;
        keys[prefix + L"Hidden"] = item.hidden ? L"1" : L"0";
        keys[prefix + L"Enable"] = item.enabled ? L"1" : L"0";
        condition(item.condition, prefix);
    }
    keys[L"MarkerAuto-Enable"] = m_auto.enabled ? L"1" : L"0";
    condition(m_auto.condition, L"MarkerAuto-");
    keys[L"MarkerSelect-Enable"] = m_select.enabled ? L"1" : L"0";
    condition(m_select.condition, L"MarkerSelect-");
    return keys;
}

void CQVMarkerList::Save(const CQVMarkerList& shared, CQVProfile& profile, const wchar_t* path, const CQVMarkerList* saved)
{
    // Written from copies: the store is not called under the lists' locks.
    const CQVMarkerList list(shared);
    const std::map<std::wstring, std::wstring> keys = list.StoredKeys();
    // Keys are numbered by position: when a marker was added, removed or moved here, or another
    // Vemo's save changed the number on disk, a merge key by key would mix two lists, so the
    // section is written whole.
    const CQVMarkerList before = saved ? CQVMarkerList(*saved) : CQVMarkerList();
    bool sameShape = saved && list.m_items.size() == before.m_items.size();
    for (size_t i = 0; sameShape && i < list.m_items.size(); ++i)
        sameShape = list.m_items[i].id == before.m_items[i].id;
    if (sameShape) {
        std::wstring count;
        sameShape = profile.GetString(kSection, L"Count", path, count) && count == std::to_wstring(before.m_items.size());
    }
    if (!sameShape) {
        profile.DeleteSection(kSection, path);
        for (const auto& [key, value] : keys)
            profile.WriteString(kSection, key.c_str(), value.c_str(), path);
        return;
    }
    // Only the keys that differ from what was saved, and those the file lacks (a missing key
    // reads as a default that is not always the list's value): a marker another Vemo changed
    // meanwhile keeps that change unless this save changes the same key, and a save that changes
    // nothing leaves the file as it is.
    const std::map<std::wstring, std::wstring> stored = before.StoredKeys();
    for (const auto& [key, value] : stored) {
        if (!keys.count(key))
            profile.DeleteKey(kSection, key.c_str(), path);
    }
    for (const auto& [key, value] : keys) {
        auto it = stored.find(key);
        std::wstring held;
        if (it == stored.end() || it->second != value || !profile.GetString(kSection, key.c_str(), path, held))
            profile.WriteString(kSection, key.c_str(), value.c_str(), path);
    }
}
