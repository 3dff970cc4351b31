// The Editor object: application members, the script value store and the constants.
#include "automation/CQVWshObjEditor.h"

#include <cwchar>

#include "automation/CQVWshObjDocument.h"
#include "automation/IQVScriptFrame.h"
#include "base/Folders.h"
#include "base/VersionInfo.h"
#include "search/CQVFindCondition.h"
#include "settings/CQVProfile.h"

namespace {

// The cast checks nothing. It holds because these handlers are reached through kEditorMembers, and
// CQVWshObjEditor is the class that returns that table.
CQVWshObjEditor* EditorOf(CQVWshObj* object) { return static_cast<CQVWshObjEditor*>(object); }

// Texts the ini store cannot keep apart: a line break anywhere, '=' in a key, ']' in a section.
bool IsStorableName(const std::wstring& text, wchar_t forbidden)
{
    // An empty name is refused too. With ']' forbidden "a]b" fails and "a=b" passes; with '='
    // forbidden it is the other way round.
    return !text.empty() && text.find_first_of(L"\r\n") == std::wstring::npos &&
           text.find(forbidden) == std::wstring::npos;
}

// Argument 0 is the section and argument 1 the key. Both callers have run CheckArgs for two
// VT_BSTR before this, and a new caller must do the same.
HRESULT CheckProfileNames(const DISPPARAMS* params)
{
    return IsStorableName(wsh::Text(params, 0), L']') && IsStorableName(wsh::Text(params, 1), L'=') ? S_OK
                                                                                                     : E_INVALIDARG;
}

// Null stands for the active child, so with nothing open the script still gets an object, one
// without a document. The reference stays with the Editor's map, so nothing is released here.
HRESULT EditorActiveDocument(CQVWshObj* object, WORD, DISPPARAMS*, VARIANT* result)
{
    return wsh::ReturnObject(result, EditorOf(object)->GetDocumentObject(nullptr));
}

HRESULT EditorDocuments(CQVWshObj* object, WORD, DISPPARAMS*, VARIANT* result)
{
    return wsh::ReturnObject(result, EditorOf(object)->GetDocumentsObject());
}

HRESULT EditorFullName(CQVWshObj*, WORD, DISPPARAMS*, VARIANT* result)
{
    return wsh::ReturnText(result, GetModulePath());
}

HRESULT EditorVersion(CQVWshObj*, WORD, DISPPARAMS*, VARIANT* result)
{
    return wsh::ReturnText(result, GetProgramVersion(false, true));
}

// SendMessageW returns once the window has handled the command, so its effects are in place when
// the script goes on. The id is cut to 16 bits to keep the high word of wParam 0, as in a menu
// command: 0x18001 is sent as 0x8001.
HRESULT EditorExecuteCommandByID(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr = wsh::CheckArgs(params, 1, UINT_MAX, {VT_I4});
    if (FAILED(hr))
        return hr;
    ::SendMessageW(object->GetFrame()->GetScriptFrameWindow(), WM_COMMAND,
                   static_cast<WPARAM>(static_cast<WORD>(wsh::Int(params, 0))), 0);
    return S_OK;
}

// The folder search of FindInFiles (textCount 1) and ReplaceInFiles (textCount 2): the texts,
// then the folder text (a folder, or a folder with a file pattern), then the optional flags.
HRESULT EditorFolderSearch(CQVWshObj* object, DISPPARAMS* params, UINT textCount)
{
    // The flags are optional and the rest is required: FindInFiles needs at least two arguments,
    // ReplaceInFiles three.
    HRESULT hr = wsh::CheckCount(params, textCount + 1, UINT_MAX);
    // The index runs up to and including textCount, so the folder text is checked along with the
    // texts: 0 to 2 for ReplaceInFiles.
    for (UINT i = 0; SUCCEEDED(hr) && i <= textCount; ++i)
        hr = wsh::CheckType(params, i, VT_BSTR);
    if (FAILED(hr))
        return hr;
    IQVScriptFrame* frame = object->GetFrame();
    // The search starts from a copy of the frame's condition. What the arguments leave unset, such
    // as the switches in a call without flags, stays as the frame has it.
    CQVFindCondition condition = frame->GetFindCondition();
    condition.Text = wsh::Text(params, 0);
    const std::wstring spec = wsh::Text(params, textCount);
    // An empty folder text keeps the folder and file types the condition came with.
    if (!spec.empty())
        CQVWshObjEditor::SetFolderSpec(condition, spec, frame->GetRecentFileTypes());
    // A flags argument that CheckType refuses is no failure; the switches just keep their values.
    // An accepted one decides all six: 0x90 sets MatchCase and SubFolder and clears the other
    // four.
    if (SUCCEEDED(wsh::CheckType(params, textCount + 1, VT_I4))) {
        const LONG flags = wsh::Int(params, textCount + 1);
        condition.MatchCase = (flags & 0x10) ? 1 : 0;
        condition.WordLap = (flags & 0x20) ? 1 : 0;
        condition.Regexp = (flags & 0x40) ? 1 : 0;
        condition.SubFolder = (flags & 0x80) ? 1 : 0;
        condition.FilenameList = (flags & 0x100) ? 1 : 0;
        condition.FindtFileName = (flags & 0x200) ? 1 : 0;
    }
    // A null replacement marks the plain search. An empty replacement text still goes out as a
    // pointer below, so replacing with nothing stays distinct from finding.
    if (textCount == 1)
        return frame->StartFolderSearch(condition, nullptr);
    const std::wstring replacement = wsh::Text(params, 1);
    return frame->StartFolderSearch(condition, &replacement);
}

HRESULT EditorFindInFiles(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditorFolderSearch(object, params, 1);
}

HRESULT EditorReplaceInFiles(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditorFolderSearch(object, params, 2);
}

// The stored value of the section and key the first two arguments name, the third argument
// being the default of the type given; false, with the failure in hr, when the arguments are
// refused, and false with S_OK when the store has no such value.
bool ReadProfileValue(DISPPARAMS* params, VARTYPE fallbackType, std::wstring& stored, HRESULT& hr)
{
    // hr must be set before either return of false, because the callers read it to choose between
    // passing on a failure and using the default.
    hr = wsh::CheckArgs(params, 2, UINT_MAX, {VT_BSTR, VT_BSTR, fallbackType});
    if (SUCCEEDED(hr))
        hr = CheckProfileNames(params);
    if (FAILED(hr))
        return false;
    const std::wstring path = CQVWshObjEditor::GetScriptProfilePath();
    return CQVProfile::GetInstance()->GetString(wsh::Text(params, 0).c_str(), wsh::Text(params, 1).c_str(),
                                                path.c_str(), stored);
}

// A stored text is read as decimal up to the first character that does not fit: "12ab" gives 12. A
// stored "abc" gives 0 and not the script's default, which stands in for a missing value. Numbers
// too large for a LONG stop at its limits.
HRESULT EditorGetProfileInt(CQVWshObj*, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    std::wstring stored;
    if (ReadProfileValue(params, VT_I4, stored, hr))
        return wsh::ReturnInt(result, std::wcstol(stored.c_str(), nullptr, 10));
    return FAILED(hr) ? hr : wsh::ReturnInt(result, wsh::Has(params, 2) ? wsh::Int(params, 2) : 0);
}

HRESULT EditorGetProfileString(CQVWshObj*, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    std::wstring stored;
    if (ReadProfileValue(params, VT_BSTR, stored, hr))
        return wsh::ReturnText(result, stored);
    // Here hr tells the two cases of false apart: refused arguments go back as a failure, a
    // missing value gives the default or, without one, an empty text.
    return FAILED(hr) ? hr : wsh::ReturnText(result, wsh::Has(params, 2) ? wsh::Text(params, 2) : std::wstring());
}

HRESULT EditorNewFile(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    if (SUCCEEDED(hr))
        object->GetFrame()->NewDocument();
    return hr;
}

// S_OK means that the argument was accepted, not that the file was opened: nothing OpenFile
// reports is passed on to the script.
HRESULT EditorOpenFile(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr = wsh::CheckArgs(params, 1, UINT_MAX, {VT_BSTR});
    if (SUCCEEDED(hr))
        object->GetFrame()->OpenFile(wsh::Text(params, 0));  // the frame tells the user of a missing file
    return hr;
}

HRESULT EditorSaveAll(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    if (SUCCEEDED(hr))
        object->GetFrame()->SaveAllDocuments();
    return hr;
}

HRESULT EditorSaveCloseAll(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    if (SUCCEEDED(hr)) {
        // The order matters: once CloseAllTabs has run, the tabs whose documents were to be saved
        // are gone.
        object->GetFrame()->SaveAllDocuments();
        object->GetFrame()->CloseAllTabs();
    }
    return hr;
}

// Shared by both write members. The types of section and key are checked, while the value may have
// any type that converts: to a LONG when number is set, else to text.
HRESULT EditorWriteProfile(DISPPARAMS* params, bool number)
{
    HRESULT hr = wsh::CheckArgs(params, 3, 3, {VT_BSTR, VT_BSTR});
    if (SUCCEEDED(hr))
        hr = CheckProfileNames(params);
    if (FAILED(hr))
        return hr;
    const std::wstring path = CQVWshObjEditor::GetScriptProfilePath();
    const std::wstring section = wsh::Text(params, 0);
    const std::wstring key = wsh::Text(params, 1);
    if (number) {
        VARIANT converted;
        VariantInit(&converted);
        // Lets a script pass the text "42" or a fraction for a number; 2.5 is stored as 2, since
        // halves round to the even neighbour. Each conversion failure, overflow included, answers
        // DISP_E_BADVARTYPE. A VT_I4 result owns no memory, so converted needs no clearing.
        if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&wsh::Arg(params, 2)), 0, VT_I4)))
            return DISP_E_BADVARTYPE;
        CQVProfile::GetInstance()->WriteInt(section.c_str(), key.c_str(), V_I4(&converted), path.c_str());
        return S_OK;
    }
    std::wstring value;
    hr = CQVWshObj::VariantToText(wsh::Arg(params, 2), value);
    if (FAILED(hr))
        return hr;
    // A line break would end the value early in the file and turn its rest into other lines.
    if (value.find_first_of(L"\r\n") != std::wstring::npos)
        return E_INVALIDARG;
    CQVProfile::GetInstance()->WriteString(section.c_str(), key.c_str(), value.c_str(), path.c_str());
    return S_OK;
}

