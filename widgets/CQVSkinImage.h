// CQVSkinImage: one picture of a skin (or a control's small PNG), decoded once into a 32-bit
// device-independent bitmap with premultiplied alpha, and drawn from there.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Threads: an image is only read while it is drawn; loading and destroying belong to its owner,
// which keeps other threads away meanwhile (the skin manager swaps whole skins under its lock).
class CQVSkinImage {
public:
    // A PNG file is read whole before it is decoded; a larger one is refused, and so is a
    // picture whose width or height exceeds kMaxSide, by its header before it is decoded (a
    // small file can claim a huge picture). Bytes that are not a PNG are refused too.
    static constexpr size_t kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr int kMaxSide = 4096;

    CQVSkinImage() = default;
    ~CQVSkinImage();
    CQVSkinImage(CQVSkinImage&& other) noexcept;
    CQVSkinImage& operator=(CQVSkinImage&& other) noexcept;
    CQVSkinImage(const CQVSkinImage&) = delete;
    CQVSkinImage& operator=(const CQVSkinImage&) = delete;

    // Each replaces the picture; on failure the image is empty. Decoding goes through GDI+, which
    // the program starts before any window is made: without it every load fails.
    bool LoadFile(const std::wstring& path);
    bool LoadMemory(const void* data, size_t size);
    // A resource of the module (a PNG under a named type), copied before it is decoded.
    bool LoadResource(HINSTANCE module, LPCWSTR name, LPCWSTR type);
    // Straight (not premultiplied) 0xAARRGGBB pixels, rows top to bottom; without alpha the alpha
    // bytes are ignored. False for a size of zero, above kMaxSide, or too few pixels.
    bool CreateFromPixels(int width, int height, const std::vector<uint32_t>& argb, bool alpha);
    void Destroy();

    bool IsNull() const { return m_bitmap == nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Whether the picture has an alpha channel; drawing then blends by it.
    bool HasAlpha() const { return m_alpha; }
    // The pixel as held: 0xAARRGGBB with red, green and blue premultiplied by alpha; 0 outside.
    uint32_t GetPixel(int x, int y) const;

    // Draws the source rectangle of the picture into the destination rectangle: blended by its
    // alpha when it has one, else copied; stretched when the sizes differ (with the device
    // context's stretch mode). Nothing for an empty image or an empty rectangle.
    bool Draw(HDC dc, const RECT& destination, const RECT& source) const;
    // At its own size with its top-left corner at (x, y).
    bool Draw(HDC dc, int x, int y) const;

private:
    bool Create(int width, int height, bool alpha);

    HBITMAP m_bitmap = nullptr;
    uint32_t* m_bits = nullptr;  // top-down rows of the DIB section
    int m_width = 0;
    int m_height = 0;
    bool m_alpha = false;
};
