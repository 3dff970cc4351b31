// The dispatch rules every script object shares: names in any ASCII case and with the "ee" and
// "me" prefixes, the kinds of members against the flags of Invoke, argument order and types,
// objects whose target is gone; and the PopupMenu's own rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <deque>
#include <new>
#include <stdexcept>

#include "FakeScriptFrame.h"
#include "automation/CQVWshObjClipboardData.h"
#include "automation/CQVWshObjDocument.h"
#include "automation/CQVWshObjEditor.h"
#include "automation/CQVWshObjPopupMenu.h"
#include "automation/CQVWshObjSelection.h"
#include "automation/CQVWshObjWindow.h"
#include "document/CQVDocument.h"
#include "search/CQVFindCondition.h"

namespace {

// A dispatch object with its one reference, released with the holder.
template <class T>
struct Held {
    T* object;
    explicit Held(T* o) : object(o) { object->AddRef(); }
    ~Held() { object->Release(); }
    T* operator->() const { return object; }
};

DISPID IdOf(IDispatch* object, const wchar_t* name)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = -99;
    return SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) ? id : -1;
}

// Invokes with the arguments in source order (reversed into the caller's order here).
HRESULT Call(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result)
{
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    DISPID put = DISPID_PROPERTYPUT;
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    if (result)
        VariantInit(result);
    return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

VARIANT Int(LONG n)
{
    VARIANT v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = n;
    return v;
}

VARIANT Short(SHORT n)
{
    VARIANT v;
    V_VT(&v) = VT_I2;
    V_I2(&v) = n;
    return v;
}

// The text stays owned by the test's string: Invoke only copies it.
VARIANT Text(BSTR text)
{
    VARIANT v;
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = text;
    return v;
}

class WshObjTest : public ::testing::Test {
protected:
    FakeScriptFrame frame;
    Held<CQVWshObjEditor> editor{new CQVWshObjEditor(nullptr, &frame)};
};

TEST_F(WshObjTest, NamesAreFoundInAnyAsciiCaseAndWithTheirPrefixes)
{
    CQVWshObjDocument* document = editor->GetDocumentObject(nullptr);
    const struct {
        IDispatch* object;
        const wchar_t* name;
        DISPID id;
    } cases[] = {
        {editor.object, L"ExecuteCommandByID", 104},
        {editor.object, L"EXECUTECOMMANDBYID", 104},
        {editor.object, L"executecommandbyid", 104},
        {editor.object, L"eFindNext", 115},
        {editor.object, L"eeFindNext", 115},
        {editor.object, L"meFindNext", 115},
        {editor.object, L"eeReplaceAll", 126},
        {editor.object, L"EeFindNext", -1},   // the prefix test keeps to lower case
        {editor.object, L"MeFindNext", -1},
        {editor.object, L"me", -1},           // two characters are looked up as they are
        {editor.object, L"eWidthHalfWidth", 144},
        {editor.object, L"NoSuchMember", -1},
        {document, L"eGetLineView", 119},
        {document, L"eeGetLineView", 119},
        {document, L"meGetLineView", 119},
        {document, L"TEXT", 106},
        {document, L"WriteLn", 118},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, IdOf(c.object, c.name)) << c.name;
    EXPECT_EQ(45, editor->GetMemberCount());
    EXPECT_EQ(21, document->GetMemberCount());
}

TEST_F(WshObjTest, OnlyTheFirstResolvableNameIsResolved)
{
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"nothing"), const_cast<LPOLESTR>(L"SaveAll"),
                        const_cast<LPOLESTR>(L"NewFile")};
    DISPID ids[] = {-7, -7, -7};
    EXPECT_EQ(S_OK, editor->GetIDsOfNames(IID_NULL, names, 3, 0, ids));
    EXPECT_EQ(-7, ids[0]);
    EXPECT_EQ(111, ids[1]);
    EXPECT_EQ(-7, ids[2]);
}

