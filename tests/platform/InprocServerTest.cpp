// Whether a class that could not be made has a library: classes registered for this test under
// the classes root, naming a library that is not there, one that loads, and none at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/InprocServer.h"

namespace {

// {5C2E8D41-7A90-4B36-9E15-2D4F6A8B0C71} and the next two.
const CLSID kGone = {0x5c2e8d41, 0x7a90, 0x4b36, {0x9e, 0x15, 0x2d, 0x4f, 0x6a, 0x8b, 0x0c, 0x71}};
const CLSID kLoads = {0x5c2e8d41, 0x7a90, 0x4b36, {0x9e, 0x15, 0x2d, 0x4f, 0x6a, 0x8b, 0x0c, 0x72}};
const CLSID kUnregistered = {0x5c2e8d41, 0x7a90, 0x4b36, {0x9e, 0x15, 0x2d, 0x4f, 0x6a, 0x8b, 0x0c, 0x73}};

std::wstring ClassKey(REFCLSID id)
{
    wchar_t text[40] = {};
    StringFromGUID2(id, text, 40);
    return std::wstring(L"CLSID\\") + text;
}

void Register(REFCLSID id, const std::wstring& library)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (ClassKey(id) + L"\\InprocServer32").c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(library.c_str()),
                   static_cast<DWORD>((library.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Apartment"), 20);
    RegCloseKey(key);
}

TEST(InprocServer, AFailureIsAMissingLibraryOnlyWhenNoneCanBeLoaded)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Register(kGone, L"C:\\vemo-test-nowhere\\gone.dll");
    // A system library with a class factory that knows no such class: it loads.
    Register(kLoads, L"ole32.dll");
    struct Case {
        const char* what;
        const CLSID* id;
        bool missing;
    } cases[] = {
        {"a library that is not there", &kGone, true},
        {"a library that loads", &kLoads, false},
        {"no registration", &kUnregistered, true},
    };
    for (const Case& c : cases) {
        IUnknown* made = nullptr;
        const HRESULT hr = CoCreateInstance(*c.id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&made));
        ASSERT_TRUE(FAILED(hr)) << c.what;
        EXPECT_EQ(platform::IsInprocServerMissing(*c.id, hr), c.missing) << c.what << " " << std::hex << hr;
    }
    for (const CLSID* id : {&kGone, &kLoads})
        RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey(*id).c_str());
    CoUninitialize();
}

}  // namespace
