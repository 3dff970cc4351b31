// CQVAccelTable: a main frame's keyboard shortcuts (single and two-stroke bindings) and the Windows
// accelerator tables built from them; CQVAccelItem: one binding.
#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// First strokes of two-stroke bindings reach the frame as these placeholder commands.
const UINT QV_ACCEL_STROKE_ID_FIRST = 33601;
const UINT QV_ACCEL_STROKE_ID_LAST = 33800;

// One binding; the layout is also the record of "accelerator2.dat".
#pragma pack(push, 1)
struct CQVAccelItem {
    int32_t command = 0;
    uint8_t ctrl1 = 0, shift1 = 0, alt1 = 0, reserved1 = 0;
    uint16_t key1 = 0;   // 0: the binding is empty
    uint8_t ctrl2 = 0, shift2 = 0, alt2 = 0, reserved2 = 0;
    uint16_t key2 = 0;   // 0: a single-stroke binding

    int GetStrokeCount() const { return key1 == 0 ? 0 : (key2 ? 2 : 1); }
    // Same keys and the same held modifiers (any non-zero byte is held); the command is not compared.
    bool IsSameKeys(const CQVAccelItem& other) const;
    // "Ctrl+K, Ctrl+N": each stroke's modifiers and key name, strokes joined with ", ".
    std::wstring GetText() const;
    // One stroke as GetText writes it.
    static std::wstring GetStrokeText(bool ctrl, bool shift, bool alt, UINT key);
    static BYTE MakeVirt(uint8_t ctrl, uint8_t shift, uint8_t alt);
};
#pragma pack(pop)
static_assert(sizeof(CQVAccelItem) == 16, "binding record layout");

// The 97 built-in bindings.
std::vector<CQVAccelItem> GetDefaultAccelItems();

class CQVAccelTable {
public:
    CQVAccelTable() = default;
    ~CQVAccelTable();
    CQVAccelTable(const CQVAccelTable&) = delete;
    CQVAccelTable& operator=(const CQVAccelTable&) = delete;

    void RemoveAll() { m_items.clear(); }
    // Appends the bindings of "accelerator2.dat" in the settings folder; E_FAIL when it cannot be
    // read or is malformed (nothing is appended then).
    HRESULT Load();
    HRESULT LoadFile(const std::wstring& path);
    // The older "accelerator.dat": single-stroke bindings only.
    HRESULT LoadLegacy();
    HRESULT LoadLegacyFile(const std::wstring& path);
    void ResetToDefault() { m_items = GetDefaultAccelItems(); }
    void SetItems(const std::vector<CQVAccelItem>& items) { m_items = items; }
    const std::vector<CQVAccelItem>& GetItems() const { return m_items; }

    // Rebuilds every accelerator handle from the bindings.
    void Build();
    void DestroyAccelerators();

    HACCEL GetMainAccel() const { return m_hMain; }
    HACCEL GetFindAccel() const { return m_hFind; }
    // The second-stroke table and the first stroke of a placeholder command; null/false on a miss.
    HACCEL GetSecondStrokeAccel(UINT placeholder) const;
    bool GetFirstStroke(UINT placeholder, ACCEL& stroke) const;

    // The first binding with the same two strokes, or null.
    const CQVAccelItem* FindBinding(const CQVAccelItem& keys) const;
    // The first binding of a command, or null (its text is the command's shortcut in menus).
    const CQVAccelItem* FindCommand(int command) const;

private:
    std::vector<CQVAccelItem> m_items;
    HACCEL m_hMain = nullptr;
    HACCEL m_hFind = nullptr;
    std::map<UINT, HACCEL> m_secondStroke;
    std::map<UINT, ACCEL> m_firstStroke;
};
