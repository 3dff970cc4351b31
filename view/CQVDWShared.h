// What every DirectWrite render object of the process shares: the DirectWrite factory, made once;
// and, per thread, the bitmap target (DirectWrite's own, with a GDI memory device context) a
// thread's views draw into, made once and grown when a bigger view needs it, with a second
// bitmap of the same size to keep pixels in while a glyph run is drawn.
//
// Threads: the factory is made on the first call from whichever thread (under a once-only guard)
// and lives until the process ends; DirectWrite's shared factory is free-threaded. A paint (from
// its BeginDraw to its EndDraw) runs under the process's drawing lock (EnterDWDrawing), one thread
// at a time; measuring with DirectWrite needs no lock. A thread target belongs to the thread that
// acquired it: its bitmaps, device contexts and generation are read and changed on that thread
// only (no lock); the views of one thread paint one after the other, each paint drawing its whole
// band, so one target serves them all. Its count of users is atomic: a render object may be
// destroyed on another thread, whose Release only counts down (the slot and the target stay for
// the owner thread).
#pragma once
#include <windows.h>
#include <dwrite_2.h>

#include <atomic>

#include "platform/ComPtr.h"

struct QV_DW_FACTORIES {
    ComPtr<IDWriteFactory> dwrite;
};

// The process's factory; null when the system cannot make it.
const QV_DW_FACTORIES& GetSharedDWFactories();

// The process's drawing lock, recursive on one thread: Enter and Leave pair up on a thread.
void EnterDWDrawing();
void LeaveDWDrawing();

class CQVDWThreadTarget {
public:
    // The calling thread's target, made (empty) on the first call; every Acquire is matched by a
    // Release on the same thread. The last Release lets the bitmaps go.
    static CQVDWThreadTarget* Acquire();
    void Release();

    // Makes the bitmap at least need large (a bigger one stays) and the keeping bitmap with it.
    // A new target counts up the generation.
    HRESULT Ensure(IDWriteFactory* factory, SIZE need);
    // The target is lost: the next Ensure makes a new one.
    void Discard();

    IDWriteBitmapRenderTarget* GetTarget() const { return m_target; }
    // The target's memory device context; null without a target.
    HDC GetDC() const { return m_dc; }
    // A device context of a bitmap of the target's size, for pixels kept aside during a draw.
    HDC GetKeepDC() const { return m_keepDC; }
    SIZE GetBitmapSize() const { return m_bitmapSize; }
    unsigned GetGeneration() const { return m_generation; }
    // Between the BeginDraw and the EndDraw of one of the thread's render objects.
    bool IsDrawing() const { return m_drawing; }
    void SetDrawing(bool drawing) { m_drawing = drawing; }

private:
    CQVDWThreadTarget() = default;
    ~CQVDWThreadTarget();
    void FreeKeep();

    DWORD m_threadId = 0;
    std::atomic<int> m_users{0};
    unsigned m_generation = 1;
    bool m_drawing = false;
    ComPtr<IDWriteGdiInterop> m_interop;
    ComPtr<IDWriteBitmapRenderTarget> m_target;
    HDC m_dc = nullptr;
    SIZE m_bitmapSize{0, 0};
    HDC m_keepDC = nullptr;
    HBITMAP m_keepBitmap = nullptr;
    HGDIOBJ m_keepOld = nullptr;
};
