// CQVMenuTree: right-click menu trees, their binary records and their text exchange lines.
#include "settings/CQVMenuTree.h"
#include "base/CustomFileIO.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "resources/MenuIds.h"
#include "settings/CQVSettings.h"
#include "settings/IniDialect.h"
#include "text/CQVTextFileLines.h"
#include "base/Folders.h"

#include <algorithm>
#include <cstring>
#include <iterator>

const wchar_t* const g_menuTreeContextNames[QV_MENU_TREE_COUNT] = {L"normal", L"select", L"tab", L"grep", L"tab-margin"};

namespace {

constexpr wchar_t kMenuExportTag[] = L";Vemo RMenu Format";

// Every item record holds at least its type, id, caption length and child count.
constexpr size_t kMinItemBytes = 16;

class RecordReader {
public:
    RecordReader(const std::vector<uint8_t>& data, size_t& pos) : m_data(data), m_pos(pos) {}
    bool Int(int32_t& v)
    {
        if (Left() < 4) return false;
        uint32_t u = uint32_t(m_data[m_pos]) | uint32_t(m_data[m_pos + 1]) << 8 | uint32_t(m_data[m_pos + 2]) << 16 |
                     uint32_t(m_data[m_pos + 3]) << 24;
        v = int32_t(u);
        m_pos += 4;
        return true;
    }
    size_t Left() const { return m_pos <= m_data.size() ? m_data.size() - m_pos : 0; }
    const uint8_t* Take(size_t n)
    {
        if (Left() < n) return nullptr;
        const uint8_t* p = m_data.data() + m_pos;
        m_pos += n;
        return p;
    }

private:
    const std::vector<uint8_t>& m_data;
    size_t& m_pos;
};

void PutInt(std::vector<uint8_t>& out, int32_t v)
{
    uint32_t u = uint32_t(v);
    out.push_back(uint8_t(u));
    out.push_back(uint8_t(u >> 8));
    out.push_back(uint8_t(u >> 16));
    out.push_back(uint8_t(u >> 24));
}

enum class ReadResult { Ok, Bad, End };

// Skips `count` whole items without building them, iteratively, so that a subtree nested
// beyond the depth limit costs neither stack nor memory. False when the data runs out.
bool SkipItems(RecordReader& in, int64_t count, bool oldForm)
{
    int64_t pending = count;
    while (pending > 0) {
        int32_t type, id, len, children;
        if (!in.Int(type) || !in.Int(id) || !in.Int(len)) return false;
        if (len > 0 && !in.Take(oldForm ? size_t(len) : size_t(len) * 2)) return false;
        if (!in.Int(children)) return false;
        --pending;
        // Each child needs at least kMinItemBytes; a count beyond that is cut to what can be there.
        if (children > 0) pending += std::min<int64_t>(children, int64_t(in.Left() / kMinItemBytes) + 1);
    }
    return true;
}

std::wstring DecodeCaption(const uint8_t* p, int32_t len, bool oldForm)
{
    if (len <= 0) return std::wstring();
    if (!oldForm) {
        std::wstring s(size_t(len), L'\0');
        std::memcpy(s.data(), p, size_t(len) * 2);
        return s;
    }
    int n = MultiByteToWideChar(932, MB_PRECOMPOSED, reinterpret_cast<const char*>(p), len, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring s(size_t(n), L'\0');
    MultiByteToWideChar(932, MB_PRECOMPOSED, reinterpret_cast<const char*>(p), len, s.data(), n);
    return s;
}

ReadResult ReadItem(RecordReader& in, CQVMenuTreeItem& item, int depth, bool oldForm);

// Reads `count` items of one level into `items`. End when the data ran out.
ReadResult ReadLevel(RecordReader& in, std::vector<CQVMenuTreeItem>& items, int32_t count, int depth, bool oldForm)
{
    for (int32_t i = 0; i < count; ++i) {
        CQVMenuTreeItem item;
        ReadResult r = ReadItem(in, item, depth, oldForm);
        if (r == ReadResult::End) {
            // A record cut off after its own fields keeps what it has, as the file's reader always did.
            if (item.type >= QV_MENU_ROW_COMMAND && item.type <= QV_MENU_ROW_SUBMENU && items.size() < kMenuTreeMaxItems)
                items.push_back(std::move(item));
            return ReadResult::End;
        }
        if (r == ReadResult::Ok && items.size() < kMenuTreeMaxItems) items.push_back(std::move(item));
    }
    return ReadResult::Ok;
}

ReadResult ReadItem(RecordReader& in, CQVMenuTreeItem& item, int depth, bool oldForm)
{
    int32_t type, id, len, children;
    if (!in.Int(type) || !in.Int(id) || !in.Int(len)) return ReadResult::End;
    bool bad = type < QV_MENU_ROW_COMMAND || type > QV_MENU_ROW_SUBMENU || len > kMenuTreeMaxCaption;
    if (len > 0) {
        size_t bytes = oldForm ? size_t(len) : size_t(len) * 2;
        const uint8_t* p = in.Take(bytes);
        if (!p) return ReadResult::End;
        if (!bad) item.caption = DecodeCaption(p, len, oldForm);
    }
    if (!in.Int(children)) return ReadResult::End;
    if (bad || depth >= kMenuTreeMaxDepth) {
        if (!SkipItems(in, children, oldForm)) return ReadResult::End;
        return ReadResult::Bad;
    }
    item.type = type;
    item.command = id;
    if (children > 0) return ReadLevel(in, item.children, children, depth + 1, oldForm);
    return ReadResult::Ok;
}

}  // namespace

// ---- CQVMenuTreeItem ----

void CQVMenuTreeItem::Write(std::vector<uint8_t>& out) const
{
    PutInt(out, type);
    PutInt(out, command);
    // Never longer than the reader takes, so every file written reads back.
    const size_t n = std::min<size_t>(caption.size(), kMenuTreeMaxCaption);
    PutInt(out, int32_t(n));
    for (size_t i = 0; i < n; ++i) {
        out.push_back(uint8_t(caption[i]));
        out.push_back(uint8_t(uint16_t(caption[i]) >> 8));
    }
    PutInt(out, int32_t(children.size()));
    for (const auto& c : children) c.Write(out);
}

void CQVMenuTreeItem::WriteText(std::vector<std::wstring>& lines, const std::function<std::wstring(int32_t)>& captionOf) const
{
    if (type == QV_MENU_ROW_COMMAND) lines.push_back(L";" + (captionOf ? captionOf(command) : std::wstring()));
    lines.push_back(std::to_wstring(type) + L"\t" + std::to_wstring(command) + L"\t" + caption);
    if (type == QV_MENU_ROW_SUBMENU) {
        for (const auto& c : children) c.WriteText(lines, captionOf);
        lines.push_back(L"-1");
    }
}

// ---- CQVMenuTree ----

namespace {

// Built-in tables nest two levels; the bound keeps a malformed table from recursing forever.
void LoadRows(std::vector<CQVMenuTreeItem>& items, const QV_DEFAULT_MENU_ROW* table, int depth)
{
    items.clear();
    if (!table || depth >= kMenuTreeMaxDepth) return;
    for (size_t i = 0; i < kMenuTreeMaxItems && table[i].type != QV_MENU_ROW_END; ++i) {
        CQVMenuTreeItem item(table[i].type, table[i].command, table[i].caption ? table[i].caption : L"");
        LoadRows(item.children, table[i].child, depth + 1);
        items.push_back(std::move(item));
    }
}

}  // namespace

void CQVMenuTree::LoadDefaults(const QV_DEFAULT_MENU_ROW* table)
{
    LoadRows(items, table, 0);
}

CQVMenuTree::~CQVMenuTree()
{
    if (m_popup) DestroyMenu(m_popup);
}

CQVMenuTree& CQVMenuTree::operator=(CQVMenuTree&& o) noexcept
{
    if (this != &o) {
        if (m_popup) DestroyMenu(m_popup);
        items = std::move(o.items);
        m_popup = o.m_popup;
        o.m_popup = nullptr;
    }
    return *this;
}

bool CQVMenuTree::Read(const std::vector<uint8_t>& data, size_t& pos, bool oldForm)
{
    RecordReader in(data, pos);
    int32_t count;
    if (!in.Int(count)) return false;
    items.clear();
    // After a record that runs past the end nothing further can be trusted: later trees then
    // find no count and take their built-in form.
    if (count > 0 && ReadLevel(in, items, count, 0, oldForm) == ReadResult::End) pos = data.size();
    return true;
}

void CQVMenuTree::Write(std::vector<uint8_t>& out) const
{
    PutInt(out, int32_t(items.size()));
    for (const auto& i : items) i.Write(out);
}

namespace {

// The fields of the next line of an exchange file (type, command id, caption); only the first
// three matter, so a line of a million tabs makes three strings, not a million.
bool NextFields(IQVLineSource& lines, std::vector<std::wstring>& fields)
{
    std::wstring line;
    if (!lines.Next(line)) return false;
    fields = SplitString(line, L'\t', 3);
    return true;
}

// Skips the lines of a submenu that is not built, up to and including its end line.
void SkipTextLevel(IQVLineSource& lines)
{
    size_t open = 1;
    std::vector<std::wstring> f;
    while (open > 0 && NextFields(lines, f)) {
        if (f.empty() || f[0].starts_with(L";")) continue;
        if (f.size() == 1)
            --open;
        else if (ParseIniInt(f[0].c_str()) == QV_MENU_ROW_SUBMENU)
            ++open;
    }
}

// budget: items the whole tree may still take. Real menus hold a few dozen; a file naming
// millions would otherwise cost memory in proportion.
void ReadTextLevel(IQVLineSource& lines, std::vector<CQVMenuTreeItem>& items, int depth, size_t& budget)
{
    std::vector<std::wstring> f;
    while (NextFields(lines, f)) {
        if (f.empty() || f[0].starts_with(L";")) continue;
        if (f.size() == 1) return;
        CQVMenuTreeItem item(ParseIniInt(f[0].c_str()), ParseIniInt(f[1].c_str()),
                             f.size() > 2 ? f[2].substr(0, kMenuTreeMaxCaption) : std::wstring());
        const bool kept = item.type >= QV_MENU_ROW_COMMAND && item.type <= QV_MENU_ROW_SUBMENU &&
                          items.size() < kMenuTreeMaxItems && budget > 0;
        if (kept) --budget;
        if (item.type == QV_MENU_ROW_SUBMENU) {
            if (!kept || depth + 1 >= kMenuTreeMaxDepth)
                SkipTextLevel(lines);
            else
                ReadTextLevel(lines, item.children, depth + 1, budget);
        }
        // A row of an unknown type has no meaning in a menu: it is dropped, the rest is read.
        if (kept) items.push_back(std::move(item));
    }
}

}  // namespace

void CQVMenuTree::ReadText(IQVLineSource& lines)
{
    items.clear();
    size_t budget = kMenuTreeMaxTotalItems;
    ReadTextLevel(lines, items, 0, budget);
}

void CQVMenuTree::WriteText(std::vector<std::wstring>& lines, const std::function<std::wstring(int32_t)>& captionOf) const
{
    for (const auto& i : items) i.WriteText(lines, captionOf);
}

// ---- whole files ----

void ParseMenuFile(const std::vector<uint8_t>& data, bool oldForm, CQVMenuTrees& trees, const CQVMenuTrees& builtIn)
{
    size_t pos = 0;
    for (int t = 0; t < QV_MENU_TREE_COUNT; ++t) {
        if (!trees[t].Read(data, pos, oldForm)) trees[t] = builtIn[t];
    }
}

std::vector<uint8_t> SerializeMenuFile(const CQVMenuTrees& trees)
{
    std::vector<uint8_t> out;
    for (const auto& t : trees) t.Write(out);
    return out;
}

bool ReadMenuFile(const std::wstring& path, bool oldForm, CQVMenuTrees& trees, const CQVMenuTrees& builtIn)
{
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data, kMenuFileMaxBytes, false)) return false;
    ParseMenuFile(data, oldForm, trees, builtIn);
    return true;
}

