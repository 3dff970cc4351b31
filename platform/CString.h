// CString: a reference-counted UTF-16 string. Copies share the characters until one of them
// changes; the count is atomic, so copies may live on different threads.
#pragma once
#include <windows.h>
#include <string>

#include "platform/WideFormat.h"

class CString {
public:
    CString() = default;
    CString(const wchar_t* s);
    // length < 0 means up to the terminator; a null text gives the empty string.
    CString(const wchar_t* s, int length);
    CString(const std::wstring& s) : CString(s.data(), (int)s.size()) {}
    CString(wchar_t ch, int count = 1);
    CString(const CString& other);
    CString(CString&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~CString() { Release(); }

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const wchar_t* s) { return *this = CString(s); }

    int GetLength() const { return m_p ? m_p->length : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    void Empty() { Release(); }
    // Never null; always terminated.
    const wchar_t* GetString() const { return m_p ? m_p->chars() : L""; }
    operator const wchar_t*() const { return GetString(); }
    std::wstring ToStdString() const { return std::wstring(GetString(), GetLength()); }
    // 0 outside the string.
    wchar_t GetAt(int index) const
    {
        return index >= 0 && index < GetLength() ? m_p->chars()[index] : 0;
    }
    wchar_t operator[](int index) const { return GetAt(index); }
    void SetAt(int index, wchar_t ch);  // outside the string: nothing

    CString& operator+=(const CString& s) { return Append(s.GetString(), s.GetLength()); }
    CString& operator+=(const wchar_t* s) { return Append(s, -1); }
    CString& operator+=(wchar_t ch) { return Append(&ch, 1); }
    CString& Append(const wchar_t* s, int length);
    friend CString operator+(const CString& a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, const wchar_t* b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const wchar_t* a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, wchar_t b)
    {
        CString r(a);
        r += b;
        return r;
    }

    // Ordinal comparison by UTF-16 unit: <0, 0 or >0.
    int Compare(const wchar_t* s) const;
    // As Compare, but A-Z equal a-z (the rule for paths); other letters compare as they are.
    int CompareNoCase(const wchar_t* s) const;
    friend bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
    friend bool operator!=(const CString& a, const wchar_t* b) { return a.Compare(b) != 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

    // -1 when not found; a start outside the string finds nothing.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* s, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    // Clamped to the string: never reads outside it.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first, int count = -1) const;

    CString& MakeUpper();  // A-Z only, as CompareNoCase
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    // Replaces every occurrence of old (not empty); answers the number replaced.
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Replace(wchar_t oldCh, wchar_t newCh);

    // printf-style with a format the compiler checks (FormatText: "%ls" for wide strings). A
    // format that cannot be expanded leaves the string empty.
    template <class... Args>
    void Format(QV_WFORMAT<Args...> format, const Args&... args)
    {
        *this = CString(FormatText(format, args...));
    }
    template <class... Args>
    void AppendFormat(QV_WFORMAT<Args...> format, const Args&... args)
    {
        *this += CString(FormatText(format, args...));
    }
    // A string of the program's string table; FALSE (and empty) when there is none.
    BOOL LoadString(UINT id);

    // Room for at least minLength characters, unshared, for writing in place; then
    // ReleaseBuffer with the length written (-1, or a length beyond the buffer: up to the
    // first 0 inside the buffer).
    wchar_t* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

private:
    struct Data {
        volatile LONG refs;
        int length;
        int capacity;  // characters, terminator not counted
        wchar_t* chars() { return reinterpret_cast<wchar_t*>(this + 1); }
    };
    static Data* Allocate(int capacity);
    void Release();
    // Makes the data ours alone with room for capacity characters, keeping the text.
    void PrepareWrite(int capacity);

    Data* m_p = nullptr;
};
