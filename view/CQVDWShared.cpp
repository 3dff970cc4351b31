// The process's DirectWrite factories and the per-thread drawing target.
#include "view/CQVDWShared.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/ThreadLocal.h"

namespace {
platform::ThreadValue<CQVDWThreadTarget*> t_target;

// Whole hundreds of pixels, at least one hundred: small growth keeps a bitmap.
LONG RoundUp(LONG v) { return std::max<LONG>((v + 99) / 100 * 100, 100); }
}  // namespace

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

ComPtr<IDWriteFactory> GetDWFactoryForMode(int renderingMode)
{
    static std::mutex lock;
    static int firstMode = -1;
    // Kept for the process's life, like the shared factory.
    static std::map<int, ComPtr<IDWriteFactory>>* isolated = new std::map<int, ComPtr<IDWriteFactory>>();
    const ComPtr<IDWriteFactory>& shared = GetSharedDWFactories().dwrite;
    std::lock_guard<std::mutex> hold(lock);
    if (firstMode < 0)
        firstMode = renderingMode;
    if (renderingMode == firstMode || !shared)
        return shared;
    ComPtr<IDWriteFactory>& own = (*isolated)[renderingMode];
    if (!own &&
        FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_ISOLATED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(own.AddressOf()))))
        return nullptr;
    return own;
}

std::mutex& GetDWFontLookupLock()
{
    static std::mutex lock;
    return lock;
}

CQVDWFontPreload::CQVDWFontPreload(bool failStart)
{
    // Without a thread the first view reads the fonts itself: slower, never fatal.
    try {
        if (failStart)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        m_thread = std::thread([] {
            ComPtr<IDWriteFactory> factory = GetSharedDWFactories().dwrite;
            if (!factory)
                return;
            std::lock_guard<std::mutex> hold(GetDWFontLookupLock());
            // Kept, so that the collection read stays read whatever the factory caches.
            static ComPtr<IDWriteFontCollection>* kept = new ComPtr<IDWriteFontCollection>();
            if (!*kept)
                factory->GetSystemFontCollection(kept->AddressOf());
        });
    } catch (const std::system_error&) {
        OutputDebugStringW(L"The fonts are not read ahead: no thread could be started.\n");
    }
}

bool CQVDWFontPreload::IsRunning() const { return m_thread.joinable(); }

CQVDWFontPreload::~CQVDWFontPreload()
{
    if (m_thread.joinable())
        m_thread.join();
}

CQVDWThreadTarget* CQVDWThreadTarget::Acquire()
{
    CQVDWThreadTarget* target = t_target.Get();
    if (!target) {
        target = new CQVDWThreadTarget();
        target->m_threadId = GetCurrentThreadId();
        t_target.Set(target);
    }
    std::lock_guard<std::mutex> hold(target->m_lock);
    ++target->m_users;
    return target;
}

void CQVDWThreadTarget::Release()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (--m_users > 0)
            return;
        // Only its own thread can clear its slot; released elsewhere, the empty target stays in
        // that slot (no user can be drawing on it: the count is nought under the lock).
        if (GetCurrentThreadId() != m_threadId) {
            Discard();
            m_interop = nullptr;
            m_bitmapSize = SIZE{0, 0};
            return;
        }
    }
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
    m_keepSize = SIZE{0, 0};
}

HDC CQVDWThreadTarget::GetKeepDC(SIZE need)
{
    if (!m_dc)
        return nullptr;
    if (m_keepDC && m_keepSize.cx >= need.cx && m_keepSize.cy >= need.cy)
        return m_keepDC;
    const SIZE size{RoundUp(std::max(need.cx, m_keepSize.cx)), RoundUp(std::max(need.cy, m_keepSize.cy))};
    FreeKeep();
    m_keepDC = CreateCompatibleDC(m_dc);
    m_keepBitmap = m_keepDC ? CreateCompatibleBitmap(m_dc, size.cx, size.cy) : nullptr;
    if (!m_keepBitmap) {
        FreeKeep();
        return nullptr;
    }
    m_keepOld = SelectObject(m_keepDC, m_keepBitmap);
    m_keepSize = size;
    return m_keepDC;
}

HRESULT CQVDWThreadTarget::Ensure(IDWriteFactory* factory, SIZE need, bool failGrow)
{
    if (!factory)
        return E_FAIL;
    if (m_target && m_bitmapSize.cx >= need.cx && m_bitmapSize.cy >= need.cy)
        return S_OK;
    if (!m_interop) {
        HRESULT hr = factory->GetGdiInterop(&m_interop);
        if (FAILED(hr))
            return hr;
    }
    const SIZE size{std::max(need.cx, m_bitmapSize.cx), std::max(need.cy, m_bitmapSize.cy)};
    // Null: a bitmap compatible with the screen.
    ComPtr<IDWriteBitmapRenderTarget> made;
    HRESULT hr = failGrow ? E_OUTOFMEMORY
                          : m_interop->CreateBitmapRenderTarget(nullptr, static_cast<UINT32>(size.cx),
                                                                static_cast<UINT32>(size.cy), &made);
    HDC dc = SUCCEEDED(hr) ? made->GetMemoryDC() : nullptr;
    if (FAILED(hr) || !dc)
        return m_target ? S_FALSE : (FAILED(hr) ? hr : E_FAIL);
    Discard();
    m_target = made;
    m_dc = dc;
    // 96 DPI: one DIP is one pixel, so every coordinate is a client pixel.
    m_target->SetPixelsPerDip(1.0f);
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
