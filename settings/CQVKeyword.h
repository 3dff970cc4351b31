// CQVKeyword: a plain ordered list of short texts (a format's comment markers, the URL prefixes).
#pragma once
#include <cstdint>

#include "base/GapBuffer.h"
#include "base/Object.h"

class CQVKeyword : public Object {
public:
    // One text in a pooled buffer of length + 1 units, zero-terminated.
    class CQVItem : public Object {
    public:
        CQVItem(const wchar_t* text, int32_t length);
        ~CQVItem() override;
        CQVItem(const CQVItem&) = delete;
        CQVItem& operator=(const CQVItem&) = delete;

        const wchar_t* GetText() const { return m_pText; }
        int32_t GetLength() const { return m_nLength; }

    private:
        wchar_t* m_pText;
        int32_t m_nLength;
    };

    CQVKeyword() = default;
    ~CQVKeyword() override = default;  // the owning buffer deletes every item
    CQVKeyword(const CQVKeyword&) = delete;
    CQVKeyword& operator=(const CQVKeyword&) = delete;

    // Appends a copy of the text; a null text or a length below 1 adds nothing.
    void Add(const wchar_t* text, int32_t length);
    void RemoveAll() { m_items.Erase(0, m_items.GetSize()); }

    int32_t GetCount() const { return int32_t(m_items.GetSize()); }
    // The index-th item; null past the end.
    const CQVItem* GetItem(int32_t index) const
    {
        return index >= 0 && index < GetCount() ? m_items[uint32_t(index)] : nullptr;
    }

private:
    GapBufferObj<CQVItem> m_items;
};
