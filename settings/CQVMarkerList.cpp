// Marker list access and the "Marker" section of a format file.
#include "settings/CQVMarkerList.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>

#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"

// Each string is both the end of a key in the file and the key in the condition map. The spelling,
// "FindtFileName" included, is therefore part of the file format: a changed string no longer finds
// values already stored. Condition entries not listed here are neither read nor written.
const wchar_t* const CQVMarkerList::kConditionKeys[] = {
    L"Text",       L"MatchCase",   L"WordLap",       L"Reverse",      L"Regexp",      L"SubFolder",
    L"Hilight",    L"Loop",        L"SelectOnly",    L"AutoClose",    L"AdvanceFind", L"FindtFileName",
    L"FilenameList", L"ExistLineNo", L"Incremental", L"Exclude",
};
const int CQVMarkerList::kConditionKeyCount = static_cast<int>(std::size(CQVMarkerList::kConditionKeys));

namespace {

const wchar_t kSection[] = L"Marker";

// The default stands in only for a key that GetString does not find; a value that is found goes to
// ParseIniInt whatever its text.
int ReadInt(CQVProfile& profile, const std::wstring& key, int dflt, const wchar_t* path)
{
    std::wstring value;
    return profile.GetString(kSection, key.c_str(), path, value) ? ParseIniInt(value.c_str()) : dflt;
}

// A key that is not found is left out of the map instead of being stored as empty text. MergeItems
// recognizes a marker by comparing whole conditions, so an entry added here for a missing key
// would make the same marker look like another one.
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

// Reads only the enabled flag and the condition; the item's other fields keep their defaults.
// StoredKeys writes the Enable key for both built-in markers, so its absence shows that they were
// not stored by this code.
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

// One counter serves all lists of the process, and it is atomic because items are made outside any
// list's lock. The first id is 1, which leaves 0 free to mean "no id": Append replaces it, and
// Find, Update and Remove never match it.
uint64_t CQVMarkerList::NextId()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

// Locks only the source, as no other thread can know the new object yet. The items keep their ids,
// so an id taken from one list also finds the marker in its copy.
CQVMarkerList::CQVMarkerList(const CQVMarkerList& other)
{
    std::lock_guard<std::mutex> hold(other.m_lock);
    m_items = other.m_items;
    m_auto = other.m_auto;
    m_select = other.m_select;
}

// With both locks held at once, two threads assigning a = b and b = a could each wait for the
// other forever.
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

// Returns the position of the new marker. A position shifts when an earlier marker is removed,
// while the id given here stays with the item.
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

// An item that brings an id keeps it, and no check is made for another item with the same id; Find
// would then return the earlier one.
uint64_t CQVMarkerList::Append(CQVMarkerItem item)
{
    if (item.id == 0)
        item.id = NextId();
    // Read before the item is moved into the list.
    const uint64_t id = item.id;
    std::lock_guard<std::mutex> hold(m_lock);
    m_items.push_back(std::move(item));
    return id;
}

// Takes over everything from the given item except its id, so that whoever holds the id of this
// marker still finds it. An index outside the list changes nothing.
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

// Returns a copy, or a default item for an index outside the list, so the result alone does not
// tell a caller that the index was wrong.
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

// A copy made under one lock shows the list at one moment, which a loop over GetCount and GetAt
// cannot promise while other threads change it.
std::vector<CQVMarkerItem> CQVMarkerList::GetItems() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_items;
}

// Either output pointer may be null. When nothing matches, the index becomes -1 and the item is
// left as it was.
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

// The change runs under the lock, so it sees the current item and no other change can come
// between. It must not call this list, because the mutex is not recursive.
bool CQVMarkerList::Update(uint64_t id, const std::function<void(CQVMarkerItem&)>& change)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (CQVMarkerItem& item : m_items) {
        if (id != 0 && item.id == id) {
            change(item);
            // Put back in case the change assigned a whole item over this one.
            item.id = id;
            return true;
        }
    }
    return false;
}

// Covers the listed markers only; the automatic and selection markers keep their own flags.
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

// The automatic and selection markers are not part of the list and stay.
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

