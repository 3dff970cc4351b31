// Damaged copies of a real file for the readers' fuzz tests: cut short, bytes flipped, the
// leading count overwritten, or a block repeated many times.
#pragma once
#include <random>
#include <string>

inline std::string MutatedBytes(const std::string& real, std::mt19937& random)
{
    std::string bytes = real;
    switch (random() % 4) {
    case 0:
        bytes.resize(random() % (bytes.size() + 1));
        break;
    case 1:
        for (int n = 1 + random() % 8; n > 0 && !bytes.empty(); --n)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        break;
    case 2:
        for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
            bytes[random() % 2 ? i : random() % bytes.size()] = static_cast<char>(random());
        break;
    default:
        if (!bytes.empty()) {
            const size_t at = random() % bytes.size();
            const std::string block = bytes.substr(at, random() % 64);
            for (int n = random() % 50; n > 0; --n)
                bytes.insert(at, block);
        }
        break;
    }
    return bytes;
}
