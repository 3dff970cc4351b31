// CQVAccelTable: a main frame's keyboard shortcuts, their files and the accelerator tables built
// from them.
#include "settings/CQVAccelTable.h"

#include <shlwapi.h>
#include <algorithm>
#include <cstring>
#include <set>
#include "base/CustomFileIO.h"
#include "base/Folders.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "platform/WideFormat.h"
#include "resources/MenuIds.h"
#include "settings/AccelKeyText.h"
#include "text/CQVTextFileLines.h"

namespace {

// A built-in binding as two strokes, each with three modifier flags and a virtual key. A key2 of 0
// makes it a single stroke; {33011, 1, 0, 0, 'K', 1, 0, 0, 'N'} is Ctrl+K followed by Ctrl+N.
struct DefaultRow {
    int command;
    uint8_t ctrl1, shift1, alt1;
    uint16_t key1;
    uint8_t ctrl2, shift2, alt2;
    uint16_t key2;
};

// The order of the rows counts. FindCommand answers the first binding of a command, so with these
// rows 57634 is shown with Ctrl+C and not Ctrl+Insert. SaveTo compares position by position and
// keeps no file for an unchanged set, so users without a file get whatever these rows say.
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

// Used for the find dialogs' table only: 32810 becomes 32809 and 32811 becomes 32808, while the
// main table keeps the ids as bound.
int FindDialogCommand(int command)
{
    return command == 32810 ? 32809 : command == 32811 ? 32808 : command;
}

bool IsFindCommand(int command)
{
    for (int find : kFindCommands)
        if (command == find)
            return true;
    return false;
}

// Holds whole CQVAccelItem records, two strokes each. The legacy file below has single strokes
// only and is tried when this one does not load.
const wchar_t kAccelFileName[] = L"accelerator2.dat";
const wchar_t kLegacyAccelFileName[] = L"accelerator.dat";
const wchar_t kAccelExportTag[] = L";Vemo Accel Format";
// One byte of fVirt, one of padding, then two bytes each for key and cmd. LoadLegacyFile decodes
// by these offsets.
const size_t kLegacyAccelRecordSize = 6;

// int32 count, then count records of recordSize bytes. False for a file that cannot be read, one
// shorter than its count says (half a table would be worse than the fallbacks), or a count past
// what a table may hold; bytes beyond the records are not looked at.
bool ReadAccelRecords(const std::wstring& path, size_t recordSize, std::vector<uint8_t>& records, size_t& count)
{
    std::vector<uint8_t> data;
    // The count, a full table of records and 4096 bytes to spare, so a full table with some
    // trailing bytes still fits the bound.
    const size_t maxBytes = 4 + QV_ACCEL_MAX_BINDINGS * recordSize + 4096;
    if (!ReadWholeFile(path, data, maxBytes) || data.size() < 4)
        return false;
    int32_t stored = 0;
    memcpy(&stored, data.data(), sizeof stored);
    // The sign is tested before the casts, since a negative count would turn into a huge size_t.
    // Dividing the bytes present avoids an overflowing product: 22 bytes with 6-byte records give
    // (22 - 4) / 6 = 3, so a count of 3 passes and 4 is refused.
    if (stored < 0 || static_cast<size_t>(stored) > QV_ACCEL_MAX_BINDINGS ||
        static_cast<size_t>(stored) > (data.size() - 4) / recordSize)
        return false;
    count = static_cast<size_t>(stored);
    records.assign(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(count * recordSize));
    return true;
}

// The menu whose captions the ".acc" comment lines carry, loaded once for a whole export.
class AccelCaptionMenu {
public:
    // A menu that fails to load leaves m_menu null. Caption then answers empty texts and the
    // export still goes through.
    AccelCaptionMenu() : m_menu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_MENU_FULL))) {}
    ~AccelCaptionMenu()
    {
        if (m_menu)
            DestroyMenu(m_menu);
    }
    AccelCaptionMenu(const AccelCaptionMenu&) = delete;
    AccelCaptionMenu& operator=(const AccelCaptionMenu&) = delete;
    std::wstring Caption(int32_t command) const
    {
        return m_menu && command > 0 ? GetMenuCommandText(m_menu, static_cast<UINT>(command), MF_BYCOMMAND)
                                     : std::wstring();
    }

private:
    HMENU m_menu;
};

}  // namespace