TEST_F(WshObjTest, InvokeMatchesTheMemberKindAgainstTheFlags)
{
    CQVWshObjDocument* document = editor->GetDocumentObject(nullptr);
    constexpr WORD kGet = DISPATCH_PROPERTYGET;
    constexpr WORD kPut = DISPATCH_PROPERTYPUT;
    constexpr WORD kCall = DISPATCH_METHOD;
    const struct {
        IDispatch* object;
        DISPID id;
        WORD flags;
        HRESULT expected;
        const char* what;
    } cases[] = {
        {editor.object, 108, kGet, DISP_E_TYPEMISMATCH, "a method read as a property"},
        {editor.object, 102, kPut, DISP_E_TYPEMISMATCH, "a read-only property written"},
        {editor.object, 102, kCall | kGet, S_OK, "a property read with both flags"},
        {editor.object, 115, kGet, S_OK, "a constant read"},
        {editor.object, 115, kPut, DISP_E_TYPEMISMATCH, "a constant written"},
        {editor.object, 115, kCall, DISP_E_TYPEMISMATCH, "a constant called"},
        {editor.object, 99, kGet, DISP_E_UNKNOWNINTERFACE, "an id below the table"},
        {editor.object, 145, kGet, DISP_E_UNKNOWNINTERFACE, "an id past the table"},
        {editor.object, DISPID_NEWENUM, kGet, DISP_E_UNKNOWNINTERFACE, "enumerating what is no collection"},
        {document, 101, kPut, DISP_E_TYPEMISMATCH, "writing the document's FullName"},
        {document, 101, kGet, DISP_E_MEMBERNOTFOUND, "a Document object without a document"},
        {document, 111, kCall, DISP_E_MEMBERNOTFOUND, "GetLine without a document"},
        {document, 105, kGet, S_OK, "selection without a document"},
    };
    for (const auto& c : cases) {
        VARIANT result;
        EXPECT_EQ(c.expected, Call(c.object, c.id, c.flags, {}, &result)) << c.what;
        VariantClear(&result);
    }
    VARIANT value;
    ASSERT_EQ(S_OK, Call(editor.object, 126, kGet, {}, &value));
    EXPECT_EQ(VT_I4, V_VT(&value));
    EXPECT_EQ(0x2000, V_I4(&value));
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, editor->Invoke(115, IID_NULL, 0, kGet, nullptr, nullptr, nullptr, nullptr))
        << "a constant read without a result";
    Held<CQVWshObjWindow> window{new CQVWshObjWindow(nullptr, &frame)};
    for (DISPID id : {103, 104, 107}) {
        EXPECT_EQ(DISP_E_EXCEPTION, Call(window.object, id, kGet, {}, &value)) << "no active view: " << id;
        EXPECT_EQ(DISP_E_EXCEPTION, Call(window.object, id, kPut, {Int(1)}, &value)) << "no active view: " << id;
    }
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(window.object, 106, kGet, {}, &value)) << "Redraw cannot be read";
    CQVWshObjDocuments* documents = editor->GetDocumentsObject();
    EXPECT_EQ(documents, editor->GetDocumentsObject());
    EXPECT_EQ(DISP_E_BADINDEX, Call(documents, 101, kGet, {Int(1)}, &value)) << "Item past the documents";
    EXPECT_EQ(DISP_E_BADINDEX, Call(documents, 101, kGet, {Int(0)}, &value));
    EXPECT_EQ(S_OK, Call(documents, 100, kGet, {}, &value));
    EXPECT_EQ(0, V_I4(&value));
    EXPECT_EQ(S_OK, Call(documents, DISPID_NEWENUM, kGet, {}, &value));
    ASSERT_EQ(VT_UNKNOWN, V_VT(&value));
    IEnumVARIANT* items = nullptr;
    ASSERT_EQ(S_OK, V_UNKNOWN(&value)->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)));
    VARIANT slots[3];
    ULONG fetched = 9;
    EXPECT_EQ(S_FALSE, items->Next(3, slots, &fetched));
    EXPECT_EQ(0u, fetched);
    items->Release();
    VariantClear(&value);
    UINT count = 0;
    ITypeInfo* info = nullptr;
    EXPECT_EQ(S_OK, editor->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, editor->GetTypeInfo(0, 0, &info));
}

