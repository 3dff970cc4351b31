// CQVGdiCache: one shared, reference-counted handle per font description, file extension,
// cursor number and menu resource, with the character widths of every shared font.
#include "layout/CQVGdiCache.h"

#include <shellapi.h>
#include <cstdlib>
#include <cstring>
#include "base/SingleLock.h"
#include <utility>
#include "base/Singletons.h"

namespace {

CQVGdiCache* g_gdiCache = nullptr;
const CQVSingletonRegistrar g_gdiCacheRegistrar(QV_SINGLETON_GDI_CACHE, &CQVGdiCache::DestroyInstance);

const int kCursorResources[] = {215, 254, 255, 256, 257, 258, 259, 260};

std::wstring ExtensionKey(const std::wstring& path)
{
    wchar_t extension[256] = L"";
    if (_wsplitpath_s(path.c_str(), nullptr, 0, nullptr, 0, nullptr, 0, extension, ARRAYSIZE(extension)) != 0)
        extension[0] = 0;
    std::wstring key = extension;
    if (!key.empty())
        CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

// One more reference to the entry whose key matches; null when there is none.
template <typename Entries, typename Match>
auto Share(Entries& entries, Match match) -> decltype(entries.front().handle)
{
    for (auto& e : entries) {
        if (match(e.key)) {
            ++e.references;
            return e.handle;
        }
    }
    return nullptr;
}

// One reference less to the entry of the handle. True when that was the last one: the entry is
// gone and the caller frees the handle. A null or unknown handle changes nothing.
template <typename Entries, typename Handle>
bool Unshare(Entries& entries, Handle handle)
{
    if (!handle)
        return false;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->handle != handle)
            continue;
        if (--it->references != 0)
            return false;
        entries.erase(it);
        return true;
    }
    return false;
}

}  // namespace

CQVGdiCache* CQVGdiCache::GetInstance()
{
    // Made by the start-up thread before any frame exists; later calls only read the pointer.
    if (!g_gdiCache)
        g_gdiCache = new CQVGdiCache;
    return g_gdiCache;
}

void CQVGdiCache::DestroyInstance()
{
    // The pointer is cleared first, so nothing reaches a half-destroyed object.
    delete std::exchange(g_gdiCache, nullptr);
}

CQVGdiCache::CQVGdiCache() { InitializeCriticalSection(&m_section); }

CQVGdiCache::~CQVGdiCache()
{
    m_widths.clear();
    for (auto& e : m_fonts)
        DeleteObject(e.handle);
    for (auto& e : m_icons)
        DestroyIcon(e.handle);
    for (auto& e : m_menus)
        DestroyMenu(e.handle);
    // Cursors come from LoadCursorW, which hands out shared cursors that must not be destroyed.
    DeleteCriticalSection(&m_section);
}

HFONT CQVGdiCache::GetFont(const LOGFONTW& description)
{
    CSingleLock lock(&m_section);
    if (HFONT shared = Share(m_fonts, [&](const LOGFONTW& key) { return memcmp(&key, &description, sizeof key) == 0; }))
        return shared;
    HFONT font = CreateFontIndirectW(&description);
    if (!font)
        return nullptr;
    m_fonts.push_back({description, font, 1});
    return font;
}

void CQVGdiCache::ReleaseFont(HFONT font)
{
    CSingleLock lock(&m_section);
    if (Unshare(m_fonts, font)) {
        m_widths.erase(font);
        DeleteObject(font);
    }
}

HICON CQVGdiCache::GetFileIcon(const std::wstring& path)
{
    std::wstring key = ExtensionKey(path);
    CSingleLock lock(&m_section);
    if (HICON shared = Share(m_icons, [&](const std::wstring& k) { return k == key; }))
        return shared;
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON) || !info.hIcon)
        return nullptr;
    m_icons.push_back({key, info.hIcon, 1});
    return info.hIcon;
}

void CQVGdiCache::ReleaseIcon(HICON icon)
{
    CSingleLock lock(&m_section);
    if (Unshare(m_icons, icon))
        DestroyIcon(icon);
}

HCURSOR CQVGdiCache::GetCursor(int number)
{
    if (number < 0 || number > 10)
        return nullptr;
    CSingleLock lock(&m_section);
    if (HCURSOR shared = Share(m_cursors, [&](int k) { return k == number; }))
        return shared;
    HCURSOR cursor = nullptr;
    switch (number) {
    case 0: cursor = LoadCursorW(nullptr, IDC_IBEAM); break;
    case 1: cursor = LoadCursorW(nullptr, IDC_ARROW); break;
    case 2: cursor = LoadCursorW(nullptr, IDC_WAIT); break;
    default:
        cursor = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kCursorResources[number - 3]));
        break;
    }
    if (!cursor)
        return nullptr;
    m_cursors.push_back({number, cursor, 1});
    return cursor;
}

void CQVGdiCache::ReleaseCursor(HCURSOR cursor)
{
    CSingleLock lock(&m_section);
    // Shared cursors from LoadCursorW stay with the system; only the entry goes.
    Unshare(m_cursors, cursor);
}

HMENU CQVGdiCache::GetMenu(UINT resourceId)
{
    CSingleLock lock(&m_section);
    if (HMENU shared = Share(m_menus, [&](UINT k) { return k == resourceId; }))
        return shared;
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId));
    if (!menu)
        return nullptr;
    m_menus.push_back({resourceId, menu, 1});
    return menu;
}

void CQVGdiCache::ReleaseMenu(HMENU menu)
{
    CSingleLock lock(&m_section);
    if (Unshare(m_menus, menu))
        DestroyMenu(menu);
}

CQVCharWidthCache* CQVGdiCache::GetCharWidthCache(HDC dc, HFONT font)
{
    CSingleLock lock(&m_section);
    auto& slot = m_widths[font];
    if (!slot)
        slot = std::make_unique<CQVCharWidthCache>(dc, font);
    return slot.get();
}

void CQVGdiCache::DeleteCharWidthCache(HFONT font)
{
    CSingleLock lock(&m_section);
    m_widths.erase(font);
}
