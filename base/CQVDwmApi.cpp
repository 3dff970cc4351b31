// CQVDwmApi: the Desktop Window Manager functions the program uses, loaded only when the system
// has all of them.
#include "base/CQVDwmApi.h"

#include <utility>
#include "base/Singletons.h"
#include "base/Utility.h"

namespace {

CQVDwmApi* g_instance = nullptr;
const CQVSingletonRegistrar g_registrar(QV_SINGLETON_DWM_API, &CQVDwmApi::DestroyInstance);

template <typename Fn>
Fn Lookup(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

CQVDwmApi* CQVDwmApi::GetInstance()
{
    // First used on a UI thread while windows are created; later calls only read the pointer.
    if (!g_instance)
        g_instance = new CQVDwmApi;
    return g_instance;
}

void CQVDwmApi::DestroyInstance()
{
    // The pointer is cleared first, so nothing reaches a half-destroyed object.
    delete std::exchange(g_instance, nullptr);
}

CQVDwmApi::CQVDwmApi(const wchar_t* library)
{
    m_module = LoadSystemLibrary(library);
    if (!m_module)
        return;
    DwmSetWindowAttribute = Lookup<SetWindowAttributeFn>(m_module, "DwmSetWindowAttribute");
    DwmInvalidateIconicBitmaps = Lookup<InvalidateIconicBitmapsFn>(m_module, "DwmInvalidateIconicBitmaps");
    DwmSetIconicThumbnail = Lookup<SetIconicThumbnailFn>(m_module, "DwmSetIconicThumbnail");
    DwmSetIconicLivePreviewBitmap = Lookup<SetIconicLivePreviewBitmapFn>(m_module, "DwmSetIconicLivePreviewBitmap");
    if (DwmSetWindowAttribute && DwmInvalidateIconicBitmaps && DwmSetIconicThumbnail && DwmSetIconicLivePreviewBitmap)
        return;
    DwmSetWindowAttribute = nullptr;
    DwmInvalidateIconicBitmaps = nullptr;
    DwmSetIconicThumbnail = nullptr;
    DwmSetIconicLivePreviewBitmap = nullptr;
    FreeLibrary(m_module);
    m_module = nullptr;
}

CQVDwmApi::~CQVDwmApi()
{
    if (m_module)
        FreeLibrary(m_module);
}
