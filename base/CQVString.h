// CQVString: a UTF-16 string whose characters live in the small-object pool.
#pragma once
#include "base/Object.h"
#include <cstdint>

// A value: copies copy the characters, never share the block. When there is a block,
// characters[length] is 0; the block only grows.
class CQVString : public Object {
public:
    CQVString() = default;
    CQVString(const wchar_t* text, int32_t length = 0) { Assign(text, length); }
    CQVString(const CQVString& other) { Assign(other.m_pChars, other.m_nLength); }
    CQVString& operator=(const CQVString& other);
    ~CQVString() override;

    // Replaces the contents by length units of text; length 0 with a non-null text takes the
    // text up to its terminator. The copy stops at a 0 in the text and zero-fills the rest, so
    // a null text with a length gives a zeroed buffer of that length for the caller to fill.
    // A negative length makes the string empty. Returns the characters (never null).
    const wchar_t* Assign(const wchar_t* text, int32_t length = 0);

    // Never null: an empty string without a block reads as L"".
    const wchar_t* GetString() const { return m_pChars ? m_pChars : L""; }
    wchar_t* GetBuffer() { return m_pChars; }
    int32_t GetLength() const { return m_nLength; }
    int32_t GetCapacity() const { return m_nCapacity; }
    bool IsEmpty() const { return m_nLength == 0; }

private:
    wchar_t* m_pChars = nullptr;  // pool block of capacity units, or null
    int32_t m_nLength = 0;        // characters, terminator excluded
    int32_t m_nCapacity = 0;      // units of the block, terminator included; 0 without a block
};
