// Pooled UTF-16 string: the block grows to fit and is given back when the string dies.
#include "base/CQVString.h"
#include <cstring>
#include <cwchar>

CQVString::~CQVString()
{
    if (m_pChars)
        FreePoolBlock(m_pChars, size_t(m_nCapacity) * sizeof(wchar_t));
}

CQVString& CQVString::operator=(const CQVString& other)
{
    if (this != &other) {
        if (other.m_nLength == 0)
            Assign(nullptr, -1);
        else
            Assign(other.m_pChars, other.m_nLength);
    }
    return *this;
}

const wchar_t* CQVString::Assign(const wchar_t* text, int32_t length)
{
    if (length < 0) {
        length = 0;
        text = nullptr;
    } else if (length == 0 && text) {
        length = int32_t(std::wcslen(text));
    }
    const int32_t needed = length ? length + 1 : 0;
    wchar_t* old = nullptr;
    int32_t oldCapacity = 0;
    if (needed > m_nCapacity) {
        // The old block goes back only after the copy: text may point into it.
        old = m_pChars;
        oldCapacity = m_nCapacity;
        m_pChars = static_cast<wchar_t*>(AllocPoolBlock(size_t(needed) * sizeof(wchar_t)));
        m_nCapacity = needed;
    }
    m_nLength = length;
    if (m_pChars) {
        int32_t i = 0;
        if (text)
            for (; i < length && text[i]; ++i)
                m_pChars[i] = text[i];
        std::memset(m_pChars + i, 0, (size_t(length - i) + 1) * sizeof(wchar_t));
    }
    if (old)
        FreePoolBlock(old, size_t(oldCapacity) * sizeof(wchar_t));
    // An empty string takes no block just for a terminator.
    return m_pChars ? m_pChars : L"";
}
