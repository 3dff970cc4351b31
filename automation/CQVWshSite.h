// CQVWshSite: the host side of one running script engine. It answers the engine's named items
// with the roots of the object model (the global Window object, Editor, ClipboardData and the
// active Document), gives the engine its owner window and reports script errors at the file and
// line they come from, offering to open that file there. It also tells the engine, when asked,
// that a stopped run must not go on.
#pragma once
#include <windows.h>
#include <activscp.h>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CQVScriptCalls;
class CQVWshEngine;
class CQVWshInstance;
class CQVWshObjClipboardData;
class CQVWshObjEditor;
class CQVWshObjWindow;
class IQVScriptFrame;

// Threads: the engine calls it on the run's script thread. What reaches the frame (the named
// items, the error report) is done on the frame's UI thread through the calls; QueryContinue and
// GetWindow answer from the script thread without it. The reference count is atomic, and the
// last release deletes the site on the UI thread.
class CQVWshSite : public IActiveScriptSite, public IActiveScriptSiteWindow, public IActiveScriptSiteInterruptPoll {
public:
    // calls null: every call is made on the calling thread (tests of the site alone); window: the
    // frame's, which the engine owns its boxes by.
    CQVWshSite(IQVScriptFrame* frame, CQVWshEngine* engine, CQVWshInstance* instance,
               std::shared_ptr<CQVScriptCalls> calls = nullptr, HWND window = nullptr);
    virtual ~CQVWshSite();
    CQVWshSite(const CQVWshSite&) = delete;
    CQVWshSite& operator=(const CQVWshSite&) = delete;

    // IUnknown, shared by the interfaces: IUnknown, IActiveScriptSite, IActiveScriptSiteWindow
    // and IActiveScriptSiteInterruptPoll.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IActiveScriptSite
    HRESULT STDMETHODCALLTYPE GetLCID(LCID* locale) override;
    HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR* version) override;
    HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT* result, const EXCEPINFO* exception) override;
    HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE state) override;
    HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override;
    HRESULT STDMETHODCALLTYPE OnEnterScript() override;
    HRESULT STDMETHODCALLTYPE OnLeaveScript() override;
    // IActiveScriptSiteWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
    // IActiveScriptSiteInterruptPoll: S_FALSE once the run is stopped.
    HRESULT STDMETHODCALLTYPE QueryContinue() override;

    const std::shared_ptr<CQVScriptCalls>& GetCalls() const { return m_calls; }

    // The roots, made on first use and held by the site until it goes; no reference for the caller.
    CQVWshObjEditor* GetEditorObject();
    CQVWshObjWindow* GetWindowObject();
    CQVWshObjClipboardData* GetClipboardDataObject();

    // The message of an error: the file and 1-based line it maps to, the position and the
    // description. Public for the tests of the mapping.
    std::wstring FormatError(int32_t joinedLine, LONG position, const std::wstring& description,
                             std::wstring& fileOut, int32_t& lineOut) const;

private:
    // The work of GetItemInfo and OnScriptError; they may throw, which their callers turn into
    // a failure code.
    HRESULT FindItem(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info);
    // The box of an error at a 0-based line of the joined text, on the UI thread.
    void ReportError(ULONG line, LONG position, const std::wstring& description, const std::wstring& source);
    // Runs the work through the calls, or here without them.
    HRESULT OnFrameThread(const std::function<HRESULT()>& work);

    std::atomic<ULONG> m_nRef{0};
    std::shared_ptr<CQVScriptCalls> m_calls;
    HWND m_window;
    IQVScriptFrame* m_pFrame;        // not owned
    CQVWshEngine* m_pEngine;         // not owned; its include tree maps error lines
    CQVWshInstance* m_pInstance;     // not owned
    CQVWshObjEditor* m_pEditor = nullptr;
    CQVWshObjWindow* m_pWindow = nullptr;
    CQVWshObjClipboardData* m_pClipboardData = nullptr;
};
