// The process's one Direct2D factory and one DirectWrite factory, shared by every view that draws
// with DirectWrite. Under Direct2D a render target's device belongs to its factory, so views made
// on one factory share their device as well, where the platform keeps one device per factory.
#pragma once
#include <d2d1_1.h>
#include <dwrite.h>

// Threads: any thread may ask, and every UI thread does. The factories are made by the first
// caller (the others wait for it) and kept until the process ends; they are never replaced.
// The Direct2D factory is the multi-threaded kind, which serialises the use of everything made on
// it across threads; the DirectWrite factory is the shared kind, which is safe on any thread.
struct QV_DW_FACTORIES {
    ID2D1Factory1* d2d = nullptr;      // null when Direct2D cannot be had
    IDWriteFactory* dwrite = nullptr;  // null when DirectWrite cannot be had
};

// The factories, made on the first call. A factory that could not be made stays null for the
// rest of the process: the views then draw with GDI.
const QV_DW_FACTORIES& GetDWFactories();
