// The Document, Documents and enumerator objects.
#include "automation/CQVWshObjDocument.h"

#include <algorithm>
#include <new>

#include "automation/CQVScriptCalls.h"
#include "automation/CQVWshObjEditor.h"
#include "automation/CQVWshObjSelection.h"
#include "automation/CQVWshSite.h"
#include "automation/IQVScriptFrame.h"
#include "base/Utility.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVDocument.h"
#include "editing/CQVClipboard.h"
#include "editing/CQVCursor.h"
#include "resources/ViewIds.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "text/CQVText.h"
#include "view/CQVEditorView.h"
#include "base/Folders.h"

namespace {

// The index is the code that GetLineEnd gives for a line, and entry 0 stands for a line without an
// end. DocGetLine checks codes against 0 to 4 before it indexes, so a change in the length of this
// table must be made there too.
const wchar_t* const kDocLineEnds[] = {L"", L"\r\n", L"\n\r", L"\n", L"\r"};

// The document of a member routine's object, or null.
CQVDocument* DocOf(CQVWshObj* object) { return static_cast<CQVWshObjDocument*>(object)->GetDocument(); }

// The document of a member routine whose arguments pass wsh::CheckArgs; null with the failure in hr.
CQVDocument* DocWithArgs(CQVWshObj* object, const DISPPARAMS* params, HRESULT& hr, UINT least, UINT most,
                         std::initializer_list<VARTYPE> types = {})
{
    // The document is looked up before the arguments are tested, so a call with wrong arguments on
    // a closed document answers DISP_E_MEMBERNOTFOUND and not an argument error. DocOf casts
    // without a check, which holds because these routines stand only in the table of
    // CQVWshObjDocument.
    return wsh::TargetWithArgs(DocOf(object), params, hr, least, most, types);
}

// A member that takes no argument and works on the document.
CQVDocument* DocNoArgs(CQVWshObj* object, DISPPARAMS* params, HRESULT& hr)
{
    return DocWithArgs(object, params, hr, 0, 0);
}

// Cuts behind the last backslash and keeps it: in C:\docs\a.txt it stands at index 7, so the first
// 8 characters are the result. A path without a backslash gives an empty text.
std::wstring DocFolderPart(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

HRESULT DocFormatName(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    CQVDocument* document = DocNoArgs(object, params, hr);
    if (!document)
        return hr;
    // The name comes from the full format that the document's format leads to; a null at either
    // step gives the script an empty text, not an error.
    CQVFormat* format = document->GetFormat() ? document->GetFormat()->GetFullFormat() : nullptr;
    return wsh::ReturnText(result, format ? format->GetName() : std::wstring());
}

HRESULT DocPutFormatName(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVDocument* document = DocWithArgs(object, params, hr, 1, 1, {VT_BSTR});
    if (!document)
        return hr;
    // An unknown name changes nothing.
    if (CQVFormat* format = CQVFormatManager::GetInstance()->FindByName(wsh::Text(params, 0).c_str())) {
        // The lookup can find a format that is not loaded yet, so it is loaded before the document
        // gets it.
        if (!format->IsLoaded())
            format->Load();
        document->SetFormat(format);
    }
    // Also reached when no format has the name, so the script gets no error for a misspelt one.
    return S_OK;
}

HRESULT DocFullName(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    return wsh::ReadNoArgs(DocOf(object), params,
                           [result](CQVDocument& document) { return wsh::ReturnText(result, document.GetPathName()); });
}

HRESULT DocName(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    return wsh::ReadNoArgs(DocOf(object), params, [result](CQVDocument& document) {
        return wsh::ReturnText(result, FileNameOf(document.GetPathName()));
    });
}

HRESULT DocPath(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    return wsh::ReadNoArgs(DocOf(object), params, [result](CQVDocument& document) {
        return wsh::ReturnText(result, DocFolderPart(document.GetPathName()));
    });
}

HRESULT DocSaved(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    // The undo list is asked on each read; this object keeps no saved flag of its own that could
    // go stale.
    return wsh::ReadNoArgs(DocOf(object), params, [result](CQVDocument& document) {
        return wsh::ReturnBool(result, document.GetUndoList().IsCurrentSaved());
    });
}

// Also an object without a document answers: with no selection, as when no view shows it.
HRESULT DocSelection(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    // Tests the count directly instead of going through DocNoArgs, which would turn a missing
    // document into DISP_E_MEMBERNOTFOUND.
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    if (FAILED(hr))
        return hr;
    return wsh::ReturnObject(result, static_cast<CQVWshObjDocument*>(object)->GetSelectionObject());
}

HRESULT DocText(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    CQVDocument* document = DocNoArgs(object, params, hr);
    if (!document)
        return hr;
    const int32_t last = document->GetLineCount() - 1;
    QV_TEXT_POS end;
    end.line = last;
    end.column = end.x = document->GetLineLength(last);
    CQVText text;
    document->GetRangeText(QV_TEXT_POS(), end, &text);
    return wsh::ReturnText(result, text.ToString());
}

HRESULT DocPutText(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVDocument* document = DocWithArgs(object, params, hr, 1, 1, {VT_BSTR});
    if (!document)
        return hr;
    // Only the write is refused for a read-only document; DocText still reads it.
    if (document->IsReadOnly())
        return E_ACCESSDENIED;
    const std::wstring value = wsh::Text(params, 0);
    const int32_t last = document->GetLineCount() - 1;
    QV_TEXT_POS end;
    end.line = last;
    end.column = end.x = document->GetLineLength(last);
    // The command gets a pointer into value, so value must stay alive and unchanged until
    // ExecuteCommand has returned. The range is the whole document, built as in DocText.
    CQVCmdReplace command(QV_TEXT_POS(), end, value.c_str(), static_cast<int32_t>(value.size()));
    // Refused while the document loads or waits for a save.
    return document->ExecuteCommand(&command) ? S_OK : E_FAIL;
}

HRESULT DocActivate(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    // DocNoArgs sets hr in both cases: the failure when it gives null, success otherwise. The last
    // line can therefore return hr as it is, and S_OK means the call was accepted, not that the
    // frame reported an outcome.
    if (CQVDocument* document = DocNoArgs(object, params, hr))
        object->GetFrame()->ActivateDocument(document);
    return hr;
}

HRESULT DocClose(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    // The frame may destroy the document here, so the pointer must not be used after this call. As
    // hr was set before it, the script is not told whether the document really closed.
    if (CQVDocument* document = DocNoArgs(object, params, hr))
        object->GetFrame()->CloseDocument(document);
    return hr;
}

HRESULT DocCopy(CQVWshObj* object, DISPPARAMS* params, bool folderOnly)
{
    HRESULT hr;
    CQVDocument* document = DocNoArgs(object, params, hr);
    if (!document)
        return hr;
    const std::wstring text = folderOnly ? DocFolderPart(document->GetPathName()) : document->GetPathName();
    // The script frame's window is passed as in the ClipboardData object; a clipboard that cannot
    // be written is a failure the script sees.
    return CQVClipboard::SetString(object->GetFrame()->GetScriptFrameWindow(), text) ? S_OK : E_FAIL;
}

HRESULT DocCopyFullName(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*) { return DocCopy(object, params, false); }
HRESULT DocCopyPath(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*) { return DocCopy(object, params, true); }

HRESULT DocGetLine(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    // Only the line number is required and typed; there is no upper limit on the count, and
    // arguments past the second are ignored.
    CQVDocument* document = DocWithArgs(object, params, hr, 1, UINT_MAX, {VT_I4});
    if (!document)
        return hr;
    const LONG number = wsh::Int(params, 0);
    if (number < 1 || number > document->GetLineCount())
        return TYPE_E_OUTOFBOUNDS;
    // A second argument of another type is no error: the flags are then 0 and the line comes
    // without its end.
    const LONG flags = SUCCEEDED(wsh::CheckType(params, 1, VT_I4)) ? wsh::Int(params, 1) : 0;
    const int32_t line = number - 1;
    const wchar_t* text = document->GetLineText(line);
    // The length is taken from the document, so the text need not end with a zero; a null text
    // gives an empty line.
    std::wstring value = text ? std::wstring(text, static_cast<size_t>(document->GetLineLength(line))) : std::wstring();
    // Bit 2 is the constant eGetLineWithNewLines of the member table, so the flags 2 and 3 both
    // add the line end.
    if (flags & 2) {
        const int32_t end = document->GetLineEnd(line);
        // Code 3 appends a line feed; a code outside the table, such as 7, falls back to entry 0
        // and appends nothing.
        value += kDocLineEnds[end >= 0 && end <= 4 ? end : 0];
    }
    return wsh::ReturnText(result, value);
}

HRESULT DocGetLines(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    return wsh::ReadNoArgs(DocOf(object), params,
                           [result](CQVDocument& document) { return wsh::ReturnInt(result, document.GetLineCount()); });
}

HRESULT DocNewWindow(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    // The frame opens windows from a child window and not from a document, hence the lookup in
    // between.
    if (CQVDocument* document = DocNoArgs(object, params, hr))
        object->GetFrame()->NewWindow(object->GetFrame()->FindChildByDocument(document));
    return hr;
}

HRESULT DocRedo(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    // The outcome of the redo is not passed on: hr still holds the result of the argument test.
    // DocUndo works the same way.
    if (CQVDocument* document = DocNoArgs(object, params, hr))
        document->Redo();
    return hr;
}

HRESULT DocUndo(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    if (CQVDocument* document = DocNoArgs(object, params, hr))
        document->Undo();
    return hr;
}

HRESULT DocSave(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    // No type is listed, so an argument that is not a string passes the test; below it counts as
    // no path, and the call becomes a plain save.
    CQVDocument* document = DocWithArgs(object, params, hr, 0, 1);
    if (!document)
        return hr;
    const std::wstring path = SUCCEEDED(wsh::CheckType(params, 0, VT_BSTR)) ? wsh::Text(params, 0) : std::wstring();
    IQVScriptFrame* frame = object->GetFrame();
    // The view is needed for the plain save only, but it is looked up first, so a document without
    // a view is refused in both forms of the call.
    CQVEditorView* view = frame->GetScriptChildView(frame->FindChildByDocument(document));
    if (!view)
        return DISP_E_MEMBERNOTFOUND;
    if (path.empty()) {
        // Also a refusal or a cancelled save-as dialog answers a failure: nothing was saved.
        hr = view->Save();
        // Other success codes of the view are folded into S_OK.
        return FAILED(hr) ? hr : S_OK;
    }
    // The question is asked only when the path exists, which also holds for a folder. Any answer
    // but Yes leaves the file alone and still returns S_OK, so the script cannot tell a declined
    // overwrite from a save.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        frame->ShowScriptMessage(FormatResource(IDS_VIEW_OVERWRITE_ASK, path),
                                 LoadResourceString(IDS_VIEW_SAVE_AS_CAPTION), MB_YESNO | MB_ICONWARNING) != IDYES)
        return S_OK;
    // A save that fails was told to the user by the document; the script learns it too.
    return FAILED(document->Save(path, 0, true, 0)) ? E_FAIL : S_OK;
}

