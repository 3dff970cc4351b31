// CQVTaskbarButtonWnd: the invisible stand-in of one document window in the taskbar: its own
// button with the document's name and icon, a thumbnail and a full-size preview drawn from the
// document window, and the thumbnail's click and close passed on to the document window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/WindowImpl.h"

// What a stand-in asks of its main frame. The frame's UI thread only.
class IQVTaskbarButtonHost {
public:
    // Registers the stand-in as a tab of the frame's taskbar button, in tab order: S_OK (0), E_NOTIMPL
    // while the frame keeps no taskbar list, 0 without registering while the program has several frames.
    virtual HRESULT RegisterTaskbarTab(HWND proxy) = 0;
    virtual void UnregisterTaskbarTab(HWND proxy) = 0;

protected:
    ~IQVTaskbarButtonHost() = default;
};

// Threads: the UI thread of the document window's frame, like the document window it stands for.
class CQVTaskbarButtonWnd : public WindowImpl<CQVTaskbarButtonWnd> {
public:
    // The document window, its frame's window and MDI client, and the frame's side of the tabs;
    // all outlive the stand-in (it goes with the document window).
    CQVTaskbarButtonWnd(HWND child, HWND frame, HWND mdiClient, IQVTaskbarButtonHost* host);
    ~CQVTaskbarButtonWnd() override;
    CQVTaskbarButtonWnd(const CQVTaskbarButtonWnd&) = delete;
    CQVTaskbarButtonWnd& operator=(const CQVTaskbarButtonWnd&) = delete;

    VM_BEGIN_MSG_MAP(CQVTaskbarButtonWnd)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_ACTIVATE, OnActivate)
        VM_MESSAGE_HANDLER(WM_CLOSE, OnClose)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
        VM_MESSAGE_HANDLER(WM_DWMSENDICONICTHUMBNAIL, OnSendIconicThumbnail)
        VM_MESSAGE_HANDLER(WM_DWMSENDICONICLIVEPREVIEWBITMAP, OnSendLivePreview)
    VM_END_MSG_MAP()

    // The hidden pop-up, owned by the document window, with its name and icon.
    HWND CreateProxy(const std::wstring& caption);
    HWND GetChild() const { return m_child; }
    // The window text becomes the part of the caption after its last backslash.
    void SetTitle(const std::wstring& caption);
    static std::wstring TitleOf(const std::wstring& caption);

    // The thumbnail the taskbar asks for: the document window's picture stretched to the ask's
    // width x height (ThumbnailSize). S_OK, E_NOTIMPL without the system's function, or the
    // failure of a step. The window answers the system's asks with 0 whatever these give.
    HRESULT SendThumbnail(int width, int height);
    HRESULT SendLivePreview();

    // The document window's picture at the size of the MDI client, white where it draws nothing,
    // opaque: a 32-bit top-down section the caller deletes; null when it could not be made.
    static HBITMAP CaptureWindow(HWND child, HWND mdiClient);
    // A 32-bit top-down section of exactly width x height holding the whole picture stretched
    // (proportions not kept), opaque; null for a size out of bounds or a failed step.
    static HBITMAP StretchPicture(HBITMAP picture, int width, int height);
    // Where the live preview goes over the frame: the MDI client's offset from the frame's
    // window corner when the skin draws the frame's caption and borders, else from its client
    // corner.
    static POINT LivePreviewOffset(HWND frame, HWND mdiClient, bool skinnedFrame);
    // The largest picture taken (an 8K screen's worth of pixels, any side up to the system's
    // coordinate limit); larger asks fail rather than allocate.
    static constexpr int64_t kMaxPixels = int64_t{7680} * 4320;
    static constexpr int kMaxSide = 32767;
    // A thumbnail larger than this on either side is made smaller, in the asked proportions.
    static constexpr int kMaxThumbnailSide = 1024;
    // The size of the thumbnail for an ask of width x height: within the ask and the cap above.
    static SIZE ThumbnailSize(int width, int height);

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnActivate(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSendIconicThumbnail(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSendLivePreview(UINT, WPARAM, LPARAM, BOOL&);

    HWND m_child;
    HWND m_frame;
    HWND m_mdiClient;
    IQVTaskbarButtonHost* m_host;
};
