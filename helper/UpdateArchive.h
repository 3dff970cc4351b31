// The update archive's unpacking: every entry into a folder, failing the whole unpack on the first
// read, checksum or write error, so that a damaged or hostile archive never counts as unpacked.
// The caller removes the half-filled folder of a failed unpack. Before anything is written the
// entry list is read whole: an entry whose name would lead outside the folder, two entries of one
// name, or more entries or bytes than any release holds refuse the archive with nothing unpacked.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace helper {

enum class QV_UNZIP_RESULT {
    Done,
    CannotOpen,    // no zip archive, or it cannot be read
    BadEntryName,  // an entry would be written outside the folder, or its name is no plain path
    ReadError,     // an entry's information or data could not be read
    CrcError,      // an entry's data does not match its checksum
    WriteError,    // a folder or file could not be created or written
    TooLarge,      // the entries hold more than kMaxUnpackedBytes
    RepeatedName,  // two entries of one name as Windows compares names (any case, "/" and "\" alike)
    TooManyEntries,  // more than kMaxEntries entries
};

// Entries may hold this much in all (a release's files take a few tens of megabytes).
constexpr uint64_t kMaxUnpackedBytes = 1ULL << 30;
// An archive may hold this many entries, files and folders (a release holds a few hundred).
constexpr uint32_t kMaxEntries = 5000;

// An entry name that stays inside the folder it is unpacked into: relative, with "/" or "\"
// between non-empty parts (a folder entry ends in one), no part "." or "..", no drive, colon,
// control character or reserved device name (CON, NUL, COM1, ...), at most 512 characters.
bool IsSafeEntryName(const std::wstring& name);

// A file as the unpack wrote it: its name below the folder ("\\" between parts) and the SHA-256
// of its bytes, read back through the handle that wrote them before anyone else could open it.
struct QV_UNPACKED_FILE {
    std::wstring name;
    std::wstring sha256;
};

// Unpacks the archive into `folder` (ending in a backslash), creating the folders its names hold.
// Names are UTF-8 where the entry says so, else in the system code page.
QV_UNZIP_RESULT UnzipToFolder(const std::wstring& archive, const std::wstring& folder);
// The same from an archive the caller holds open (read from its start); the path is never used
// again, so the archive read is the one the caller checked through this handle. Each file
// written is listed in *written when given, so that a copy made from the folder later can be
// checked against what the archive held. *refused, when given, receives the name of the entry
// that BadEntryName or RepeatedName refused (as the archive gives it).
QV_UNZIP_RESULT UnzipToFolder(HANDLE archive, const std::wstring& folder,
                              std::vector<QV_UNPACKED_FILE>* written = nullptr, std::wstring* refused = nullptr);

// Whether the archive holds the entry (a "/"-separated name, any case); *isZip tells whether it
// opened as a zip at all.
bool ArchiveHoldsEntry(HANDLE archive, const char* name, bool* isZip);

}  // namespace helper