HRESULT DocWrite(CQVWshObj* object, DISPPARAMS* params, bool newLine)
{
    HRESULT hr;
    CQVDocument* document = DocWithArgs(object, params, hr, 1, UINT_MAX, {VT_BSTR});
    if (!document)
        return hr;
    // The text goes in at the cursor the frame keeps for this document; without one there is no
    // place to write, and the call fails before the read-only test.
    CQVCursor* cursor = object->GetFrame()->GetDocumentCursor(document);
    if (!cursor)
        return DISP_E_MEMBERNOTFOUND;
    if (document->IsReadOnly())
        return E_ACCESSDENIED;
    std::wstring text = wsh::Text(params, 0);
    // The end is handed over as CR LF whatever line ends the document has.
    if (newLine)
        text += L"\r\n";
    return cursor->InsertText(text.c_str(), static_cast<int32_t>(text.size()), false, false) ? S_OK : E_FAIL;
}

HRESULT DocWriteText(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*) { return DocWrite(object, params, false); }
HRESULT DocWriteLine(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*) { return DocWrite(object, params, true); }

// The position of a row is its dispatch id: FormatName is 100, FullName 101, Text 106. Inserting
// or moving a row changes the ids of those behind it. Only rows with a second routine can be
// written, and the row with the null name must stay last.
const QV_WSH_MEMBER kDocumentMembers[] = {
    {L"FormatName", DocFormatName, DocPutFormatName, 0, QV_WSH_PROPERTY},
    {L"FullName", DocFullName, nullptr, 0, QV_WSH_PROPERTY},
    {L"Name", DocName, nullptr, 0, QV_WSH_PROPERTY},
    {L"Path", DocPath, nullptr, 0, QV_WSH_PROPERTY},
    {L"Saved", DocSaved, nullptr, 0, QV_WSH_PROPERTY},
    {L"selection", DocSelection, nullptr, 0, QV_WSH_PROPERTY},
    {L"Text", DocText, DocPutText, 0, QV_WSH_PROPERTY},
    {L"Activate", DocActivate, nullptr, 0, QV_WSH_METHOD},
    {L"close", DocClose, nullptr, 0, QV_WSH_METHOD},
    {L"CopyFullName", DocCopyFullName, nullptr, 0, QV_WSH_METHOD},
    {L"CopyPath", DocCopyPath, nullptr, 0, QV_WSH_METHOD},
    {L"GetLine", DocGetLine, nullptr, 0, QV_WSH_METHOD},
    {L"GetLines", DocGetLines, nullptr, 0, QV_WSH_METHOD},
    {L"NewWindow", DocNewWindow, nullptr, 0, QV_WSH_METHOD},
    {L"Redo", DocRedo, nullptr, 0, QV_WSH_METHOD},
    {L"Save", DocSave, nullptr, 0, QV_WSH_METHOD},
    {L"Undo", DocUndo, nullptr, 0, QV_WSH_METHOD},
    {L"write", DocWriteText, nullptr, 0, QV_WSH_METHOD},
    {L"writeln", DocWriteLine, nullptr, 0, QV_WSH_METHOD},
    {L"eGetLineView", nullptr, nullptr, 1, QV_WSH_CONSTANT},
    {L"eGetLineWithNewLines", nullptr, nullptr, 2, QV_WSH_CONSTANT},
    {nullptr, nullptr, nullptr, 0, 0},
};