// FVIRTKEY is part of every result, and any nonzero flag byte counts as held. Ctrl+Shift gives
// FVIRTKEY | FCONTROL | FSHIFT = 0x01 | 0x08 | 0x04 = 0x0D.
BYTE QV_ACCEL_STROKE::GetVirt() const
{
    BYTE v = FVIRTKEY;
    if (ctrl)
        v |= FCONTROL;
    if (shift)
        v |= FSHIFT;
    if (alt)
        v |= FALT;
    return v;
}

ACCEL QV_ACCEL_STROKE::ToAccel(UINT command) const
{
    ACCEL a;
    a.fVirt = GetVirt();
    a.key = key;
    // The id is cut to 16 bits here, so Build passes only commands that IsAccelCommandInRange
    // accepts. Callers that just want the key's text pass 0.
    a.cmd = static_cast<WORD>(command);
    return a;
}

// The modifiers become plain 0 or 1 and the other fVirt bits are not kept; GetVirt puts FVIRTKEY
// back for every stroke. The command is left to the caller.
QV_ACCEL_STROKE QV_ACCEL_STROKE::FromAccel(const ACCEL& accel)
{
    QV_ACCEL_STROKE s;
    s.ctrl = (accel.fVirt & FCONTROL) ? 1 : 0;
    s.shift = (accel.fVirt & FSHIFT) ? 1 : 0;
    s.alt = (accel.fVirt & FALT) ? 1 : 0;
    s.key = accel.key;
    return s;
}

bool QV_ACCEL_STROKE::IsSameKey(const QV_ACCEL_STROKE& o) const
{
    // The negations compare the flags as truth values. LoadFile copies the flag bytes unchecked,
    // so a 1 and a 2 must both mean that the modifier is held.
    return key == o.key && !ctrl == !o.ctrl && !shift == !o.shift && !alt == !o.alt;
}

bool QV_ACCEL_STROKE::IsIdentical(const QV_ACCEL_STROKE& o) const
{
    // Stricter than IsSameKey: the flag bytes themselves must match, so 1 and 2 differ here. This
    // is the comparison for finding changes, not for finding keys.
    return key == o.key && ctrl == o.ctrl && shift == o.shift && alt == o.alt;
}

bool CQVAccelItem::IsSameKeys(const CQVAccelItem& o) const
{
    // The command plays no part, so two commands bound to the same keys match. For single strokes
    // the second strokes are compared as well, both with key 0.
    return first.IsSameKey(o.first) && second.IsSameKey(o.second);
}

bool CQVAccelItem::IsIdentical(const CQVAccelItem& o) const
{
    return command == o.command && first.IsIdentical(o.first) && second.IsIdentical(o.second);
}

// Position matters: the same bindings in another order count as different. That suits saving,
// because the order decides which binding FindCommand and FindBinding answer first.
bool AreIdenticalAccelItems(const CQVAccelItems& a, const CQVAccelItems& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].IsIdentical(b[i]))
            return false;
    return true;
}

// A three-way merge: base is the common starting point, mine and saved are two sets changed from
// it. Removals on either side hold, and additions of both are kept unless their keys clash, where
// mine wins. With base {A, B}, mine {A, C} and saved {A, B, D}, B goes, D stays and C is added,
// giving {A, D, C}.
CQVAccelItems MergeAccelItems(const CQVAccelItems& base, const CQVAccelItems& mine, const CQVAccelItems& saved)
{
    auto holds = [](const CQVAccelItems& items, const CQVAccelItem& item) {
        return std::any_of(items.begin(), items.end(), [&](const CQVAccelItem& i) { return i.IsIdentical(item); });
    };
    CQVAccelItems merged;
    for (const CQVAccelItem& item : saved) {
        // An item that base lacks was added on the saved side and stays. One that base had stays
        // only if mine still has it, otherwise mine removed it.
        if (!holds(base, item) || holds(mine, item))
            merged.push_back(item);
    }
    for (const CQVAccelItem& item : mine) {
        // Items shared with base were settled by the loop above. Adding them here would bring back
        // what the saved side removed.
        if (holds(base, item))
            continue;
        merged.erase(std::remove_if(merged.begin(), merged.end(),
                                    [&](const CQVAccelItem& m) {
                                        // A clash is the same keys, or a single stroke against a
                                        // pair that begins with it: a new Ctrl+K displaces Ctrl+K,
                                        // Ctrl+N. Two pairs with the same first stroke but
                                        // different second ones live side by side. Items of mine
                                        // added earlier in this loop are tested too, so the later
                                        // one wins.
                                        return m.IsSameKeys(item) ||
                                               (m.first.IsSameKey(item.first) &&
                                                (m.GetStrokeCount() == 1 || item.GetStrokeCount() == 1));
                                    }),
                     merged.end());
        merged.push_back(item);
    }
    return merged;
}

