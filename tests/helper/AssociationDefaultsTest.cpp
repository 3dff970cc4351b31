// The per-user default-program step after the association: which flow each Windows version
// takes, and what each flow asks of the shell, against stand-ins of the shell's interfaces.
// Wine has no ApplicationAssociationRegistrationUI class and stubs SetAppAsDefault (E_NOTIMPL),
// so those and SHOpenWithDialog are stand-ins here; Wine's own ApplicationAssociationRegistration
// answers QueryCurrentDefault from the classes root and is used as it is in the last test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "helper/AssociationDefaults.h"
#include "helper/AssociationRegistry.h"
#include "platform/ComObject.h"
#include "tests/helper/HelperTestSupport.h"
#include "tests/helper/RegistryTestSupport.h"

namespace {

using namespace helper;

// What the stand-ins were asked, in order.
std::vector<std::wstring> g_calls;

// The flow makes its own instance through createRegistration, so a test never holds the object.
// The answers therefore sit in a static map filled beforehand, and the questions go to g_calls.
// Both outlive the instance and carry over from one run to the next until a test resets them.
class FakeRegistration : public IApplicationAssociationRegistration {
public:
    VM_BEGIN_COM_MAP(FakeRegistration)
        VM_COM_INTERFACE_ENTRY(IApplicationAssociationRegistration)
    VM_END_COM_MAP()

    // Current defaults by extension key name; missing ones fail the query.
    static inline std::map<std::wstring, std::wstring> s_defaults;

    // Keys carry the leading period, as in ".txt". An extension missing from s_defaults fails with
    // ERROR_NO_ASSOCIATION, which is how a case says that it has no default program.
    STDMETHOD(QueryCurrentDefault)(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level, LPWSTR* result) override
    {
        // Recorded before the lookup, so a query that fails is in the list too. The two
        // enumerations are written as their numbers: type 0 and level 1 for ".txt" give "query
        // .txt 0 1".
        g_calls.push_back(std::wstring(L"query ") + query + L" " + std::to_wstring(type) + L" " + std::to_wstring(level));
        auto found = s_defaults.find(query);
        if (found == s_defaults.end())
            return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
        // The size counts the terminating null: "Vemo.txt" has 8 characters, so 9 * 2 = 18 bytes
        // on Windows. The memory comes from the COM task allocator because the caller of this
        // interface releases the string with CoTaskMemFree.
        const size_t bytes = (found->second.size() + 1) * sizeof(wchar_t);
        *result = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        memcpy(*result, found->second.c_str(), bytes);
        return S_OK;
    }
    // The methods answering E_NOTIMPL record nothing, so a flow that began to use one would see a
    // failure, and g_calls would not show the call.
    STDMETHOD(QueryAppIsDefault)(LPCWSTR, ASSOCIATIONTYPE, ASSOCIATIONLEVEL, LPCWSTR, BOOL*) override { return E_NOTIMPL; }
    STDMETHOD(QueryAppIsDefaultAll)(ASSOCIATIONLEVEL, LPCWSTR, BOOL*) override { return E_NOTIMPL; }
    STDMETHOD(SetAppAsDefault)(LPCWSTR app, LPCWSTR set, ASSOCIATIONTYPE type) override
    {
        g_calls.push_back(std::wstring(L"set ") + app + L" " + set + L" " + std::to_wstring(type));
        return S_OK;
    }
    STDMETHOD(SetAppAsDefaultAll)(LPCWSTR) override { return E_NOTIMPL; }
    STDMETHOD(ClearUserAssociations)() override { return E_NOTIMPL; }
};

class FakeRegistrationUI : public IApplicationAssociationRegistrationUI {
public:
    VM_BEGIN_COM_MAP(FakeRegistrationUI)
        VM_COM_INTERFACE_ENTRY(IApplicationAssociationRegistrationUI)
    VM_END_COM_MAP()

