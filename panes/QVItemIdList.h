// QVItemIdList: shell item-ID lists held as byte strings (SHITEMID records, each led by its
// 16-bit size, ended by a 2-byte zero). Every length here includes the terminator. Lists that
// come from outside (Vemo.ini, the shell) are checked to be well formed before any shell call
// sees them.
#pragma once
#include <windows.h>
#include <shlobj.h>
#include <cstddef>
#include <string>

// Thread: plain values; any thread.
using QVIdList = std::string;

// The longest list taken from outside: far above any real path, far below anything that hurts.
constexpr size_t kMaxIdListBytes = 16384;

// True when the bytes are a chain of records, each at least 2 bytes long, that ends with the
// terminator exactly at the end of the bytes.
bool IsWellFormedIdList(const void* data, size_t size);
// The list at a pointer the shell handed over, copied; empty when it is malformed within
// kMaxIdListBytes (a list without terminator is never walked past that bound).
QVIdList CopyIdList(const void* list);
inline LPCITEMIDLIST AsIdList(const QVIdList& list) { return reinterpret_cast<LPCITEMIDLIST>(list.data()); }
// The same bytes in the typed forms the shell's calls name.
inline PCUIDLIST_RELATIVE AsRelative(const QVIdList& list) { return reinterpret_cast<PCUIDLIST_RELATIVE>(list.data()); }
inline PCIDLIST_ABSOLUTE AsAbsolute(const QVIdList& list) { return reinterpret_cast<PCIDLIST_ABSOLUTE>(list.data()); }
// The empty list (the desktop): a lone terminator.
inline QVIdList EmptyIdList() { return QVIdList(2, '\0'); }
// Number of records (0 for the desktop).
int IdCount(const QVIdList& list);
// The first n records and a terminator (the whole list when it has fewer).
QVIdList IdListPrefix(const QVIdList& list, int n);
// The last record and a terminator (the empty list for the desktop).
QVIdList LastId(const QVIdList& list);
// parent's records followed by child's.
QVIdList ConcatIdLists(const QVIdList& parent, const QVIdList& child);

// The stored form: the size as decimal text and the bytes as upper-case hex pairs.
std::wstring IdListToHex(const QVIdList& list);
// Reads a stored list. False, with the list empty, unless the size is a plain decimal within
// kMaxIdListBytes, the hex text holds exactly that many pairs, and the bytes are well formed.
bool ParseStoredIdList(const std::wstring& sizeText, const std::wstring& hexText, QVIdList& list);