// ---- Documents ----

HRESULT DocsCount(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    if (FAILED(hr))
        return hr;
    // Counted anew on each read, so the number follows documents opened or closed while the script
    // runs.
    return wsh::ReturnInt(result, static_cast<LONG>(object->GetFrame()->GetOpenDocuments().size()));
}

HRESULT DocsItem(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    const HRESULT hr = wsh::CheckArgs(params, 1, UINT_MAX, {VT_I4});
    if (FAILED(hr))
        return hr;
    IQVScriptFrame* frame = object->GetFrame();
    const std::vector<CQVDocument*> documents = frame->GetOpenDocuments();
    const LONG index = wsh::Int(params, 0);
    // Item counts from 1: with 3 documents, 1 to 3 are valid and 0 and 4 fail. Negative values are
    // caught first, because the cast to size_t would make them huge.
    if (index < 1 || static_cast<size_t>(index) > documents.size())
        return DISP_E_BADINDEX;
    HWND child = frame->FindChildByDocument(documents[index - 1]);
    // The object is asked of the site's editor object by child window, not made here, so this
    // routine needs an object that has a site.
    return wsh::ReturnObject(result, object->GetSite()->GetEditorObject()->GetDocumentObject(child));
}

// Enumeration has no row here; it comes in as DISPID_NEWENUM and is answered by
// CQVWshObjDocuments::NewEnum.
const QV_WSH_MEMBER kDocumentsMembers[] = {
    {L"Count", DocsCount, nullptr, 0, QV_WSH_PROPERTY},
    {L"Item", DocsItem, nullptr, 0, QV_WSH_PROPERTY},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

CQVWshObjDocument::CQVWshObjDocument(CQVWshSite* site, IQVScriptFrame* frame, CQVDocument* document)
    : CQVWshObj(site, frame), m_pDocument(document)
{
    // The token tells later whether the document still lives without keeping it alive. A null
    // document is allowed; GetDocument then answers null for good.
    if (document)
        m_life = document->GetLifeToken();
}

CQVWshObjDocument::~CQVWshObjDocument()
{
    // Gives back the reference that GetSelectionObject took for the cache. A script that still
    // holds the selection keeps it alive through its own.
    if (m_pSelection)
        m_pSelection->Release();
}

const QV_WSH_MEMBER* CQVWshObjDocument::GetMemberTable() { return kDocumentMembers; }

// Returns a cached selection object, made on first use and replaced once its view has gone. The
// pointer is borrowed: the cache owns the reference, and a caller that hands it on must take its
// own, as wsh::ReturnObject does.
CQVWshObjSelection* CQVWshObjDocument::GetSelectionObject()
{
    CQVDocument* document = GetDocument();
    if (!document)
        return nullptr;
    if (m_pSelection && m_pSelection->GetView())
        return m_pSelection;
    IQVScriptFrame* frame = GetFrame();
    const HWND child = frame->FindChildByDocument(document);
    CQVEditorView* view = child ? frame->GetScriptChildView(child) : nullptr;
    // With no view to bind to, the old selection object is returned, or null if there never was
    // one. The cache is let go only below, where a replacement can be made.
    if (!view)
        return m_pSelection;
    if (m_pSelection)
        m_pSelection->Release();
    m_pSelection = new CQVWshObjSelection(GetSite(), frame, document, child, view);
    // A new object starts with a count of 0; this makes it 1, the reference of the cache.
    m_pSelection->AddRef();
    return m_pSelection;
}

CQVDocument* CQVWshObjDocument::GetDocument() const
{
    // The token must be tested before the pointer is used for the lookup: a new document could lie
    // at the address of a closed one and would be taken for it.
    if (!m_pDocument || m_life.expired())
        return nullptr;
    // A document still open but no longer in this frame belongs to another frame's thread.
    return GetFrame()->FindChildByDocument(m_pDocument) ? m_pDocument : nullptr;
}

const QV_WSH_MEMBER* CQVWshObjDocuments::GetMemberTable() { return kDocumentsMembers; }

HRESULT CQVWshObjDocuments::NewEnum(WORD, DISPPARAMS*, VARIANT* result)
{
    auto* enumerator = new CQVWshObjDocumentsEnum(GetSite(), GetFrame());
    // The count goes from 0 to 1, and that one reference passes to the caller through the result,
    // so no further AddRef follows. Without a result, the Release below deletes the enumerator
    // again.
    enumerator->AddRef();
    if (!result) {
        enumerator->Release();
        return S_OK;
    }
    V_VT(result) = VT_UNKNOWN;
    V_UNKNOWN(result) = enumerator;
    return S_OK;
}

CQVWshObjDocumentsEnum::CQVWshObjDocumentsEnum(CQVWshSite* site, IQVScriptFrame* frame)
    : m_calls(site ? site->GetCalls() : nullptr), m_pFrame(frame), m_pSite(site)
{
    // Takes a snapshot of the open documents, each with its life token. Documents opened later do
    // not appear in the loop, and closing one during it does not shift the positions.
    for (CQVDocument* document : frame->GetOpenDocuments())
        m_documents.emplace_back(document, document->GetLifeToken());
}

HRESULT CQVWshObjDocumentsEnum::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IEnumVARIANT))
        return E_NOINTERFACE;
    *out = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
}

