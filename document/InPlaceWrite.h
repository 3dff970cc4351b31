// Writing a file in place: for a file with more than one name (hard links), whose other names
// would keep the old text if a new file took its place. Writing in place cuts the file first,
// so its old text is copied aside and a record of the unfinished write left beside that copy
// before the file is touched; a run killed half-way leaves the record, and the next start
// offers the old text back (UnfinishedSaves.h).
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include "base/FileDigest.h"

// Writes target in place through write, which cuts the file and writes the new contents
// (ERROR_SUCCESS or the error it met). fresh: what target holds once the write is whole; the
// write counts as done only when target is read back as fresh. The copy and the record are made
// in the document host's settings folder ("Temp") first; without them target is not touched.
// Returns ERROR_SUCCESS, or the error, target then holding its old bytes again. Only when those
// could not be put back is keptCopy set: the copy that now alone holds the old text, which the
// next start offers back. Any thread; the host's temporary files are made through the host.
DWORD WriteFileInPlace(const std::wstring& target, const QV_FILE_DIGEST& fresh, const std::function<DWORD()>& write,
                       std::wstring& keptCopy);

// Puts source's bytes into target, which keeps its identity (every name, its attributes and
// access rules): the file is opened as it is, cut and written, and flushed. Returns
// ERROR_SUCCESS or the error; a target that cannot be opened for writing is not touched.
DWORD CopyBytesInPlace(const std::wstring& source, const std::wstring& target);
