// Small PNG files for fixtures: any size, with or without alpha, from a pixel function.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"

// The bytes of a PNG of 8-bit channels; pixel(x, y) gives 0xAARRGGBB (alpha ignored without it).
inline std::string MakePngBytes(int width, int height, bool alpha, const std::function<uint32_t(int, int)>& pixel)
{
    // Appends v with the high byte first, as PNG wants: 258 becomes 00 00 01 02.
    auto put32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    };
    // The length counts the data alone, but the CRC also covers the four-letter kind, so even the
    // empty IEND has one.
    auto chunk = [&](std::string& out, const char* kind, const std::string& data) {
        put32(out, static_cast<uint32_t>(data.size()));
        std::string body = std::string(kind, 4) + data;
        out += body;
        put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // Each row begins with its filter type; 0 means unfiltered.
        rows += '\0';
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            rows += static_cast<char>((p >> 16) & 0xFF);
            rows += static_cast<char>((p >> 8) & 0xFF);
            rows += static_cast<char>(p & 0xFF);
            // Alpha comes last: 0x80112233 is stored as 11 22 33 80, or as 11 22 33 without alpha.
            if (alpha)
                rows += static_cast<char>(p >> 24);
        }
    }
    // The buffer takes the worst case; compress then sets packedSize to the real length, and the
    // resize keeps the unused tail out of IDAT.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packedSize);
    std::string header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    // Bit depth 8, then colour type 6 (RGB with alpha) or 2 (RGB). The braces make a string of
    // these five bytes, zeros included.
    header += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", std::string());
    return png;
}

// A PNG file of one colour.
inline bool WriteSolidPng(const std::wstring& path, int width, int height, uint32_t argb, bool alpha = false)
{
    // With alpha left false, the top byte of argb has no effect.
    return WriteFileBytes(path, MakePngBytes(width, height, alpha, [argb](int, int) { return argb; }));
}