ULONG CQVWshObjDocumentsEnum::AddRef() { return ++m_nRef; }

ULONG CQVWshObjDocumentsEnum::Release()
{
    // The count is kept in a local because the object may be gone by the return, when m_nRef can
    // no longer be read.
    const ULONG n = --m_nRef;
    if (n == 0) {
        if (m_calls)
            m_calls->Destroy([this] { delete this; });
        else
            delete this;
    }
    return n;
}

// Next, Skip and Reset do their work through here, so the position is handled where the site's
// calls run it; without calls the work runs at once on the calling thread. The work captures
// locals by reference and must finish before this returns.
HRESULT CQVWshObjDocumentsEnum::OnFrameThread(const std::function<HRESULT()>& work)
{
    return m_calls ? m_calls->Call(work) : work();
}

HRESULT CQVWshObjDocumentsEnum::Next(ULONG count, VARIANT* slots, ULONG* fetched)
{
    // Zeroed before the call is handed over, so the caller reads 0 on each path that delivers
    // nothing.
    if (fetched)
        *fetched = 0;
    return OnFrameThread([&] { return NextHere(count, slots, fetched); });
}

HRESULT CQVWshObjDocumentsEnum::NextHere(ULONG count, VARIANT* slots, ULONG* fetched)
{
    // The engine's frames cannot be unwound through: an object that cannot be made is a failure,
    // and what was delivered before it is taken back.
    ULONG delivered = 0;
    // Kept for the way back: if a call for 3 at position 2 runs out of memory on the third object,
    // the two delivered slots are cleared, the position returns to 2 and the fetched count to 0.
    const size_t start = m_position;
    try {
        return NextObjects(count, slots, fetched, delivered);
    } catch (const std::bad_alloc&) {
        for (ULONG i = 0; i < delivered; ++i)
            VariantClear(&slots[i]);
        m_position = start;
        if (fetched)
            *fetched = 0;
        return E_OUTOFMEMORY;
    }
}

