// What every DirectWrite render object of the process shares: the Direct2D and DirectWrite
// factories, made once; and, per thread, the bitmap and the render target a thread's views draw
// into, made once and grown when a bigger view needs it.
//
// Threads: the factories are made on the first call from whichever thread (under a once-only
// guard) and live until the process ends; the Direct2D factory is the multi-threaded kind and
// DirectWrite's shared factory is free-threaded. The targets of all threads may share one device
// of the factory, so the Direct2D work of a paint (from its BeginDraw to its EndDraw) and the
// making of a target run under the process's drawing lock (EnterDWDrawing), one thread at a
// time; measuring with DirectWrite needs no lock. A thread target belongs to the thread that acquired it: its
// bitmap, target and generation are read and changed on that thread only (no lock); the views
// of one thread paint one after the other, each paint drawing its whole band, so one target
// serves them all. Its count of users is atomic: a render object may be destroyed on another
// thread, whose Release only counts down (the slot and the target stay for the owner thread).
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <dwrite_2.h>
#include <wincodec.h>

#include <atomic>

#include "platform/ComPtr.h"

struct QV_DW_FACTORIES {
    ComPtr<ID2D1Factory1> d2d;
    ComPtr<IDWriteFactory> dwrite;
};

// The process's factories; either may be null when the system cannot make it.
const QV_DW_FACTORIES& GetSharedDWFactories();

// The process's drawing lock, recursive on one thread: Enter and Leave pair up on a thread.
void EnterDWDrawing();
void LeaveDWDrawing();

class CQVDWThreadTarget {
public:
    // The calling thread's target, made (empty) on the first call; every Acquire is matched by a
    // Release on the same thread. The last Release lets the bitmap and target go.
    static CQVDWThreadTarget* Acquire();
    void Release();

    // Makes the bitmap at least need large (a bigger one stays) and a target on it. A new
    // bitmap or target counts up the generation: whatever a render object made on the old
    // target (brushes) is then to be made again.
    HRESULT Ensure(ID2D1Factory1* factory, SIZE need);
    // The target is lost: the next Ensure makes a new one.
    void Discard();

    ID2D1RenderTarget* GetTarget() const { return m_target; }
    ID2D1GdiInteropRenderTarget* GetGdiTarget() const { return m_gdiTarget; }
    IWICBitmap* GetBitmap() const { return m_bitmap; }
    SIZE GetBitmapSize() const { return m_bitmapSize; }
    unsigned GetGeneration() const { return m_generation; }
    // Between the BeginDraw and the EndDraw of one of the thread's render objects.
    bool IsDrawing() const { return m_drawing; }
    void SetDrawing(bool drawing) { m_drawing = drawing; }

private:
    CQVDWThreadTarget() = default;
    ~CQVDWThreadTarget() = default;

    DWORD m_threadId = 0;
    std::atomic<int> m_users{0};
    unsigned m_generation = 1;
    bool m_drawing = false;
    ComPtr<IWICImagingFactory> m_wic;
    ComPtr<IWICBitmap> m_bitmap;
    SIZE m_bitmapSize{0, 0};
    ComPtr<ID2D1RenderTarget> m_target;
    ComPtr<ID2D1GdiInteropRenderTarget> m_gdiTarget;
};
