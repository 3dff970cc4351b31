// CQVMemoryDC: a memory device context over a caller-kept bitmap, so that a window paints
// off screen and copies the result to its device context once, without flicker.
#pragma once
#include <windows.h>

// Threads: the thread that paints; the bitmap belongs to the caller and outlives the object.
class CQVMemoryDC {
public:
    // Draws into *bitmap, made at the window's client size when it is empty (null window: the
    // target's clip box); the viewport is moved by the client rectangle's origin. Without a
    // bitmap pointer the drawing goes to the target itself.
    CQVMemoryDC(HDC target, HWND window, HBITMAP* bitmap);
    // The same over an explicit rectangle of the target: the bitmap, made at the rectangle's
    // size when empty, shows the rectangle, its top left at the bitmap's origin.
    CQVMemoryDC(HDC target, const RECT& area, HBITMAP* bitmap);
    // Draws into a memory device context the caller keeps, its bitmap selected and showing the
    // area; Flush copies from it and leaves it as it is.
    CQVMemoryDC(HDC target, HDC memory, const RECT& area);
    // Flushes when Flush was not called.
    ~CQVMemoryDC();
    CQVMemoryDC(const CQVMemoryDC&) = delete;
    CQVMemoryDC& operator=(const CQVMemoryDC&) = delete;

    HDC GetDC() const { return m_dc; }
    operator HDC() const { return m_dc; }
    // Copies the target's clip box (the whole area when the clip box is empty) from the bitmap
    // to the target and deselects a bitmap it selected; only the first call does anything.
    void Flush();

private:
    void Begin(const RECT& area, HBITMAP* bitmap);

    HDC m_target;
    HDC m_dc = nullptr;  // the memory DC, or the target without a bitmap
    HDC m_memory = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    bool m_ownsMemory = true;
    RECT m_area{};
    bool m_flushed = false;
};
