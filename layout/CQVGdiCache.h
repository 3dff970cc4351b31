// CQVGdiCache: one shared, reference-counted handle per font description, file extension,
// cursor number and menu resource, with the character widths of every shared font.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "layout/CQVCharWidthCache.h"

class CQVGdiCache {
public:
    static CQVGdiCache* GetInstance();
    static void DestroyInstance();

    CQVGdiCache();
    // Destroys what users still hold: the process is ending and the system would not.
    ~CQVGdiCache();
    CQVGdiCache(const CQVGdiCache&) = delete;
    CQVGdiCache& operator=(const CQVGdiCache&) = delete;

    // Equal descriptions are equal in all of their bytes, also those after the face name's end.
    HFONT GetFont(const LOGFONTW& description);
    // A null or unknown handle is ignored. The last release deletes the font and its widths.
    void ReleaseFont(HFONT font);

    // The small icon of the first file asked for with the path's extension (compared without
    // regard to case); every later file of that extension shares it.
    HICON GetFileIcon(const std::wstring& path);
    void ReleaseIcon(HICON icon);

    // 0 I-beam, 1 arrow, 2 hourglass, 3..10 the program's cursors 215, 254..260; null for any
    // other number or a missing resource.
    HCURSOR GetCursor(int number);
    void ReleaseCursor(HCURSOR cursor);

    // A menu resource of the program, shared: take sub-menus from it, never destroy it.
    HMENU GetMenu(UINT resourceId);
    void ReleaseMenu(HMENU menu);

    // The widths of a font, made on the first request for the handle.
    CQVCharWidthCache* GetCharWidthCache(HDC dc, HFONT font);
    void DeleteCharWidthCache(HFONT font);

private:
    template <typename Key, typename Handle>
    struct Entry {
        Key key;
        Handle handle;
        int references;
    };

    // UI threads of different frames get and release shared handles at the same moment.
    CRITICAL_SECTION m_section;
    std::vector<Entry<LOGFONTW, HFONT>> m_fonts;
    std::vector<Entry<std::wstring, HICON>> m_icons;
    std::vector<Entry<int, HCURSOR>> m_cursors;
    std::vector<Entry<UINT, HMENU>> m_menus;
    std::unordered_map<HFONT, std::unique_ptr<CQVCharWidthCache>> m_widths;
};
