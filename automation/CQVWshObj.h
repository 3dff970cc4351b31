// CQVWshObj: the late-bound automation base of every script object. Each class has a static
// table of members; a member's dispatch id is 100 + its row. The base resolves names, copies the
// arguments into source order and calls the row's routine; the helpers below are the argument
// and result rules every routine follows.
#pragma once
#include <windows.h>
#include <oleauto.h>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>

class CQVScriptCalls;
class CQVWshSite;
class IQVScriptFrame;
class CQVWshObj;

// Kinds of a member row.
enum : int32_t {
    QV_WSH_METHOD = 1,
    QV_WSH_PROPERTY = 2,
    QV_WSH_CONSTANT = 3,
};

// The first dispatch id of a table: row i has the id 100 + i.
constexpr DISPID kWshFirstDispId = 100;

// A member routine: the object, the flags of Invoke, the arguments in source order (the first the
// script wrote comes first) and the result.
using QV_WSH_ROUTINE = HRESULT (*)(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);

struct QV_WSH_MEMBER {
    const wchar_t* name;        // null ends the table
    QV_WSH_ROUTINE get;         // method, or the read of a property
    QV_WSH_ROUTINE put;         // the write of a property; null when read-only
    int32_t value;              // a constant's value
    int32_t kind;
};

// Threads: made on the UI thread of the frame that runs the script, and its member routines run
// there: the engine calls Invoke on the run's script thread, which hands the call over through
// the site's calls (an object without a site works on the calling thread). The reference count
// is atomic, as the engine adds and releases on its own thread; the last release deletes the
// object on the UI thread.
class CQVWshObj : public IDispatch {
public:
    CQVWshObj(CQVWshSite* site, IQVScriptFrame* frame);
    virtual ~CQVWshObj() = default;
    CQVWshObj(const CQVWshObj&) = delete;
    CQVWshObj& operator=(const CQVWshObj&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    // The class's table, ended by a row with a null name.
    virtual const QV_WSH_MEMBER* GetMemberTable() = 0;
    // DISPID_NEWENUM; objects that are no collection answer DISP_E_UNKNOWNINTERFACE.
    virtual HRESULT NewEnum(WORD flags, DISPPARAMS* params, VARIANT* result);

    CQVWshSite* GetSite() const { return m_pSite; }
    IQVScriptFrame* GetFrame() const { return m_pFrame; }
    int32_t GetMemberCount();

    // Any value as text: a truth value as "True" or "False", anything else through
    // VariantChangeType; DISP_E_BADVARTYPE when it has no text form.
    static HRESULT VariantToText(const VARIANT& value, std::wstring& text);

    // The calls of the site's run; null for an object without a site.
    const std::shared_ptr<CQVScriptCalls>& GetCalls() const { return m_calls; }
    // Whether the object is one of the script objects of this program (not one of the engine's).
    static bool IsScriptObject(IUnknown* object);

protected:
    std::atomic<ULONG> m_nRef{0};

private:
    // Invoke's work; may throw, which Invoke turns into a failure code.
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
    HRESULT InvokeHere(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);

    std::shared_ptr<CQVScriptCalls> m_calls;
    CQVWshSite* m_pSite;       // not owned
    IQVScriptFrame* m_pFrame;  // not owned
    int32_t m_nMembers = -1;   // fixed on the first fetch of the table
};

// Argument and result rules of the member routines. Counts are tested first, then types, by
// exact VARTYPE without conversion.
namespace wsh {

inline UINT ArgCount(const DISPPARAMS* params) { return params ? params->cArgs : 0; }
inline const VARIANT& Arg(const DISPPARAMS* params, UINT i) { return params->rgvarg[i]; }
inline bool Has(const DISPPARAMS* params, UINT i) { return ArgCount(params) > i; }
// DISP_E_BADPARAMCOUNT unless the count lies in [least, most].
HRESULT CheckCount(const DISPPARAMS* params, UINT least, UINT most);
// DISP_E_BADVARTYPE unless argument i is of the type.
HRESULT CheckType(const DISPPARAMS* params, UINT i, VARTYPE type);
// The count first, then the types: argument i must be of types[i], when it is given (the first
// `least` always are); VT_EMPTY in the list takes any type, and arguments past the list are
// not looked at.
HRESULT CheckArgs(const DISPPARAMS* params, UINT least, UINT most, std::initializer_list<VARTYPE> types = {});
// What a member routine works on, once its arguments pass CheckArgs; null, with the failure in
// hr, when there is nothing to work on (DISP_E_MEMBERNOTFOUND: its view or document has gone)
// or the arguments fail.
template <class Target>
Target* TargetWithArgs(Target* target, const DISPPARAMS* params, HRESULT& hr, UINT least, UINT most,
                       std::initializer_list<VARTYPE> types = {})
{
    hr = target ? CheckArgs(params, least, most, types) : DISP_E_MEMBERNOTFOUND;
    return SUCCEEDED(hr) ? target : nullptr;
}
// A member without arguments that answers what read (Target&) -> HRESULT makes of its target.
template <class Target, class Read>
HRESULT ReadNoArgs(Target* target, const DISPPARAMS* params, Read read)
{
    HRESULT hr;
    Target* checked = TargetWithArgs(target, params, hr, 0, 0);
    return checked ? read(*checked) : hr;
}
std::wstring Text(const DISPPARAMS* params, UINT i);
LONG Int(const DISPPARAMS* params, UINT i);
bool IsTrue(const DISPPARAMS* params, UINT i);

// Results; each answers S_OK, or E_OUTOFMEMORY when a text could not be allocated.
HRESULT ReturnText(VARIANT* result, const std::wstring& text);
HRESULT ReturnInt(VARIANT* result, LONG value);
HRESULT ReturnBool(VARIANT* result, bool value);
// Takes one reference for the caller.
HRESULT ReturnObject(VARIANT* result, IDispatch* object);

}  // namespace wsh