TEST_F(WshObjTest, ArgumentsArriveInSourceOrderAndAreTypedExactly)
{
    BSTR text = SysAllocString(L"needle");
    BSTR folder = SysAllocString(L"C:\\work\\*.cpp");
    BSTR with = SysAllocString(L"thread");
    VARIANT byRef;
    V_VT(&byRef) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&byRef) = &text;
    const struct {
        DISPID id;
        std::vector<VARIANT> args;
        HRESULT expected;
        const char* what;
    } cases[] = {
        {104, {Short(1)}, DISP_E_BADVARTYPE, "a VT_I2 command id"},
        {104, {}, DISP_E_BADPARAMCOUNT, "no command id"},
        {108, {Int(1)}, DISP_E_BADPARAMCOUNT, "NewFile with an argument"},
        {107, {Text(text), Text(text), Int(3)}, DISP_E_BADVARTYPE, "GetProfileString with a number default"},
        {113, {Text(text), Text(text)}, DISP_E_BADPARAMCOUNT, "WriteProfileInt with two arguments"},
        {105, {byRef, Text(folder)}, S_OK, "FindInFiles with a text by reference"},
        {110, {Text(text), Text(with), Text(folder), Int(0x80)}, S_OK, "ReplaceInFiles in source order"},
    };
    for (const auto& c : cases) {
        VARIANT result;
        EXPECT_EQ(c.expected, Call(editor.object, c.id, DISPATCH_METHOD, c.args, &result)) << c.what;
        VariantClear(&result);
    }
    EXPECT_EQ(2, frame.searches);
    EXPECT_EQ(L"needle", frame.lastSearch.Text);
    EXPECT_EQ(L"thread", frame.lastReplacement);
    EXPECT_EQ(L"C:\\work", frame.lastSearch.Folder);
    EXPECT_EQ(L"*.cpp", frame.lastSearch.FileTypes);
    EXPECT_EQ(1, frame.lastSearch.SubFolder);
    SysFreeString(text);
    SysFreeString(folder);
    SysFreeString(with);
}

// An object whose members fail the C++ way, as a routine does when a text cannot be allocated.
class ThrowingWshObj : public CQVWshObj {
public:
    ThrowingWshObj() : CQVWshObj(nullptr, nullptr) {}
    const QV_WSH_MEMBER* GetMemberTable() override
    {
        static const QV_WSH_MEMBER table[] = {
            {L"NoMemory", [](CQVWshObj*, WORD, DISPPARAMS*, VARIANT*) -> HRESULT { throw std::bad_alloc(); }, nullptr,
             0, QV_WSH_METHOD},
            {L"Broken", [](CQVWshObj*, WORD, DISPPARAMS*, VARIANT*) -> HRESULT { throw std::runtime_error("x"); },
             nullptr, 0, QV_WSH_METHOD},
            {nullptr, nullptr, nullptr, 0, 0},
        };
        return table;
    }
};

TEST(WshObjFailureTest, NoExceptionLeavesInvokeForTheEngine)
{
    Held<ThrowingWshObj> object{new ThrowingWshObj};
    VARIANT result;
    EXPECT_EQ(E_OUTOFMEMORY, Call(object.object, 100, DISPATCH_METHOD, {Int(1)}, &result));
    EXPECT_EQ(VT_EMPTY, V_VT(&result));
    EXPECT_EQ(E_UNEXPECTED, Call(object.object, 101, DISPATCH_METHOD, {}, &result));
    EXPECT_EQ(VT_EMPTY, V_VT(&result));
}

// Counts the releases of what a caller left in its result slot.
struct ReleaseCounter : IUnknown {
    int releases = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return ++releases, 1; }
};

TEST_F(WshObjTest, TheResultSlotIsWrittenWithoutReadingIt)
{
    // The result is an out parameter: whatever the caller's memory held there is not the callee's
    // to clear.
    ReleaseCounter left;
    VARIANT result;
    V_VT(&result) = VT_UNKNOWN;
    V_UNKNOWN(&result) = &left;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(S_OK, editor->Invoke(IdOf(editor.object, L"Version"), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                                   nullptr, nullptr));
    EXPECT_EQ(0, left.releases);
    EXPECT_EQ(VT_BSTR, V_VT(&result));
    VariantClear(&result);
}

