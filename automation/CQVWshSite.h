// CQVWshSite: the host side of one running script engine. It answers the engine's named items
// with the roots of the object model (the global Window object, Editor, ClipboardData and the
// active Document), gives the engine its owner window and reports script errors at the file and
// line they come from, offering to open that file there.
#pragma once
#include <windows.h>
#include <activscp.h>

class CQVWshEngine;
class CQVWshInstance;
class CQVWshObjClipboardData;
class CQVWshObjEditor;
class CQVWshObjWindow;
class IQVScriptFrame;

// Threads: made, called and released on the UI thread of the frame that runs the script; the
// reference count is a plain integer for that reason.
class CQVWshSite : public IActiveScriptSite, public IActiveScriptSiteWindow {
public:
    CQVWshSite(IQVScriptFrame* frame, CQVWshEngine* engine, CQVWshInstance* instance)
        : m_pFrame(frame), m_pEngine(engine), m_pInstance(instance)
    {
    }
    virtual ~CQVWshSite();
    CQVWshSite(const CQVWshSite&) = delete;
    CQVWshSite& operator=(const CQVWshSite&) = delete;

    // IUnknown, shared by both interfaces: IUnknown, IActiveScriptSite and IActiveScriptSiteWindow.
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
    void ReportError(IActiveScriptError* error, EXCEPINFO& exception);

    ULONG m_nRef = 0;
    IQVScriptFrame* m_pFrame;        // not owned
    CQVWshEngine* m_pEngine;         // not owned; its include tree maps error lines
    CQVWshInstance* m_pInstance;     // not owned
    CQVWshObjEditor* m_pEditor = nullptr;
    CQVWshObjWindow* m_pWindow = nullptr;
    CQVWshObjClipboardData* m_pClipboardData = nullptr;
};
