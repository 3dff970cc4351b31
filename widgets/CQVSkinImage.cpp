// CQVSkinImage: PNG decoding through GDI+ into a premultiplied DIB section, and drawing from it.
#include "widgets/CQVSkinImage.h"

#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Each colour component times alpha / 255, truncated, as AlphaBlend expects its source.
uint32_t PremultiplySkinPixel(uint32_t argb)
{
    // The pixel 0x80FF4000 has alpha 128, so red 255 becomes 128, green 64 becomes 32 and the
    // result is 0x80802000. Alpha 0 clears the colour as well, and alpha 255 leaves the pixel
    // unchanged.
    const uint32_t a = argb >> 24;
    const uint32_t r = ((argb >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((argb >> 8) & 0xFF) * a / 255;
    const uint32_t b = (argb & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// The picture size a PNG's header claims; false for bytes that do not begin as a PNG does. The
// decoder allocates for the whole claimed picture before it reads a row, so the claim is checked
// first.
bool ReadPngHeaderSize(const void* data, size_t size, uint32_t& width, uint32_t& height)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The signature, then the first chunk: its length (13), "IHDR", width and height.
    if (size < 24 || std::memcmp(bytes, kSignature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    auto big = [&](size_t at) {
        return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
               uint32_t{bytes[at + 3]};
    };
    // PNG stores numbers with the highest byte first, so the bytes 00 00 01 00 mean 256. Width
    // starts at byte 16 and height at byte 20, which is why 24 bytes are the least accepted.
    width = big(16);
    height = big(20);
    return true;
}

// Releases a COM stream at the end of the scope.
struct SkinStreamHolder {
    IStream* stream = nullptr;
    ~SkinStreamHolder()
    {
        if (stream)
            stream->Release();
    }
};

}  // namespace

CQVSkinImage::~CQVSkinImage() { Destroy(); }

// Assignment begins with Destroy, so the members must already hold their empty starting values
// here.
CQVSkinImage::CQVSkinImage(CQVSkinImage&& other) noexcept { *this = std::move(other); }

CQVSkinImage& CQVSkinImage::operator=(CQVSkinImage&& other) noexcept
{
    // Without this test, moving an image onto itself would delete its own bitmap. The source is
    // left empty, so its destructor has nothing to delete and the bitmap keeps a single owner.
    if (this != &other) {
        Destroy();
        m_bitmap = std::exchange(other.m_bitmap, nullptr);
        m_bits = std::exchange(other.m_bits, nullptr);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_alpha = std::exchange(other.m_alpha, false);
    }
    return *this;
}

void CQVSkinImage::Destroy()
{
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    // The pixels belong to the DIB section and go with the bitmap, so this pointer must never
    // outlive it.
    m_bits = nullptr;
    m_width = m_height = 0;
    m_alpha = false;
}

// The old picture goes first, so a failure leaves the image empty. On success the pixels still
// have to be filled in by the caller, already premultiplied when alpha is true.
bool CQVSkinImage::Create(int width, int height, bool alpha)
{
    Destroy();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // With 32 bits per pixel rows have no padding, so pixel (x, y) is at index y * width + x,
    // which the loaders and GetPixel rely on.
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_bitmap || !bits) {
        Destroy();
        return false;
    }
    m_bits = static_cast<uint32_t*>(bits);
    m_width = width;
    m_height = height;
    m_alpha = alpha;
    return true;
}

bool CQVSkinImage::CreateFromPixels(int width, int height, const std::vector<uint32_t>& argb, bool alpha)
{
    // Too few pixels are refused before Create runs, so the present picture survives that case;
    // surplus entries are ignored.
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    if (!Create(width, height, alpha))
        return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Without alpha the top byte is forced to 255, so 0x00112233 is stored as 0xFF112233.
    for (size_t i = 0; i < count; ++i)
        m_bits[i] = alpha ? PremultiplySkinPixel(argb[i]) : (argb[i] | 0xFF000000u);
    GdiFlush();
    return true;
}

bool CQVSkinImage::LoadFile(const std::wstring& path)
{
    Destroy();
    // Others may read, rename or delete the file meanwhile, but the open fails while someone has
    // it open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    std::vector<char> bytes;
    // The size is checked before the buffer is allocated, and a read that returns fewer bytes than
    // the size counts as a failure.
    bool read = GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
                static_cast<unsigned long long>(size.QuadPart) <= kMaxFileBytes;
    if (read) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(file);
    return read && LoadMemory(bytes.data(), bytes.size());
}

bool CQVSkinImage::LoadResource(HINSTANCE module, LPCWSTR name, LPCWSTR type)
{
    Destroy();
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return false;
    const DWORD size = SizeofResource(module, found);
    // The leading :: picks the system function rather than this class's method of the same name.
    // Resource memory stays with its module, so nothing is released here.
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data && size > 0 && LoadMemory(data, size);
}

// Both loaders above end here. The checks go from cheap to costly: byte count, claimed size, then
// decoding; each failure leaves the image empty.
bool CQVSkinImage::LoadMemory(const void* data, size_t size)
{
    Destroy();
    if (!data || size == 0 || size > kMaxFileBytes)
        return false;
    uint32_t claimedWidth = 0, claimedHeight = 0;
    if (!ReadPngHeaderSize(data, size, claimedWidth, claimedHeight) || claimedWidth == 0 || claimedHeight == 0 ||
        claimedWidth > static_cast<uint32_t>(kMaxSide) || claimedHeight > static_cast<uint32_t>(kMaxSide))
        return false;
    // Declared before the decoder, so it is destroyed after it: GDI+ may read from the stream for
    // as long as the Bitmap lives.
    SkinStreamHolder holder;
    holder.stream = SHCreateMemStream(static_cast<const BYTE*>(data), static_cast<UINT>(size));
    if (!holder.stream)
        return false;
    Gdiplus::Bitmap decoded(holder.stream, FALSE);
    if (decoded.GetLastStatus() != Gdiplus::Ok)
        return false;
    const int width = static_cast<int>(decoded.GetWidth());
    const int height = static_cast<int>(decoded.GetHeight());
    const bool alpha = Gdiplus::IsAlphaPixelFormat(decoded.GetPixelFormat()) != FALSE;
    // The size used is the decoded one, not the header's claim, and Create applies the side limit
    // to it again.
    if (!Create(width, height, alpha))
        return false;
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData locked{};
    // Asking for 32-bit ARGB makes GDI+ convert whatever format the PNG has, with colours not yet
    // multiplied by alpha. If it fails, the blank bitmap just created must go too.
    if (decoded.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &locked) != Gdiplus::Ok) {
        Destroy();
        return false;
    }
    for (int y = 0; y < height; ++y) {
        // The decoder's rows are Stride bytes apart, which need not equal the width times 4, so
        // each row's start is computed separately.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.Scan0) +
                                                            static_cast<ptrdiff_t>(y) * locked.Stride);
        uint32_t* out = m_bits + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x)
            out[x] = alpha ? PremultiplySkinPixel(row[x]) : (row[x] | 0xFF000000u);
    }
    decoded.UnlockBits(&locked);
    GdiFlush();
    return true;
}