TEST_F(WshObjTest, FolderSearchFlagsSetTheSixSwitchesOnlyWhenGiven)
{
    frame.condition.MatchCase = 1;
    frame.condition.SubFolder = 1;
    frame.condition.Reverse = 1;
    BSTR text = SysAllocString(L"x");
    BSTR folder = SysAllocString(L"C:\\d");
    VARIANT result;
    ASSERT_EQ(S_OK, Call(editor.object, 105, DISPATCH_METHOD, {Text(text), Text(folder)}, &result));
    EXPECT_EQ(1, frame.lastSearch.MatchCase) << "without flags the frame's switches stay";
    ASSERT_EQ(S_OK, Call(editor.object, 105, DISPATCH_METHOD, {Text(text), Text(folder), Int(0)}, &result));
    EXPECT_EQ(0, frame.lastSearch.MatchCase);
    EXPECT_EQ(0, frame.lastSearch.SubFolder);
    EXPECT_EQ(1, frame.lastSearch.Reverse) << "other switches are not the flags' business";
    ASSERT_EQ(S_OK, Call(editor.object, 105, DISPATCH_METHOD, {Text(text), Text(folder), Int(0x3F0)}, &result));
    const CQVFindCondition& c = frame.lastSearch;
    EXPECT_EQ(6, c.MatchCase + c.WordLap + c.Regexp + c.SubFolder + c.FilenameList + c.FindtFileName);
    SysFreeString(text);
    SysFreeString(folder);
}

TEST(WshFolderSpecTest, FolderAndPatternAreToldApartByTheLastPart)
{
    const struct {
        const wchar_t* spec;
        const wchar_t* folder;
        const wchar_t* types;
    } cases[] = {
        {L"C:\\src", L"C:\\src", L"*.h"},
        {L"C:\\src\\", L"C:\\src\\", L"*.h"},
        {L"C:\\src\\*.cpp", L"C:\\src", L"*.cpp"},
        {L"C:\\src\\v1.2", L"C:\\src", L"v1.2"},   // a folder name with a dot counts as the pattern
        {L"src", L"src", L"*.h"},
    };
    for (const auto& c : cases) {
        CQVFindCondition condition;
        condition.FileTypes = L"*.h";
        CQVWshObjEditor::SetFolderSpec(condition, c.spec, L"*.recent");
        EXPECT_EQ(c.folder, condition.Folder) << c.spec;
        EXPECT_EQ(c.types, condition.FileTypes) << c.spec;
    }
    CQVFindCondition empty;
    CQVWshObjEditor::SetFolderSpec(empty, L"C:\\src", L"*.recent");
    EXPECT_EQ(L"*.recent", empty.FileTypes) << "no file types: the newest typed pattern";
}

TEST_F(WshObjTest, PopupMenuFindsTextsDepthFirstAndRefusesCycles)
{
    Held<CQVWshObjPopupMenu> top{new CQVWshObjPopupMenu(nullptr, &frame)};
    Held<CQVWshObjPopupMenu> sub{new CQVWshObjPopupMenu(nullptr, &frame)};
    Held<CQVWshObjPopupMenu> deeper{new CQVWshObjPopupMenu(nullptr, &frame)};
    top->AddItem(L"one", 1, 0);
    sub->AddItem(L"two", 2, 0);
    sub->AddItem(L"first five", 5, 0);
    deeper->AddItem(L"three", 3, 0);
    ASSERT_EQ(S_OK, sub->AddSubMenu(L"deeper", deeper.object));
    ASSERT_EQ(S_OK, top->AddSubMenu(L"sub", sub.object));
    top->AddItem(L"second five", 5, 0);
    const struct {
        LONG id;
        const wchar_t* text;
    } found[] = {{1, L"one"}, {2, L"two"}, {3, L"three"}, {5, L"first five"}};
    for (const auto& f : found) {
        std::wstring text;
        EXPECT_TRUE(top->FindText(f.id, text)) << f.id;
        EXPECT_EQ(f.text, text);
    }
    std::wstring text;
    EXPECT_FALSE(top->FindText(0, text)) << "a sub-menu item has no id of its own";
    VARIANT result;
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, Call(top.object, 102, DISPATCH_METHOD, {Int(9)}, &result));

    EXPECT_EQ(E_INVALIDARG, deeper->AddSubMenu(L"loop", top.object)) << "an ancestor";
    EXPECT_EQ(E_INVALIDARG, top->AddSubMenu(L"self", top.object));
    BSTR caption = SysAllocString(L"x");
    VARIANT other;
    V_VT(&other) = VT_DISPATCH;
    V_DISPATCH(&other) = editor.object;
    EXPECT_EQ(E_NOINTERFACE, Call(top.object, 101, DISPATCH_METHOD, {Text(caption), other}, &result))
        << "the Editor is no PopupMenu";
    SysFreeString(caption);

    HMENU menu = CreatePopupMenu();
    top->BuildMenu(menu);
    EXPECT_EQ(3, GetMenuItemCount(menu));
    EXPECT_EQ(10001u, GetMenuItemID(menu, 0));
    EXPECT_TRUE(GetSubMenu(menu, 1));
    DestroyMenu(menu);
}

