// CQVAccelTable: a main frame's keyboard shortcuts (single and two-stroke bindings), their files
// ("accelerator2.dat", the older "accelerator.dat", the text exchange ".acc") and the Windows
// accelerator tables built from them; CQVAccelItem: one binding.
#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// First strokes of two-stroke bindings reach the frame as these placeholder commands, so at
// most 200 distinct first strokes can be dispatched.
const UINT QV_ACCEL_STROKE_ID_FIRST = 33601;
const UINT QV_ACCEL_STROKE_ID_LAST = 33800;
const size_t QV_ACCEL_MAX_FIRST_STROKES = QV_ACCEL_STROKE_ID_LAST - QV_ACCEL_STROKE_ID_FIRST + 1;
// The most bindings a file may bring; more is a damaged or foreign file.
const size_t QV_ACCEL_MAX_BINDINGS = 9999;

#pragma pack(push, 1)
// One stroke: the modifiers held (any non-zero byte counts as held) and a virtual-key code.
struct QV_ACCEL_STROKE {
    uint8_t ctrl = 0, shift = 0, alt = 0, reserved = 0;
    uint16_t key = 0;

    // FVIRTKEY with FCONTROL, FSHIFT and FALT for the held modifiers.
    BYTE GetVirt() const;
    ACCEL ToAccel(UINT command) const;
    static QV_ACCEL_STROKE FromAccel(const ACCEL& accel);
    // Same key and the same set of held modifiers.
    bool IsSameKey(const QV_ACCEL_STROKE& other) const;
    // Same key and the same modifier bytes.
    bool IsIdentical(const QV_ACCEL_STROKE& other) const;
};

// One binding; the layout is also the record of "accelerator2.dat".
struct CQVAccelItem {
    int32_t command = 0;
    QV_ACCEL_STROKE first;    // key 0: the binding is empty
    QV_ACCEL_STROKE second;   // key 0: a single-stroke binding

    int GetStrokeCount() const { return first.key == 0 ? 0 : (second.key ? 2 : 1); }
    // Both strokes have the same keys and held modifiers; the command is not compared.
    bool IsSameKeys(const CQVAccelItem& other) const;
    // The command and both strokes byte for byte, the reserved bytes aside.
    bool IsIdentical(const CQVAccelItem& other) const;
    // "Ctrl+K, Ctrl+N" in the key names of the keyboard layout (AccelKeyText.h).
    std::wstring GetText() const;
};
#pragma pack(pop)
static_assert(sizeof(QV_ACCEL_STROKE) == 6, "stroke layout");
static_assert(sizeof(CQVAccelItem) == 16, "binding record layout");

using CQVAccelItems = std::vector<CQVAccelItem>;

// Why an ".acc" file could not be read.
enum class QV_ACCEL_READ_FAULT { none, unreadable, notExchange, tooMany };

// Same length and identical element by element, in the same order.
bool AreIdenticalAccelItems(const CQVAccelItems& a, const CQVAccelItems& b);
// The 97 built-in bindings.
CQVAccelItems GetDefaultAccelItems();
// The number of distinct first strokes of two-stroke bindings that Build dispatches (a binding
// whose command is out of range takes none).
size_t CountFirstStrokes(const CQVAccelItems& items);
// Erases the two-stroke bindings whose first stroke comes after the 200th distinct one (in list
// order and counted as Build hands out the placeholders), appending them to dropped when given;
// the number erased.
size_t DropFirstStrokesPastLimit(CQVAccelItems& items, CQVAccelItems* dropped = nullptr);
// One copy's edits made over keys saved by another since the copy was taken: saved's bindings
// without those base had and mine lacks, followed by those mine has and base lacked. An added
// binding takes the place of saved's bindings of the same keys, and of those it shadows or that
// shadow it (a single stroke and the pairs beginning with it), as assigning it does.
CQVAccelItems MergeAccelItems(const CQVAccelItems& base, const CQVAccelItems& mine, const CQVAccelItems& saved);
// Whether a binding's command can be entered in an accelerator table: it fits the table's 16 bits
// and is no placeholder of a first stroke.
bool IsAccelCommandInRange(int32_t command);
// An accelerator handle over the entries (consumed), null for an empty list.
HACCEL CreateAccelTable(std::vector<ACCEL>& list);

// One per main frame, on that frame's UI thread (the keyboard page's working copy on the same
// thread); no locks. The table owns its accelerator handles.
class CQVAccelTable {
public:
    // editingCopy: the keyboard page's working copy, whose Build does nothing.
    explicit CQVAccelTable(int editingCopy = 0) : m_editingCopy(editingCopy) {}
    ~CQVAccelTable();
    CQVAccelTable(const CQVAccelTable&) = delete;
    CQVAccelTable& operator=(const CQVAccelTable&) = delete;

