// CString: storage, copy-on-write and the text operations.
#include "platform/CString.h"
#include "platform/ModuleInstance.h"
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string_view>
#include <vector>

namespace {
// Null counts as length 0, which lets the callers treat a null text and an empty one alike.
int Length(const wchar_t* s)
{
    return s ? (int)wcslen(s) : 0;
}
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? (wchar_t)(c + 32) : c;
}
}  // namespace

// Header and characters share one malloc block, with the text directly behind the Data fields and
// one extra slot for the terminator. The caller receives the block holding its single reference.
CString::Data* CString::Allocate(int capacity)
{
    // The bound is worked out by division, so the byte count computed below cannot overflow; an
    // oversized or negative capacity throws instead.
    if (capacity < 0 || (size_t)capacity > (0x7FFFFFF0 - sizeof(Data)) / sizeof(wchar_t) - 1)
        throw std::bad_alloc();
    auto* d = static_cast<Data*>(std::malloc(sizeof(Data) + (capacity + 1) * sizeof(wchar_t)));
    if (!d)
        throw std::bad_alloc();
    d->refs = 1;
    d->length = 0;
    d->capacity = capacity;
    d->chars()[0] = 0;
    return d;
}

// Detaches the block before counting down, so the string is empty afterwards whether or not other
// strings still use the block. Only the holder that brings the count to 0 frees it.
void CString::Release()
{
    Data* d = m_p;
    m_p = nullptr;
    if (d && ::InterlockedDecrement(&d->refs) == 0)
        std::free(d);
}

// Every in-place change has to come through here first, and m_p may point to a different block
// afterwards, so character pointers taken earlier must be fetched again.
void CString::PrepareWrite(int capacity)
{
    int len = GetLength();
    // A request below the current length is raised to it, so the text is never cut.
    if (capacity < len)
        capacity = len;
    if (m_p && m_p->refs == 1 && m_p->capacity >= capacity)
        return;
    // Only a sole owner grows with slack: capacity 10 with 11 needed gives 15. A string that
    // merely leaves a shared block gets just what was asked for.
    if (m_p && m_p->refs == 1) {
        // Grow geometrically so repeated appends stay linear.
        int grown = m_p->capacity + m_p->capacity / 2;
        if (grown > capacity)
            capacity = grown;
    }
    // Allocate may throw, so it runs while the old block is still attached; a failure leaves the
    // string unchanged.
    Data* d = Allocate(capacity);
    if (len)
        wmemcpy(d->chars(), m_p->chars(), len);
    d->length = len;
    d->chars()[len] = 0;
    Release();
    m_p = d;
}

CString::CString(const wchar_t* s) : CString(s, -1) {}

// Empty text is kept as a null m_p without allocating. An explicit length is taken as it stands,
// so zeros inside the text are copied too.
CString::CString(const wchar_t* s, int length)
{
    if (!s)
        return;
    if (length < 0)
        length = Length(s);
    if (length == 0)
        return;
    m_p = Allocate(length);
    wmemcpy(m_p->chars(), s, length);
    m_p->chars()[length] = 0;
    m_p->length = length;
}

CString::CString(wchar_t ch, int count)
{
    if (count <= 0)
        return;
    m_p = Allocate(count);
    wmemset(m_p->chars(), ch, count);
    m_p->chars()[count] = 0;
    m_p->length = count;
}

// Copying costs one atomic increment; the characters are duplicated only when PrepareWrite finds
// the block shared.
CString::CString(const CString& other) : m_p(other.m_p)
{
    if (m_p)
        ::InterlockedIncrement(&m_p->refs);
}

CString& CString::operator=(const CString& other)
{
    if (other.m_p)
        ::InterlockedIncrement(&other.m_p->refs);
    Release();
    m_p = other.m_p;
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    // Without this test, moving a string onto itself would release its own text.
    if (this != &other) {
        Release();
        m_p = other.m_p;
        other.m_p = nullptr;
    }
    return *this;
}

void CString::SetAt(int index, wchar_t ch)
{
    if (index < 0 || index >= GetLength())
        return;
    PrepareWrite(GetLength());
    m_p->chars()[index] = ch;
}

CString& CString::Append(const wchar_t* s, int length)
{
    if (!s)
        return *this;
    if (length < 0)
        length = Length(s);
    if (length == 0)
        return *this;
    int len = GetLength();
    // Subtracting on the right keeps the test itself from overflowing; len + length is then known
    // to fit an int.
    if (length > 0x3FFFFFFF - len)
        throw std::bad_alloc();
    // s may point into our own characters: copy it before the storage moves.
    std::wstring keep(s, length);
    PrepareWrite(len + length);
    wmemcpy(m_p->chars() + len, keep.data(), length);
    m_p->length = len + length;
    m_p->chars()[m_p->length] = 0;
    return *this;
}

// Both texts are read up to their first 0, and null compares as empty. A prefix sorts first: "ab"
// against "abc" meets 0 against 'c' and gives -1.
int CString::Compare(const wchar_t* s) const
{
    const wchar_t* a = GetString();
    if (!s)
        s = L"";
    for (;; ++a, ++s) {
        if (*a != *s)
            return *a < *s ? -1 : 1;
        if (!*a)
            return 0;
    }
}

