// The script site: named items, the owner window and the error report.
#include "automation/CQVWshSite.h"

#include <new>
#include <string>

#include "automation/CQVScriptCalls.h"
#include "automation/CQVWshHost.h"
#include "automation/CQVWshObjClipboardData.h"
#include "automation/CQVWshObjDocument.h"
#include "automation/CQVWshObjEditor.h"
#include "automation/CQVWshObjWindow.h"
#include "automation/IQVScriptFrame.h"
#include "base/Utility.h"
#include "resources/AutomationIds.h"

namespace {

// The toolchain's library of interface ids lacks this one.
const IID kIIDActiveScriptSiteInterruptPoll = {0x539698a0, 0xcdca, 0x11cf, {0xa5, 0xeb, 0x00, 0xaa, 0x00, 0x47, 0xa0, 0x63}};

// Compares without regard to case, folding A to Z only, so the result does not depend on the
// locale. The loop stops at the end of the shorter name and the last line then demands that both
// ended: "Edit" against "Editor" compares a terminator with 'o' and fails.
bool SiteNameIs(LPCOLESTR name, const wchar_t* expected)
{
    for (; *name && *expected; ++name, ++expected) {
        const wchar_t a = *name >= L'A' && *name <= L'Z' ? static_cast<wchar_t>(*name + 32) : *name;
        const wchar_t b = *expected >= L'A' && *expected <= L'Z' ? static_cast<wchar_t>(*expected + 32) : *expected;
        if (a != b)
            return false;
    }
    return *name == *expected;
}

// Takes the length from the BSTR rather than from a terminator, so embedded null characters
// survive; a null BSTR, which is a valid empty string, becomes an empty one.
std::wstring FromBstr(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

}  // namespace

// The reference count starts at 0, so the creator must call AddRef before handing the site out.
// Frame, engine and instance are plain pointers without a reference and must outlive their use
// here.
CQVWshSite::CQVWshSite(IQVScriptFrame* frame, CQVWshEngine* engine, CQVWshInstance* instance,
                       std::shared_ptr<CQVScriptCalls> calls, HWND window)
    : m_calls(std::move(calls)),
      m_window(window),
      m_pFrame(frame),
      m_pEngine(engine),
      m_pInstance(instance)
{
}

CQVWshSite::~CQVWshSite()
{
    // Gives back the one reference the site took when it made each root. A root that was never
    // asked for is still null.
    if (m_pEditor)
        m_pEditor->Release();
    if (m_pWindow)
        m_pWindow->Release();
    if (m_pClipboardData)
        m_pClipboardData->Release();
}

HRESULT CQVWshSite::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Each of the three interfaces brings its own IUnknown base. IUnknown is answered through
    // IActiveScriptSite every time, because COM compares that pointer to tell whether two
    // interfaces belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IActiveScriptSite))
        *out = static_cast<IActiveScriptSite*>(this);
    else if (IsEqualIID(iid, IID_IActiveScriptSiteWindow))
        *out = static_cast<IActiveScriptSiteWindow*>(this);
    else if (IsEqualIID(iid, kIIDActiveScriptSiteInterruptPoll))
        *out = static_cast<IActiveScriptSiteInterruptPoll*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CQVWshSite::AddRef() { return ++m_nRef; }

ULONG CQVWshSite::Release()
{
    // The count is kept in a local because the object may already be deleted when the function
    // returns it.
    const ULONG n = --m_nRef;
    if (n == 0) {
        // The roots it releases belong to the frame's thread.
        if (m_calls)
            m_calls->Destroy([this] { delete this; });
        else
            delete this;
    }
    return n;
}

HRESULT CQVWshSite::QueryContinue() { return m_calls && m_calls->IsStopped() ? S_FALSE : S_OK; }

// Callers pass lambdas that capture their locals by reference, so Call must not return while the
// work can still run. Failures of the work and of the call itself share the one HRESULT.
HRESULT CQVWshSite::OnFrameThread(const std::function<HRESULT()>& work)
{
    return m_calls ? m_calls->Call(work) : work();
}

// With E_NOTIMPL the engine falls back to the system's default locale.
HRESULT CQVWshSite::GetLCID(LCID*) { return E_NOTIMPL; }
HRESULT CQVWshSite::GetDocVersionString(BSTR*) { return E_NOTIMPL; }
HRESULT CQVWshSite::OnScriptTerminate(const VARIANT*, const EXCEPINFO*) { return S_OK; }
HRESULT CQVWshSite::OnStateChange(SCRIPTSTATE) { return S_OK; }
HRESULT CQVWshSite::OnEnterScript() { return S_OK; }
HRESULT CQVWshSite::OnLeaveScript() { return S_OK; }
HRESULT CQVWshSite::EnableModeless(BOOL) { return S_OK; }

// The stored window is used whenever there are calls or no frame; only a site with a frame and
// without calls asks the frame for its current window.
HRESULT CQVWshSite::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    // Asked on the script thread: the window is the one the frame had when the run began.
    *window = m_calls || !m_pFrame ? m_window : m_pFrame->GetScriptFrameWindow();
    return S_OK;
}

CQVWshObjEditor* CQVWshSite::GetEditorObject()
{
    if (!m_pEditor) {
        // The reference taken here is the site's own, released in the destructor. If the
        // allocation throws, the pointer stays null and the next request tries again. There is no
        // lock, so this must run on the frame's thread, as must the two getters below.
        m_pEditor = new CQVWshObjEditor(this, m_pFrame);
        m_pEditor->AddRef();
    }
    return m_pEditor;
}

