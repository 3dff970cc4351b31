// The process's DirectWrite factories and the per-thread drawing target.
#include "view/CQVDWShared.h"

#include <algorithm>
#include <mutex>

#include "platform/ThreadLocal.h"

namespace {
platform::ThreadValue<CQVDWThreadTarget*> t_target;

// Never destroyed: a frame thread may still paint while the process's statics go.
std::recursive_mutex& DrawingLock()
{
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    return *lock;
}
}  // namespace

void EnterDWDrawing() { DrawingLock().lock(); }

void LeaveDWDrawing() { DrawingLock().unlock(); }

const QV_DW_FACTORIES& GetSharedDWFactories()
{
    static QV_DW_FACTORIES factories;
    static std::once_flag once;
    std::call_once(once, [] {
        DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                            reinterpret_cast<IUnknown**>(factories.dwrite.AddressOf()));
        D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                          reinterpret_cast<void**>(factories.d2d.AddressOf()));
    });
    return factories;
}

CQVDWThreadTarget* CQVDWThreadTarget::Acquire()
{
    CQVDWThreadTarget* target = t_target.Get();
    if (!target) {
        target = new CQVDWThreadTarget();
        target->m_threadId = GetCurrentThreadId();
        t_target.Set(target);
    }
    ++target->m_users;
    return target;
}

void CQVDWThreadTarget::Release()
{
    if (m_users.fetch_sub(1) - 1 > 0)
        return;
    // Only its own thread can clear its slot; released elsewhere, the target stays for that
    // thread to use again rather than leave its slot pointing at nothing.
    if (GetCurrentThreadId() != m_threadId)
        return;
    t_target.Set(nullptr);
    delete this;
}

HRESULT CQVDWThreadTarget::Ensure(ID2D1Factory1* factory, SIZE need)
{
    if (!factory)
        return E_FAIL;
    if (m_target && m_bitmapSize.cx >= need.cx && m_bitmapSize.cy >= need.cy)
        return S_OK;
    if (!m_wic) {
        HRESULT hr = m_wic.CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER);
        if (FAILED(hr))
            return hr;
    }
    if (!m_bitmap || m_bitmapSize.cx < need.cx || m_bitmapSize.cy < need.cy) {
        const SIZE size{std::max(need.cx, m_bitmapSize.cx), std::max(need.cy, m_bitmapSize.cy)};
        Discard();
        m_bitmap = nullptr;
        m_bitmapSize = SIZE{0, 0};
        HRESULT hr = m_wic->CreateBitmap(static_cast<UINT>(size.cx), static_cast<UINT>(size.cy),
                                         GUID_WICPixelFormat32bppBGR, WICBitmapCacheOnLoad, &m_bitmap);
        if (FAILED(hr))
            return hr;
        m_bitmapSize = size;
    }
    // 96 DPI: one DIP is one pixel, so every coordinate is a client pixel.
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f,
        96.0f, D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE);
    HRESULT hr = factory->CreateWicBitmapRenderTarget(m_bitmap, &properties, &m_target);
    if (FAILED(hr))
        return hr;
    m_target.As(m_gdiTarget);
    ++m_generation;
    return S_OK;
}

void CQVDWThreadTarget::Discard()
{
    if (m_target)
        ++m_generation;
    m_gdiTarget = nullptr;
    m_target = nullptr;
}
