// The web browser control's container: the site the control talks to and the event sink.
#include "platform/WebBrowserHost.h"
#include "platform/InprocServer.h"

#include <atomic>

#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <tlogstg.h>

namespace {

// Spelt out here: not every import library carries them.
const CLSID kHtmlDocumentClass = {0x25336920, 0x03F9, 0x11cf, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
// Used twice in one call by ClearTravelLog, as the service asked for and as the interface wanted
// from it.
const IID kTravelLogStorage = {0x7EBFDD80, 0xAD18, 0x11d3, {0xA4, 0xC5, 0x00, 0xC0, 0x4F, 0x72, 0xD6, 0xB8}};
// Create finds the connection point by this id, and Sink must answer to it in QueryInterface.
const IID kBrowserEvents = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// What a previewed page may do: show its pictures, nothing that runs.
constexpr long kDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS | DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA |
                                  DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_BEHAVIORS |
                                  DLCTL_NO_CLIENTPULL | DLCTL_SILENT;

// Null means the system's control: Create then uses CreateSystemControl, and IsAvailable asks the
// system instead of making a control.
WebBrowserHost::ControlFactory g_factory = nullptr;  // UI threads only set it in tests, before any host

// The value of a variant, through one level of reference.
const VARIANT* Deref(const VARIANT& v)
{
    // The result points into v or at what v refers to, so it must not outlive the event's
    // arguments. A null reference yields v itself, whose type then matches none of the readers
    // below.
    return v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal ? v.pvarVal : &v;
}

std::wstring StringOf(const VARIANT& v)
{
    // Accepts a string held directly or by reference; other types and null strings give an empty
    // string. The length comes from the BSTR, so embedded null characters survive.
    const VARIANT* p = Deref(v);
    if (p->vt == VT_BSTR && p->bstrVal)
        return std::wstring(p->bstrVal, SysStringLen(p->bstrVal));
    if (p->vt == (VT_BSTR | VT_BYREF) && p->pbstrVal && *p->pbstrVal)
        return std::wstring(*p->pbstrVal, SysStringLen(*p->pbstrVal));
    return std::wstring();
}

IDispatch* DispatchOf(const VARIANT& v)
{
    const VARIANT* p = Deref(v);
    // Borrowed, with no reference added: use it during the event only. Other types give null,
    // which IsTopLevel answers with false.
    return p->vt == VT_DISPATCH ? p->pdispVal : nullptr;
}

void SetCancel(const VARIANT& v)
{
    // The cancel argument is a reference to the control's own flag, so writing through it is the
    // answer. A variant of another type is left alone.
    const VARIANT* p = Deref(v);
    if (p->vt == (VT_BOOL | VT_BYREF) && p->pboolVal)
        *p->pboolVal = VARIANT_TRUE;
}

}  // namespace

// The control's side of the container. It outlives the host while the control still holds it;
// Detach cuts it off.
class WebBrowserHost::Site final : public IOleClientSite,
                                   public IOleInPlaceSite,
                                   public IOleInPlaceFrame,
                                   public IDocHostUIHandler,
                                   public IDispatch {
public:
    // Neither pointer is owned. The host calls Detach before it lets go, because the control may
    // keep the site longer.
    Site(HWND window, IWebBrowserHostEvents* events) : m_window(window), m_events(events) {}
    void Detach() { m_events = nullptr; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Each base carries its own IUnknown, so the casts decide which vtable is handed out.
        // IUnknown must come from the same base every time, as COM compares objects by that
        // pointer. IOleWindow is reachable through two bases, and the in-place site is the one
        // chosen.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            *out = static_cast<IOleInPlaceFrame*>(this);
        else if (iid == IID_IDocHostUIHandler)
            *out = static_cast<IDocHostUIHandler*>(this);
        else if (iid == IID_IDispatch)
            *out = static_cast<IDispatch*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const LONG n = InterlockedDecrement(&m_refs);
        if (n == 0)
            delete this;
        return ULONG(n);
    }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override
    {
        // Out pointers are cleared even on failure, as COM asks, so that a caller does not release
        // garbage. The other refusing methods here do the same.
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (of the in-place site and the frame alike)
    STDMETHODIMP GetWindow(HWND* out) override
    {
        if (!out)
            return E_POINTER;
        *out = m_window;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override
    {
        // Checked together before the first write, so a refused call leaves the caller's variables
        // untouched.
        if (!frame || !document || !position || !clip || !info)
            return E_POINTER;
        *frame = static_cast<IOleInPlaceFrame*>(this);
        // Pays for the frame pointer just handed out, which the control will release. Frame and
        // site are one object with one count.
        AddRef();
        *document = nullptr;
        // The control is offered the whole client area, with the clip equal to the position.
        // Create passes its own rectangle on activation, and Move changes it later.
        GetClientRect(m_window, position);
        *clip = *position;
        // The frame record's size is the control's to set; only the fields it asks for are ours.
        info->fMDIApp = FALSE;
        // The top-level window, not the direct parent that GetWindow reports.
        info->hwndFrame = GetAncestor(m_window, GA_ROOT);
        // No accelerator table is lent, so the count below must be 0.
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: the control gets no tool space, menu or status
    // line of ours.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE says the key was not taken here, leaving it to the control. The document handler's
    // version below answers likewise.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*) override
    {
        // After Detach the menu request is swallowed: the host hears nothing, and the control
        // still shows no menu.
        if (m_events && point)
            m_events->OnBrowserContextMenu(*point);
        return S_OK;  // shown: the control shows none of its own
    }
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override
    {
        // The caller states the size of its record; a smaller one is refused, as the writes below
        // would run past its end.
        if (!info || info->cbSize < sizeof(DOCHOSTUIINFO))
            return E_INVALIDARG;
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_THEME | DOCHOSTUIFLAG_DISABLE_HELP_MENU;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        return S_OK;
    }
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override
    {
        // S_OK tells the control that the host has put up its own interface, so it adds no menus
        // or tool bars.
        return S_OK;
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override
    {
        if (key)
            *key = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetExternal(IDispatch** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override
    {
        if (out)
            *out = nullptr;
        // S_FALSE with a null result means the address is used unchanged.
        return S_FALSE;
    }
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override
    {
        if (out)
            *out = nullptr;
        return S_FALSE;
    }

    // IDispatch: the ambient properties the control asks its site for.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override
    {
        // Only the download control property is answered. For any other ambient property the
        // control hears that there is none and falls back on its default.
        if (id == DISPID_AMBIENT_DLCONTROL && (flags & DISPATCH_PROPERTYGET) && result) {
            VariantInit(result);
            // The control expects the flags as a 32-bit integer variant.
            result->vt = VT_I4;
            result->lVal = kDownloadControl;
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    // Private, so that the object can be neither deleted from outside nor put on the stack; it
    // ends through Release.
    ~Site() = default;
    // Starts at 1 for the host's own reference, which Destroy gives back.
    LONG m_refs = 1;
    HWND m_window;
    IWebBrowserHostEvents* m_events;
};

// The control's DWebBrowserEvents2, handed to the host.
class WebBrowserHost::Sink final : public IDispatch {
public:
    // The back pointer is not counted; a counted one would tie host and sink in a cycle. Destroy
    // clears it through Detach.
    explicit Sink(WebBrowserHost* host) : m_host(host) {}
    void Detach() { m_host = nullptr; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // The event interface is a pure dispatch interface, so the plain IDispatch serves for its
        // id too: events arrive through Invoke alone.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kBrowserEvents) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG n = InterlockedDecrement(&m_refs);
        if (n == 0)
            delete this;
        return ULONG(n);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        // Events that arrive after Detach, or for a host without a listener, are accepted and
        // dropped.
        if (!m_host || !m_host->m_events || !params)
            return S_OK;
        IWebBrowserHostEvents* events = m_host->m_events;
        // The arguments come last first.
        const UINT n = params->cArgs;
        // With seven arguments the first is a[6] and the last a[0]. Each case checks the count
        // before it indexes, so an event of unexpected shape is ignored.
        const VARIANT* a = params->rgvarg;
        switch (id) {
        case DISPID_BEFORENAVIGATE2:
            // Declared order: browser, address, flags, frame, post data, headers, cancel. Hence
            // the address is a[5] and the cancel flag a[0]. The listener's false stops the
            // navigation; frames are reported too, marked as not top level.
            if (n == 7 && !events->OnBrowserNavigate(StringOf(a[5]), m_host->IsTopLevel(DispatchOf(a[6]))))
                SetCancel(a[0]);
            break;
        case DISPID_NEWWINDOW2:
            // This event carries no address, so the window is refused without telling the
            // listener.
            if (n == 2)
                SetCancel(a[0]);
            break;
        case DISPID_NEWWINDOW3:
            if (n == 5) {
                // Of five arguments the cancel flag is the second, a[3], and the address the last,
                // a[0]. The window is refused first; the listener then decides what to do with the
                // address.
                SetCancel(a[3]);
                events->OnBrowserNewWindow(StringOf(a[0]));
            }
            break;
        case DISPID_COMMANDSTATECHANGE:
            if (n == 2) {
                VARIANT command, enabled;
                VariantInit(&command);
                VariantInit(&enabled);
                // The command is the first of two arguments, a[1], and its state a[0]. Both are
                // converted, and the listener is told only if both succeed. The results are plain
                // numbers, so there is nothing to clear.
                if (SUCCEEDED(VariantChangeType(&command, const_cast<VARIANT*>(Deref(a[1])), 0, VT_I4)) &&
                    SUCCEEDED(VariantChangeType(&enabled, const_cast<VARIANT*>(Deref(a[0])), 0, VT_BOOL)))
                    events->OnBrowserCommandState(command.lVal, enabled.boolVal != VARIANT_FALSE);
            }
            break;
        case DISPID_DOWNLOADBEGIN:
            events->OnBrowserDownloadBegin();
            break;
        case DISPID_DOWNLOADCOMPLETE:
            events->OnBrowserDownloadComplete();
            break;
        case DISPID_DOCUMENTCOMPLETE:
            // Fires for frames as well as for the page. Comparing the sender with the host's
            // browser tells the listener which one has finished.
            if (n == 2)
                events->OnBrowserDocumentComplete(m_host->IsTopLevel(DispatchOf(a[1])));
            break;
        default:
            break;
        }
        return S_OK;
    }

private:
    ~Sink() = default;
    LONG m_refs = 1;
    WebBrowserHost* m_host;
};

HRESULT WebBrowserHost::CreateSystemControl(IUnknown** control)
{
    *control = nullptr;
    // The control shows pages through the system's HTML document; where that cannot be made,
    // every page would stay blank.
    IUnknown* document = nullptr;
    // A trial run: the document is made only to see whether it can be, and is released at once.
    HRESULT hr = CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&document));
    if (FAILED(hr)) {
        // Only a missing component means there is no engine; any other failure (memory, policy,
        // COM not ready) is the system's own reason and is told as such.
        return platform::IsInprocServerMissing(kHtmlDocumentClass, hr) ? REGDB_E_CLASSNOTREG : hr;
    }
    document->Release();
    // On success the caller owns the one reference returned.
    return CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                            reinterpret_cast<void**>(control));
}

// Takes effect from the next Create or IsAvailable; null brings the system's control back.
void WebBrowserHost::SetControlFactory(ControlFactory factory) { g_factory = factory; }

namespace {
// The system's answer: S_FALSE until asked, then S_OK or the failure.
std::atomic<HRESULT> g_systemAnswer{S_FALSE};

HRESULT AskSystem()
{
    IUnknown* document = nullptr;
    HRESULT hr = CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&document));
    if (SUCCEEDED(hr)) {
        document->Release();
        IUnknown* factory = nullptr;
        // Fetching the class factory shows that the browser class can be loaded, without the cost
        // of making a browser.
        hr = CoGetClassObject(CLSID_WebBrowser, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr))
            factory->Release();
    }
    // Other success codes become S_OK, because S_FALSE is the cache's mark for not asked yet.
    return SUCCEEDED(hr) ? S_OK : hr;
}
}  // namespace

bool WebBrowserHost::IsAvailable(HRESULT* reason)
{
    HRESULT answer = S_OK;
    if (g_factory) {
        IUnknown* control = nullptr;
        // The factory's answer is not cached: each call makes a control and drops it again, so a
        // changed factory shows at once.
        answer = g_factory(&control);
        if (control)
            control->Release();
    } else {
        // Asked once per process and then remembered, failures included. Threads arriving together
        // may each ask and store their answer.
        answer = g_systemAnswer.load();
        if (answer == S_FALSE) {
            answer = AskSystem();
            // A thread without COM says nothing about the system: asked again from another.
            if (answer == CO_E_NOTINITIALIZED)
                return true;
            g_systemAnswer.store(answer);
        }
    }
    if (SUCCEEDED(answer))
        return true;
    // Written only when the result is false; on true the caller's variable keeps its old value.
    if (reason)
        *reason = answer;
    return false;
}

WebBrowserHost::WebBrowserHost(IWebBrowserHostEvents* events) : m_events(events) {}

WebBrowserHost::~WebBrowserHost() { Destroy(); }

HRESULT WebBrowserHost::Create(HWND parent, const RECT& rect)
{
    // A second Create replaces the first control. Starting from the empty state also lets the
    // failure path below call Destroy at any step.
    Destroy();
    m_parent = parent;
    IUnknown* control = nullptr;
    // A factory that reports success but delivers no control counts as failed, with E_NOINTERFACE.
    HRESULT hr = (g_factory ? g_factory : &CreateSystemControl)(&control);
    if (FAILED(hr) || !control)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    m_control.Attach(control);
    // Site and sink begin with a count of 1, which is this host's share; the control adds its own
    // when it is given them.
    m_site = new Site(parent, m_events);
    m_sink = new Sink(this);
    // From here on the first failure skips the remaining steps, and the block before the last
    // settings undoes whatever was done.
    hr = m_control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_object));
    if (SUCCEEDED(hr))
        hr = m_control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser));
    // The site first: the control reads its ambient properties when it is given one.
    if (SUCCEEDED(hr))
        hr = m_object->SetClientSite(static_cast<IOleClientSite*>(m_site));
    if (SUCCEEDED(hr)) {
        ComPtr<IConnectionPointContainer> points;
        hr = m_control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points));
        if (SUCCEEDED(hr))
            hr = points->FindConnectionPoint(kBrowserEvents, &m_connection);
        if (SUCCEEDED(hr))
            hr = m_connection->Advise(static_cast<IDispatch*>(m_sink), &m_cookie);
        // Without a successful Advise there is no cookie to give back, so the connection is
        // dropped here and Destroy will not try to unadvise.
        if (FAILED(hr))
            m_connection = nullptr;
    }
    if (SUCCEEDED(hr)) {
        RECT position = rect;
        // Makes the control's window inside parent at the given rectangle. During this call it
        // turns to the site for its window and frame, so the site must already be set.
        hr = m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_site), 0, parent,
                              &position);
    }
    if (FAILED(hr)) {
        // The members may be only partly filled here; Destroy tests each before using it.
        Destroy();
        return hr;
    }
    // A file dropped on the page is the editor's to open, not the control's to show; scripts'
    // error boxes stay away (no script runs, but the control may still ask).
    m_browser->put_RegisterAsDropTarget(VARIANT_FALSE);
    m_browser->put_Silent(VARIANT_TRUE);
    return S_OK;
}