TEST_F(WshObjTest, PopupMenuItemsShowTheirFlags)
{
    Held<CQVWshObjPopupMenu> menu{new CQVWshObjPopupMenu(nullptr, &frame)};
    menu->AddItem(L"checked and grey", 7, 3);
    menu->AddItem(L"a separator whatever its text", 8, 4);
    HMENU handle = CreatePopupMenu();
    menu->BuildMenu(handle);
    MENUITEMINFOW info{sizeof info, MIIM_STATE | MIIM_FTYPE | MIIM_ID};
    ASSERT_TRUE(GetMenuItemInfoW(handle, 0, TRUE, &info));
    EXPECT_TRUE(info.fState & MFS_CHECKED);
    EXPECT_TRUE(info.fState & MFS_GRAYED);
    EXPECT_EQ(10007u, info.wID);
    ASSERT_TRUE(GetMenuItemInfoW(handle, 1, TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_SEPARATOR);
    DestroyMenu(handle);
}

// A script's id becomes the item's command id plus 10000: ids that would reach the frame's own
// commands (which its menu bar renames and greys while the menu is open) or pass 16 bits are
// refused, except for a separator, whose id is not used.
TEST_F(WshObjTest, PopupMenuRefusesIdsOutsideItsRange)
{
    Held<CQVWshObjPopupMenu> menu{new CQVWshObjPopupMenu(nullptr, &frame)};
    const LONG most = CQVWshObjPopupMenu::kMostId;
    const struct {
        LONG id, flags;
        HRESULT expected;
    } cases[] = {
        {0, 0, S_OK}, {most, 0, S_OK}, {-1, 0, E_INVALIDARG}, {most + 1, 0, E_INVALIDARG},
        {33411 - 10000, 0, E_INVALIDARG},  // an external tool's command
        {0x7FFFFFFF, 2, E_INVALIDARG}, {-5, 4, S_OK},
    };
    BSTR text = SysAllocString(L"item");
    VARIANT result;
    for (const auto& c : cases) {
        VariantInit(&result);
        EXPECT_EQ(c.expected, Call(menu.object, 100, DISPATCH_METHOD, {Text(text), Int(c.id), Int(c.flags)}, &result))
            << c.id;
    }
    SysFreeString(text);
    HMENU handle = CreatePopupMenu();
    ASSERT_TRUE(menu->BuildMenu(handle));
    ASSERT_EQ(3, GetMenuItemCount(handle));
    EXPECT_EQ(10000u, GetMenuItemID(handle, 0));
    EXPECT_EQ(0x7FFFu, GetMenuItemID(handle, 1));
    DestroyMenu(handle);
}

// Each menu shows the next one twice, so the menu as shown doubles with each level: walks must
// visit each menu once, and Track refuses a menu too big to show instead of building it.
TEST_F(WshObjTest, PopupMenuSharedInManyPlacesCostsItsOwnSize)
{
    constexpr int kLevels = 64;
    std::deque<Held<CQVWshObjPopupMenu>> menus;   // a deque never moves its Held guards
    for (int i = 0; i < kLevels; ++i)
        menus.emplace_back(new CQVWshObjPopupMenu(nullptr, &frame));
    menus.back()->AddItem(L"leaf", 1, 0);
    for (int i = kLevels - 2; i >= 0; --i) {
        ASSERT_EQ(S_OK, menus[i]->AddSubMenu(L"left", menus[i + 1].object)) << i;
        ASSERT_EQ(S_OK, menus[i]->AddSubMenu(L"right", menus[i + 1].object)) << i;
    }
    EXPECT_EQ(E_INVALIDARG, menus.back()->AddSubMenu(L"loop", menus.front().object));
    std::wstring text;
    EXPECT_FALSE(menus.front()->FindText(2, text));
    EXPECT_TRUE(menus.front()->FindText(1, text));
    EXPECT_EQ(L"leaf", text);
    EXPECT_EQ(CQVWshObjPopupMenu::kMostShownItems + 1, menus.front()->ShownItemCount());
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(E_OUTOFMEMORY, Call(menus.front().object, 103, DISPATCH_METHOD, {Int(3)}, &result));
    EXPECT_EQ(4u, menus[kLevels - 2]->ShownItemCount()) << "two sub-menu entries, the leaf shown under each";
}

TEST(WshVariantTextTest, ValuesBecomeTextTheScriptWay)
{
    VARIANT yes;
    V_VT(&yes) = VT_BOOL;
    V_BOOL(&yes) = VARIANT_TRUE;
    VARIANT no;
    V_VT(&no) = VT_BOOL;
    V_BOOL(&no) = 1;   // only VARIANT_TRUE counts as true
    VARIANT number = Int(-12);
    VARIANT nothing;
    V_VT(&nothing) = VT_DISPATCH;
    V_DISPATCH(&nothing) = nullptr;
    std::wstring text;
    EXPECT_EQ(S_OK, CQVWshObj::VariantToText(yes, text));
    EXPECT_EQ(L"True", text);
    EXPECT_EQ(S_OK, CQVWshObj::VariantToText(no, text));
    EXPECT_EQ(L"False", text);
    EXPECT_EQ(S_OK, CQVWshObj::VariantToText(number, text));
    EXPECT_EQ(L"-12", text);
    EXPECT_EQ(DISP_E_BADVARTYPE, CQVWshObj::VariantToText(nothing, text));
}

}  // namespace

