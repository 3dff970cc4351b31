// The shared dispatch of the script objects: name look-up, Invoke and the argument rules.
#include "automation/CQVWshObj.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "automation/CQVScriptCalls.h"
#include "automation/CQVWshSite.h"

namespace {

// Answered only by this program's script objects: tells them from the engine's own.
const IID kIIDScriptObject = {0x6d1f3a52, 0x0b8e, 0x4c77, {0x9a, 0x41, 0x3e, 0x52, 0xc8, 0x07, 0x1b, 0x94}};

// Tables longer than this are not searched further.
constexpr int32_t kWshMaxRows = 999;

wchar_t FoldAscii(wchar_t ch) { return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch + 32) : ch; }

bool EqualsAsciiFolded(const wchar_t* a, const wchar_t* b)
{
    for (; *a && *b; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
    }
    return *a == *b;
}

// Constants may be written with an "ee" or "me" before their name (eeFindNext, meFindNext).
const wchar_t* WithoutScriptPrefix(const wchar_t* name)
{
    if (name[0] && name[1] && name[2] && ((name[0] == L'e' && name[1] == L'e') || (name[0] == L'm' && name[1] == L'e')))
        return name + 1;
    return name;
}

// The arguments of one call, copied into source order and cleared on every way out.
class WshArgCopies {
public:
    explicit WshArgCopies(const DISPPARAMS* caller)
    {
        m_params = caller ? *caller : DISPPARAMS{};
        const UINT n = caller ? caller->cArgs : 0;
        if (n == 0) {
            m_params.rgvarg = nullptr;
            return;
        }
        m_values.resize(n);
        for (UINT i = 0; i < n; ++i) {
            VariantInit(&m_values[i]);
            VARIANT& from = caller->rgvarg[n - 1 - i];
            // A reference to a variable reaches the routine as the variable's value.
            if (V_VT(&from) & VT_BYREF)
                VariantCopyInd(&m_values[i], &from);
            else
                VariantCopy(&m_values[i], &from);
        }
        m_params.rgvarg = m_values.data();
    }
    ~WshArgCopies()
    {
        for (VARIANT& v : m_values)
            VariantClear(&v);
    }
    WshArgCopies(const WshArgCopies&) = delete;
    WshArgCopies& operator=(const WshArgCopies&) = delete;
    DISPPARAMS* Get() { return &m_params; }

private:
    std::vector<VARIANT> m_values;
    DISPPARAMS m_params{};
};

// Runs a read routine into a fresh value and moves it into the caller's result, which is an out
// parameter: what it held before is not read or cleared, and a long text is not copied.
HRESULT RunIntoResult(QV_WSH_ROUTINE routine, CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    VARIANT fresh;
    VariantInit(&fresh);
    const HRESULT hr = routine(object, flags, params, &fresh);
    if (result && SUCCEEDED(hr)) {
        *result = fresh;
        return hr;
    }
    VariantClear(&fresh);
    if (result)
        VariantInit(result);
    return hr;
}