HRESULT EditorWriteProfileInt(CQVWshObj*, WORD, DISPPARAMS* params, VARIANT*) { return EditorWriteProfile(params, true); }

HRESULT EditorWriteProfileString(CQVWshObj*, WORD, DISPPARAMS* params, VARIANT*)
{
    return EditorWriteProfile(params, false);
}

#define QV_WSH_CONST(name, value) {name, nullptr, nullptr, value, QV_WSH_CONSTANT}

// The second column reads or calls, the third writes; it is null in every row, so no Editor
// property can be set. The numbers of the constants are also tested as literals elsewhere: 0x10 to
// 0x200 in EditorFolderSearch, the menu flags 1, 2 and 4 and the position 3 in the PopupMenu code.
// Change both places together.
const QV_WSH_MEMBER kEditorMembers[] = {
    {L"ActiveDocument", EditorActiveDocument, nullptr, 0, QV_WSH_PROPERTY},
    {L"Documents", EditorDocuments, nullptr, 0, QV_WSH_PROPERTY},
    {L"FullName", EditorFullName, nullptr, 0, QV_WSH_PROPERTY},
    {L"Version", EditorVersion, nullptr, 0, QV_WSH_PROPERTY},
    {L"ExecuteCommandByID", EditorExecuteCommandByID, nullptr, 0, QV_WSH_METHOD},
    {L"FindInFiles", EditorFindInFiles, nullptr, 0, QV_WSH_METHOD},
    {L"GetProfileInt", EditorGetProfileInt, nullptr, 0, QV_WSH_METHOD},
    {L"GetProfileString", EditorGetProfileString, nullptr, 0, QV_WSH_METHOD},
    {L"NewFile", EditorNewFile, nullptr, 0, QV_WSH_METHOD},
    {L"OpenFile", EditorOpenFile, nullptr, 0, QV_WSH_METHOD},
    {L"ReplaceInFiles", EditorReplaceInFiles, nullptr, 0, QV_WSH_METHOD},
    {L"SaveAll", EditorSaveAll, nullptr, 0, QV_WSH_METHOD},
    {L"SaveCloseAll", EditorSaveCloseAll, nullptr, 0, QV_WSH_METHOD},
    {L"WriteProfileInt", EditorWriteProfileInt, nullptr, 0, QV_WSH_METHOD},
    {L"WriteProfileString", EditorWriteProfileString, nullptr, 0, QV_WSH_METHOD},
    QV_WSH_CONST(L"eFindNext", 1),
    QV_WSH_CONST(L"eFindPrevious", 2),
    QV_WSH_CONST(L"eFindReplaceCase", 0x10),
    QV_WSH_CONST(L"eFindReplaceOnlyWord", 0x20),
    QV_WSH_CONST(L"eFindReplaceRegExp", 0x40),
    QV_WSH_CONST(L"eFindRecursive", 0x80),
    QV_WSH_CONST(L"eFindFileNamesOnly", 0x100),
    QV_WSH_CONST(L"eFindTargetFileName", 0x200),
    QV_WSH_CONST(L"eFindAround", 0x400),
    QV_WSH_CONST(L"eFindWord", 0x800),
    QV_WSH_CONST(L"eReplaceSelOnly", 0x1000),
    QV_WSH_CONST(L"eReplaceAll", 0x2000),
    QV_WSH_CONST(L"ePosLogical", 1),
    QV_WSH_CONST(L"ePosView", 2),
    QV_WSH_CONST(L"ePosMouse", 3),
    QV_WSH_CONST(L"eLineLogical", 1),
    QV_WSH_CONST(L"eLineView", 2),
    QV_WSH_CONST(L"eDateTimeDate", 1),
    QV_WSH_CONST(L"eDateDateTime", 2),
    QV_WSH_CONST(L"eOpenDetectUnicode", 0),
    QV_WSH_CONST(L"eOpenDetectUTF8", 1),
    QV_WSH_CONST(L"eOpenDetectCharset", 2),
    QV_WSH_CONST(L"eOpenDetectAll", 3),
    QV_WSH_CONST(L"eMenuChecked", 1),
    QV_WSH_CONST(L"eMenuGrayed", 2),
    QV_WSH_CONST(L"eMenuSeparator", 4),
    QV_WSH_CONST(L"eCaseLowerCase", 1),
    QV_WSH_CONST(L"eCaseUpperCase", 2),
    QV_WSH_CONST(L"eWidthFullWidth", 1),
    QV_WSH_CONST(L"eWidthHalfWidth", 2),
    {nullptr, nullptr, nullptr, 0, 0},
};

