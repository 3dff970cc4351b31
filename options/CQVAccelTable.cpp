// CQVAccelTable: a main frame's keyboard shortcuts and the accelerator tables built from them.
#include "options/CQVAccelTable.h"
#include <cstdio>
#include <cstring>
#include <memory>
#include "base/Folders.h"
#include "platform/WideFormat.h"

namespace {

// Keeps shortcuts of one or two strokes, reads them from files in the settings folder and turns
// them into Windows accelerator tables. The load methods append to m_items, and Build then makes
// the main table, a smaller one for the find dialogs and one table of second strokes for each
// first stroke. A first stroke stands in the main table under a placeholder id, by which its
// second-stroke table and its keys are looked up afterwards. Loading does not touch the tables, so
// Build has to follow any change to the items.
struct DefaultRow {
    int command;
    // Modifiers are 0 or 1. Keys are virtual-key codes, which for letters and digits equal the
    // ASCII codes of the capitals and digits.
    uint8_t ctrl1, shift1, alt1;
    uint16_t key1;
    uint8_t ctrl2, shift2, alt2;
    // 0 when the shortcut is a single stroke.
    uint16_t key2;
};

// Order counts: a lookup by command stops at its first row, so 57634 is shown with Ctrl+C and not
// Ctrl+Insert. The first strokes of the two-stroke rows (Ctrl+K, Ctrl+Shift+C and Ctrl with
// VK_OEM_1) are not used by any single-stroke row.
const DefaultRow kDefaults[] = {
        {33183, 0, 0, 0, VK_F1, 0, 0, 0, 0},  // ヘルプ
        {57634, 1, 0, 0, 'C', 0, 0, 0, 0},  // コピー
        {57634, 1, 0, 0, VK_INSERT, 0, 0, 0, 0},  // コピー
        {57635, 1, 0, 0, 'X', 0, 0, 0, 0},  // 切り取り
        {57635, 0, 1, 0, VK_DELETE, 0, 0, 0, 0},  // 切り取り
        {57637, 1, 0, 0, 'V', 0, 0, 0, 0},  // 貼り付け
        {57637, 0, 1, 0, VK_INSERT, 0, 0, 0, 0},  // 貼り付け
        {57644, 1, 0, 0, 'Y', 0, 0, 0, 0},  // やり直し
        {57643, 1, 0, 0, 'Z', 0, 0, 0, 0},  // 元に戻す
        {57642, 1, 0, 0, 'A', 0, 0, 0, 0},  // すべて選択
        {57600, 1, 0, 0, 'N', 0, 0, 0, 0},  // 新規作成
        {57601, 1, 0, 0, 'O', 0, 0, 0, 0},  // 開く
        {57607, 1, 0, 0, 'P', 0, 0, 0, 0},  // 印刷
        {57603, 1, 0, 0, 'S', 0, 0, 0, 0},  // 上書き保存
        {33009, 1, 0, 0, VK_F2, 0, 0, 0, 0},  // ブックマークの設定/解除
        {33009, 1, 0, 0, 'K', 1, 0, 0, 'K'},  // ブックマークの設定/解除
        {33011, 0, 0, 0, VK_F2, 0, 0, 0, 0},  // 次のブックマーク
        {33011, 1, 0, 0, 'K', 1, 0, 0, 'N'},  // 次のブックマーク
        {33013, 0, 1, 0, VK_F2, 0, 0, 0, 0},  // 前のブックマーク
        {33013, 1, 0, 0, 'K', 1, 0, 0, 'P'},  // 前のブックマーク
        {33010, 1, 1, 0, VK_F2, 0, 0, 0, 0},  // ブックマークをすべてクリア
        {33010, 1, 0, 0, 'K', 1, 0, 0, 'L'},  // ブックマークをすべてクリア
        {33160, 1, 0, 0, 'K', 1, 0, 0, 'C'},  // 選択範囲のコメント
        {33161, 1, 0, 0, 'K', 1, 0, 0, 'U'},  // 選択範囲のコメントを解除
        {33273, 1, 0, 0, 'W', 0, 0, 0, 0},  // 全角
        {33138, 1, 1, 0, 'W', 0, 0, 0, 0},  // 半角
        {33137, 1, 0, 0, 'U', 0, 0, 0, 0},  // 小文字
        {33136, 1, 1, 0, 'U', 0, 0, 0, 0},  // 大文字
        {33208, 1, 0, 0, 'L', 0, 0, 0, 0},  // 行の削除
        {33398, 1, 1, 0, 'L', 0, 0, 0, 0},  // 行の複製
        {33374, 0, 0, 1, VK_DOWN, 0, 0, 0, 0},  // 罫線↓
        {33375, 0, 0, 1, VK_LEFT, 0, 0, 0, 0},  // 罫線←
        {33376, 0, 0, 1, VK_RIGHT, 0, 0, 0, 0},  // 罫線→
        {33373, 0, 0, 1, VK_UP, 0, 0, 0, 0},  // 罫線↑
        {33263, 1, 0, 0, VK_HOME, 0, 0, 0, 0},  // ファイルの先頭へ
        {33264, 1, 0, 0, VK_END, 0, 0, 0, 0},  // ファイルの最後へ
        {33295, 0, 0, 0, VK_HOME, 0, 0, 0, 0},  // 行頭へ
        {33296, 0, 0, 0, VK_END, 0, 0, 0, 0},  // 行末へ
        {33266, 0, 0, 0, VK_NEXT, 0, 0, 0, 0},  // １ページ下へ
        {33265, 0, 0, 0, VK_PRIOR, 0, 0, 0, 0},  // １ページ上へ
        {33392, 1, 0, 0, VK_OEM_6, 0, 0, 0, 0},  // 対応する括弧へ
        {33357, 1, 1, 0, 'V', 0, 0, 0, 0},  // 貼り付けを回数指定
        {33271, 1, 1, 0, 'C', 1, 1, 0, 'Q'},  // 引用付きコピー
        {33199, 1, 1, 0, 'C', 1, 1, 0, 'P'},  // ファイルパスをクリップボードへ
        {33278, 1, 1, 0, 'C', 1, 1, 0, 'F'},  // ファイル名をクリップボードへ
        {33399, 1, 1, 0, 'Z', 0, 0, 0, 0},  // 最後に閉じたファイル
        {32991, 1, 1, 0, 'N', 0, 0, 0, 0},  // 前回開いていたファイル
        {33151, 0, 0, 0, VK_F5, 0, 0, 0, 0},  // 自動識別
        {33181, 1, 1, 0, 'S', 0, 0, 0, 0},  // すべて上書き保存
        {32826, 1, 1, 0, 'H', 0, 0, 0, 0},  // フォルダを指定して置換
        {32824, 1, 1, 0, 'F', 0, 0, 0, 0},  // フォルダを指定して検索
        {32832, 0, 0, 0, VK_F8, 0, 0, 0, 0},  // 次の場所へ移動
        {32836, 0, 0, 0, VK_F7, 0, 0, 0, 0},  // 前の場所へ移動
        {32836, 1, 0, 0, VK_F8, 0, 0, 0, 0},  // 前の場所へ移動
        {33039, 1, 0, 0, 'G', 0, 0, 0, 0},  // ジャンプ
        {32809, 0, 0, 0, VK_F3, 0, 0, 0, 0},  // 次を検索
        {32808, 0, 1, 0, VK_F3, 0, 0, 0, 0},  // 前を検索
        {32817, 1, 0, 0, 'H', 0, 0, 0, 0},  // 置換
        {32817, 1, 0, 0, 'R', 0, 0, 0, 0},  // 置換
        {32791, 1, 0, 0, 'F', 0, 0, 0, 0},  // 検索
        {33063, 1, 1, 0, 'T', 0, 0, 0, 0},  // タグファイルの作成・削除
        {33284, 0, 0, 0, VK_F10, 0, 0, 0, 0},  // タグジャンプ
        {33069, 1, 1, 0, VK_F12, 0, 0, 0, 0},  // 全ての定義・宣言位置よりタグジャンプ
        {33062, 1, 0, 0, VK_F12, 0, 0, 0, 0},  // 宣言位置へタグジャンプ
        {33061, 0, 0, 0, VK_F12, 0, 0, 0, 0},  // 定義・宣言位置へタグジャンプ
        {32810, 1, 0, 0, VK_F3, 0, 0, 0, 0},  // 単語で次を検索
        {32811, 1, 1, 0, VK_F3, 0, 0, 0, 0},  // 単語で前を検索
        {33388, 0, 0, 1, VK_RETURN, 0, 0, 0, 0},  // 入力補完
        {32789, 1, 1, 0, 'P', 0, 0, 0, 0},  // マクロの実行
        {32788, 1, 1, 0, 'R', 0, 0, 0, 0},  // マクロの記録
        {33193, 1, 1, 0, '1', 0, 0, 0, 0},  // 通常
        {33194, 1, 1, 0, '2', 0, 0, 0, 0},  // CSV（カンマ区切り）
        {33195, 1, 1, 0, '3', 0, 0, 0, 0},  // TSV（タブ区切り）
        {33049, 1, 0, 0, VK_NUMPAD0, 0, 0, 0, 0},  // フォントを戻す
        {33046, 1, 0, 0, VK_ADD, 0, 0, 0, 0},  // フォントを拡大
        {33047, 1, 0, 0, VK_SUBTRACT, 0, 0, 0, 0},  // フォントを縮小
        {33285, 0, 0, 0, VK_F11, 0, 0, 0, 0},  // 全画面表示
        {33135, 0, 0, 0, VK_F9, 0, 0, 0, 0},  // タスクトレイに入れる
        {33210, 1, 0, 0, '1', 0, 0, 0, 0},  // なし
        {33211, 1, 0, 0, '2', 0, 0, 0, 0},  // 固定幅
        {33212, 1, 0, 0, '3', 0, 0, 0, 0},  // ウィンドウ幅
        {33309, 1, 0, 0, '4', 0, 0, 0, 0},  // WEBプレビュー
        {33186, 0, 0, 0, VK_F6, 0, 0, 0, 0},  // 上下分割
        {33187, 1, 0, 0, VK_F6, 0, 0, 0, 0},  // 左右分割
        {33291, 0, 0, 1, 'N', 0, 0, 0, 0},  // 新しいフレームを開く
        {33024, 1, 0, 0, VK_PRIOR, 0, 0, 0, 0},  // 左のタブ
        {33026, 1, 0, 0, VK_NEXT, 0, 0, 0, 0},  // 右のタブ
        {33275, 1, 0, 0, 'B', 0, 0, 0, 0},  // お気に入りの整理
        {33944, 1, 0, 0, VK_OEM_COMMA, 0, 0, 0, 0},  // 検索バーへ
        {34250, 1, 0, 0, VK_OEM_1, 0, 0, 0, 'E'},  // エクスプローラパネルへ
        {34251, 1, 0, 0, VK_OEM_1, 0, 0, 0, 'F'},  // お気に入りパネルへ
        {34252, 1, 0, 0, VK_OEM_1, 0, 0, 0, 'O'},  // アウトラインパネルへ
        {34253, 1, 0, 0, VK_OEM_1, 0, 0, 0, 'M'},  // マクロパネルへ
        {34254, 1, 0, 0, VK_OEM_1, 0, 0, 0, 'C'},  // クリップボードパネルへ
        {36051, 1, 0, 0, VK_OEM_1, 0, 0, 0, 'T'},  // タブ履歴パネルへ
        {34270, 1, 0, 0, VK_OEM_1, 0, 0, 0, 'V'},  // コードビューへ
        {36001, 1, 1, 0, 'O', 0, 0, 0, 0},  // 履歴から開く
};

// The find dialogs translate these keys; the word searches act as find next and previous there.
const int kFindCommands[] = {32791, 32817, 32809, 32808, 32810, 32811, 32824, 32826};

// The most records read from one file. A larger stored count is cut to this, which also bounds the
// buffer: 59,994 bytes for records of 6 bytes.
const size_t kMaxRecords = 9999;

// Returns null for an empty list without calling Windows, so a null table means that there is
// nothing to translate or that creation failed. The caller owns the handle.
HACCEL MakeAccel(std::vector<ACCEL>& list)
{
    if (list.empty())
        return nullptr;
    return CreateAcceleratorTableW(list.data(), static_cast<int>(list.size()));
}

// The cmd field is 16 bits wide, so only the low 16 bits of the command are kept; the default
// commands all fit.
ACCEL MakeStroke(uint8_t ctrl, uint8_t shift, uint8_t alt, uint16_t key, UINT command)
{
    ACCEL a;
    a.fVirt = CQVAccelItem::MakeVirt(ctrl, shift, alt);
    a.key = key;
    a.cmd = static_cast<WORD>(command);
    return a;
}

// Gives the text of one key without modifiers, falling back to its code for keys it has no name
// for.
std::wstring KeyName(UINT key)
{
    // These virtual-key codes equal their ASCII characters, so the code is itself the text.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::wstring(1, static_cast<wchar_t>(key));
    // Function keys have consecutive codes: VK_F12 is 11 above VK_F1, which gives F12.
    if (key >= VK_F1 && key <= VK_F24)
        return L"F" + std::to_wstring(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return L"Num " + std::to_wstring(key - VK_NUMPAD0);
    switch (key) {
    case VK_BACK: return L"BackSpace";
    case VK_TAB: return L"Tab";
    case VK_RETURN: return L"Enter";
    case VK_ESCAPE: return L"Esc";
    case VK_SPACE: return L"Space";
    case VK_PRIOR: return L"PageUp";
    case VK_NEXT: return L"PageDown";
    case VK_END: return L"End";
    case VK_HOME: return L"Home";
    case VK_LEFT: return L"Left";
    case VK_UP: return L"Up";
    case VK_RIGHT: return L"Right";
    case VK_DOWN: return L"Down";
    case VK_INSERT: return L"Insert";
    case VK_DELETE: return L"Delete";
    case VK_ADD: return L"Num +";
    case VK_SUBTRACT: return L"Num -";
    case VK_MULTIPLY: return L"Num *";
    case VK_DIVIDE: return L"Num /";
    // The VK_OEM names follow the Japanese keyboard layout, where VK_OEM_1 is the colon key and
    // VK_OEM_PLUS the semicolon key. On a US layout the same codes belong to other characters.
    case VK_OEM_1: return L":";
    case VK_OEM_PLUS: return L";";
    case VK_OEM_COMMA: return L",";
    case VK_OEM_MINUS: return L"-";
    case VK_OEM_PERIOD: return L".";
    case VK_OEM_2: return L"/";
    case VK_OEM_3: return L"@";
    case VK_OEM_4: return L"[";
    case VK_OEM_5: return L"\\";
    case VK_OEM_6: return L"]";
    case VK_OEM_7: return L"^";
    case VK_OEM_102: return L"_";
    default: break;
    }
    // Other keys are shown by their code, as 0x5D for VK_APPS.
    return FormatText(L"0x%02X", key);
}

}  // namespace

BYTE CQVAccelItem::MakeVirt(uint8_t ctrl, uint8_t shift, uint8_t alt)
{
    // FVIRTKEY is set for every stroke because the keys are virtual-key codes; without it Windows
    // would take key as a character code. Ctrl+Shift gives 1 + 8 + 4 = 13.
    BYTE v = FVIRTKEY;
    if (ctrl)
        v |= FCONTROL;
    if (shift)
        v |= FSHIFT;
    if (alt)
        v |= FALT;
    return v;
}

// Compares the keys alone, not the command. The negations reduce each modifier to true or false,
// so any two nonzero values count as equal. Both strokes must agree: Ctrl+K by itself differs from
// Ctrl+K, Ctrl+N.
bool CQVAccelItem::IsSameKeys(const CQVAccelItem& o) const
{
    return key1 == o.key1 && key2 == o.key2 && !ctrl1 == !o.ctrl1 && !shift1 == !o.shift1 &&
           !alt1 == !o.alt1 && !ctrl2 == !o.ctrl2 && !shift2 == !o.shift2 && !alt2 == !o.alt2;
}

// The modifiers come in a fixed order, so the same stroke always reads the same, as in
// Ctrl+Shift+F2.
std::wstring CQVAccelItem::GetStrokeText(bool ctrl, bool shift, bool alt, UINT key)
{
    std::wstring text;
    if (ctrl)
        text += L"Ctrl+";
    if (shift)
        text += L"Shift+";
    if (alt)
        text += L"Alt+";
    return text + KeyName(key);
}

// Joins two strokes with a comma, as in Ctrl+K, Ctrl+N. An item without a first key gives an empty
// text, whatever its other fields hold.
std::wstring CQVAccelItem::GetText() const
{
    if (!key1)
        return std::wstring();
    std::wstring text = GetStrokeText(ctrl1, shift1, alt1, key1);
    if (key2)
        text += L", " + GetStrokeText(ctrl2, shift2, alt2, key2);
    return text;
}

// Returns a new list in the order of kDefaults, which the caller may change freely.
std::vector<CQVAccelItem> GetDefaultAccelItems()
{
    std::vector<CQVAccelItem> items;
    for (const DefaultRow& r : kDefaults) {
        CQVAccelItem i;
        i.command = r.command;
        i.ctrl1 = r.ctrl1;
        i.shift1 = r.shift1;
        i.alt1 = r.alt1;
        i.key1 = r.key1;
        i.ctrl2 = r.ctrl2;
        i.shift2 = r.shift2;
        i.alt2 = r.alt2;
        i.key2 = r.key2;
        items.push_back(i);
    }
    return items;
}

// Handles obtained from this table stop being valid here.
CQVAccelTable::~CQVAccelTable()
{
    DestroyAccelerators();
}

// Reads the format that holds both strokes. On failure the items are as they were, so the caller
// can go on to LoadLegacy or the defaults.
HRESULT CQVAccelTable::Load()
{
    return LoadFile(GetSettingsFolder() + L"accelerator2.dat");
}

// Reads the format with one stroke per record. Like Load, it adds to the items already there and
// does not replace them.
HRESULT CQVAccelTable::LoadLegacy()
{
    return LoadLegacyFile(GetSettingsFolder() + L"accelerator.dat");
}

namespace {

// int32 count, then count records of recordSize bytes; false for a file that cannot be read
// whole (a truncated file would give half a table: the caller uses its fallbacks instead).
bool ReadRecords(const std::wstring& path, size_t recordSize, std::vector<unsigned char>& bytes, size_t& count)
{
    // Sharing is for reading only, so the open fails while another process holds the file open for
    // writing, and the file then counts as unreadable.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Closes the file on every return below. The test for INVALID_HANDLE_VALUE has to come first,
    // since that value is not null and would be passed to CloseHandle.
    std::unique_ptr<void, decltype(&CloseHandle)> owner(file, &CloseHandle);
    int32_t stored = 0;
    DWORD got = 0;
    // A negative count is refused before the cast to size_t, which would turn it into a huge
    // number.
    if (!ReadFile(file, &stored, sizeof stored, &got, nullptr) || got != sizeof stored || stored < 0)
        return false;
    count = static_cast<size_t>(stored) < kMaxRecords ? static_cast<size_t>(stored) : kMaxRecords;
    bytes.assign(count * recordSize, 0);
    DWORD size = static_cast<DWORD>(bytes.size());
    // A count of 0 is a valid file with no shortcuts and needs no second read. Otherwise every
    // byte asked for must arrive.
    return !size || (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
}

}  // namespace

// The file holds CQVAccelItem records exactly as they lie in memory, so changing that type's
// fields, their order or its padding changes the file format. Items are added only once the whole
// file has been read, so a failure adds none.
HRESULT CQVAccelTable::LoadFile(const std::wstring& path)
{
    std::vector<unsigned char> bytes;
    size_t count = 0;
    if (!ReadRecords(path, sizeof(CQVAccelItem), bytes, count))
        return E_FAIL;
    for (size_t i = 0; i < count; ++i) {
        CQVAccelItem item;
        // Copies the bytes into a real item instead of reading the buffer through a cast pointer.
        memcpy(&item, &bytes[i * sizeof item], sizeof item);
        m_items.push_back(item);
    }
    return S_OK;
}

// Takes each field from its byte offset, so the result does not depend on how ACCEL is laid out in
// memory. The record 09 00 43 00 22 E1 becomes Ctrl+C for command 57634.
HRESULT CQVAccelTable::LoadLegacyFile(const std::wstring& path)
{
    // Windows ACCEL records: fVirt, padding, key, cmd; each one a single-stroke binding.
    const size_t recordSize = 6;
    std::vector<unsigned char> bytes;
    size_t count = 0;
    if (!ReadRecords(path, recordSize, bytes, count))
        return E_FAIL;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* r = &bytes[i * recordSize];
        CQVAccelItem item;
        BYTE virt = r[0];
        // Low byte first: 43 00 is 0x0043, the key C.
        item.key1 = static_cast<uint16_t>(r[2] | (r[3] << 8));
        // The bytes are unsigned, so commands above 32767 stay positive: 22 E1 gives 0xE122, which
        // is 57634.
        item.command = static_cast<int32_t>(r[4] | (r[5] << 8));
        item.ctrl1 = (virt & FCONTROL) ? 1 : 0;
        item.shift1 = (virt & FSHIFT) ? 1 : 0;
        item.alt1 = (virt & FALT) ? 1 : 0;
        m_items.push_back(item);
    }
    return S_OK;
}

// Frees the tables but keeps the items, so Build can make the tables again from them.
void CQVAccelTable::DestroyAccelerators()
{
    if (m_hMain)
        DestroyAcceleratorTable(m_hMain);
    if (m_hFind)
        DestroyAcceleratorTable(m_hFind);
    for (auto& entry : m_secondStroke)
        if (entry.second)
            DestroyAcceleratorTable(entry.second);
    // The handles are reset so that a second call, such as the destructor's after this one, does
    // not free them twice.
    m_hMain = m_hFind = nullptr;
    m_secondStroke.clear();
    m_firstStroke.clear();
}

// Goes through the items once, sorting strokes into lists, and creates the tables at the end, when
// each list is complete.
void CQVAccelTable::Build()
{
    // The old tables go first, so handles fetched before a Build must be fetched again after it.
    DestroyAccelerators();
    std::vector<ACCEL> mainList, findList;
    // First stroke (key << 16 | fVirt) -> placeholder id and its second strokes.
    std::map<uint32_t, std::pair<UINT, std::vector<ACCEL>>> seconds;
    UINT n = 0;
    for (const CQVAccelItem& item : m_items) {
        // An item without a first key is a command with no shortcut.
        if (!item.key1)
            continue;
        // For a two-stroke item the command set here is replaced by the placeholder below.
        ACCEL first = MakeStroke(item.ctrl1, item.shift1, item.alt1, item.key1, static_cast<UINT>(item.command));
        if (!item.key2) {
            mainList.push_back(first);
            // Only single strokes get this far, so two-stroke shortcuts of the find commands do
            // not work in the find dialogs.
            for (int find : kFindCommands) {
                if (item.command == find) {
                    ACCEL f = first;
                    // With the defaults, Ctrl+F3 runs 32810 from the main table but 32809 from the
                    // find table, and Ctrl+Shift+F3 runs 32811 and 32808.
                    f.cmd = static_cast<WORD>(find == 32810 ? 32809 : find == 32811 ? 32808 : find);
                    findList.push_back(f);
                }
            }
            continue;
        }
        // The modifiers are part of the key, so the same letter with other modifiers opens its own
        // set of second strokes. Ctrl+K gives 0x004B0009.
        uint32_t key = (static_cast<uint32_t>(first.key) << 16) | first.fVirt;
        auto it = seconds.find(key);
        if (it == seconds.end()) {
            // Only a new first stroke needs an id. When the ids have run out, two-stroke items
            // whose first stroke is already known are still added.
            if (QV_ACCEL_STROKE_ID_FIRST + n > QV_ACCEL_STROKE_ID_LAST)
                continue;   // the frame dispatches only so many first strokes
            // Ids are given in the order in which first strokes appear in the items. With the
            // defaults, Ctrl+K gets the first id, Ctrl+Shift+C the second and Ctrl with VK_OEM_1
            // the third.
            UINT placeholder = QV_ACCEL_STROKE_ID_FIRST + n++;
            first.cmd = static_cast<WORD>(placeholder);
            // Entered once per first stroke, however many second strokes follow it.
            mainList.push_back(first);
            m_firstStroke[placeholder] = first;
            it = seconds.emplace(key, std::make_pair(placeholder, std::vector<ACCEL>())).first;
        }
        it->second.second.push_back(
            MakeStroke(item.ctrl2, item.shift2, item.alt2, item.key2, static_cast<UINT>(item.command)));
    }
    m_hMain = MakeAccel(mainList);
    // Stored by placeholder rather than by keys, because the placeholder is the command that the
    // main table yields when the first stroke is pressed.
    for (auto& entry : seconds)
        m_secondStroke[entry.second.first] = MakeAccel(entry.second.second);
    m_hFind = MakeAccel(findList);
}

// Returns null for an id that Build did not assign. The table still belongs to this object: the
// caller must not destroy it, nor use it after the next Build.
HACCEL CQVAccelTable::GetSecondStrokeAccel(UINT placeholder) const
{
    auto it = m_secondStroke.find(placeholder);
    return it == m_secondStroke.end() ? nullptr : it->second;
}

// Lets a caller that has only the placeholder learn which keys were pressed. The cmd of the result
// is the placeholder itself, not a real command, and stroke is left unchanged when the result is
// false.
bool CQVAccelTable::GetFirstStroke(UINT placeholder, ACCEL& stroke) const
{
    auto it = m_firstStroke.find(placeholder);
    if (it == m_firstStroke.end())
        return false;
    stroke = it->second;
    return true;
}

// Finds which item already uses these keys; the command in keys is ignored. The result points into
// m_items, so it should not be held while the items change. Items without a first key are not
// skipped, so empty keys can match an unbound item.
const CQVAccelItem* CQVAccelTable::FindBinding(const CQVAccelItem& keys) const
{
    for (const CQVAccelItem& item : m_items)
        if (item.IsSameKeys(keys))
            return &item;
    return nullptr;
}

// Returns the first item of the command that has a key. Later shortcuts for the same command are
// not reported, so the order of the items decides which one is found. Null means that the command
// has no shortcut.
const CQVAccelItem* CQVAccelTable::FindCommand(int command) const
{
    for (const CQVAccelItem& item : m_items)
        if (item.command == command && item.key1)
            return &item;
    return nullptr;
}
