// The web preview bar of the main frame: its buttons are the preview's back, forward, refresh and
// places, and they take their states from the active document window's preview.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "FrameTestSupport.h"
#include "platform/WebBrowserHost.h"
#include "resources/MainFrameIds.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WebBrowserStandIn.h"

namespace {

bool ButtonEnabled(HWND bar, UINT id)
{
    return (SendMessageW(bar, TB_GETSTATE, id, 0) & TBSTATE_ENABLED) != 0;
}

std::vector<UINT> ButtonCommands(HWND bar)
{
    std::vector<UINT> ids;
    const int count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
        ids.push_back(static_cast<UINT>(button.idCommand));
    }
    return ids;
}

standin::Browser* g_barBrowser = nullptr;

// A system whose browser control can be made, whatever the machine running the test has.
HRESULT MakeBarBrowser(IUnknown** control)
{
    *control = static_cast<IWebBrowser2*>(g_barBrowser);
    g_barBrowser->AddRef();
    return S_OK;
}

}  // namespace

TEST(WebBar, ItsButtonsFollowThePreviewOfTheActiveDocument)
{
    standin::Browser browser;
    g_barBrowser = &browser;
    WebBrowserHost::SetControlFactory(&MakeBarBrowser);
    InitTestAppModule();
    ScratchFolder folder;
    ScopedFrame<> frame;
    const HWND bar = frame->GetWebBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetParent(bar), frame->GetReBar());
    EXPECT_EQ(ButtonCommands(bar), (std::vector<UINT>{33311, 33312, 33310, 0, 33313, 33314, 33315, 33316}));

    // The bar's buttons take their states while it is shown.
    frame->ShowWindow(SW_SHOW);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_WEBBAR, 0);
    ASSERT_TRUE(IsWindowVisible(bar));
    // Without a document there is no preview to act on.
    frame->OnIdle();
    for (UINT id : {33311u, 33312u, 33310u, 33313u, 33314u, 33315u, 33316u})
        EXPECT_FALSE(ButtonEnabled(bar, id)) << id;

    // One pane without a preview: nothing to go back, forward or refresh; a place shows one.
    ASSERT_NE(OpenWrittenFile(frame.get(), folder / L"page.html", "<html><body>x</body></html>"), nullptr);
    PumpMessages();
    frame->OnIdle();
    for (UINT id : {33311u, 33312u, 33310u})
        EXPECT_FALSE(ButtonEnabled(bar, id)) << id;
    for (UINT id : {33313u, 33314u, 33315u, 33316u})
        EXPECT_TRUE(ButtonEnabled(bar, id)) << id;
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_WEBBAR, 0);
    WebBrowserHost::SetControlFactory(nullptr);
    g_barBrowser = nullptr;
}

// A picture of a frame with the web preview bar shown, for a person to look at (taken only when
// VEMO_FRAME_SHOTS names a folder).
TEST(WebBar, PictureOfAFrameWithTheBar)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    InitTestAppModule();
    ScratchFolder folder;
    ScopedFrame<> frame;
    frame->SetWindowPos(nullptr, 0, 0, 1000, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    ASSERT_NE(OpenWrittenFile(frame.get(), folder / L"page.html", "<html>\r\n<body>Vemo</body>\r\n</html>\r\n"), nullptr);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_WEBBAR, 0);
    PumpMessages();
    frame->OnIdle();
    SaveFrameShot(frame.hwnd(), L"web-bar.bmp");
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_WEBBAR, 0);
}
