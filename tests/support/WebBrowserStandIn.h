// A stand-in for the system's web browser control: the interfaces a host talks to (object,
// in-place object, browser, connection point, service provider and travel log), answered from
// fields a test sets and reads, and events fired at the host's sink on demand. No page is ever
// shown.
#pragma once
#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <olectl.h>
#include <tlogstg.h>

#include <algorithm>
#include <string>
#include <vector>

namespace standin {

// The travel-log storage and the events' interface, spelt out as the host spells them.
inline const IID kTravelLogStorage = {0x7EBFDD80, 0xAD18, 0x11d3, {0xA4, 0xC5, 0x00, 0xC0, 0x4F, 0x72, 0xD6, 0xB8}};
inline const IID kTravelLogEntry = {0x7EBFDD87, 0xAD18, 0x11d3, {0xA4, 0xC5, 0x00, 0xC0, 0x4F, 0x72, 0xD6, 0xB8}};
inline const IID kBrowserEvents = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// Reference counting for the stand-in's small objects.
template <class Base>
class Counted : public Base {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_refs); }
    // The count is a plain LONG, not an interlocked one, so these objects must stay on one thread.
    // The new count is kept in n because m_refs is gone after the delete.
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG n = --m_refs;
        if (n == 0)
            delete this;
        return ULONG(n);
    }

protected:
    // Virtual, so that the delete in Release runs the derived class's destructor.
    virtual ~Counted() = default;
    // Starts at 1: whoever creates the object holds the first reference and must release it,
    // without an AddRef of its own.
    LONG m_refs = 1;
};