// The arguments of a call, with each object of the engine (one that is not a script object of
// ours) in place of its value as text. Made on the engine's thread; the call's own arguments
// are used when there is none.
class EngineObjectsAsValues {
public:
    explicit EngineObjectsAsValues(DISPPARAMS* caller) : m_caller(caller)
    {
        const UINT n = caller ? caller->cArgs : 0;
        for (UINT i = 0; i < n; ++i) {
            VARIANT& arg = caller->rgvarg[i];
            VARIANT* value = V_VT(&arg) == (VT_BYREF | VT_VARIANT) ? V_VARIANTREF(&arg) : &arg;
            if (!value || V_VT(value) != VT_DISPATCH || !V_DISPATCH(value) || CQVWshObj::IsScriptObject(V_DISPATCH(value)))
                continue;
            if (m_values.empty()) {
                m_values.resize(n);
                for (UINT j = 0; j < n; ++j) {
                    VariantInit(&m_values[j]);
                    VariantCopy(&m_values[j], &caller->rgvarg[j]);
                }
            }
            VARIANT text;
            VariantInit(&text);
            if (SUCCEEDED(VariantChangeType(&text, value, 0, VT_BSTR))) {
                VariantClear(&m_values[i]);
                m_values[i] = text;
            }
        }
        if (!m_values.empty()) {
            m_params = *caller;
            m_params.rgvarg = m_values.data();
        }
    }
    ~EngineObjectsAsValues()
    {
        for (VARIANT& v : m_values)
            VariantClear(&v);
    }
    EngineObjectsAsValues(const EngineObjectsAsValues&) = delete;
    EngineObjectsAsValues& operator=(const EngineObjectsAsValues&) = delete;
    DISPPARAMS* Get() { return m_values.empty() ? m_caller : &m_params; }

private:
    DISPPARAMS* m_caller;
    std::vector<VARIANT> m_values;
    DISPPARAMS m_params{};
};

}  // namespace

CQVWshObj::CQVWshObj(CQVWshSite* site, IQVScriptFrame* frame)
    : m_calls(site ? site->GetCalls() : nullptr), m_pSite(site), m_pFrame(frame)
{
}

bool CQVWshObj::IsScriptObject(IUnknown* object)
{
    IUnknown* ours = nullptr;
    if (!object || FAILED(object->QueryInterface(kIIDScriptObject, reinterpret_cast<void**>(&ours))) || !ours)
        return false;
    ours->Release();
    return true;
}

HRESULT CQVWshObj::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIIDScriptObject)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG CQVWshObj::AddRef() { return ++m_nRef; }

ULONG CQVWshObj::Release()
{
    const ULONG n = --m_nRef;
    if (n == 0) {
        if (m_calls)
            m_calls->Destroy([this] { delete this; });
        else
            delete this;
    }
    return n;
}

HRESULT CQVWshObj::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CQVWshObj::GetTypeInfo(UINT, LCID, ITypeInfo**) { return TYPE_E_ELEMENTNOTFOUND; }

int32_t CQVWshObj::GetMemberCount()
{
    if (m_nMembers < 0) {
        const QV_WSH_MEMBER* table = GetMemberTable();
        int32_t n = 0;
        while (table[n].name)
            ++n;
        m_nMembers = n;
    }
    return m_nMembers;
}

