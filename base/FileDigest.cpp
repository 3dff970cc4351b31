// Reading a file's digest a block at a time.
#include "base/FileDigest.h"

#include <windows.h>

#include <memory>
#include <new>

#include "base/CustomFileIO.h"

bool ReadFileDigest(const std::wstring& path, QV_FILE_DIGEST* digest)
{
    // Asked on the way out of a failed write too, where memory may have run out: no exception.
    static const DWORD kBlock = 65536;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlock]);
    if (!block)
        return false;
    ScopedFileHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.Valid())
        return false;
    *digest = QV_FILE_DIGEST();
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h.Get(), block.get(), kBlock, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        digest->Add(block.get(), got);
    }
}
