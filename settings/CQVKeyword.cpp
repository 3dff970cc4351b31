// CQVKeyword: the plain text list.
#include "settings/CQVKeyword.h"

#include <cstring>

// Gives each item its own zero-terminated copy of a text in a pool block; Add makes the items and
// the list's owning buffer deletes them.
CQVKeyword::CQVItem::CQVItem(const wchar_t* text, int32_t length)
    : m_pText(static_cast<wchar_t*>(AllocPoolBlock((size_t(length) + 1) * sizeof(wchar_t)))), m_nLength(length)
{
    std::memcpy(m_pText, text, size_t(length) * sizeof(wchar_t));
    m_pText[length] = 0;
}

// The block goes back with the size it was taken with, length + 1 units, so m_nLength must not
// change.
CQVKeyword::CQVItem::~CQVItem() { FreePoolBlock(m_pText, (size_t(m_nLength) + 1) * sizeof(wchar_t)); }

void CQVKeyword::Add(const wchar_t* text, int32_t length)
{
    if (!text || length < 1) return;
    m_items.Append(new CQVItem(text, length));
}