HRESULT CQVWshObjDocumentsEnum::NextObjects(ULONG count, VARIANT* slots, ULONG* fetched, ULONG& delivered)
{
    // The end is tested before the slots, so a finished enumeration answers S_FALSE even when
    // slots is null.
    if (m_position >= m_documents.size())
        return S_FALSE;
    if (!slots)
        return E_POINTER;
    // Limiting the count to what is left keeps the sum inside the list: with 5 documents at
    // position 3, a call for 10 ends at 5, delivers 2 and answers S_FALSE.
    const size_t end = m_position + std::min<size_t>(count, m_documents.size() - m_position);
    for (; m_position < end; ++m_position) {
        const auto& entry = m_documents[m_position];
        // A document closed since the snapshot is never touched: its child is looked up by
        // pointer only while the document lives.
        HWND child = entry.second.expired() ? nullptr : m_pFrame->FindChildByDocument(entry.first);
        // Slots are initialised, not cleared, so whatever the caller left in them is overwritten
        // and not released.
        VariantInit(&slots[delivered]);
        // A closed document still uses up its slot, with whatever the editor object gives for a
        // null child.
        wsh::ReturnObject(&slots[delivered], m_pSite->GetEditorObject()->GetDocumentObject(child));
        // Raised only once the slot is filled; NextHere reads this count after an exception to
        // know which slots to clear.
        ++delivered;
    }
    if (fetched)
        *fetched = delivered;
    return delivered == count ? S_OK : S_FALSE;
}

HRESULT CQVWshObjDocumentsEnum::Skip(ULONG count)
{
    return OnFrameThread([&] {
        const size_t left = m_documents.size() - m_position;
        // Stops at the end of the list: with 2 left, skipping 4 moves by 2 and answers S_FALSE,
        // while skipping exactly 2 answers S_OK.
        m_position += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    });
}

HRESULT CQVWshObjDocumentsEnum::Reset()
{
    return OnFrameThread([&] {
        // Starts again on the same snapshot; the open documents are not read anew.
        m_position = 0;
        return S_OK;
    });
}

HRESULT CQVWshObjDocumentsEnum::Clone(IEnumVARIANT** out)
{
    // Callers get a null pointer together with the failure, never an uninitialised one.
    if (out)
        *out = nullptr;
    return E_FAIL;
}