std::vector<std::wstring> FormatMenuExport(const CQVMenuTrees& trees, const std::function<std::wstring(int32_t)>& captionOf)
{
    std::vector<std::wstring> lines;
    lines.push_back(std::wstring(kMenuExportTag) + L"\t1");
    for (int t = 0; t < QV_MENU_TREE_COUNT; ++t) {
        lines.push_back(std::wstring(L";RMenu\t") + g_menuTreeContextNames[t]);
        trees[t].WriteText(lines, captionOf);
        lines.push_back(L"-1");
        lines.push_back(L"");
    }
    return lines;
}

bool ParseMenuExport(IQVLineSource& lines, CQVMenuTrees& trees)
{
    if (!ReadFormatTag(lines, kMenuExportTag)) return false;
    CQVMenuTrees read;
    std::wstring skipped;
    for (int t = 0; t < QV_MENU_TREE_COUNT; ++t) {
        // The ";RMenu" line, or the empty line after the previous tree.
        if (!lines.Next(skipped)) break;
        read[t].ReadText(lines);
    }
    for (int t = 0; t < QV_MENU_TREE_COUNT; ++t) trees[t] = std::move(read[t]);
    return true;
}

bool ParseMenuExport(const std::vector<std::wstring>& lines, CQVMenuTrees& trees)
{
    CQVLineList source(lines);
    return ParseMenuExport(source, trees);
}