    STDMETHOD(LaunchAdvancedAssociationUI)(LPCWSTR app) override
    {
        g_calls.push_back(std::wstring(L"page ") + app);
        return S_OK;
    }
};

// T has to derive from I, since the object is handed out by plain pointer conversion. On failure
// the creation's HRESULT is passed on and out is left untouched.
template <class T, class I>
HRESULT Create(I** out)
{
    ComObject<T>* object = nullptr;
    HRESULT hr = ComObject<T>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    // This is the reference that the caller receives with the pointer and has to release.
    object->AddRef();
    *out = object;
    return S_OK;
}

// Each call returns a new structure, so a test can replace single members, as the later tests do,
// without changing what other tests get. The lambdas capture nothing and share their record
// through g_calls.
QV_DEFAULT_PROGRAMS_SHELL StandInShell()
{
    QV_DEFAULT_PROGRAMS_SHELL shell;
    shell.createRegistration = [](IApplicationAssociationRegistration** out) {
        return Create<FakeRegistration>(out);
    };
    shell.createRegistrationUI = [](IApplicationAssociationRegistrationUI** out) {
        return Create<FakeRegistrationUI>(out);
    };
    // The suffixes appear only for a non-null owner or class. An expected "open with .txt 10"
    // therefore also checks that neither was passed, even in cases where the flow itself was given
    // an owner.
    shell.openWith = [](HWND owner, const OPENASINFO& info) {
        g_calls.push_back(std::wstring(L"open with ") + info.pcszFile + L" " + std::to_wstring(info.oaifInFlags) +
                          (owner ? L" owned" : L"") + (info.pcszClass ? L" class" : L""));
        return S_OK;
    };
    shell.showSteps = [](HWND owner) { g_calls.push_back(owner ? L"steps owned" : L"steps"); };
    return shell;
}

TEST(AssociationDefaults, EachWindowsVersionTakesItsFlow)
{
    // The rows sit on both sides of each change of flow: 5.2 against 6.0, and 6.1 against 6.2.
    // Version 10.0 checks that a higher major number with a minor of 0 still counts as later than
    // 6.2.
    const struct {
        DWORD major, minor;
        QV_DEFAULTS_FLOW flow;
    } versions[] = {
        {5, 0, QV_DEFAULTS_FLOW::None},     {5, 2, QV_DEFAULTS_FLOW::None},     {6, 0, QV_DEFAULTS_FLOW::Vista},
        {6, 1, QV_DEFAULTS_FLOW::Vista},    {6, 2, QV_DEFAULTS_FLOW::Windows8}, {6, 3, QV_DEFAULTS_FLOW::Windows8},
        {10, 0, QV_DEFAULTS_FLOW::Windows8},
    };
    for (const auto& v : versions)
        EXPECT_EQ(ChooseDefaultsFlow(v.major, v.minor), v.flow) << v.major << "." << v.minor;
}

TEST(AssociationDefaults, WhatEachFlowAsksOfTheShell)
{
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    const std::vector<std::wstring> three{L"txt", L"log", L"ini"};
    const std::vector<std::wstring> four{L"txt", L"log", L"ini", L"csv"};
    // Extensions are given without a period, as the settings list them, while the defaults and the
    // recorded calls have one. The calls are compared in order, so the Windows 8 rows also require
    // all queries to come before the first dialog or the steps. Three foreign extensions still get
    // single dialogs; a fourth switches to the steps and the page.
    const struct {
        const char* name;
        QV_DEFAULTS_FLOW flow;
        std::vector<std::wstring> extensions;
        std::map<std::wstring, std::wstring> defaults;
        std::vector<std::wstring> calls;
    } cases[] = {
        {"nothing before Vista", QV_DEFAULTS_FLOW::None, three, {}, {}},
        {"an empty list asks nothing", QV_DEFAULTS_FLOW::Windows8, {}, {}, {}},
        {"Vista sets every extension whatever its default",
         QV_DEFAULTS_FLOW::Vista,
         three,
         {{L".txt", L"Vemo.txt"}},
         {L"set Vemo .txt 0", L"set Vemo .log 0", L"set Vemo .ini 0"}},
        {"extensions already the editor's, in any case, ask nothing",
         QV_DEFAULTS_FLOW::Windows8,
         three,
         {{L".txt", L"VEMO.TXT"}, {L".log", L"Vemo.log"}, {L".ini", L"vemo.ini"}},
         {L"query .txt 0 1", L"query .log 0 1", L"query .ini 0 1"}},
        {"three that are not the editor's get one Open With dialog each",
         QV_DEFAULTS_FLOW::Windows8,
         three,
         {{L".txt", L"txtfile"}, {L".ini", L"Vemo.ini"}},
         {L"query .txt 0 1", L"query .log 0 1", L"query .ini 0 1", L"open with .txt 10", L"open with .log 10"}},
        {"four that are not the editor's get the steps and the Default Programs page",
         QV_DEFAULTS_FLOW::Windows8,
         four,
         {},
         {L"query .txt 0 1", L"query .log 0 1", L"query .ini 0 1", L"query .csv 0 1", L"steps owned", L"page Vemo"}},
    };
    for (const auto& c : cases) {
        // The record and the defaults are global, so both are replaced before each case; otherwise
        // the calls of the previous row would be compared again.
        g_calls.clear();
        FakeRegistration::s_defaults = c.defaults;
        RunAssociationLater(owner, c.flow, c.extensions, StandInShell());
        EXPECT_EQ(g_calls, c.calls) << c.name;
    }
}

TEST(AssociationDefaults, AShellWithoutItsPiecesEndsTheFlowQuietly)
{
    const std::vector<std::wstring> extensions{L"txt", L"log", L"ini", L"csv"};
    FakeRegistration::s_defaults.clear();
    QV_DEFAULT_PROGRAMS_SHELL noRegistration = StandInShell();
    noRegistration.createRegistration = [](IApplicationAssociationRegistration**) { return REGDB_E_CLASSNOTREG; };
    g_calls.clear();
    // Four extensions would normally lead to queries and the steps. With no registration object
    // neither flow may record anything, not even the steps.
    RunAssociationLater(nullptr, QV_DEFAULTS_FLOW::Windows8, extensions, noRegistration);
    RunAssociationLater(nullptr, QV_DEFAULTS_FLOW::Vista, extensions, noRegistration);
    EXPECT_TRUE(g_calls.empty());

    // Without the Default Programs page the steps are still shown; without SHOpenWithDialog
    // no dialog opens.
    QV_DEFAULT_PROGRAMS_SHELL noPage = StandInShell();
    noPage.createRegistrationUI = [](IApplicationAssociationRegistrationUI**) { return REGDB_E_CLASSNOTREG; };
    noPage.openWith = nullptr;
    g_calls.clear();
    // The owner is null here, so the steps are recorded as "steps" without "owned", and no "page"
    // entry follows.
    RunAssociationLater(nullptr, QV_DEFAULTS_FLOW::Windows8, extensions, noPage);
    // One extension takes the dialog path, where openWith is null. Its query is the last entry
    // expected below, with nothing after it.
    RunAssociationLater(nullptr, QV_DEFAULTS_FLOW::Windows8, {L"txt"}, noPage);
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"query .txt 0 1", L"query .log 0 1", L"query .ini 0 1",
                                                  L"query .csv 0 1", L"steps", L"query .txt 0 1"}));
}