CQVAccelItems GetDefaultAccelItems()
{
    CQVAccelItems items;
    for (const DefaultRow& r : kDefaults) {
        // A row with command 0 would end the list, and the limit keeps the defaults within what
        // ReadAccelRecords accepts back.
        if (!r.command || items.size() >= QV_ACCEL_MAX_BINDINGS)
            break;
        CQVAccelItem i;
        i.command = r.command;
        i.first.ctrl = r.ctrl1;
        i.first.shift = r.shift1;
        i.first.alt = r.alt1;
        i.first.key = r.key1;
        i.second.ctrl = r.ctrl2;
        i.second.shift = r.shift2;
        i.second.alt = r.alt2;
        i.second.key = r.key2;
        items.push_back(i);
    }
    return items;
}

namespace {

// Whether Build hands the binding a placeholder of its first stroke.
bool TakesFirstStroke(const CQVAccelItem& item)
{
    return item.GetStrokeCount() == 2 && IsAccelCommandInRange(item.command);
}

// The key goes in the high 16 bits and fVirt in the low ones, so Ctrl+K is 0x004B0009. Going
// through GetVirt makes differing nonzero flag bytes the same stroke. Build forms its map key the
// same way, and the two must agree for the limit to count right.
uint32_t FirstStrokeKey(const CQVAccelItem& item)
{
    return (static_cast<uint32_t>(item.first.key) << 16) | item.first.GetVirt();
}

}  // namespace

// Counts placeholders and not pairs: Ctrl+K, Ctrl+N and Ctrl+K, Ctrl+P need one between them.
// Single strokes and commands out of range need none.
size_t CountFirstStrokes(const CQVAccelItems& items)
{
    std::set<uint32_t> seen;
    for (const CQVAccelItem& item : items)
        if (TakesFirstStroke(item))
            seen.insert(FirstStrokeKey(item));
    return seen.size();
}

// First come, first kept, in list order. Once the limit is reached, a pair with a new first stroke
// is taken out, while pairs that share a kept first stroke and all single strokes stay. The items
// taken out are appended to dropped, which is not cleared first, and their number is returned.
size_t DropFirstStrokesPastLimit(CQVAccelItems& items, CQVAccelItems* dropped)
{
    std::set<uint32_t> seen;
    CQVAccelItems kept;
    kept.reserve(items.size());
    size_t count = 0;
    for (const CQVAccelItem& item : items) {
        if (TakesFirstStroke(item) && !seen.count(FirstStrokeKey(item))) {
            if (seen.size() >= QV_ACCEL_MAX_FIRST_STROKES) {
                ++count;
                if (dropped)
                    dropped->push_back(item);
                continue;
            }
            seen.insert(FirstStrokeKey(item));
        }
        kept.push_back(item);
    }
    items.swap(kept);
    return count;
}

bool IsAccelCommandInRange(int32_t command)
{
    // A wider id would reach the frame cut to 16 bits as some other command, and a placeholder
    // id as a first stroke.
    return command >= 0 && command <= 0xFFFF &&
           !(static_cast<UINT>(command) >= QV_ACCEL_STROKE_ID_FIRST && static_cast<UINT>(command) <= QV_ACCEL_STROKE_ID_LAST);
}

// An empty list gives a null handle without a call to the system. The list is emptied so that it
// can be filled again, and the caller has to destroy the handle.
HACCEL CreateAccelTable(std::vector<ACCEL>& list)
{
    HACCEL accel = list.empty() ? nullptr : CreateAcceleratorTableW(list.data(), static_cast<int>(list.size()));
    list.clear();
    return accel;
}

CQVAccelTable::~CQVAccelTable()
{
    DestroyAccelerators();
}

HRESULT CQVAccelTable::Load()
{
    return LoadFile(GetSettingsFolder() + kAccelFileName);
}

HRESULT CQVAccelTable::LoadLegacy()
{
    return LoadLegacyFile(GetSettingsFolder() + kLegacyAccelFileName);
}