// ---- popup menus ----

std::wstring MacroCaptionFromPath(const std::wstring& path)
{
    if (path.empty()) {
        wchar_t buf[256];
        int n = LoadStringW(GetModuleHandleW(nullptr), IDS_UNBOUND_MACRO, buf, int(std::size(buf)));
        return n > 0 ? std::wstring(buf, size_t(n)) : std::wstring(L"未登録マクロ");
    }
    return FileNameOf(path);
}

namespace {

// The list commands become submenus that their owner fills when they open.
constexpr int32_t kListCommands[] = {33330, 33410, 34275, 34276, 32900, 34501};
constexpr int32_t kFirstMacroCommand = 33331;
constexpr int32_t kLastMacroCommand = 33350;

class LoadedMenu {
public:
    explicit LoadedMenu(int id) : m_menu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id))) {}
    ~LoadedMenu()
    {
        if (m_menu) DestroyMenu(m_menu);
    }
    LoadedMenu(const LoadedMenu&) = delete;
    LoadedMenu& operator=(const LoadedMenu&) = delete;
    HMENU Handle() const { return m_menu; }
    // Full item text of a command anywhere in the menu; empty when it is not there.
    std::wstring Text(int32_t id) const
    {
        if (!m_menu) return std::wstring();
        wchar_t buf[512];
        int n = GetMenuStringW(m_menu, UINT(id), buf, int(std::size(buf)), MF_BYCOMMAND);
        return n > 0 ? std::wstring(buf, size_t(n)) : std::wstring();
    }

