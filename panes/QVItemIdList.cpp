// QVItemIdList: walking, cutting and storing item-ID lists.
#include "panes/QVItemIdList.h"
#include <cstring>
#include "base/Utility.h"

namespace {
// Checks, copies, cuts, joins and stores shell item-ID lists by stepping from record to record on
// the size in each record's first two bytes. The size is read low byte first, so 14 00 means 20
// bytes, and size 0 marks the terminator. IsWellFormedIdList is the gate: the functions that take
// a QVIdList apart call it first, so their own loops can step without bounds checks. IdListToHex
// and ParseStoredIdList turn a list into text and back, and the parser passes its bytes through
// the same gate.
unsigned RecordSize(const unsigned char* at)
{
    return static_cast<unsigned>(at[0]) | (static_cast<unsigned>(at[1]) << 8);
}

}  // namespace

bool IsWellFormedIdList(const void* data, size_t size)
{
    if (!data || size < 2 || size > kMaxIdListBytes)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t at = 0;
    while (at + 2 <= size) {
        const unsigned cb = RecordSize(bytes + at);
        // The terminator has to be the last two bytes, so bytes trailing after it make the list
        // malformed.
        if (cb == 0)
            return at + 2 == size;
        // A size of 1 could not even cover its own size field. The upper bound keeps two bytes
        // free for a terminator: in 22 bytes a first record of 20 passes, one of 21 does not.
        if (cb < 2 || cb > size - at - 2)
            return false;
        at += cb;
    }
    return false;
}

QVIdList CopyIdList(const void* list)
{
    if (!list)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(list);
    size_t at = 0;
    for (;;) {
        // The length of the source is unknown, so this bound is what ends the walk when no
        // terminator turns up. A huge record size also ends here, on the next round.
        if (at + 2 > kMaxIdListBytes)
            return {};
        const unsigned cb = RecordSize(bytes + at);
        if (cb == 0)
            return QVIdList(reinterpret_cast<const char*>(bytes), at + 2);
        if (cb < 2)
            return {};
        at += cb;
    }
}

int IdCount(const QVIdList& list)
{
    if (!IsWellFormedIdList(list.data(), list.size()))
        return 0;
    int count = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(list.data());
    // The check above guarantees a terminator, which ends this loop.
    for (size_t at = 0; RecordSize(bytes + at) != 0; at += RecordSize(bytes + at))
        ++count;
    return count;
}

QVIdList IdListPrefix(const QVIdList& list, int n)
{
    if (!IsWellFormedIdList(list.data(), list.size()))
        return EmptyIdList();
    const auto* bytes = reinterpret_cast<const unsigned char*>(list.data());
    size_t at = 0;
    // Zero or negative n takes no record, which leaves the bare terminator.
    for (int i = 0; i < n && RecordSize(bytes + at) != 0; ++i)
        at += RecordSize(bytes + at);
    return list.substr(0, at) + QVIdList(2, '\0');
}

QVIdList LastId(const QVIdList& list)
{
    if (!IsWellFormedIdList(list.data(), list.size()))
        return EmptyIdList();
    const auto* bytes = reinterpret_cast<const unsigned char*>(list.data());
    size_t last = 0;
    for (size_t at = 0; RecordSize(bytes + at) != 0; at += RecordSize(bytes + at))
        last = at;
    // The tail from the last record on already includes the terminator. Without records, last
    // stays 0 and the lone terminator is returned.
    return list.substr(last);
}

QVIdList ConcatIdLists(const QVIdList& parent, const QVIdList& child)
{
    // The parent loses its 2-byte terminator, or a walk would stop before the child's records. A
    // malformed parent adds nothing and a malformed child counts as the empty list, so the result
    // still ends in a terminator.
    const QVIdList head = IsWellFormedIdList(parent.data(), parent.size()) ? parent.substr(0, parent.size() - 2) : QVIdList();
    const QVIdList tail = IsWellFormedIdList(child.data(), child.size()) ? child : EmptyIdList();
    return head + tail;
}

std::wstring IdListToHex(const QVIdList& list)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(list.size() * 2);
    for (unsigned char c : list) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

bool ParseStoredIdList(const std::wstring& sizeText, const std::wstring& hexText, QVIdList& list)
{
    list.clear();
    // Six digits at most keep the sum below at 999999 or less, so it cannot overflow.
    if (sizeText.empty() || sizeText.size() > 6)
        return false;
    size_t size = 0;
    for (wchar_t c : sizeText) {
        if (c < L'0' || c > L'9')
            return false;
        size = size * 10 + static_cast<size_t>(c - L'0');
    }
    if (size < 2 || size > kMaxIdListBytes || hexText.size() != size * 2)
        return false;
    // Decoding goes into a local buffer, so a bad digit halfway leaves the caller's list empty.
    QVIdList bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        const int high = HexDigitValue(hexText[2 * i]);
        const int low = HexDigitValue(hexText[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    if (!IsWellFormedIdList(bytes.data(), bytes.size()))
        return false;
    list = std::move(bytes);
    return true;
}
