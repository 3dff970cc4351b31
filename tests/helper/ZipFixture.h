// Update archives for the helper's tests, written with minizip: each entry a name and its bytes
// (a name ending in "/" is a folder entry). Entries are stored, not compressed, so a test can find
// an entry's bytes in the archive and damage them.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// The order matters: the I/O header needs the declarations the archive header brings.
#include "zip.h"
#include "iowin32.h"

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

inline bool WriteZip(const std::wstring& path, const ZipEntries& entries)
{
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK;
        ok = ok && (bytes.empty() || zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}