// Joins the loaded items to those already held. It neither marks the table as modified nor builds
// the accelerators, so a Build has to follow before the keys work.
HRESULT CQVAccelTable::AppendLoaded(const CQVAccelItems& loaded)
{
    // Refused before anything is touched, so a load that fails leaves the table as it was.
    if (m_items.size() + loaded.size() > QV_ACCEL_MAX_BINDINGS)
        return E_FAIL;
    CQVAccelItems all = m_items;
    all.insert(all.end(), loaded.begin(), loaded.end());
    // A file written before the limit was kept on assigning keeps everything else it holds; the
    // keys left out are kept aside, written back with the rest and told to the user.
    CQVAccelItems leftOut;
    // Run over the old and new items together, since first strokes that the table already holds
    // use up the same limit.
    DropFirstStrokesPastLimit(all, &leftOut);
    m_items.swap(all);
    m_leftOut.insert(m_leftOut.end(), leftOut.begin(), leftOut.end());
    return S_OK;
}

HRESULT CQVAccelTable::LoadFile(const std::wstring& path)
{
    std::vector<uint8_t> records;
    size_t count = 0;
    if (!ReadAccelRecords(path, sizeof(CQVAccelItem), records, count))
        return E_FAIL;
    // The records are the in-memory bytes of CQVAccelItem, so the layout of that struct is the
    // file format. Reordering, resizing or adding a field would make existing files read wrongly.
    CQVAccelItems loaded(count);
    if (count)
        memcpy(loaded.data(), records.data(), count * sizeof(CQVAccelItem));
    return AppendLoaded(loaded);
}

HRESULT CQVAccelTable::LoadLegacyFile(const std::wstring& path)
{
    // Windows ACCEL records: fVirt, padding, key, cmd; each one a single-stroke binding.
    std::vector<uint8_t> records;
    size_t count = 0;
    if (!ReadAccelRecords(path, kLegacyAccelRecordSize, records, count))
        return E_FAIL;
    CQVAccelItems loaded;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = &records[i * kLegacyAccelRecordSize];
        ACCEL accel;
        accel.fVirt = r[0];
        // The low byte comes first and r[1], the padding, is skipped. The bytes 0x4B 0x00 give
        // 0x004B, the key K.
        accel.key = static_cast<WORD>(r[2] | (r[3] << 8));
        CQVAccelItem item;
        item.first = QV_ACCEL_STROKE::FromAccel(accel);
        // Put together as unsigned, so ids above 0x7FFF stay positive: 0x22 0xE1 gives 0xE122,
        // which is 57634.
        item.command = static_cast<int32_t>(r[4] | (r[5] << 8));
        loaded.push_back(item);
    }
    return AppendLoaded(loaded);
}

// Replaces both lists. m_leftOut is cleared first because DropFirstStrokesPastLimit only appends
// to it. There is no Build here and m_modified stays as it is.
void CQVAccelTable::TakeItems(const CQVAccelItems& items)
{
    m_items = items;
    m_leftOut.clear();
    DropFirstStrokesPastLimit(m_items, &m_leftOut);
}

// The items in use come first, then those kept aside. SaveTo writes the same order, so a list read
// back with ReadSavedItems can be compared with this one by position.
CQVAccelItems CQVAccelTable::GetAllItems() const
{
    CQVAccelItems all = m_items;
    all.insert(all.end(), m_leftOut.begin(), m_leftOut.end());
    return all;
}

void CQVAccelTable::LoadSaved(const std::wstring& folder)
{
    // Loading appends, so the table has to be emptied first. A file that fails adds nothing, and
    // the next source in the chain starts from the same empty table.
    RemoveAll();
    if (FAILED(LoadFile(folder + kAccelFileName)) && FAILED(LoadLegacyFile(folder + kLegacyAccelFileName)))
        ResetToDefault();
}

