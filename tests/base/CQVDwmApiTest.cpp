// The DWM function table: all four functions or none.
#include <gtest/gtest.h>
#include <windows.h>
#include "base/CQVDwmApi.h"

TEST(CQVDwmApi, AllOrNothing)
{
    struct Case {
        const wchar_t* library;
        bool loaded;
    } cases[] = {
        {L"vemo-no-such-library.dll", false},
        {L"kernel32.dll", false},   // there, but without the functions
    };
    for (const Case& c : cases) {
        CQVDwmApi api(c.library);
        EXPECT_EQ(api.DwmSetWindowAttribute != nullptr, c.loaded) << c.library;
        EXPECT_EQ(api.DwmInvalidateIconicBitmaps != nullptr, c.loaded) << c.library;
        EXPECT_EQ(api.DwmSetIconicThumbnail != nullptr, c.loaded) << c.library;
        EXPECT_EQ(api.DwmSetIconicLivePreviewBitmap != nullptr, c.loaded) << c.library;
    }

    // The system's table is made once and is either complete or empty.
    CQVDwmApi* shared = CQVDwmApi::GetInstance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(CQVDwmApi::GetInstance(), shared);
    bool any = shared->DwmSetWindowAttribute || shared->DwmInvalidateIconicBitmaps || shared->DwmSetIconicThumbnail ||
               shared->DwmSetIconicLivePreviewBitmap;
    bool all = shared->DwmSetWindowAttribute && shared->DwmInvalidateIconicBitmaps && shared->DwmSetIconicThumbnail &&
               shared->DwmSetIconicLivePreviewBitmap;
    EXPECT_EQ(any, all);
    CQVDwmApi::DestroyInstance();
}
