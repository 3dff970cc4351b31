// What every DirectWrite render object of the process shares: the DirectWrite factory, made once;
// and, per thread, the bitmap target (DirectWrite's own, with a GDI memory device context) a
// thread's views draw into, made once and grown when a bigger view needs it, with a small
// bitmap to keep pixels in while a glyph run is drawn, sized to what it keeps.
//
// Threads: the factory is made on the first call from whichever thread (under a once-only guard)
// and lives until the process ends; DirectWrite's shared factory is free-threaded. Resolving a
// font's family in its system font collection, and the preload that reads that collection ahead,
// take turns under GetDWFontLookupLock; text formats, layouts and font fallback are made without
// it (the factory guards itself). Nothing else is shared between threads, so paints take no lock: each frame
// thread paints on its own target while the others paint on theirs. A thread target belongs to the
// thread that acquired it: its bitmaps, device contexts and generation are read and changed on that
// thread only, while it has users; the views of one thread paint one after the other, each paint
// drawing its whole band, so one target serves them all. Its count of users is guarded by its own
// lock (m_lock): a render object may be destroyed on another thread, and the last Release, on
// whichever thread, lets the target and its bitmaps go (a Release elsewhere than the owner leaves
// the owner's slot holding an empty target, which its next Acquire fills again).
#pragma once
#include <windows.h>
#include <dwrite_2.h>

#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/ComPtr.h"

struct QV_DW_FACTORIES {
    ComPtr<IDWriteFactory> dwrite;
};

// The process's factory; null when the system cannot make it.
const QV_DW_FACTORIES& GetSharedDWFactories();

// The factory for render objects drawing in a rendering mode: the shared one for the first mode
// asked for in the process, an isolated factory of its own (made once, kept) for each other mode.
// Font faces of one factory drawn in two modes corrupt each other's glyph caches on some
// systems; separate factories share no font faces. Null when the factory cannot be made.
ComPtr<IDWriteFactory> GetDWFactoryForMode(int renderingMode);

// [DirectWrite] Flag: this bit of a format asks for the DirectWrite back end.
constexpr uint32_t QV_DW_FLAG_ON = 0x10000;

// Resolving a family in the system's font collection, and the preload, take turns under this lock:
// the collection's first use reads every font of the system, and views of several frame threads
// may ask at once. Whoever holds it calls only DirectWrite and GDI.
std::mutex& GetDWFontLookupLock();

// Reads the system's font collection into the process's factory on a thread of its own, so that
// the first view to draw with DirectWrite finds it read (reading takes a good part of a second,
// and the program's windows are made meanwhile). The thread holds the look-up lock while it
// reads, and the collection it read is kept for the process's life; destroying the object waits for it. When no thread can be started the object does
// nothing (failStart makes that happen on purpose).
class CQVDWFontPreload {
public:
    explicit CQVDWFontPreload(bool failStart = false);
    // A thread reads, or has read, the fonts.
    bool IsRunning() const;
    ~CQVDWFontPreload();
    CQVDWFontPreload(const CQVDWFontPreload&) = delete;
    CQVDWFontPreload& operator=(const CQVDWFontPreload&) = delete;

private:
    std::thread m_thread;
};

class CQVDWThreadTarget {
public:
    // The calling thread's target, made (empty) on the first call; every Acquire is matched by one
    // Release, on any thread. The last Release lets the target and the bitmaps go.
    static CQVDWThreadTarget* Acquire();
    void Release();

    // Makes the bitmap at least need large (a bigger one stays). A new target counts up the
    // generation. The old target stays until the new one is made: when it cannot be, S_FALSE
    // with a smaller target kept, a failure without any. failGrow fails the making on purpose.
    HRESULT Ensure(IDWriteFactory* factory, SIZE need, bool failGrow = false);
    // The target is lost: the next Ensure makes a new one.
    void Discard();

    IDWriteBitmapRenderTarget* GetTarget() const { return m_target; }
    // The target's memory device context; null without a target.
    HDC GetDC() const { return m_dc; }
    // A device context of a bitmap at least need large, for pixels kept aside during a draw;
    // null when it cannot be made.
    HDC GetKeepDC(SIZE need);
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
    std::mutex m_lock;  // guards m_users, and the freeing after the last Release
    int m_users = 0;
    unsigned m_generation = 1;
    bool m_drawing = false;
    ComPtr<IDWriteGdiInterop> m_interop;
    ComPtr<IDWriteBitmapRenderTarget> m_target;
    HDC m_dc = nullptr;
    SIZE m_bitmapSize{0, 0};
    HDC m_keepDC = nullptr;
    HBITMAP m_keepBitmap = nullptr;
    SIZE m_keepSize{0, 0};
    HGDIOBJ m_keepOld = nullptr;
};