namespace {

// Nothing by that name in a folder that is there. A folder that is gone (a removed stick, a
// renamed folder) says nothing about the keys it held: it is a read that failed.
bool IsAbsent(const std::wstring& path)
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    // A missing folder reports ERROR_PATH_NOT_FOUND instead, and so does not count as absence.
    return GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

// Unlike LoadSaved, this does not fall back when a file is there but cannot be read: it returns
// false and leaves items untouched. The legacy file is tried only when the newer one is absent,
// and the defaults are given only when both are. A caller thus never takes the defaults for the
// user's saved keys.
bool CQVAccelTable::ReadSavedItems(const std::wstring& folder, CQVAccelItems& items)
{
    CQVAccelTable saved(1);
    const std::wstring path = folder + kAccelFileName, legacy = folder + kLegacyAccelFileName;
    if (SUCCEEDED(saved.LoadFile(path))) {
        items = saved.GetAllItems();
        return true;
    }
    if (!IsAbsent(path))
        return false;
    if (SUCCEEDED(saved.LoadLegacyFile(legacy))) {
        items = saved.GetAllItems();
        return true;
    }
    if (!IsAbsent(legacy))
        return false;
    items = GetDefaultAccelItems();
    return true;
}

HRESULT CQVAccelTable::Save()
{
    return SaveTo(GetSettingsFolder());
}

HRESULT CQVAccelTable::SaveTo(const std::wstring& folder)
{
    const std::wstring path = folder + kAccelFileName;
    // Keys left out at loading go back to the file after the others, so that saving loses none.
    CQVAccelItems all = m_items;
    all.insert(all.end(), m_leftOut.begin(), m_leftOut.end());
    if (AreIdenticalAccelItems(all, GetDefaultAccelItems())) {
        // No file stands for the defaults; one left behind would bring the old bindings back.
        if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return E_FAIL;
    } else {
        // The layout that ReadAccelRecords expects: the count, then the raw records. A table
        // without bindings is written as four zero bytes, so it loads as empty and does not fall
        // back to the defaults.
        std::vector<uint8_t> data(4 + all.size() * sizeof(CQVAccelItem));
        int32_t count = static_cast<int32_t>(all.size());
        memcpy(data.data(), &count, sizeof count);
        if (!all.empty())
            memcpy(&data[4], all.data(), all.size() * sizeof(CQVAccelItem));
        if (!ReplaceFileContents(path, data.data(), data.size()))
            return E_FAIL;
    }
    // The older file is kept under another name, so that it is not read again in place of these;
    // one left in place would bring its keys back at the next start, so that is a failed save.
    const std::wstring legacy = folder + kLegacyAccelFileName;
    // Done last, so that a failed write above leaves the legacy file in place with its keys.
    // Having no legacy file is the usual case and no error.
    if (!MoveFileExW(legacy.c_str(), (legacy + L".bak").c_str(), MOVEFILE_REPLACE_EXISTING) &&
        GetLastError() != ERROR_FILE_NOT_FOUND)
        return E_FAIL;
    return S_OK;
}

HRESULT CQVAccelTable::Export(const std::wstring& path) const
{
    // The keys kept aside go too, after the others: read back, they are set aside again, so a
    // copy of the keys loses none of them.
    const CQVAccelItems all = GetAllItems();
    AccelCaptionMenu menu;
    std::vector<std::wstring> lines;
    // One header line, then a caption line and a data line for each binding.
    lines.reserve(1 + 2 * all.size());
    lines.push_back(std::wstring(kAccelExportTag) + L"\t1");
    for (const CQVAccelItem& item : all) {
        lines.push_back(L";" + menu.Caption(item.command));
        // The fields are separated by tabs. On a layout that names the key Ctrl, 33011 on Ctrl+K,
        // Ctrl+N becomes "33011", "Ctrl+K" and "Ctrl+N"; a single stroke has no third field.
        std::wstring data = FormatText(L"%d\t", item.command) + GetAccelStrokeText(item.first.ToAccel(0));
        if (item.second.key)
            data += L"\t" + GetAccelStrokeText(item.second.ToAccel(0));
        lines.push_back(data);
    }
    return WriteTextLinesCp932(path, lines) ? S_OK : E_FAIL;
}

// The items are emptied at the start and filled only when the whole file has been read, so on
// failure the caller gets an empty list and never half of one. The reason goes to fault, which may
// be null.
bool CQVAccelTable::ReadExchange(const std::wstring& path, CQVAccelItems& items, QV_ACCEL_READ_FAULT* fault)
{
    QV_ACCEL_READ_FAULT ignored;
    QV_ACCEL_READ_FAULT& why = fault ? *fault : ignored;
    why = QV_ACCEL_READ_FAULT::none;
    items.clear();
    CQVTextFileLines lines;
    if (!lines.Open(path)) {
        why = QV_ACCEL_READ_FAULT::unreadable;
        return false;
    }
    // A file without the header line (an empty one too) is no exchange file: taking its empty
    // list would clear every binding.
    if (!ReadFormatTag(lines, kAccelExportTag)) {
        why = QV_ACCEL_READ_FAULT::notExchange;
        return false;
    }
    // The first ParseAccelStroke call fills this map and the later ones use it again, so the 256
    // key names are looked up once per file.
    CQVKeyNameMap keyNames;
    CQVAccelItems read;
    std::wstring line;
    while (lines.Next(line)) {
        if (!line.empty() && line[0] == L';')
            continue;
        std::vector<std::wstring> fields = SplitString(line, L'\t', 4);
        // Blank lines and lines without a tab are passed over and do not fail the file.
        if (fields.size() < 2)
            continue;
        // Tested before adding, so a file with exactly QV_ACCEL_MAX_BINDINGS bindings is accepted
        // and one more refuses all of it.
        if (read.size() >= QV_ACCEL_MAX_BINDINGS) {
            why = QV_ACCEL_READ_FAULT::tooMany;
            return false;
        }
        CQVAccelItem item;
        // Text that is not a number reads as command 0, and a key name that the map lacks reads as
        // key 0. The binding still enters the list; Build passes over one whose first key is 0.
        item.command = StrToIntW(fields[0].c_str());
        item.first = ParseAccelStroke(keyNames, fields[1]);
        if (fields.size() > 2)
            item.second = ParseAccelStroke(keyNames, fields[2]);
        read.push_back(item);
    }
    items.swap(read);
    return true;
}

// Answers which of the keys kept aside would be lost if items replaced the table's bindings. The
// comparison includes the command and the exact flag bytes.
CQVAccelItems CQVAccelTable::LeftOutMissingFrom(const CQVAccelItems& items) const
{
    CQVAccelItems missing;
    for (const CQVAccelItem& kept : m_leftOut)
        if (std::none_of(items.begin(), items.end(), [&](const CQVAccelItem& i) { return i.IsIdentical(kept); }))
            missing.push_back(kept);
    return missing;
}

// S_FALSE means that the list equals what the table holds: nothing is marked as modified and the
// handles stay. Otherwise the list replaces everything, including the keys kept aside, and the
// accelerators are built at once.
HRESULT CQVAccelTable::TakeImported(CQVAccelItems items)
{
    // Compared with the keys kept aside too: a file without them is a change, to be saved.
    if (AreIdenticalAccelItems(items, GetAllItems()))
        return S_FALSE;
    CQVAccelItems leftOut;
    DropFirstStrokesPastLimit(items, &leftOut);
    m_items.swap(items);
    m_leftOut.swap(leftOut);
    m_modified = 1;
    Build();
    return S_OK;
}

HRESULT CQVAccelTable::Import(const std::wstring& path)
{
    CQVAccelItems read;
    // A file that cannot be read ends here, with the table's bindings and handles as they were.
    if (!ReadExchange(path, read))
        return E_FAIL;
    return TakeImported(std::move(read));
}

// What goes depends on how much of keys is filled in. With a second stroke or a command, only the
// first matching binding is erased; with a first stroke alone, every binding that begins with it.
// Ctrl+K alone removes both Ctrl+K, Ctrl+N and Ctrl+K, Ctrl+P. The keys kept aside are not
// searched, and the handles stay the same until the next Build.
void CQVAccelTable::Remove(const CQVAccelItem& keys)
{
    if (!keys.first.key) {
        m_modified = 1;
        return;
    }
    if (keys.second.key || keys.command) {
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            // A command of 0 in keys stands for whichever command the keys are bound to.
            if (it->IsSameKeys(keys) && (!keys.command || it->command == keys.command)) {
                m_items.erase(it);
                m_modified = 1;
                return;
            }
        }
        return;
    }
    // A single stroke takes every binding that begins with it, the two-stroke ones too.
    for (auto it = m_items.begin(); it != m_items.end();)
        it = it->first.IsSameKey(keys.first) ? m_items.erase(it) : it + 1;
    m_modified = 1;
}

