// CQVGdiCache: one shared, reference-counted handle per font description, file extension,
// cursor number and menu resource, with the character widths of every shared font.
#include "core/CQVGdiCache.h"

#include <shellapi.h>
#include <cstdlib>
#include <cstring>
#include "core/SingleLock.h"
#include <utility>
#include "core/Singletons.h"

namespace {

// Hands out shared GDI and USER handles, so that equal requests get one handle. Each Get method
// searches its list for the key under m_section, counts up on a hit, and otherwise creates the
// handle and stores it with a count of one. The matching Release method finds the entry by its
// handle and drops it when the count reaches zero, so every successful Get needs one Release.
// Character widths hang on the font handle instead and carry no count of their own.
CQVGdiCache* g_instance = nullptr;
const CQVSingletonRegistrar g_registrar(QV_SINGLETON_GDI_CACHE, &CQVGdiCache::DestroyInstance);

const int kCursorResources[] = {215, 254, 255, 256, 257, 258, 259, 260};

// Reduces a path to its upper-cased extension with the dot, so C:\a\Note.txt and b.TXT both give
// .TXT. A path without an extension gives an empty key, as does a failed split.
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

}  // namespace

CQVGdiCache* CQVGdiCache::GetInstance()
{
    // Made by the start-up thread before any frame exists; later calls only read the pointer.
    if (!g_instance)
        g_instance = new CQVGdiCache;
    return g_instance;
}

void CQVGdiCache::DestroyInstance()
{
    // The pointer is cleared first, so nothing reaches a half-destroyed object.
    delete std::exchange(g_instance, nullptr);
}

CQVGdiCache::CQVGdiCache() { InitializeCriticalSection(&m_section); }

// Reference counts are not looked at here, so font, icon and menu handles still held by callers
// become invalid.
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
    for (auto& e : m_fonts) {
        // The comparison covers the whole structure, including the face-name units after the
        // terminator. Callers should zero a description before filling it, or fonts that look
        // equal get separate entries.
        if (memcmp(&e.key, &description, sizeof(LOGFONTW)) == 0) {
            ++e.references;
            return e.handle;
        }
    }
    HFONT font = CreateFontIndirectW(&description);
    if (!font)
        return nullptr;
    m_fonts.push_back({description, font, 1});
    return font;
}

void CQVGdiCache::ReleaseFont(HFONT font)
{
    if (!font)
        return;
    CSingleLock lock(&m_section);
    for (auto it = m_fonts.begin(); it != m_fonts.end(); ++it) {
        if (it->handle != font)
            continue;
        if (--it->references == 0) {
            // The widths go with the font because Windows may give the same handle value to a
            // later font, which would then find the wrong widths.
            m_widths.erase(font);
            DeleteObject(font);
            m_fonts.erase(it);
        }
        return;
    }
}

// The first path seen with an extension decides the icon for later paths with that extension,
// until the last reference goes.
HICON CQVGdiCache::GetFileIcon(const std::wstring& path)
{
    std::wstring key = ExtensionKey(path);
    CSingleLock lock(&m_section);
    for (auto& e : m_icons) {
        if (e.key == key) {
            ++e.references;
            return e.handle;
        }
    }
    SHFILEINFOW info{};
    // A failed lookup adds no entry, so the next request asks the shell again.
    if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON) || !info.hIcon)
        return nullptr;
    m_icons.push_back({key, info.hIcon, 1});
    return info.hIcon;
}

void CQVGdiCache::ReleaseIcon(HICON icon)
{
    if (!icon)
        return;
    CSingleLock lock(&m_section);
    for (auto it = m_icons.begin(); it != m_icons.end(); ++it) {
        if (it->handle != icon)
            continue;
        if (--it->references == 0) {
            DestroyIcon(icon);
            m_icons.erase(it);
        }
        return;
    }
}

HCURSOR CQVGdiCache::GetCursor(int number)
{
    if (number < 0 || number > 10)
        return nullptr;
    CSingleLock lock(&m_section);
    for (auto& e : m_cursors) {
        if (e.key == number) {
            ++e.references;
            return e.handle;
        }
    }
    HCURSOR cursor = nullptr;
    switch (number) {
    case 0: cursor = LoadCursorW(nullptr, IDC_IBEAM); break;
    case 1: cursor = LoadCursorW(nullptr, IDC_ARROW); break;
    case 2: cursor = LoadCursorW(nullptr, IDC_WAIT); break;
    default:
        // Numbers 3 to 10 index the eight resource entries: 3 gives kCursorResources[0], which is
        // 215, and 10 gives kCursorResources[7], which is 260. The range check at the top keeps
        // the index in bounds.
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
    if (!cursor)
        return;
    CSingleLock lock(&m_section);
    for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it) {
        if (it->handle != cursor)
            continue;
        // Shared cursors from LoadCursorW stay with the system; only the entry goes.
        if (--it->references == 0)
            m_cursors.erase(it);
        return;
    }
}

HMENU CQVGdiCache::GetMenu(UINT resourceId)
{
    CSingleLock lock(&m_section);
    for (auto& e : m_menus) {
        if (e.key == resourceId) {
            ++e.references;
            return e.handle;
        }
    }
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId));
    if (!menu)
        return nullptr;
    m_menus.push_back({resourceId, menu, 1});
    return menu;
}

void CQVGdiCache::ReleaseMenu(HMENU menu)
{
    if (!menu)
        return;
    CSingleLock lock(&m_section);
    for (auto it = m_menus.begin(); it != m_menus.end(); ++it) {
        if (it->handle != menu)
            continue;
        if (--it->references == 0) {
            DestroyMenu(menu);
            m_menus.erase(it);
        }
        return;
    }
}

// The result stays owned by m_widths. The pointer is valid until the font's last ReleaseFont, a
// DeleteCharWidthCache or the end of this object, and dc is used only when the font has no entry
// yet.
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
