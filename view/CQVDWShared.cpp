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

CQVDWThreadTarget::~CQVDWThreadTarget() { FreeKeep(); }

void CQVDWThreadTarget::FreeKeep()
{
    if (m_keepDC) {
        if (m_keepOld)
            SelectObject(m_keepDC, m_keepOld);
        DeleteDC(m_keepDC);
    }
    if (m_keepBitmap)
        DeleteObject(m_keepBitmap);
    m_keepDC = nullptr;
    m_keepBitmap = nullptr;
    m_keepOld = nullptr;
}

HRESULT CQVDWThreadTarget::Ensure(IDWriteFactory* factory, SIZE need)
{
    if (!factory)
        return E_FAIL;
    if (m_target && m_keepDC && m_bitmapSize.cx >= need.cx && m_bitmapSize.cy >= need.cy)
        return S_OK;
    if (!m_interop) {
        HRESULT hr = factory->GetGdiInterop(&m_interop);
        if (FAILED(hr))
            return hr;
    }
    const SIZE size{std::max(need.cx, m_bitmapSize.cx), std::max(need.cy, m_bitmapSize.cy)};
    Discard();
    m_bitmapSize = SIZE{0, 0};
    // Null: a bitmap compatible with the screen.
    HRESULT hr = m_interop->CreateBitmapRenderTarget(nullptr, static_cast<UINT32>(size.cx),
                                                     static_cast<UINT32>(size.cy), &m_target);
    if (FAILED(hr))
        return hr;
    m_dc = m_target->GetMemoryDC();
    // 96 DPI: one DIP is one pixel, so every coordinate is a client pixel.
    m_target->SetPixelsPerDip(1.0f);
    m_keepDC = m_dc ? CreateCompatibleDC(m_dc) : nullptr;
    m_keepBitmap = m_dc ? CreateCompatibleBitmap(m_dc, size.cx, size.cy) : nullptr;
    if (!m_keepDC || !m_keepBitmap) {
        Discard();
        return E_OUTOFMEMORY;
    }
    m_keepOld = SelectObject(m_keepDC, m_keepBitmap);
    m_bitmapSize = size;
    ++m_generation;
    return S_OK;
}

void CQVDWThreadTarget::Discard()
{
    if (m_target)
        ++m_generation;
    FreeKeep();
    m_dc = nullptr;
    m_target = nullptr;
}