void WebBrowserHost::Destroy()
{
    // Events are cut off first, so that closing the control sends none to the listener. Each part
    // is nulled once released, which makes a repeated call, such as the destructor's after an
    // explicit one, do nothing.
    if (m_connection) {
        m_connection->Unadvise(m_cookie);
        m_connection = nullptr;
        m_cookie = 0;
    }
    if (m_object) {
        ComPtr<IOleInPlaceObject> inPlace;
        // The window is taken down before the object is closed. An object without this interface
        // is simply closed.
        if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
            inPlace->InPlaceDeactivate();
        m_object->Close(OLECLOSE_NOSAVE);
        // Makes the control give back its reference to the site, breaking the link between the
        // two.
        m_object->SetClientSite(nullptr);
    }
    m_browser = nullptr;
    m_object = nullptr;
    m_control = nullptr;
    if (m_sink) {
        // Detach comes before Release because the control may still hold the sink: it then lives
        // on without a pointer to a host that is gone.
        m_sink->Detach();
        m_sink->Release();
        m_sink = nullptr;
    }
    if (m_site) {
        // As with the sink, a site still held by someone must no longer reach the listener.
        m_site->Detach();
        m_site->Release();
        m_site = nullptr;
    }
}

void WebBrowserHost::Move(const RECT& rect)
{
    if (!m_object)
        return;
    ComPtr<IOleInPlaceObject> inPlace;
    // The same rectangle serves as position and clip, so the whole control shows. It is in the
    // parent's client coordinates.
    if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
        inPlace->SetObjectRects(&rect, &rect);
}