#undef QV_WSH_CONST

}  // namespace

// Gives back the references taken in GetDocumentObject and GetDocumentsObject. An object the
// script still holds lives on with the script's own reference.
CQVWshObjEditor::~CQVWshObjEditor()
{
    for (auto& entry : m_documents)
        entry.second->Release();
    m_documents.clear();
    if (m_pDocuments)
        m_pDocuments->Release();
}

const QV_WSH_MEMBER* CQVWshObjEditor::GetMemberTable() { return kEditorMembers; }

CQVWshObjDocument* CQVWshObjEditor::GetDocumentObject(HWND child)
{
    IQVScriptFrame* frame = GetFrame();
    // Null is turned into the active child's handle before the lookup, so both ways of asking
    // share one entry. With no active child the key stays null, and that entry holds the object
    // without a document.
    if (!child)
        child = frame->GetScriptActiveChild();
    CQVDocument* document = child ? frame->GetScriptChildDocument(child) : nullptr;
    auto found = m_documents.find(child);
    if (found != m_documents.end()) {
        // A window handle given again to a new child must not lead to the closed one's object.
        if (found->second->GetDocument() == document)
            return found->second;
        // Only the map's reference goes. A script that kept the old object can still call it, and
        // it goes on standing for its own document, not for the new one.
        found->second->Release();
        m_documents.erase(found);
    }
    auto* object = new CQVWshObjDocument(GetSite(), frame, document);
    // This is the map's reference, given back when the entry is replaced or the Editor is
    // destroyed.
    object->AddRef();
    m_documents.emplace(child, object);
    return object;
}