// Removes from both lists but returns only what came out of m_leftOut. The caller learns of
// removals from m_items only through m_modified.
CQVAccelItems CQVAccelTable::TakeKeys(const CQVAccelItem& keys)
{
    CQVAccelItems kept;
    if (!keys.first.key)
        return kept;
    // A pair takes only bindings with exactly its two strokes. A single stroke takes every binding
    // that begins with it, as neither can work beside the other.
    const auto taken = [&keys](const CQVAccelItem& item) {
        return keys.second.key ? item.IsSameKeys(keys) : item.first.IsSameKey(keys.first);
    };
    const size_t before = m_items.size();
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), taken), m_items.end());
    for (auto it = m_leftOut.begin(); it != m_leftOut.end();) {
        if (taken(*it)) {
            kept.push_back(*it);
            it = m_leftOut.erase(it);
        } else {
            ++it;
        }
    }
    if (m_items.size() != before || !kept.empty())
        m_modified = 1;
    return kept;
}

// For a pair about to be bound: a single stroke on the same first keys would compete with the
// placeholder in the main table, so it has to go. Other pairs with that first stroke stay. Returns
// how many bindings were removed, 0 when keys is not a pair.
size_t CQVAccelTable::RemoveShadowingStroke(const CQVAccelItem& keys)
{
    if (keys.GetStrokeCount() != 2)
        return 0;
    const size_t before = m_items.size();
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&keys](const CQVAccelItem& item) {
                                     return item.GetStrokeCount() == 1 && item.first.IsSameKey(keys.first);
                                 }),
                  m_items.end());
    if (m_items.size() != before)
        m_modified = 1;
    return before - m_items.size();
}