// The other list is copied first for the same reason as in the assignment: two lists compared with
// each other from two threads must not wait on both locks.
bool CQVMarkerList::IsEqual(const CQVMarkerList& other) const
{
    if (this == &other)
        return true;
    const CQVMarkerList copy(other);
    std::lock_guard<std::mutex> hold(m_lock);
    return m_items == copy.m_items && m_auto == copy.m_auto && m_select == copy.m_select;
}

// Without a Count key the list gets no numbered markers, but both built-in ones are still read.
// What the list held before is replaced, not added to.
void CQVMarkerList::Load(CQVMarkerList& list, CQVProfile& profile, const wchar_t* path)
{
    // Read aside and put in at once: the readers never see a list half read.
    CQVMarkerList read;
    std::wstring countText;
    if (profile.GetString(kSection, L"Count", path, countText)) {
        // The count comes from a file that may have been edited by hand: -3 becomes 0, and a
        // number above kMaxMarkers is cut to it, which bounds the loop.
        const int count = std::clamp(ParseIniInt(countText.c_str()), 0, kMaxMarkers);
        for (int i = 0; i < count; ++i) {
            const std::wstring prefix = NumberedKey(L"Marker%02d-", i);
            CQVMarkerItem item;
            item.color = ReadInt(profile, prefix + L"Color", -1, path);
            profile.GetString(kSection, (prefix + L"Name").c_str(), path, item.name);
            item.hidden = ReadInt(profile, prefix + L"Hidden", 0, path) != 0;
            item.enabled = ReadInt(profile, prefix + L"Enable", 1, path) != 0;
            ReadCondition(item.condition, profile, prefix, path);
            // Ids are not stored in the file, so each load gives new ones, and ids kept from
            // before it no longer find a numbered marker.
            item.id = NextId();
            read.m_items.push_back(std::move(item));
        }
    }
    LoadBuiltin(read.m_auto, profile, L"MarkerAuto-", path);
    LoadBuiltin(read.m_select, profile, L"MarkerSelect-", path);
    // The assignment takes the list's lock only for this step; all reading from the profile is
    // done by now.
    list = read;
}

// Gives both built-in markers the same whole-word condition that LoadBuiltin sets when their
// Enable key is absent.
CQVMarkerList CQVMarkerList::Missing()
{
    CQVMarkerList list;
    list.m_auto.condition[L"WordLap"] = L"1";
    list.m_select.condition[L"WordLap"] = L"1";
    return list;
}