namespace {

// A clipboard another program holds is a failure the script sees, and what it holds stays.
TEST(WshClipboardTest, AClipboardHeldElsewhereFailsAndKeepsItsText)
{
    FakeScriptFrame frame;
    Held<CQVWshObjClipboardData> clipboard{new CQVWshObjClipboardData(nullptr, &frame)};
    BSTR kept = SysAllocString(L"kept");
    BSTR other = SysAllocString(L"other");
    VARIANT result;
    ASSERT_EQ(S_OK, Call(clipboard.object, 102, DISPATCH_METHOD, {Text(kept)}, &result));

    struct Holder {
        HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        bool held = false;
    } holder;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* h = static_cast<Holder*>(p);
            HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            h->held = OpenClipboard(owner) != FALSE;
            SetEvent(h->opened);
            WaitForSingleObject(h->release, 30000);
            if (h->held)
                CloseClipboard();
            DestroyWindow(owner);
            return 0;
        },
        &holder, 0, nullptr);
    WaitForSingleObject(holder.opened, 30000);
    ASSERT_TRUE(holder.held);
    EXPECT_EQ(E_FAIL, Call(clipboard.object, 102, DISPATCH_METHOD, {Text(other)}, &result));
    EXPECT_EQ(E_FAIL, Call(clipboard.object, 100, DISPATCH_METHOD, {}, &result));
    EXPECT_EQ(E_FAIL, Call(clipboard.object, 101, DISPATCH_METHOD, {}, &result));
    SetEvent(holder.release);
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    CloseHandle(holder.opened);
    CloseHandle(holder.release);

    ASSERT_EQ(S_OK, Call(clipboard.object, 101, DISPATCH_METHOD, {}, &result));
    EXPECT_EQ(std::wstring(L"kept"), V_BSTR(&result));
    VariantClear(&result);
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(clipboard.object, 102, DISPATCH_METHOD, {}, &result));
    EXPECT_EQ(DISP_E_BADVARTYPE, Call(clipboard.object, 102, DISPATCH_METHOD, {Int(1)}, &result));
    SysFreeString(kept);
    SysFreeString(other);
}

}  // namespace

