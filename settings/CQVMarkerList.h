// CQVMarkerList: the search markers of a format (user markers plus the automatic and the
// selection marker) and their section "Marker" of the format file.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CQVProfile;

// A marker's find condition as stored: key name without the marker's prefix -> value text,
// holding exactly the condition keys the file had. The search subsystem reads and builds its
// find condition from these keys; the format only keeps, compares and writes them back, so no
// key is lost on a save or an export.
using QV_MARKER_CONDITION = std::map<std::wstring, std::wstring>;

struct CQVMarkerItem {
    QV_MARKER_CONDITION condition;
    int32_t color = -1;  // colour slot, the marker colours are 46 to 55
    uint8_t enabled = 1;
    uint8_t hidden = 0;  // kept and stored; painting ignores it
    std::wstring name;
    // Which marker this is while the program runs: the list gives it when the marker enters,
    // SetAt and Update keep it, no file stores it; 0 for an item that is in no list. A command
    // that waited (a modal dialog) finds its marker again by it, wherever the marker moved.
    uint64_t id = 0;

    // Equal settings; the id is not compared.
    bool operator==(const CQVMarkerItem& other) const
    {
        return condition == other.condition && color == other.color && enabled == other.enabled &&
               hidden == other.hidden && name == other.name;
    }
};

// Threads: one format's list is read by the views of every frame, each on its frame's UI thread,
// and changed by the search bar and the format dialog on theirs. One lock guards the markers and
// the two built-in markers; every call takes it for its whole work, so a reader sees a change
// whole or not at all. Readers that walk the list take GetItems, a copy made under the lock;
// GetCount and GetAt may disagree when another thread changes the list between the calls.
class CQVMarkerList {
public:
    // The condition keys a marker may carry, in the order they are written.
    static const wchar_t* const kConditionKeys[];
    static const int kConditionKeyCount;
    // Markers past this count in a damaged file are not read.
    static constexpr int kMaxMarkers = 9999;

    CQVMarkerList() = default;
    // Copies keep the markers' ids: the live and the saved record of a format name the same
    // markers.
    CQVMarkerList(const CQVMarkerList& other);
    CQVMarkerList& operator=(const CQVMarkerList& other);

    int32_t Add(const QV_MARKER_CONDITION& condition, int32_t color, bool enabled, bool hidden,
                const std::wstring& name);
    // Adds the marker at the end and answers its id: a new one when it has none, else its own
    // (the same marker entering the saved copy of the list it was added to).
    uint64_t Append(CQVMarkerItem item);
    // Out-of-range indexes are ignored (SetAt) or give a default marker (GetAt). SetAt keeps the
    // id of the marker it replaces.
    void SetAt(int32_t index, const CQVMarkerItem& item);
    CQVMarkerItem GetAt(int32_t index) const;
    int32_t GetCount() const;
    std::vector<CQVMarkerItem> GetItems() const;
    // The marker with the id now, and its index; false (and index -1) when it left the list.
    bool Find(uint64_t id, CQVMarkerItem* item = nullptr, int32_t* index = nullptr) const;
    // Changes the marker with the id where it stands now, in one step under the lock (change
    // must not call the list); false when it left the list. The id stays.
    bool Update(uint64_t id, const std::function<void(CQVMarkerItem&)>& change);
    // Every marker on or off in one step under the lock; nothing else of them changes.
    void SetAllEnabled(bool enabled);
    // Out-of-range indexes are ignored.
    void RemoveAt(int32_t index);
    // Removes the marker with the id wherever it stands now; false when it had left the list.
    bool Remove(uint64_t id);
    void RemoveAll();
    CQVMarkerItem GetAutoMarker() const;
    CQVMarkerItem GetSelectMarker() const;
    // The built-in markers are replaced whole.
    void SetAutoMarker(const CQVMarkerItem& item);
    void SetSelectMarker(const CQVMarkerItem& item);

    bool IsEqual(const CQVMarkerList& other) const;

    // Reads section "Marker": the user markers are replaced; the two built-in markers take
    // the file's enable flag and condition (whole word when their "Enable" key is missing).
    static void Load(CQVMarkerList& list, CQVProfile& profile, const wchar_t* path);
    // What Load gives for a file without section "Marker".
    static CQVMarkerList Missing();
    // Without saved: deletes section "Marker" and writes it again. With saved (the list as the
    // file held it after this process's last load or save), another running Vemo may have saved
    // its markers since: the file's markers are read again and merged marker by marker, a
    // marker known by its condition (text and options). What either side added, removed,
    // changed or moved stays; where both changed one marker differently, or moved markers into
    // different orders, this list's marker and order stand, and the answer is true so that the
    // user can be told that the other program's change was replaced. Then only the keys that
    // differ from the file's, or that it lacks, are written, and those no longer used deleted.
    // The caller holds the file's CQVSharedFileLock from here until the file is written.
    static bool Save(const CQVMarkerList& list, CQVProfile& profile, const wchar_t* path,
                     const CQVMarkerList* saved = nullptr);

private:
    // The user markers of mine laid over theirs, both changed from base (see Save); true when
    // a change of theirs gave way to mine.
    static bool MergeItems(const std::vector<CQVMarkerItem>& base, const std::vector<CQVMarkerItem>& mine,
                           const std::vector<CQVMarkerItem>& theirs, std::vector<CQVMarkerItem>& merged);
    // Key (without the section) -> value, as Save writes them.
    std::map<std::wstring, std::wstring> StoredKeys() const;
    // A new id for a marker entering a list, unique in the process.
    static uint64_t NextId();

    mutable std::mutex m_lock;
    std::vector<CQVMarkerItem> m_items;
    CQVMarkerItem m_auto;
    CQVMarkerItem m_select;
};