HRESULT WebBrowserHost::Navigate(const std::wstring& address)
{
    // There is no browser before a successful Create or after Destroy. The travel methods below
    // answer the same way.
    if (!m_browser)
        return E_UNEXPECTED;
    // The automation call needs a BSTR, with its length stored in front, not a plain character
    // pointer.
    BSTR url = SysAllocStringLen(address.data(), UINT(address.size()));
    if (!url)
        return E_OUTOFMEMORY;
    // One empty variant stands for the four optional arguments: flags, target frame, post data and
    // headers.
    VARIANT empty;
    VariantInit(&empty);
    const HRESULT hr = m_browser->Navigate(url, &empty, &empty, &empty, &empty);
    // An input string stays the caller's, so it is freed whether or not the navigation started.
    SysFreeString(url);
    return hr;
}

HRESULT WebBrowserHost::GoBack() { return m_browser ? m_browser->GoBack() : E_UNEXPECTED; }

HRESULT WebBrowserHost::GoForward() { return m_browser ? m_browser->GoForward() : E_UNEXPECTED; }

HRESULT WebBrowserHost::ClearTravelLog()
{
    if (!m_browser)
        return E_UNEXPECTED;
    ComPtr<IServiceProvider> services;
    // The travel log is not an interface of the browser itself; it is reached as a service through
    // this provider.
    HRESULT hr = m_browser->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services));
    ComPtr<ITravelLogStg> log;
    if (SUCCEEDED(hr))
        hr = services->QueryService(kTravelLogStorage, kTravelLogStorage, reinterpret_cast<void**>(&log));
    if (FAILED(hr))
        return hr;
    // Offsets count from the current page: -1 is the entry just before it, 1 the one just after.
    // Once the nearest is removed the next takes its place, so the offset stays the same
    // throughout.
    const struct {
        TLENUMF direction;
        int offset;
    } sides[] = {{TLEF_RELATIVE_BACK, -1}, {TLEF_RELATIVE_FORE, 1}};
    // Keeps the first failure. Trouble on the back side does not stop the forward side from being
    // cleared.
    HRESULT result = S_OK;
    for (const auto& side : sides) {
        DWORD count = 0;
        hr = log->GetCount(side.direction, &count);
        // At most as many removals as there were entries: a log that does not shrink cannot
        // hold the thread.
        for (DWORD left = count; SUCCEEDED(hr) && left > 0; --left) {
            ComPtr<ITravelLogEntry> entry;
            // A success without an entry is turned into E_POINTER, which ends this side.
            hr = log->GetRelativeEntry(side.offset, &entry);
            if (SUCCEEDED(hr))
                hr = entry ? log->RemoveEntry(entry.Get()) : E_POINTER;
            DWORD now = 0;
            if (SUCCEEDED(hr))
                hr = log->GetCount(side.direction, &now);
            if (SUCCEEDED(hr) && now == 0)
                break;
            // With two entries, the first pass leaves 1 and the second 0, which breaks out above.
            // If the second pass still counts entries, the budget is spent and the side has
            // failed.
            if (SUCCEEDED(hr) && left == 1)
                hr = E_FAIL;  // entries left that would not go
        }
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

bool WebBrowserHost::IsTopLevel(IDispatch* browser) const
{
    if (!browser || !m_browser)
        return false;
    // Identity is the IUnknown of each.
    ComPtr<IUnknown> a, b;
    // One object may hand out differing pointers for its other interfaces, so comparing the two as
    // they come could miss a match.
    if (FAILED(browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a))) ||
        FAILED(m_browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b))))
        return false;
    // True for the host's own browser; a frame inside the page is an object of its own and gives
    // false.
    return a.Get() == b.Get();
}