// The same test as RemoveShadowingStroke without the removal, so a caller can ask first. The
// pointer leads into m_items and holds only until that list changes.
const CQVAccelItem* CQVAccelTable::FindShadowingStroke(const CQVAccelItem& keys) const
{
    if (keys.GetStrokeCount() != 2)
        return nullptr;
    for (const CQVAccelItem& item : m_items)
        if (item.GetStrokeCount() == 1 && item.first.IsSameKey(keys.first))
            return &item;
    return nullptr;
}

// The opposite of RemoveShadowingStroke: here the single stroke stays and the pairs that begin
// with it go, from both lists. The removed pairs are returned.
CQVAccelItems CQVAccelTable::RemoveShadowedPairs()
{
    std::set<uint32_t> singles;
    // A single stroke with a command out of range is left out by Build, so it hides no pair and
    // must not cost one.
    for (const CQVAccelItem& item : m_items)
        if (item.GetStrokeCount() == 1 && IsAccelCommandInRange(item.command))
            singles.insert(FirstStrokeKey(item));
    CQVAccelItems removed;
    auto take = [&](CQVAccelItems& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const CQVAccelItem& item) {
                                      if (item.GetStrokeCount() != 2 || !singles.count(FirstStrokeKey(item)))
                                          return false;
                                      removed.push_back(item);
                                      return true;
                                  }),
                   list.end());
    };
    take(m_items);
    take(m_leftOut);
    if (!removed.empty())
        m_modified = 1;
    return removed;
}

// Returns 1 when the bindings already were the defaults, in which case the handles are kept, and 0
// after a rebuild. The table is marked as modified either way, and the keys kept aside are given
// up.
int CQVAccelTable::RestoreDefaults()
{
    m_modified = 1;
    m_leftOut.clear();
    CQVAccelItems previous;
    previous.swap(m_items);
    m_items = GetDefaultAccelItems();
    if (AreIdenticalAccelItems(m_items, previous))
        return 1;
    Build();
    return 0;
}

// fVirt must match GetVirt bit for bit, so the stroke has to carry FVIRTKEY and nothing besides
// the modifiers, as ToAccel makes it.
bool CQVAccelTable::IsFirstStroke(const ACCEL& stroke) const
{
    for (const CQVAccelItem& item : m_items)
        if (item.GetStrokeCount() == 2 && item.first.key == stroke.key && item.first.GetVirt() == stroke.fVirt)
            return true;
    return false;
}

// A pair whose first stroke is already in use shares its placeholder and is never over the limit.
// Only a new first stroke is held against the count.
bool CQVAccelTable::AddsFirstStrokePastLimit(const CQVAccelItem& keys) const
{
    return keys.GetStrokeCount() == 2 && !IsFirstStroke(keys.first.ToAccel(0)) &&
           CountFirstStrokes(m_items) >= QV_ACCEL_MAX_FIRST_STROKES;
}