CQVWshObjDocuments* CQVWshObjEditor::GetDocumentsObject()
{
    if (!m_pDocuments) {
        m_pDocuments = new CQVWshObjDocuments(GetSite(), GetFrame());
        m_pDocuments->AddRef();
    }
    return m_pDocuments;
}

void CQVWshObjEditor::SetFolderSpec(CQVFindCondition& condition, const std::wstring& spec,
                                    const std::wstring& recentTypes)
{
    const size_t slash = spec.rfind(L'\\');
    const std::wstring last = slash == std::wstring::npos ? std::wstring() : spec.substr(slash + 1);
    // "D:\src\*.cpp" gives the folder "D:\src" and the types "*.cpp". "D:\src\lib" has no dot in
    // its last part, "D:\src\" has an empty one, and a text without a backslash has none; these
    // become the folder whole.
    if (slash == std::wstring::npos || last.empty() || last.find(L'.') == std::wstring::npos) {
        condition.Folder = spec;
    } else {
        condition.Folder = spec.substr(0, slash);
        condition.FileTypes = last;
    }
    // File types already in the condition win over recentTypes, so a plain folder is searched with
    // the types last set there.
    if (condition.FileTypes.empty())
        condition.FileTypes = recentTypes;
}

// The name is appended as it stands, so GetSettingsFolder has to end its path with a backslash.
std::wstring CQVWshObjEditor::GetScriptProfilePath() { return GetSettingsFolder() + L"Script.ini"; }
