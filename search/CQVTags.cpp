// CQVTagsItem: the fields of a tag line.
#include "search/CQVTags.h"

CQVTagsItem::CQVTagsItem(const wchar_t* folder, int32_t folderLength, const wchar_t* line, int32_t lineLength)
{
    // A length of 0 means "up to the terminator" to CQVString: an empty run stays empty.
    if (folder && folderLength > 0)
        m_folder.Assign(folder, folderLength);
    if (line && lineLength > 0)
        m_line.Assign(line, lineLength);
}

CQVString CQVTagsItem::GetField(int32_t index) const
{
    const wchar_t* p = m_line.GetString();
    const wchar_t* end = p + m_line.GetLength();
    for (int32_t k = 0; k < index; ++k) {
        while (p < end && *p != L'\t')
            ++p;
        if (p == end)
            return CQVString();
        ++p;
    }
    const wchar_t* q = p;
    while (q < end && *q != L'\t')
        ++q;
    CQVString field;
    if (q > p)
        field.Assign(p, static_cast<int32_t>(q - p));
    return field;
}