// Takes no lock, so it may be called only on a list that no other thread changes; Save calls it on
// its local lists. Keys are numbered by position from 0: two markers give Count=2 and keys
// starting with Marker00- and Marker01-. Removing the first marker thus renames all keys of the
// second.
std::map<std::wstring, std::wstring> CQVMarkerList::StoredKeys() const
{
    std::map<std::wstring, std::wstring> keys;
    auto condition = [&keys](const QV_MARKER_CONDITION& c, const std::wstring& prefix) {
        for (int k = 0; k < kConditionKeyCount; ++k) {
            auto it = c.find(kConditionKeys[k]);
            // A condition entry that is absent gets no key at all, so that reading the file back
            // gives an equal condition.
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

namespace {

using MarkerKey = QV_MARKER_CONDITION;

// The pointer leads into the given vector and holds only while that vector is not changed.
const CQVMarkerItem* FindMarker(const std::vector<CQVMarkerItem>& items, const MarkerKey& key)
{
    for (const CQVMarkerItem& item : items)
        if (item.condition == key)
            return &item;
    return nullptr;
}

// insert reports false in its second value when the condition is already in the set.
bool EachMarkerOnce(const std::vector<CQVMarkerItem>& items)
{
    std::set<MarkerKey> seen;
    for (const CQVMarkerItem& item : items)
        if (!seen.insert(item.condition).second)
            return false;
    return true;
}

// The keys of from, in its order, that keep is true for.
std::vector<MarkerKey> KeysOf(const std::vector<CQVMarkerItem>& from, const std::function<bool(const MarkerKey&)>& keep)
{
    std::vector<MarkerKey> keys;
    for (const CQVMarkerItem& item : from)
        if (keep(item.condition))
            keys.push_back(item.condition);
    return keys;
}

bool Holds(const std::vector<CQVMarkerItem>& items, const MarkerKey& key) { return FindMarker(items, key) != nullptr; }

}  // namespace

// Three-way merge: base is what both sides started from, mine and theirs are what became of it.
// Returns true when something the other side changed had to give way to this list's version. The
// condition is a marker's identity, so editing it counts as removing the old marker and adding a
// new one. The comparisons need CQVMarkerItem's operator== to leave ids out, since Load gives
// theirs fresh ones.
bool CQVMarkerList::MergeItems(const std::vector<CQVMarkerItem>& base, const std::vector<CQVMarkerItem>& mine,
                               const std::vector<CQVMarkerItem>& theirs, std::vector<CQVMarkerItem>& merged)
{
    if (theirs == base) {
        merged = mine;
        return false;
    }
    if (mine == base) {
        merged = theirs;
        return false;
    }
    // A marker is known by its condition; a list holding one twice cannot be matched marker for
    // marker: this list stands whole.
    if (!EachMarkerOnce(base) || !EachMarkerOnce(mine) || !EachMarkerOnce(theirs)) {
        merged = mine;
        return true;
    }
    bool replaced = false;
    // Which markers stand, with which settings: a change made on one side only is taken; the
    // same change on both sides is one; different changes of one marker (a removal included)
    // leave this list's.
    std::map<MarkerKey, CQVMarkerItem> chosen;
    // Decides one condition, whichever list it came from. A marker that is dropped does not enter
    // chosen and may be weighed again for a later list; the outcome is the same, as the three
    // lists do not change.
    auto decide = [&](const MarkerKey& key) {
        if (chosen.count(key))
            return;
        const CQVMarkerItem *b = FindMarker(base, key), *m = FindMarker(mine, key), *t = FindMarker(theirs, key);
        // With a base entry, a missing or different marker is a change; without one, having the
        // marker at all is the change, namely an addition.
        const bool mineChanged = b ? !m || !(*m == *b) : m != nullptr;
        const bool theirsChanged = b ? !t || !(*t == *b) : t != nullptr;
        const CQVMarkerItem* take = nullptr;
        if (!theirsChanged) {
            take = m;
        } else if (!mineChanged) {
            take = t;
        } else {
            take = m;
            // Both sides removing the marker, or both giving it equal settings, is no conflict. If
            // base has color 1, mine has 2 and theirs removed the marker, mine stays with color 2
            // and replaced is set.
            if (!(m && t && *m == *t) && (m || t))
                replaced = true;
        }
        if (!take)
            return;
        CQVMarkerItem item = *take;
        if (m)
            item.id = m->id;  // this list's marker, whoever's settings it took
        chosen.emplace(key, std::move(item));
    };
    // All three lists are needed: base brings up markers removed by a side, mine and theirs bring
    // up those added.
    for (const auto* list : {&base, &mine, &theirs})
        for (const CQVMarkerItem& item : *list)
            decide(item.condition);
    // The order: a side that moved markers (their order among those the last read held differs)
    // gives it; the other side's new markers go in after the marker they follow there. When
    // both moved them differently, this list's order stands.
    const auto inBase = [&](const MarkerKey& key) { return Holds(base, key); };
    // Compares only the markers that the side and base share, so additions and removals are not
    // taken for moves. With base A B C, a side holding A C D has not moved anything (A C on both
    // sides), but one holding C A has.
    const auto moved = [&](const std::vector<CQVMarkerItem>& side) {
        return KeysOf(side, inBase) != KeysOf(base, [&](const MarkerKey& key) { return Holds(side, key); });
    };
    const bool mineMoved = moved(mine), theirsMoved = moved(theirs);
    if (mineMoved && theirsMoved) {
        const auto standing = [&](const std::vector<CQVMarkerItem>& other) {
            return [&chosen, &other](const MarkerKey& key) { return chosen.count(key) && Holds(other, key); };
        };
        // Both may have moved markers to the same order. Only the markers that stand and are in
        // both lists are compared, and only a difference there means that the other side's order
        // is given up.
        if (KeysOf(mine, standing(theirs)) != KeysOf(theirs, standing(mine)))
            replaced = true;
    }
    // If neither side moved anything, theirs comes first and the new markers of this list are
    // fitted into it.
    const std::vector<CQVMarkerItem>& first = mineMoved ? mine : theirs;
    const std::vector<CQVMarkerItem>& second = mineMoved ? theirs : mine;
    std::vector<MarkerKey> order = KeysOf(first, [&](const MarkerKey& key) { return chosen.count(key) != 0; });
    for (size_t i = 0; i < second.size(); ++i) {
        const MarkerKey& key = second[i].condition;
        if (!chosen.count(key) || std::find(order.begin(), order.end(), key) != order.end())
            continue;
        // Stays 0, the front of the list, when none of the markers before this one is in the
        // order.
        size_t at = 0;
        // Walks back from i - 1 to the nearest predecessor that has a place. With the order A Z B
        // and a second list A X Y B, X goes after A, then Y finds X already placed, which gives A
        // X Y Z B. The test comes before the decrement, so the unsigned index ends the loop at 0
        // without wrapping.
        for (size_t j = i; j-- > 0;) {
            auto before = std::find(order.begin(), order.end(), second[j].condition);
            if (before != order.end()) {
                at = static_cast<size_t>(before - order.begin()) + 1;
                break;
            }
        }
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), key);
    }
    merged.clear();
    // at cannot throw here, because both steps that fill the order let in only keys found in
    // chosen.
    for (const MarkerKey& key : order)
        merged.push_back(chosen.at(key));
    return replaced;
}

// saved is the list as last read or stored, the base of the merge; when it is null nothing can be
// compared and the section is written whole. Returns true when a change found in the file gave way
// to this list's. The merged markers go only to the profile: shared and saved are not updated
// here.
bool CQVMarkerList::Save(const CQVMarkerList& shared, CQVProfile& profile, const wchar_t* path, const CQVMarkerList* saved)
{
    // Written from copies: the store is not called under the lists' locks.
    const CQVMarkerList list(shared);
    // What the file holds now: another Vemo may have saved its markers since this one read them.
    CQVProfile disk;
    if (saved)
        disk.LoadFile(path);
    // Without a readable file there is no other side to merge with; an empty one in its place
    // would make every marker look removed by the other side.
    if (!saved || disk.ReadFailed(path)) {
        // Written whole: a file that cannot be read now is not replaced by the write either.
        profile.DeleteSection(kSection, path);
        for (const auto& [key, value] : list.StoredKeys())
            profile.WriteString(kSection, key.c_str(), value.c_str(), path);
        return false;
    }
    CQVMarkerList theirs;
    Load(theirs, disk, path);
    // Merged marker by marker with what this Vemo last read or saved: what each side changed
    // since stays (keys are numbered by position, so the merge is of markers, not of keys).
    const CQVMarkerList before(*saved);
    CQVMarkerList merged;
    bool replaced = MergeItems(before.m_items, list.m_items, theirs.m_items, merged.m_items);
    // The same rule for a built-in marker, which cannot be added or removed: the file's version is
    // taken unless this list changed its own. If both changed it differently, this list's is kept
    // and the conflict is reported.
    const auto builtin = [&replaced](const CQVMarkerItem& b, const CQVMarkerItem& m, const CQVMarkerItem& t) {
        if (m == b)
            return t;
        replaced |= !(t == b) && !(t == m);
        return m;
    };
    merged.m_auto = builtin(before.m_auto, list.m_auto, theirs.m_auto);
    merged.m_select = builtin(before.m_select, list.m_select, theirs.m_select);
    // Only the keys that differ from the file's and those it lacks (a missing key reads as a
    // default that is not always the list's value): a save that changes nothing leaves the
    // file as it is.
    const std::map<std::wstring, std::wstring> keys = merged.StoredKeys();
    // Removes keys the merged list no longer has. If the file held three markers and two remain,
    // all Marker02- keys go. Only keys that Load understood are in this map, so unknown keys in
    // the section stay.
    for (const auto& [key, value] : theirs.StoredKeys()) {
        if (!keys.count(key))
            profile.DeleteKey(kSection, key.c_str(), path);
    }
    for (const auto& [key, value] : keys) {
        std::wstring held;
        // Compares with the text in the file itself, not with the loaded list, where a missing key
        // has already been filled with its default.
        if (!disk.GetString(kSection, key.c_str(), path, held) || held != value)
            profile.WriteString(kSection, key.c_str(), value.c_str(), path);
    }
    return replaced;
}