namespace {

// Sleep keeps the thread answering, one message per 50 ms slice: 120 ms take three.
TEST(WshWindowSleepTest, EachSliceServesAtMostOneMessage)
{
    constexpr UINT kProbe = WM_APP + 77;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (int i = 0; i < 5; ++i)
        PostThreadMessageW(GetCurrentThreadId(), kProbe, i, 0);
    const DWORD start = GetTickCount();
    CQVWshObjWindow::SleepServing(120);
    EXPECT_GE(GetTickCount() - start, 100u);
    int left = 0;
    while (PeekMessageW(&msg, nullptr, kProbe, kProbe, PM_REMOVE))
        ++left;
    EXPECT_EQ(2, left);
    CQVWshObjWindow::SleepServing(-5);   // returns at once
    // A quit message ends the wait and stays for the thread's own loop.
    PostQuitMessage(3);
    CQVWshObjWindow::SleepServing(10000);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
}

}  // namespace

namespace {

// A frame whose services fail the C++ way, as they do when memory runs out.
class OutOfMemoryFrame : public FakeScriptFrame {
public:
    CQVDocument* open = nullptr;
    std::vector<CQVDocument*> GetOpenDocuments() const override { return {open}; }
    HWND FindChildByDocument(const CQVDocument*) const override { throw std::bad_alloc(); }
    HWND GetScriptActiveChild() override { throw std::bad_alloc(); }
};

TEST(WshEnumeratorTest, NextFailsWithoutThrowingAndSkipStopsAtTheEnd)
{
    CQVDocument document;
    OutOfMemoryFrame frame;
    frame.open = &document;
    auto* items = new CQVWshObjDocumentsEnum(nullptr, &frame);
    items->AddRef();
    VARIANT slots[2];
    ULONG fetched = 9;
    EXPECT_EQ(E_OUTOFMEMORY, items->Next(2, slots, &fetched));
    EXPECT_EQ(0u, fetched);
    const struct {
        ULONG skip;
        HRESULT expected;
    } cases[] = {{0, S_OK}, {1, S_OK}, {1, S_FALSE}, {0, S_OK}, {ULONG_MAX, S_FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, items->Skip(c.skip)) << c.skip;
    EXPECT_EQ(S_FALSE, items->Next(1, slots, &fetched)) << "the position stays at the end";
    items->Reset();
    EXPECT_EQ(S_FALSE, items->Skip(2));
    items->Release();
}

// Without a view every member of a Selection object fails the same way; the ids are those
// scripts were written against.
TEST(WshSelectionObjectTest, WithoutAViewEveryMemberIsMissing)
{
    FakeScriptFrame frame;
    Held<CQVWshObjSelection> selection{new CQVWshObjSelection(nullptr, &frame, nullptr, nullptr, nullptr)};
    const struct {
        const wchar_t* name;
        DISPID id;
    } names[] = {{L"IsActiveEndGreater", 100}, {L"Text", 103},         {L"ChangeCase", 104}, {L"Find", 119},
                 {L"GetTopPointY", 128},       {L"SetBookmark", 147},  {L"selectword", 148}, {L"WordRight", 155}};
    for (const auto& n : names)
        EXPECT_EQ(n.id, IdOf(selection.object, n.name)) << n.name;
    VARIANT value;
    for (DISPID id = 100; id <= 155; ++id) {
        const WORD flags = id <= 103 ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Call(selection.object, id, flags, {}, &value)) << id;
    }
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, Call(selection.object, 156, DISPATCH_METHOD, {}, &value));
    // A Document object without a document answers its selection, with none.
    Held<CQVWshObjEditor> editor{new CQVWshObjEditor(nullptr, &frame)};
    EXPECT_EQ(S_OK, Call(editor->GetDocumentObject(nullptr), 105, DISPATCH_PROPERTYGET, {}, &value));
    EXPECT_EQ(VT_EMPTY, V_VT(&value));
}

}  // namespace