// Returns the stored value, so colours of an image with alpha are premultiplied. A point outside
// gives 0, the same as a fully transparent pixel.
uint32_t CQVSkinImage::GetPixel(int x, int y) const
{
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_bits[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

bool CQVSkinImage::Draw(HDC dc, const RECT& destination, const RECT& source) const
{
    if (!m_bitmap || !dc)
        return false;
    // A source reaching outside the picture draws nothing, with or without alpha (AlphaBlend
    // refuses it, and the copy would read past the bitmap).
    RECT bounds{0, 0, m_width, m_height};
    RECT from{};
    // The source must survive the clipping unchanged: in a picture 30 wide, a source from 20 to 35
    // is cut to 30 and refused. An empty source fails as well.
    if (!IntersectRect(&from, &source, &bounds) || !EqualRect(&from, &source))
        return false;
    const int dw = destination.right - destination.left;
    const int dh = destination.bottom - destination.top;
    const int sw = from.right - from.left;
    const int sh = from.bottom - from.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return false;
    // A bitmap can be selected into only one DC at a time, so two Draw calls on one image must not
    // overlap, and the old object goes back before the DC is deleted.
    HGDIOBJ old = SelectObject(memory, m_bitmap);
    BOOL drawn;
    if (m_alpha) {
        // The constant alpha of 255 adds no fading; transparency comes from the pixels alone,
        // which AlphaBlend expects premultiplied.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        drawn = AlphaBlend(dc, destination.left, destination.top, dw, dh, memory, from.left, from.top, sw, sh, blend);
    } else if (dw == sw && dh == sh) {
        drawn = BitBlt(dc, destination.left, destination.top, dw, dh, memory, from.left, from.top, SRCCOPY);
    } else {
        drawn = StretchBlt(dc, destination.left, destination.top, dw, dh, memory, from.left, from.top, sw, sh, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    return drawn != FALSE;
}

// An empty image needs no test here, as the other Draw returns false when there is no bitmap.
bool CQVSkinImage::Draw(HDC dc, int x, int y) const
{
    RECT destination{x, y, x + m_width, y + m_height};
    RECT source{0, 0, m_width, m_height};
    return Draw(dc, destination, source);
}
