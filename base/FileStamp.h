// QV_FILE_STAMP: what tells one state of a file on disk from another, so that a reader that
// kept what it read last time can tell whether anybody wrote the file since.
#pragma once
#include <windows.h>

#include <string>

// The file's identity on its volume, its size and the time of its last write. A file replaced
// through a temporary file is a new file, so even a replace within one tick of the clock that
// keeps the size is seen (on NTFS only, see OnNtfs). A stamp that could not be taken is equal
// to nothing: its reader reads the file again.
struct QV_FILE_STAMP {
    bool known = false;
    bool exists = false;
    DWORD volume = 0, indexHigh = 0, indexLow = 0, sizeHigh = 0, sizeLow = 0;
    FILETIME written{};

    bool operator==(const QV_FILE_STAMP& o) const
    {
        if (!known || !o.known || exists != o.exists)
            return false;
        return !exists || (volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow &&
                           sizeHigh == o.sizeHigh && sizeLow == o.sizeLow && CompareFileTime(&written, &o.written) == 0);
    }
    bool operator!=(const QV_FILE_STAMP& o) const { return !(*this == o); }

    // Only NTFS volumes give a replaced file a new index and times finer than the writes:
    // elsewhere (FAT, exFAT, network shares) a file written twice in one tick can keep index,
    // size and time, so a stamp there is unknown and its reader reads the file every time.
    static bool OnNtfs(HANDLE file)
    {
        wchar_t name[MAX_PATH + 1] = {};
        return GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1) &&
               lstrcmpiW(name, L"NTFS") == 0;
    }

    // The file as it is now; a missing file has a known stamp of its own.
    static QV_FILE_STAMP Of(const std::wstring& path)
    {
        QV_FILE_STAMP stamp;
        // Attribute access only: it takes no share mode from other programs' handles.
        HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            stamp.known = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            return stamp;
        }
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(file, &info) && OnNtfs(file)) {
            stamp.known = true;
            stamp.exists = true;
            stamp.volume = info.dwVolumeSerialNumber;
            stamp.indexHigh = info.nFileIndexHigh;
            stamp.indexLow = info.nFileIndexLow;
            stamp.sizeHigh = info.nFileSizeHigh;
            stamp.sizeLow = info.nFileSizeLow;
            stamp.written = info.ftLastWriteTime;
        }
        CloseHandle(file);
        return stamp;
    }
};