    void RemoveAll()
    {
        m_items.clear();
        m_leftOut.clear();
    }
    // Appends the bindings of "accelerator2.dat" in the settings folder. E_FAIL, with nothing
    // appended, when it cannot be read whole, is larger than its count allows, or holds more
    // bindings than a table can take. Two-stroke bindings past the 200th first stroke are left
    // out of the list and kept aside (GetLeftOut); the rest of the file is kept.
    HRESULT Load();
    HRESULT LoadFile(const std::wstring& path);
    // The older "accelerator.dat": single-stroke bindings only; the same refusals.
    HRESULT LoadLegacy();
    HRESULT LoadLegacyFile(const std::wstring& path);
    void ResetToDefault()
    {
        m_items = GetDefaultAccelItems();
        m_leftOut.clear();
    }
    // The bindings a new frame starts with, read from the folder (with its backslash):
    // "accelerator2.dat", else the older "accelerator.dat", else the built-in ones.
    void LoadSaved(const std::wstring& folder);
    // The keys a new frame would start with now, for edits to be made over: those of
    // "accelerator2.dat", else of the older "accelerator.dat", else, when neither file is there
    // (the built-in keys are saved as no file), the built-in ones. False when a file is there
    // that cannot be read: it holds no keys to keep.
    static bool ReadSavedItems(const std::wstring& folder, CQVAccelItems& items);

    // Writes "accelerator2.dat" in the settings folder (deletes it when the bindings are the
    // defaults), the keys left out after the others, then renames an older "accelerator.dat" to "accelerator.dat.bak". The file is
    // written beside and moved over the old one: E_FAIL leaves the old file as it was.
    HRESULT Save();
    HRESULT SaveTo(const std::wstring& folder);
    // The bindings as ".acc" text, the keys kept aside after the others as "accelerator2.dat"
    // has them (written beside and moved over the target); E_FAIL when it cannot be written.
    HRESULT Export(const std::wstring& path) const;
    // Every binding of an ".acc" file in its order, none set aside; false, with nothing read and
    // the reason given, for a file that cannot be read (or is too large), lacks the header line,
    // or holds more bindings than a table can take.
    static bool ReadExchange(const std::wstring& path, CQVAccelItems& items, QV_ACCEL_READ_FAULT* fault = nullptr);
    // The keys kept aside (GetLeftOut) that taking these bindings in place of the list would lose.
    CQVAccelItems LeftOutMissingFrom(const CQVAccelItems& items) const;
    // Takes read bindings in place of the list and the keys kept aside: S_OK when they differ
    // from both (the tables are built), S_FALSE when they are the same. Two-stroke bindings past
    // the 200th first stroke are left out and kept aside, as in Load (GetLeftOut tells how many).
    HRESULT TakeImported(CQVAccelItems items);
    // ReadExchange, then TakeImported; E_FAIL (nothing changed) when the file cannot be read.
    HRESULT Import(const std::wstring& path);

    // Two-stroke bindings of the last Load or Import past the first-stroke limit: not in the
    // list, never dispatched, and written back after the others by SaveTo, so that no key the
    // user has is lost without a word.
    const CQVAccelItems& GetLeftOut() const { return m_leftOut; }
    // The list followed by the keys left out, as another table takes them over with TakeItems.
    CQVAccelItems GetAllItems() const;
    // Takes such a list: the keys past the first-stroke limit go aside again.
    void TakeItems(const CQVAccelItems& items);
    void SetItems(const CQVAccelItems& items) { m_items = items; }
    const CQVAccelItems& GetItems() const { return m_items; }
    void Append(const CQVAccelItem& item) { m_items.push_back(item); }

    // Without a command: a single stroke erases every binding that begins with it, a pair its
    // first binding. With one: that command's first binding of the same keys, and no other.
    void Remove(const CQVAccelItem& keys);
    // Makes way for the keys before they are assigned: erases every binding of the same keys (for
    // a single stroke, every binding that begins with it), kept aside ones included; the kept
    // ones erased, for the user to be told.
    CQVAccelItems TakeKeys(const CQVAccelItem& keys);
    // For a pair: erases the single-stroke bindings of its first stroke, under which the pair
    // could never be pressed; the number erased. Nothing for a single stroke.
    size_t RemoveShadowingStroke(const CQVAccelItem& keys);
    // For a pair: the single-stroke binding of its first stroke, or null.
    const CQVAccelItem* FindShadowingStroke(const CQVAccelItem& keys) const;
    // Erases the pairs, kept aside ones included, whose first stroke is also a single-stroke
    // binding of the list that Build enters (the single stroke comes first in the frame's table,
    // so the pair could never be pressed); the pairs erased, for the user to be told.
    CQVAccelItems RemoveShadowedPairs();
    // 1 when the list already was the defaults, 0 when it changed (and the tables were built).
    // Sets the modified flag either way.
    int RestoreDefaults();
    // Whether a two-stroke binding begins with this stroke (fVirt compared exactly).
    bool IsFirstStroke(const ACCEL& stroke) const;
    // Whether adding these keys would bring a 201st distinct first stroke, which could never be
    // dispatched and would be left out at the next load.
    bool AddsFirstStrokePastLimit(const CQVAccelItem& keys) const;

    bool IsModified() const { return m_modified != 0; }
    void SetModified(bool modified) { m_modified = modified ? 1 : 0; }

    // Rebuilds every accelerator handle from the bindings; nothing on an editing copy. Bindings
    // whose command does not fit (IsAccelCommandInRange) and first strokes past the 200th are
    // left out.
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
    // Takes the loaded bindings when a table can hold them all.
    HRESULT AppendLoaded(const CQVAccelItems& loaded);

    int m_editingCopy = 0;
    int m_modified = 0;
    CQVAccelItems m_items;
    CQVAccelItems m_leftOut;
    HACCEL m_hMain = nullptr;
    HACCEL m_hFind = nullptr;
    std::map<UINT, HACCEL> m_secondStroke;
    std::map<UINT, ACCEL> m_firstStroke;
};