CQVWshObjWindow* CQVWshSite::GetWindowObject()
{
    if (!m_pWindow) {
        m_pWindow = new CQVWshObjWindow(this, m_pFrame);
        m_pWindow->AddRef();
    }
    return m_pWindow;
}

CQVWshObjClipboardData* CQVWshSite::GetClipboardDataObject()
{
    if (!m_pClipboardData) {
        m_pClipboardData = new CQVWshObjClipboardData(this, m_pFrame);
        m_pClipboardData->AddRef();
    }
    return m_pClipboardData;
}

HRESULT CQVWshSite::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info)
{
    // The engine's frames cannot be unwound through: an object that cannot be made is a failure.
    return OnFrameThread([&] {
        // Caught inside the work, so the exception does not have to travel through the calls
        // between the threads.
        try {
            return FindItem(name, mask, item, info);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    });
}

HRESULT CQVWshSite::FindItem(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info)
{
    if (!name)
        return TYPE_E_ELEMENTNOTFOUND;
    // The names are tried in turn, and the empty name stands for the global Window object, whose
    // members a script calls without a prefix. Any other name is reported as not found.
    CQVWshObj* object = nullptr;
    if (SiteNameIs(name, L"Editor"))
        object = GetEditorObject();
    else if (SiteNameIs(name, L"ClipboardData"))
        object = GetClipboardDataObject();
    else if (SiteNameIs(name, L"Document"))
        object = GetEditorObject()->GetDocumentObject(nullptr);
    else if (!*name)
        object = GetWindowObject();
    else
        return TYPE_E_ELEMENTNOTFOUND;
    // The mask may ask for the object, its type information or both, so the two parts are tested
    // separately.
    if (mask & SCRIPTINFO_IUNKNOWN) {
        if (!item)
            return E_POINTER;
        *item = static_cast<IDispatch*>(object);
        // This reference belongs to the engine and comes on top of the one the site holds.
        object->AddRef();
    }
    if (mask & SCRIPTINFO_ITYPEINFO)
        return object->GetTypeInfo(0, 0, info);
    return S_OK;
}

std::wstring CQVWshSite::FormatError(int32_t joinedLine, LONG position, const std::wstring& description,
                                     std::wstring& fileOut, int32_t& lineOut) const
{
    fileOut.clear();
    lineOut = joinedLine;
    if (m_pEngine && FAILED(CQVWshEngine::MapLine(m_pEngine->GetRoot(), joinedLine, fileOut, lineOut))) {
        fileOut.clear();
        lineOut = joinedLine;
    }
    ++lineOut;
    return fileOut + L"\r\nLine : " + std::to_wstring(lineOut) + L"\tPos : " + std::to_wstring(position + 1) +
           L"\r\n\r\n" + description + L"\r\n";
}

HRESULT CQVWshSite::OnScriptError(IActiveScriptError* error)
{
    // The error that ends a stopped run is the stop itself, which the user knows of.
    if (!error || (m_calls && m_calls->IsStopped()))
        return S_OK;
    EXCEPINFO exception{};
    if (FAILED(error->GetExceptionInfo(&exception)))
        return S_OK;
    // Some engines fill the description only through the deferred filler.
    if (exception.pfnDeferredFillIn)
        exception.pfnDeferredFillIn(&exception);
    DWORD context = 0;
    ULONG line = 0;
    LONG position = 0;
    HRESULT hr = S_OK;
    // An error without a source position is not shown, but its strings are still freed below.
    if (SUCCEEDED(error->GetSourcePosition(&context, &line, &position))) {
        // Copied into std::wstring here, so the work on the frame's thread does not touch the
        // BSTRs that this function frees.
        const std::wstring description = FromBstr(exception.bstrDescription);
        const std::wstring source = FromBstr(exception.bstrSource);
        hr = OnFrameThread([&] {
            try {
                ReportError(line, position, description, source);
                return S_OK;
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
        });
        // E_ABORT is taken as a run stopped while the report was under way and is no failure to
        // the engine, in line with the test at the top.
        if (hr == E_ABORT)
            hr = S_OK;
    }
    // The strings filled in by GetExceptionInfo belong to the caller. SysFreeString accepts null,
    // so fields the engine left empty need no test.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return hr;
}

void CQVWshSite::ReportError(ULONG line, LONG position, const std::wstring& description, const std::wstring& source)
{
    std::wstring file;
    int32_t shownLine = 0;
    std::wstring text = FormatError(static_cast<int32_t>(line), position, description, file, shownLine);
    text += L"\r\n" + LoadResourceString(IDS_WSH_OPEN_FILE_ASK);
    // The error's source becomes the title of the box, and OK is the answer that opens the file.
    const int answer = m_pFrame->ShowScriptMessage(text, source, MB_OKCANCEL | MB_ICONERROR);
    // A line outside every file of the script has no file to open.
    if (answer == IDOK && !file.empty()) {
        QV_OPEN_FILE_REQUEST request;
        request.path = file;
        // The 1-based line that the box showed, not the line of the joined text.
        request.line = shownLine;
        request.column = position;
        m_pFrame->OnOpenRequest(request);
    }
}