// Handles can be null where a list was empty. Resetting the members and clearing the maps lets
// Build and the destructor both call this without destroying a handle twice.
void CQVAccelTable::DestroyAccelerators()
{
    if (m_hMain)
        DestroyAcceleratorTable(m_hMain);
    if (m_hFind)
        DestroyAcceleratorTable(m_hFind);
    for (auto& entry : m_secondStroke)
        if (entry.second)
            DestroyAcceleratorTable(entry.second);
    m_hMain = m_hFind = nullptr;
    m_secondStroke.clear();
    m_firstStroke.clear();
}

// Turns m_items into handles. The main table holds the single strokes and one placeholder command
// for each distinct first stroke; each placeholder has a table of its second strokes. The find
// table holds the single strokes of the find commands. Call it after changing the bindings, since
// the lists and the handles are not otherwise kept in step.
void CQVAccelTable::Build()
{
    // Such a table holds only lists. All functions that call Build can be used on it without
    // creating handles.
    if (m_editingCopy)
        return;
    DestroyAccelerators();
    std::vector<ACCEL> mainList, findList;
    // First stroke (key << 16 | fVirt) -> placeholder id and its second strokes.
    std::map<uint32_t, std::pair<UINT, std::vector<ACCEL>>> seconds;
    UINT n = 0;
    for (const CQVAccelItem& item : m_items) {
        if (!item.first.key || !IsAccelCommandInRange(item.command))
            continue;
        const UINT command = static_cast<UINT>(item.command);
        if (!item.second.key) {
            mainList.push_back(item.first.ToAccel(command));
            // Only single strokes get into the find table; a pair bound to a find command works
            // through the main table alone.
            if (IsFindCommand(item.command))
                findList.push_back(item.first.ToAccel(static_cast<UINT>(FindDialogCommand(item.command))));
            continue;
        }
        uint32_t key = (static_cast<uint32_t>(item.first.key) << 16) | item.first.GetVirt();
        auto it = seconds.find(key);
        if (it == seconds.end()) {
            if (n >= QV_ACCEL_MAX_FIRST_STROKES)
                continue;   // past the last placeholder the frame would take it for another command
            // Ids are given in the order in which first strokes appear: the first gets
            // QV_ACCEL_STROKE_ID_FIRST, the next new one that plus 1, and a repeated one reuses
            // its own. After a change of bindings the same id may stand for another stroke, so
            // none should be kept across a Build.
            UINT placeholder = QV_ACCEL_STROKE_ID_FIRST + n++;
            ACCEL first = item.first.ToAccel(placeholder);
            mainList.push_back(first);
            m_firstStroke[placeholder] = first;
            it = seconds.emplace(key, std::make_pair(placeholder, std::vector<ACCEL>())).first;
        }
        // The second stroke carries the real command. The placeholder only tells which second
        // table to consult next.
        it->second.second.push_back(item.second.ToAccel(command));
    }
    m_hMain = CreateAccelTable(mainList);
    for (auto& entry : seconds)
        m_secondStroke[entry.second.first] = CreateAccelTable(entry.second.second);
    m_hFind = CreateAccelTable(findList);
}

// Null for an id that the last Build did not hand out. The handle stays the table's own and ends
// with the next Build, so the caller must not destroy or keep it.
HACCEL CQVAccelTable::GetSecondStrokeAccel(UINT placeholder) const
{
    auto it = m_secondStroke.find(placeholder);
    return it == m_secondStroke.end() ? nullptr : it->second;
}

// On success the stroke's cmd is the placeholder id and not a command of the user's. On false the
// argument is left as it was.
bool CQVAccelTable::GetFirstStroke(UINT placeholder, ACCEL& stroke) const
{
    auto it = m_firstStroke.find(placeholder);
    if (it == m_firstStroke.end())
        return false;
    stroke = it->second;
    return true;
}

// The first match in list order, whatever its command. Keys kept aside in m_leftOut are not found,
// and the pointer holds only until m_items changes.
const CQVAccelItem* CQVAccelTable::FindBinding(const CQVAccelItem& keys) const
{
    for (const CQVAccelItem& item : m_items)
        if (item.IsSameKeys(keys))
            return &item;
    return nullptr;
}

const CQVAccelItem* CQVAccelTable::FindCommand(int command) const
{
    // Bindings without a first key are passed over, as they have no keys to show. Of several
    // bindings for one command, the earliest in the list is answered.
    for (const CQVAccelItem& item : m_items)
        if (item.command == command && item.first.key)
            return &item;
    return nullptr;
}