TEST(AssociationDefaults, TheListComesFromTheSettingsAndTheSystemAnswersTheDefaults)
{
    // The helper's main thread is a COM apartment; so is this test's, for the system's object.
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // Declared only after CoInitializeEx succeeded, so the two calls stay balanced, and also run
    // when an ASSERT returns early. As the first local it is destroyed last, after the objects
    // declared below.
    struct Uninitialize {
        ~Uninitialize() { CoUninitialize(); }
    } uninitialize;
    AssociationKeys keys;
    ScratchFolder settings;
    ASSERT_TRUE(WriteBytes(settings / L"Vemo.ini",
                           "[Relation]\r\nCount=4\r\nItem00=vemotesta\r\nItem01=..\\x\r\nItem02=vemotestb\r\n"
                           "Item03=vemotestc\r\n"));
    // Count is 4 but three names come back: "..\x" is dropped and the others keep their order.
    EXPECT_EQ(ReadAssociatedExtensions(settings.Path()),
              (std::vector<std::wstring>{L"vemotesta", L"vemotestb", L"vemotestc"}));
    // vemotesta is the editor's; vemotestb belongs to another program; vemotestc has no key.
    ASSERT_EQ(ApplyAssociations(QV_ASSOCIATION_CHANGE{{}, {{L"vemotesta", {L"A", L"", 1}}}, {}},
                                L"C:\\Program Files\\Vemo\\", false)
                  .result,
              QV_APPLY_RESULT::Applied);
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotestb", nullptr, L"Other.File");
    QV_DEFAULT_PROGRAMS_SHELL shell = GetSystemDefaultProgramsShell();
    // Only the dialog is replaced, so that none opens and the request is recorded. The queries go
    // to the system's object and leave no "query" entries in g_calls.
    shell.openWith = StandInShell().openWith;
    g_calls.clear();
    SetDefaultProgramsWin8(nullptr, ReadAssociatedExtensions(settings.Path()), shell);
    // Two of the three extensions are not the editor's, which is few enough for one dialog each. A
    // key naming another program and a missing key are treated alike, and vemotesta is left out
    // because its default is already the editor's.
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"open with .vemotestb 10", L"open with .vemotestc 10"}));
}

}  // namespace
