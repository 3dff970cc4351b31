// The tag file model: CQVTagsItem, one line of a tag file ("tags", written by ctags) as the tag
// jump and the outline hand it on.
#pragma once
#include <cstdint>
#include "base/CQVString.h"

// A pooled record of the folder of the tag file a line belongs to and the line itself: name,
// TAB, file, TAB, address, TAB, kind, then optional TAB-separated extension fields. Fields are
// read from the line on demand.
class CQVTagsItem : public Object {
public:
    CQVTagsItem(const wchar_t* folder, int32_t folderLength, const wchar_t* line, int32_t lineLength);

    const CQVString& GetFolder() const { return m_folder; }
    const CQVString& GetLine() const { return m_line; }
    // Field 0 runs from the start of the line to the first TAB; field k from just after the
    // k-th TAB to the next TAB or the end. A field the line lacks is empty.
    CQVString GetField(int32_t index) const;
    // The number of path levels between the document that asked and the tag file's folder.
    int32_t GetDepth() const { return m_depth; }
    void SetDepth(int32_t depth) { m_depth = depth; }

private:
    CQVString m_folder;
    CQVString m_line;
    int32_t m_depth = 0;
};
