// CQVWshObjSelection: the script object of the caret and selection of one editor view. Its
// members read the caret, the anchor and the selection, move the caret as the keyboard does,
// and edit, convert, search and set bookmarks through the same cursor and view operations as the
// editor's commands, each request one undo step.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "automation/CQVWshObj.h"

class CQVCursor;
class CQVDocument;
class CQVEditorView;
class CQVText;

// Threads: the script's UI thread only (see CQVWshObj).
class CQVWshObjSelection : public CQVWshObj {
public:
    // The view that shows the document in the MDI child; none of them is owned.
    CQVWshObjSelection(CQVWshSite* site, IQVScriptFrame* frame, CQVDocument* document, HWND child,
                       CQVEditorView* view);

    const QV_WSH_MEMBER* GetMemberTable() override;

    // The view while it still shows the document in its child of the script's frame, else null:
    // the user or the script may close either while the script runs, and the members then answer
    // DISP_E_MEMBERNOTFOUND instead of reaching a view that is gone. The pointers kept are only
    // compared with what the frame has now, never followed before that.
    CQVEditorView* GetView() const;
    CQVDocument* GetDocument() const { return GetView() ? m_pDocument : nullptr; }

    // The cursor of a member routine's object, or null while its view is gone.
    static CQVCursor* CursorOf(CQVWshObj* object);
    // The same once the arguments pass wsh::CheckArgs; null with the failure in hr.
    static CQVCursor* CursorWithArgs(CQVWshObj* object, const DISPPARAMS* params, HRESULT& hr, UINT least, UINT most,
                                     std::initializer_list<VARTYPE> types = {});

    // The text of the date members: kind 1 time then date ("9:05 2024/03/07"), kind 2 date then
    // time ("2024/03/07 9:05"); empty for any other kind.
    static std::wstring FormatDate(LONG kind, const SYSTEMTIME& time);
    // The lines of a text file to insert, each with its line end, its code detected (code page
    // 932 when nothing else fits); a file that cannot be read or is too large fails with the
    // reason, and an empty file gives no line.
    static HRESULT ReadTextFile(const std::wstring& path, CQVText& text);

private:
    CQVDocument* m_pDocument;          // not owned
    std::weak_ptr<const void> m_life;  // the document's life token
    HWND m_hChild;
    CQVEditorView* m_pView;            // not owned
};

// The editing, find and bookmark members, kept apart from the moves; the member table joins them.
namespace wsh_selection {

HRESULT ChangeCase(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT ChangeWidth(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT ClearBookmark(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Copy(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT CopyLink(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Cut(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Delete(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT DeleteLeft(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT DestructiveInsert(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT DuplicateLine(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Find(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT FindRepeat(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Indent(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT InsertDate(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT InsertFromFile(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT LineOpen(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT NewLine(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT NextBookmark(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT OpenLink(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Paste(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT PreviousBookmark(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Replace(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT SetBookmark(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Tabify(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT UnIndent(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
HRESULT Untabify(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);
// The text write: a non-empty text replaces the selection as one undo step.
HRESULT PutText(CQVWshObj* object, WORD flags, DISPPARAMS* params, VARIANT* result);

}  // namespace wsh_selection
