// CQVMarkerList: the search markers of a format (user markers plus the automatic and the
// selection marker) and their section "Marker" of the format file.
#pragma once
#include <cstdint>
#include <map>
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

    bool operator==(const CQVMarkerItem&) const = default;
};

class CQVMarkerList {
public:
    // The condition keys a marker may carry, in the order they are written.
    static const wchar_t* const kConditionKeys[];
    static const int kConditionKeyCount;
    // Markers past this count in a damaged file are not read.
    static constexpr int kMaxMarkers = 9999;

    int32_t Add(const QV_MARKER_CONDITION& condition, int32_t color, bool enabled, bool hidden,
                const std::wstring& name);
    // Out-of-range indexes are ignored (SetAt) or give a default marker (GetAt).
    void SetAt(int32_t index, const CQVMarkerItem& item);
    CQVMarkerItem GetAt(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    // Out-of-range indexes are ignored.
    void RemoveAt(int32_t index)
    {
        if (index >= 0 && index < GetCount())
            m_items.erase(m_items.begin() + index);
    }
    void RemoveAll() { m_items.clear(); }
    CQVMarkerItem GetAutoMarker() const { return m_auto; }
    CQVMarkerItem GetSelectMarker() const { return m_select; }
    // The built-in markers are replaced whole.
    void SetAutoMarker(const CQVMarkerItem& item) { m_auto = item; }
    void SetSelectMarker(const CQVMarkerItem& item) { m_select = item; }

    bool IsEqual(const CQVMarkerList& other) const
    {
        return m_items == other.m_items && m_auto == other.m_auto && m_select == other.m_select;
    }

    // Reads section "Marker": the user markers are replaced; the two built-in markers take
    // the file's enable flag and condition (whole word when their "Enable" key is missing).
    static void Load(CQVMarkerList& list, CQVProfile& profile, const wchar_t* path);
    // What Load gives for a file without section "Marker".
    static CQVMarkerList Missing();
    // Deletes section "Marker" and writes it again.
    static void Save(const CQVMarkerList& list, CQVProfile& profile, const wchar_t* path);

private:
    std::vector<CQVMarkerItem> m_items;
    CQVMarkerItem m_auto;
    CQVMarkerItem m_select;
};