// One step of the history.
class TravelEntry final : public Counted<ITravelLogEntry> {
public:
    explicit TravelEntry(int id) : id(id) {}
    // The sign tells the side: negative for an entry of back, positive for one of forward.
    // GetRelativeEntry sets it and RemoveEntry reads it.
    const int id;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == kTravelLogEntry) {
            *out = static_cast<ITravelLogEntry*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetTitle(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetURL(LPWSTR*) override { return E_NOTIMPL; }
};

// A frame inside the page: a browser of its own, for events that do not come from the page.
class FrameDispatch final : public Counted<IDispatch> {
public:
    // Answers with its own pointer, which differs from the Browser's; that is how a host comparing
    // an event's dispatch pointer with the browser can tell a frame from the page.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

// One object plays the control, its connection point and its travel log, so the pointers handed
// out are different bases of the same object and share one count. Events reach the host between
// Advise and Unadvise; without a sink a navigation cannot be cancelled. Releasing the last pointer
// does not delete the object: the test must keep it alive for as long as the host holds one.
class Browser final : public IWebBrowser2,
                      public IOleObject,
                      public IOleInPlaceObject,
                      public IConnectionPointContainer,
                      public IConnectionPoint,
                      public IServiceProvider,
                      public ITravelLogStg {
public:
    // What a test sets.
    HRESULT doVerbResult = S_OK;
    // A failure code here makes Navigate return before the host is asked, and neither list of
    // navigations grows.
    HRESULT navigateResult = S_OK;
    bool hasTravelLog = true;
    bool removeFails = false;
    // The test alone fills these: Navigate, GoBack and GoForward leave them as they are, and
    // RemoveEntry erases from them. Index 0 is one step away. Use numbers above 0, because the
    // sign marks the side in a TravelEntry, and no number twice on one side, because RemoveEntry
    // takes the first match.
    std::vector<int> back, forward;  // history entries, nearest first

    // What the host did.
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> cancelledNavigations;  // refused by the host when asked
    IOleClientSite* site = nullptr;  // held while set
    IDispatch* sink = nullptr;       // held while advised
    bool activated = false, closed = false, deactivated = false;
    bool dropTarget = true;
    // Stays -1 when the site has no IDispatch, fails the request or answers with something other
    // than VT_I4.
    long downloadControl = -1;  // the ambient flags the site gave at activation
    RECT placed{};
    HWND window = nullptr;  // the "control's" window, a child of the host's

    // Gives back what the host left set. InPlaceDeactivate, Unadvise and SetClientSite clear these
    // fields, so nothing is released twice after an orderly shutdown.
    ~Browser()
    {
        if (site)
            site->Release();
        if (sink)
            sink->Release();
        if (window)
            DestroyWindow(window);
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // IUnknown and IDispatch both lead to the IWebBrowser2 base. COM needs one fixed IUnknown
        // pointer per object, and the page's events carry this same base as their dispatch
        // pointer, so a host can compare the two. The casts matter because the bases lie at
        // different addresses. The connection point and the travel log are not answered here but
        // through FindConnectionPoint and QueryService.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser || iid == IID_IWebBrowserApp ||
            iid == IID_IWebBrowser2)
            *out = static_cast<IWebBrowser2*>(this);
        else if (iid == IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *out = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IServiceProvider)
            *out = static_cast<IServiceProvider*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    // Never deletes, so a Browser can be a local variable or a member, and a test can read refs to
    // see whether the host gave back all its references.
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }  // the test owns the object
    LONG refs = 0;

    // IDispatch of the browser
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // The browser's calls the host makes
    STDMETHODIMP GoBack() override { return back.empty() ? E_FAIL : S_OK; }
    // Like GoBack, it reports whether there is an entry on its side and moves nothing.
    STDMETHODIMP GoForward() override { return forward.empty() ? E_FAIL : S_OK; }
    STDMETHODIMP Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        if (FAILED(navigateResult))
            return navigateResult;
        // As the control does: the host is asked before Navigate returns, with the address in
        // the control's own file-address form, and a cancelled navigation does not happen.
        std::wstring address = url ? url : L"";
        std::wstring asked = address;
        if (address.size() > 2 && address[1] == L':') {
            asked = L"file:///" + address;
            std::replace(asked.begin(), asked.end(), L'\\', L'/');
        }
        // The host's handler runs inside this call, so it may be entered before the host's own
        // Navigate call has returned. Both lists keep the address as the host gave it, not the
        // form it was asked about.
        if (FireBeforeNavigate(asked))
            cancelledNavigations.push_back(address);
        else
            navigations.push_back(address);
        // Cancelling is not an error here: the caller gets S_OK either way, and the difference
        // shows in the two lists.
        return S_OK;
    }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL value) override
    {
        dropTarget = value != VARIANT_FALSE;
        return S_OK;
    }
    // Accepted so that the host can go on, but the value is not kept.
    STDMETHODIMP put_Silent(VARIANT_BOOL) override { return S_OK; }

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* newSite) override
    {
        // The new site is referenced before the old one is released; in the other order, setting
        // the same site again could drop its last reference. Null clears the site.
        if (newSite)
            newSite->AddRef();
        if (site)
            site->Release();
        site = newSite;
        return S_OK;
    }
    STDMETHODIMP GetClientSite(IOleClientSite** out) override
    {
        *out = site;
        // The caller receives a reference of its own. With no site set, the result is null and
        // still S_OK.
        if (site)
            site->AddRef();
        return S_OK;
    }
    STDMETHODIMP Close(DWORD) override
    {
        // Only notes the call. The window, the site and the sink stay until InPlaceDeactivate,
        // SetClientSite, Unadvise or the destructor lets them go.
        closed = true;
        return S_OK;
    }
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* active, LONG, HWND parent, LPCRECT rect) override
    {
        if (FAILED(doVerbResult))
            return doVerbResult;
        // In-place activation is the one verb supported. It works with the site passed in, not
        // with the one kept by SetClientSite, so a null argument fails even when a site is set.
        if (verb != OLEIVERB_INPLACEACTIVATE || !active)
            return E_INVALIDARG;
        // As the control does: the in-place site is asked, and the ambient download flags.
        IOleInPlaceSite* inPlace = nullptr;
        if (FAILED(active->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
            return E_NOINTERFACE;
        HRESULT hr = inPlace->CanInPlaceActivate();
        if (hr == S_OK)
            hr = inPlace->OnInPlaceActivate();
        // These start as null because the site may leave them so. Whatever it does hand out comes
        // with a reference, released below since nothing here uses the frame or the document
        // window.
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* document = nullptr;
        RECT position{}, clip{};
        OLEINPLACEFRAMEINFO info{sizeof info};
        if (SUCCEEDED(hr))
            hr = inPlace->GetWindowContext(&frame, &document, &position, &clip, &info);
        if (frame)
            frame->Release();
        if (document)
            document->Release();
        HWND siteWindow = nullptr;
        if (SUCCEEDED(hr))
            hr = inPlace->GetWindow(&siteWindow);
        // Released before the result is checked, so the failing path gives the reference back too.
        inPlace->Release();
        if (FAILED(hr))
            return hr;
        IDispatch* ambient = nullptr;
        // The flags are optional: whatever goes wrong in this block, activation continues and
        // downloadControl keeps its value.
        if (SUCCEEDED(active->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)))) {
            DISPPARAMS none{};
            VARIANT value;
            VariantInit(&value);
            if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                                          nullptr, nullptr)) &&
                value.vt == VT_I4)
                downloadControl = value.lVal;
            ambient->Release();
        }
        // rect is read without a check, so the host must pass one.
        placed = *rect;
        // STATIC is a class the system registers itself, so no window class is needed. The child
        // takes the site's window as its parent, or the parent argument when the site gave none,
        // and its position is in that window's client coordinates.
        window = CreateWindowExW(0, L"STATIC", L"page", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                                 rect->right - rect->left, rect->bottom - rect->top, siteWindow ? siteWindow : parent,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        // Reached only after the site's calls have succeeded, so activated stays false when one of
        // them fails on a first activation.
        activated = true;
        return S_OK;
    }

    // IOleWindow and IOleInPlaceObject
    STDMETHODIMP GetWindow(HWND* out) override
    {
        *out = window;
        // There is a window only between DoVerb and InPlaceDeactivate; outside that the result is
        // null with E_FAIL.
        return window ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(WINBOOL) override { return E_NOTIMPL; }
    STDMETHODIMP InPlaceDeactivate() override
    {
        deactivated = true;
        if (window)
            DestroyWindow(window);
        // Cleared so that a second call, SetObjectRects and the destructor do not use the
        // destroyed handle.
        window = nullptr;
        return S_OK;
    }
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override
    {
        // Recorded even without a window, so a test can check the placement at any time. The
        // clipping rectangle is ignored. A position of 10,20,110,70 moves the window to 10,20 with
        // a size of 100 by 50.
        placed = *position;
        if (window)
            MoveWindow(window, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, TRUE);
        return S_OK;
    }

    // IConnectionPointContainer and IConnectionPoint: the one event interface
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override
    {
        // Any other event interface is refused with a null result.
        if (iid != kBrowserEvents) {
            *out = nullptr;
            return CONNECT_E_NOCONNECTION;
        }
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IUnknown* unknown, DWORD* cookie) override
    {
        // One sink at a time: a second Advise fails until Unadvise has cleared the first.
        if (sink)
            return CONNECT_E_ADVISELIMIT;
        // QueryInterface writes straight into sink and takes the reference that Unadvise or the
        // destructor releases. IDispatch is requested because Fire delivers events through Invoke.
        if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = 7;
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override
    {
        // 7 is the fixed cookie that Advise gives out. A wrong cookie, or a second Unadvise, fails
        // and leaves the state alone.
        if (cookie != 7 || !sink)
            return CONNECT_E_NOCONNECTION;
        sink->Release();
        sink = nullptr;
        return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // IServiceProvider and ITravelLogStg
    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override
    {
        // The service and the interface must both be the travel log's. With hasTravelLog off the
        // request fails, so a test can see how the host copes without a history.
        if (hasTravelLog && service == kTravelLogStorage && iid == kTravelLogStorage) {
            *out = static_cast<ITravelLogStg*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Adds up the sides asked for: with two entries back and one forward, both flags together give
    // 3. Other flags are ignored.
    STDMETHODIMP GetCount(TLENUMF flags, DWORD* count) override
    {
        *count = DWORD((flags & TLEF_RELATIVE_BACK) ? back.size() : 0) +
                 DWORD((flags & TLEF_RELATIVE_FORE) ? forward.size() : 0);
        return S_OK;
    }
    STDMETHODIMP GetRelativeEntry(int offset, ITravelLogEntry** out) override
    {
        std::vector<int>& side = offset < 0 ? back : forward;
        // Offset -1 or 1 gives index 0, the nearest entry. Offset 0 would wrap round to the
        // largest size_t, which the test for 0 below turns away.
        const size_t index = size_t(offset < 0 ? -offset : offset) - 1;
        if (offset == 0 || index >= side.size()) {
            *out = nullptr;
            return E_FAIL;
        }
        *out = new TravelEntry((offset < 0 ? -1 : 1) * side[index]);
        // The new entry's first reference passes to the caller, who must release it. With back
        // holding 3 and 5, offset -2 reaches index 1 and gives an entry with id -5.
        return S_OK;
    }
    STDMETHODIMP RemoveEntry(ITravelLogEntry* entry) override
    {
        if (removeFails)
            return E_FAIL;
        // The cast is unchecked, so the entry must be one that GetRelativeEntry made.
        const int id = static_cast<TravelEntry*>(entry)->id;
        std::vector<int>& side = id < 0 ? back : forward;
        for (size_t i = 0; i < side.size(); ++i) {
            // Found by number, not by position, so an entry fetched earlier still fits after
            // others were removed: id -5 erases 5 from back wherever it now stands. The caller
            // keeps its reference to the entry.
            if (side[i] == (id < 0 ? -id : id)) {
                side.erase(side.begin() + long(i));
                return S_OK;
            }
        }
        // The number is no longer on its side, for example when the same entry is removed a second
        // time.
        return E_INVALIDARG;
    }

    // Events at the host's sink. Arguments go last first, as the control passes them.
    void Fire(DISPID id, std::vector<VARIANT> args)
    {
        // Without a sink nothing is sent, so the callers' cancel flags stay VARIANT_FALSE.
        if (!sink)
            return;
        // The variants are plain copies and are not cleared here: strings and objects in them
        // still belong to the caller, who frees them after the call. The sink sees the arguments
        // only while Invoke runs.
        DISPPARAMS params{args.data(), nullptr, UINT(args.size()), 0};
        sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
    static VARIANT Dispatch(IDispatch* p)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        // No AddRef: the variant borrows the pointer, so it must not be cleared with VariantClear.
        v.pdispVal = p;
        return v;
    }
    static VARIANT Ref(VARIANT* p)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_VARIANT | VT_BYREF;
        // Points at the caller's variant, which has to live until Fire returns.
        v.pvarVal = p;
        return v;
    }
    // BeforeNavigate2 from the page (or a frame of it); true when the host cancelled it.
    bool FireBeforeNavigate(const std::wstring& address, bool topLevel = true)
    {
        // A frame is made for this one event and released after it; a host that wants to keep the
        // pointer must take a reference.
        FrameDispatch* frame = topLevel ? nullptr : new FrameDispatch;
        VARIANT url, flags, target, post, headers, cancel;
        // All start as VT_EMPTY; flags, target, post and headers stay that way, so the host
        // receives references to empty values for them.
        for (VARIANT* v : {&url, &flags, &target, &post, &headers, &cancel})
            VariantInit(v);
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(address.c_str());
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        cancel.vt = VT_BOOL | VT_BYREF;
        // The host answers by writing through this pointer, so cancelled holds its decision once
        // Fire is back.
        cancel.pboolVal = &cancelled;
        // BeforeNavigate2 declares the browser first and the cancel flag last, so the list runs
        // from cancel to the dispatch pointer. A changed order would give the host the wrong
        // argument at each index.
        Fire(DISPID_BEFORENAVIGATE2, {cancel, Ref(&headers), Ref(&post), Ref(&target), Ref(&flags), Ref(&url),
                                      Dispatch(topLevel ? static_cast<IDispatch*>(static_cast<IWebBrowser2*>(this))
                                                        : frame)});
        // Freed only now, because the variant the host read refers to this string.
        SysFreeString(url.bstrVal);
        if (frame)
            frame->Release();
        // Compared with VARIANT_FALSE because VARIANT_TRUE is -1, not 1.
        return cancelled != VARIANT_FALSE;
    }
    // NewWindow3; true when the host cancelled the window.
    bool FireNewWindow(const std::wstring& address)
    {
        IDispatch* made = nullptr;
        VARIANT_BOOL cancelled = VARIANT_FALSE;
        VARIANT where, cancel, flags, context, url;
        for (VARIANT* v : {&where, &cancel, &flags, &context, &url})
            VariantInit(v);
        where.vt = VT_DISPATCH | VT_BYREF;
        where.ppdispVal = &made;
        cancel.vt = VT_BOOL | VT_BYREF;
        cancel.pboolVal = &cancelled;
        flags.vt = VT_I4;
        context.vt = VT_BSTR;
        // The address of the page that opens the window, the same for every call; only the target
        // address varies.
        context.bstrVal = SysAllocString(L"file:///C:/site/index.html");
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(address.c_str());
        // Reversed as well: NewWindow3 declares the new window's dispatch pointer first and the
        // target address last.
        Fire(DISPID_NEWWINDOW3, {url, context, flags, cancel, where});
        SysFreeString(url.bstrVal);
        SysFreeString(context.bstrVal);
        return cancelled != VARIANT_FALSE;
    }
    void FireCommandState(long command, bool enabled)
    {
        VARIANT c, e;
        VariantInit(&c);
        VariantInit(&e);
        c.vt = VT_I4;
        c.lVal = command;
        e.vt = VT_BOOL;
        // VARIANT_TRUE is -1, so the bool is translated rather than stored as 1.
        e.boolVal = enabled ? VARIANT_TRUE : VARIANT_FALSE;
        // The state goes before the command because CommandStateChange declares the command first.
        Fire(DISPID_COMMANDSTATECHANGE, {e, c});
    }
    void FireDocumentComplete(bool topLevel = true)
    {
        FrameDispatch* frame = topLevel ? nullptr : new FrameDispatch;
        VARIANT url;
        VariantInit(&url);
        // The address is sent empty, so a handler can tell the page from a frame only by the
        // dispatch pointer.
        Fire(DISPID_DOCUMENTCOMPLETE,
             {Ref(&url), Dispatch(topLevel ? static_cast<IDispatch*>(static_cast<IWebBrowser2*>(this)) : frame)});
        if (frame)
            frame->Release();
    }
    // The right click in the page: the control asks its site's UI handler; true when the host
    // showed the menu (the control then shows none of its own).
    bool RightClick(POINT screen)
    {
        IDocHostUIHandler* handler = nullptr;
        // With no site, or a site without a UI handler, the answer is false, the same as when the
        // host declines the menu.
        if (!site || FAILED(site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler))))
            return false;
        // The host gets the point in screen coordinates, and null for the command target and the
        // object under the pointer, so its handler has to manage without those two.
        const HRESULT hr = handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &screen, nullptr, nullptr);
        handler->Release();
        // Only S_OK means that the host showed its menu; S_FALSE leaves the menu to the control.
        return hr == S_OK;
    }

    // IWebBrowser: not used by the host
    STDMETHODIMP GoHome() override { return E_NOTIMPL; }
    STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh2(VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    STDMETHODIMP get_Application(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Container(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Document(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Type(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Left(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Left(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Top(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Top(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Width(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Width(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Height(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Height(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationURL(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Busy(VARIANT_BOOL *) override { return E_NOTIMPL; }
    // IWebBrowserApp: not used by the host
    STDMETHODIMP Quit() override { return E_NOTIMPL; }
    STDMETHODIMP ClientToWindow(int *, int *) override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP GetProperty(BSTR, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_HWND(SHANDLE_PTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Path(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusText(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusText(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_ToolBar(int *) override { return E_NOTIMPL; }
    STDMETHODIMP put_ToolBar(int) override { return E_NOTIMPL; }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }
    // IWebBrowser2: not used by the host
    STDMETHODIMP Navigate2(VARIANT *, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    // These calls fail, as Navigate2 above does, so a navigation is recorded only when the host
    // goes through Navigate.
    STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF *) override { return E_NOTIMPL; }
    STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP ShowBrowserBar(VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ReadyState(READYSTATE *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Offline(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Silent(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP get_TheaterMode(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_AddressBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Resizable(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }
    // IOleObject: not used by the host
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP SetMoniker(DWORD, IMoniker *) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker **) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject *, WINBOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject **) override { return E_NOTIMPL; }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB **) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return E_NOTIMPL; }
    STDMETHODIMP IsUpToDate() override { return E_NOTIMPL; }
    STDMETHODIMP GetUserClassID(CLSID *) override { return E_NOTIMPL; }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR *) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD, SIZEL *) override { return E_NOTIMPL; }
    STDMETHODIMP GetExtent(DWORD, SIZEL *) override { return E_NOTIMPL; }
    // IOleObject's Advise, told apart from the connection point's by its argument type. This one
    // keeps no sink, so events do not reach an object passed here.
    STDMETHODIMP Advise(IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD *) override { return E_NOTIMPL; }
    STDMETHODIMP SetColorScheme(LOGPALETTE *) override { return E_NOTIMPL; }
    // ITravelLogStg: not used by the host
    STDMETHODIMP CreateEntry(LPCWSTR, LPCWSTR, ITravelLogEntry *, WINBOOL, ITravelLogEntry **) override { return E_NOTIMPL; }
    // Fails without touching the lists: of the travel log's methods, only counting, fetching and
    // removing entries work.
    STDMETHODIMP TravelTo(ITravelLogEntry *) override { return E_NOTIMPL; }
    STDMETHODIMP EnumEntries(TLENUMF, IEnumTravelLogEntry **) override { return E_NOTIMPL; }
    STDMETHODIMP FindEntries(TLENUMF, LPCWSTR, IEnumTravelLogEntry **) override { return E_NOTIMPL; }
    // IOleInPlaceObject: not used by the host
    STDMETHODIMP UIDeactivate() override { return E_NOTIMPL; }
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
};

}  // namespace standin
