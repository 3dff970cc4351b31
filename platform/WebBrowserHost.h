// WebBrowserHost: the system's web browser control in a window of ours, through a small OLE
// container of our own (client site, in-place site and frame, document-host UI handler, ambient
// properties) and a sink for the control's events.
//
// Thread: a host, its control and its events belong to the UI thread that created it (a
// single-threaded apartment, OLE initialised); the control calls back on that thread only, so
// no state here is locked.
#pragma once
#include <windows.h>

#include <exdisp.h>

#include <string>

#include "platform/ComPtr.h"

// What the host asks of its owner, each on the owner's UI thread.
class IWebBrowserHostEvents {
public:
    virtual ~IWebBrowserHostEvents() = default;
    // The page asked for its context menu at a screen point; the control shows none of its own.
    virtual void OnBrowserContextMenu(POINT screen) = 0;
    // The control is about to go to an address, in the page itself or in one of its frames; false
    // cancels it.
    virtual bool OnBrowserNavigate(const std::wstring& address, bool topLevel) = 0;
    // The page asked for a new window: never opened by the control; the owner may take the address.
    virtual void OnBrowserNewWindow(const std::wstring& address) = 0;
    // Command 1 forward, 2 back (others: the control's own).
    virtual void OnBrowserCommandState(long command, bool enabled) = 0;
    virtual void OnBrowserDownloadBegin() = 0;
    virtual void OnBrowserDownloadComplete() = 0;
    virtual void OnBrowserDocumentComplete(bool topLevel) = 0;
};

class WebBrowserHost {
public:
    // Makes the control (one reference in *control). Tests answer with a stand-in.
    using ControlFactory = HRESULT (*)(IUnknown** control);
    // The system's control; it fails with REGDB_E_CLASSNOTREG when the system has the control but
    // no engine to show HTML with (the page would stay blank).
    static HRESULT CreateSystemControl(IUnknown** control);
    // Null puts the system's control back.
    static void SetControlFactory(ControlFactory factory);
    // Whether a control can be made on this system, so that the commands that show one can be
    // greyed where none can; *reason (when given) gets the failure otherwise. The system is asked
    // once per process (its browser component does not come or go while the program runs) on the
    // first UI thread that asks with OLE initialised; any UI thread may ask, and the answer is kept
    // in an atomic. A stand-in factory is asked every time.
    static bool IsAvailable(HRESULT* reason = nullptr);

    explicit WebBrowserHost(IWebBrowserHostEvents* events);
    ~WebBrowserHost();
    WebBrowserHost(const WebBrowserHost&) = delete;
    WebBrowserHost& operator=(const WebBrowserHost&) = delete;

    // Makes the control and places it in parent over rect (parent's client coordinates). On a
    // failure nothing is left behind and the failure is answered.
    HRESULT Create(HWND parent, const RECT& rect);
    // Lets the control go: events disconnected, deactivated, closed, released. Safe to repeat.
    void Destroy();
    bool IsCreated() const { return m_browser.Get() != nullptr; }

    void Move(const RECT& rect);
    HRESULT Navigate(const std::wstring& address);
    HRESULT GoBack();
    HRESULT GoForward();
    // Removes every entry of the back and forward history. A control without a travel log, or
    // whose entries would not all go, answers the failure.
    HRESULT ClearTravelLog();
    // Whether the dispatch interface of an event is the control itself (not a frame in its page).
    bool IsTopLevel(IDispatch* browser) const;
    IWebBrowser2* GetBrowser() const { return m_browser.Get(); }

    class Site;
    class Sink;

private:
    IWebBrowserHostEvents* m_events;
    HWND m_parent = nullptr;
    ComPtr<IUnknown> m_control;
    ComPtr<IOleObject> m_object;
    ComPtr<IWebBrowser2> m_browser;
    ComPtr<IConnectionPoint> m_connection;
    DWORD m_cookie = 0;
    Site* m_site = nullptr;  // one reference of ours
    Sink* m_sink = nullptr;  // one reference of ours
};
