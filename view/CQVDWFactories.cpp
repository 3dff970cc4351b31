// The process-wide Direct2D and DirectWrite factories.
#include "view/CQVDWFactories.h"

namespace {
QV_DW_FACTORIES* MakeFactories()
{
    auto* made = new QV_DW_FACTORIES;
    IDWriteFactory* dwrite = nullptr;
    if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                      reinterpret_cast<IUnknown**>(&dwrite))))
        made->dwrite = dwrite;
    ID2D1Factory1* d2d = nullptr;
    if (SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                    reinterpret_cast<void**>(&d2d))))
        made->d2d = d2d;
    return made;
}
}  // namespace

const QV_DW_FACTORIES& GetDWFactories()
{
    // Made by the first caller while the others wait (a function's static is initialised once).
    // Never released: views of other threads may use them up to the end of the process, and a
    // factory holds nothing that the end of the process does not give back.
    static const QV_DW_FACTORIES* const factories = MakeFactories();
    return *factories;
}
