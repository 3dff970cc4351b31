// DialogTemplate: the in-memory dialog template layout.
#include "platform/DialogTemplate.h"
#include <cwchar>

// Builds a dialog template as one flat run of WORDs. The constructor writes the header, menu,
// class, title and optional font, and each AddControl call appends one item and raises the count
// in that header. Because m_words may move when it grows, a pointer taken from Get holds only
// until the next AddControl.
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18, "packed template records");

DialogTemplate::DialogTemplate(LPCWSTR title, DWORD style, short x, short y, short cx, short cy,
                               LPCWSTR fontName, WORD pointSize)
{
    DLGTEMPLATE head{};
    head.style = style;
    head.x = x;
    head.y = y;
    head.cx = cx;
    head.cy = cy;
    const WORD* p = reinterpret_cast<const WORD*>(&head);
    m_words.assign(p, p + sizeof(head) / sizeof(WORD));
    m_words.push_back(0);  // no menu
    m_words.push_back(0);  // the standard dialog class
    AddString(title);
    // The dialog manager expects a size and font name only under DS_SETFONT; written without it,
    // they would be read as part of the items.
    if (style & DS_SETFONT) {
        m_words.push_back(pointSize);
        AddString(fontName);
    }
}

void DialogTemplate::AddString(LPCWSTR s)
{
    if (s)
        for (; *s; ++s)
            m_words.push_back((WORD)*s);
    m_words.push_back(0);
}

void DialogTemplate::AlignToDword()
{
    if (m_words.size() % 2)
        m_words.push_back(0);
}

void DialogTemplate::AddControl(LPCWSTR className, LPCWSTR text, WORD id, DWORD style, short x,
                                short y, short cx, short cy, DWORD exStyle)
{
    // Items must start on a DWORD boundary. The title "Hi" gives 9 + 2 + 3 = 14 words and no
    // padding; "H" gives 13, so one zero is added.
    AlignToDword();
    DLGITEMTEMPLATE item{};
    item.style = style;
    item.dwExtendedStyle = exStyle;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    const WORD* p = reinterpret_cast<const WORD*>(&item);
    m_words.insert(m_words.end(), p, p + sizeof(item) / sizeof(WORD));
    static const struct {
        LPCWSTR name;
        WORD atom;
    } kSystem[] = {{L"BUTTON", 0x80},  {L"EDIT", 0x81},      {L"STATIC", 0x82},
                   {L"LISTBOX", 0x83}, {L"SCROLLBAR", 0x84}, {L"COMBOBOX", 0x85}};
    WORD atom = 0;
    for (const auto& k : kSystem)
        if (_wcsicmp(className, k.name) == 0)
            atom = k.atom;
    // 0xFFFF says that a class ordinal follows instead of a string: "edit" matches in any case and
    // becomes 0xFFFF, 0x81.
    if (atom) {
        m_words.push_back(0xFFFF);
        m_words.push_back(atom);
    } else {
        AddString(className);
    }
    AddString(text);
    m_words.push_back(0);  // no creation data
    // Keep the item count in the header current.
    reinterpret_cast<DLGTEMPLATE*>(m_words.data())->cdit++;
}