int CString::CompareNoCase(const wchar_t* s) const
{
    const wchar_t* a = GetString();
    if (!s)
        s = L"";
    for (;; ++a, ++s) {
        // Folding goes to lower case, which also affects order: '_' (95) sorts before "A" here,
        // since 'A' becomes 97, but after it in Compare.
        wchar_t x = FoldAscii(*a), y = FoldAscii(*s);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

int CString::Find(wchar_t ch, int start) const
{
    int len = GetLength();
    if (start < 0 || start >= len)
        return -1;
    const wchar_t* p = wmemchr(GetString() + start, ch, len - start);
    // The result counts from the start of the string, not from start: '.' in "a.b.c" from 2 is
    // found at 3.
    return p ? (int)(p - GetString()) : -1;
}

int CString::Find(const wchar_t* s, int start) const
{
    int len = GetLength();
    int n = Length(s);
    // A null or empty search text finds nothing, rather than matching at start.
    if (start < 0 || start > len || n == 0)
        return -1;
    std::wstring_view hay(GetString(), len);
    size_t pos = hay.find(std::wstring_view(s, n), start);
    return pos == std::wstring_view::npos ? -1 : (int)pos;
}

int CString::ReverseFind(wchar_t ch) const
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_p->chars()[i] == ch)
            return i;
    return -1;
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    // Asking for the whole text or more returns a copy that shares the block.
    if (count >= GetLength())
        return *this;
    return CString(GetString(), count);
}

CString CString::Right(int count) const
{
    int len = GetLength();
    if (count <= 0)
        return CString();
    if (count >= len)
        return *this;
    return CString(GetString() + len - count, count);
}

CString CString::Mid(int first, int count) const
{
    int len = GetLength();
    if (first < 0)
        first = 0;
    if (first >= len)
        return CString();
    // Comparing with len - first avoids adding two large numbers. On "hello", first 3 and count 10
    // become count 2, giving "lo".
    if (count < 0 || count > len - first)
        count = len - first;
    if (first == 0 && count == len)
        return *this;
    return CString(GetString() + first, count);
}

CString& CString::MakeUpper()
{
    for (int i = 0; i < GetLength(); ++i) {
        wchar_t c = m_p->chars()[i];
        // SetAt runs only for letters that change, so text already in upper case stays shared. The
        // first change may move the block, which is why m_p is read anew on each pass.
        if (c >= L'a' && c <= L'z')
            SetAt(i, (wchar_t)(c - 32));
    }
    return *this;
}

CString& CString::MakeLower()
{
    for (int i = 0; i < GetLength(); ++i) {
        wchar_t c = m_p->chars()[i];
        if (c >= L'A' && c <= L'Z')
            SetAt(i, (wchar_t)(c + 32));
    }
    return *this;
}

static bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0x3000;
}

CString& CString::TrimLeft()
{
    int len = GetLength(), i = 0;
    while (i < len && IsBlank(m_p->chars()[i]))
        ++i;
    // Text made up of blanks alone gives i == len, for which Mid returns the empty string.
    if (i)
        *this = Mid(i);
    return *this;
}

CString& CString::TrimRight()
{
    int len = GetLength(), n = len;
    while (n > 0 && IsBlank(m_p->chars()[n - 1]))
        --n;
    if (n != len)
        *this = Left(n);
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

// Builds the result separately and assigns it at the end, so src and arguments pointing into this
// string stay valid during the search. A null newText deletes the matches.
int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    int n = Length(oldText);
    if (n == 0 || IsEmpty())
        return 0;
    std::wstring out;
    std::wstring_view src(GetString(), GetLength());
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = src.find(std::wstring_view(oldText, n), pos);
        if (hit == std::wstring_view::npos)
            break;
        out.append(src.substr(pos, hit - pos));
        if (newText)
            out.append(newText);
        // The search resumes behind the match, so matches do not overlap and inserted text is not
        // searched: "aa" to "b" turns "aaa" into "ba", count 1.
        pos = hit + n;
        ++count;
    }
    if (count) {
        out.append(src.substr(pos));
        *this = CString(out);
    }
    return count;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int count = 0;
    for (int i = 0; i < GetLength(); ++i)
        if (m_p->chars()[i] == oldCh) {
            SetAt(i, newCh);
            ++count;
        }
    return count;
}

BOOL CString::LoadString(UINT id)
{
    const wchar_t* s = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
    // need not end in 0, so the returned length n must go along with it.
    int n = ::LoadStringW(platform::ThisModule(), id, (LPWSTR)&s, 0);
    if (n <= 0 || !s) {
        Empty();
        return FALSE;
    }
    *this = CString(s, n);
    return TRUE;
}

// Take no copy of the string until ReleaseBuffer is called: it would share the block being
// written, and ReleaseBuffer does not separate them.
wchar_t* CString::GetBuffer(int minLength)
{
    PrepareWrite(minLength < 0 ? 0 : minLength);
    if (!m_p)
        m_p = Allocate(0);
    return m_p->chars();
}

void CString::ReleaseBuffer(int newLength)
{
    if (!m_p)
        return;
    // A length beyond the buffer cannot be right: take the text up to its first 0 instead.
    if (newLength < 0 || newLength > m_p->capacity) {
        // The scan includes the terminator slot. If no 0 turns up, the length becomes the full
        // capacity, which still leaves that slot for the 0 written below.
        const wchar_t* end = wmemchr(m_p->chars(), 0, m_p->capacity + 1);
        newLength = end ? (int)(end - m_p->chars()) : m_p->capacity;
    }
    m_p->length = newLength;
    m_p->chars()[newLength] = 0;
}