HRESULT CQVWshObj::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    const QV_WSH_MEMBER* table = GetMemberTable();
    const int32_t rows = std::min(GetMemberCount(), kWshMaxRows);
    for (UINT n = 0; n < count; ++n) {
        if (!names[n])
            continue;
        const wchar_t* name = WithoutScriptPrefix(names[n]);
        for (int32_t row = 0; row < rows; ++row) {
            if (EqualsAsciiFolded(name, table[row].name)) {
                // The names after the first match are those of named arguments: left unresolved.
                ids[n] = kWshFirstDispId + row;
                return S_OK;
            }
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT CQVWshObj::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                          UINT*)
{
    if (!m_calls || m_calls->IsUiThread())
        return InvokeHere(id, flags, params, result);
    // An object of the engine is called only on the engine's thread: one passed as an argument is
    // read here as its value (what the routines make of it as text), before the call crosses.
    EngineObjectsAsValues values(params);
    DISPPARAMS* crossing = values.Get();
    return m_calls->Call([&] { return InvokeHere(id, flags, crossing, result); });
}

HRESULT CQVWshObj::InvokeHere(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // The engine's frames cannot be unwound through: a routine's exception becomes its answer.
    try {
        return InvokeMember(id, flags, params, result);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CQVWshObj::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    const QV_WSH_MEMBER* table = GetMemberTable();
    const int32_t rows = GetMemberCount();
    if (id < kWshFirstDispId || id >= kWshFirstDispId + rows)
        return id == DISPID_NEWENUM ? NewEnum(flags, params, result) : DISP_E_UNKNOWNINTERFACE;
    const QV_WSH_MEMBER& member = table[id - kWshFirstDispId];
    WshArgCopies args(params);
    switch (member.kind) {
    case QV_WSH_METHOD:
        if (!(flags & DISPATCH_METHOD) || !member.get)
            return DISP_E_TYPEMISMATCH;
        return RunIntoResult(member.get, this, flags, args.Get(), result);
    case QV_WSH_PROPERTY:
        if (flags & DISPATCH_PROPERTYGET) {
            if (!member.get)
                return DISP_E_TYPEMISMATCH;
            return RunIntoResult(member.get, this, flags, args.Get(), result);
        }
        if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && member.put)
            return member.put(this, flags, args.Get(), result);
        return DISP_E_TYPEMISMATCH;
    case QV_WSH_CONSTANT:
        if (!(flags & DISPATCH_PROPERTYGET))
            return DISP_E_TYPEMISMATCH;
        if (!result)
            return DISP_E_UNKNOWNINTERFACE;
        return wsh::ReturnInt(result, member.value);
    default:
        return DISP_E_UNKNOWNINTERFACE;
    }
}

HRESULT CQVWshObj::NewEnum(WORD, DISPPARAMS*, VARIANT*) { return DISP_E_UNKNOWNINTERFACE; }

HRESULT CQVWshObj::VariantToText(const VARIANT& value, std::wstring& text)
{
    if (V_VT(&value) == VT_BOOL) {
        // These English words whatever the locale, as scripts compare them.
        text = V_BOOL(&value) == VARIANT_TRUE ? L"True" : L"False";
        return S_OK;
    }
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, VT_BSTR)))
        return DISP_E_BADVARTYPE;
    text = V_BSTR(&converted) ? std::wstring(V_BSTR(&converted), SysStringLen(V_BSTR(&converted))) : std::wstring();
    VariantClear(&converted);
    return S_OK;
}

namespace wsh {

HRESULT CheckCount(const DISPPARAMS* params, UINT least, UINT most)
{
    const UINT n = ArgCount(params);
    return n < least || n > most ? DISP_E_BADPARAMCOUNT : S_OK;
}

HRESULT CheckType(const DISPPARAMS* params, UINT i, VARTYPE type)
{
    return Has(params, i) && V_VT(&Arg(params, i)) == type ? S_OK : DISP_E_BADVARTYPE;
}

HRESULT CheckArgs(const DISPPARAMS* params, UINT least, UINT most, std::initializer_list<VARTYPE> types)
{
    HRESULT hr = CheckCount(params, least, most);
    UINT i = 0;
    for (auto type = types.begin(); SUCCEEDED(hr) && type != types.end() && Has(params, i); ++type, ++i) {
        if (*type != VT_EMPTY)
            hr = CheckType(params, i, *type);
    }
    return hr;
}

std::wstring Text(const DISPPARAMS* params, UINT i)
{
    const BSTR text = V_BSTR(&Arg(params, i));
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

LONG Int(const DISPPARAMS* params, UINT i) { return V_I4(&Arg(params, i)); }

bool IsTrue(const DISPPARAMS* params, UINT i) { return V_BOOL(&Arg(params, i)) == VARIANT_TRUE; }

HRESULT ReturnText(VARIANT* result, const std::wstring& text)
{
    if (!result)
        return S_OK;
    const BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        return E_OUTOFMEMORY;
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = copy;
    return S_OK;
}

HRESULT ReturnInt(VARIANT* result, LONG value)
{
    if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = value;
    }
    return S_OK;
}

HRESULT ReturnBool(VARIANT* result, bool value)
{
    if (result) {
        V_VT(result) = VT_BOOL;
        V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
}

HRESULT ReturnObject(VARIANT* result, IDispatch* object)
{
    if (result && object) {
        object->AddRef();
        V_VT(result) = VT_DISPATCH;
        V_DISPATCH(result) = object;
    }
    return S_OK;
}

}  // namespace wsh