private:
    HMENU m_menu;
};

struct MenuSources {
    LoadedMenu main{IDR_MAIN_MENU_FULL};
    LoadedMenu extra{IDR_EXTRA_COMMANDS};
};

HMENU BuildPopup(std::vector<CQVMenuTreeItem>& items, const MenuSources& src)
{
    HMENU popup = CreatePopupMenu();
    if (!popup) return nullptr;
    UINT pos = 0;
    for (auto& item : items) {
        item.popup = nullptr;
        bool ok = true;
        if (item.type == QV_MENU_ROW_SEPARATOR) {
            ok = InsertMenuW(popup, pos, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else if (item.type == QV_MENU_ROW_SUBMENU) {
            item.popup = BuildPopup(item.children, src);
            ok = item.popup && InsertMenuW(popup, pos, MF_BYPOSITION | MF_STRING | MF_POPUP,
                                           reinterpret_cast<UINT_PTR>(item.popup), item.caption.c_str());
            if (ok) {
                MENUITEMINFOW mii{sizeof(mii)};
                mii.fMask = MIIM_ID;
                mii.wID = pos;
                SetMenuItemInfoW(popup, pos, TRUE, &mii);
            } else if (item.popup) {
                DestroyMenu(item.popup);
            }
        } else if (item.command >= kFirstMacroCommand && item.command <= kLastMacroCommand) {
            std::wstring text = GetMacroCommandCaption(item.command);
            ok = InsertMenuW(popup, pos, MF_BYPOSITION | MF_STRING, UINT_PTR(item.command), text.c_str());
        } else if (std::find(std::begin(kListCommands), std::end(kListCommands), item.command) != std::end(kListCommands)) {
            // A popup item's id is its submenu handle; the owner finds it by the handle of the
            // item's popup, so the command id is given through the item info afterwards.
            std::wstring text = src.extra.Text(item.command);
            item.popup = BuildPopup(item.children, src);
            ok = item.popup && InsertMenuW(popup, pos, MF_BYPOSITION | MF_STRING | MF_POPUP,
                                           reinterpret_cast<UINT_PTR>(item.popup), text.c_str());
            if (ok) {
                MENUITEMINFOW mii{sizeof(mii)};
                mii.fMask = MIIM_ID;
                mii.wID = UINT(item.command);
                SetMenuItemInfoW(popup, pos, TRUE, &mii);
            } else if (item.popup) {
                DestroyMenu(item.popup);
            }
        } else {
            std::wstring text = src.main.Text(item.command);
            ok = InsertMenuW(popup, pos, MF_BYPOSITION | MF_STRING, UINT_PTR(item.command), text.c_str());
        }
        if (!ok) item.popup = nullptr;
        if (ok) ++pos;
    }
    return popup;
}

}  // namespace

HMENU CQVMenuTree::CreateMenu()
{
    MenuSources src;
    if (m_popup) DestroyMenu(m_popup);
    m_popup = BuildPopup(items, src);
    return m_popup;
}

std::wstring GetMacroCommandCaption(int32_t id)
{
    return MacroCaptionFromPath(CQVSettings::GetInstance()->GetCommandFile(id));
}

std::wstring GetMainMenuCommandCaption(int32_t id)
{
    LoadedMenu menu(IDR_MAIN_MENU_FULL);
    return menu.Handle() ? GetMenuCommandText(menu.Handle(), UINT(id), MF_BYCOMMAND) : std::wstring();
}
