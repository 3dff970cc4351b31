// QV_FILE_DIGEST: what a file holds (its size and an FNV-1a hash of its bytes), enough to tell
// whether it still holds, or already holds, exactly the bytes a save meant it to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct QV_FILE_DIGEST {
    uint64_t size = 0;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a 64

    // Takes in the next n bytes of the file.
    void Add(const void* bytes, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
        size += n;
    }
    bool operator==(const QV_FILE_DIGEST& o) const { return size == o.size && hash == o.hash; }
};

// False when the file cannot be read. Throws nothing, also without memory.
bool ReadFileDigest(const std::wstring& path, QV_FILE_DIGEST* digest);
