// CReplaceDocuments: the calls to the frames' threads and the replace in one child's document.
#include "frame/CReplaceDocuments.h"
#include <set>
#include "base/ProgramMessages.h"
#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "platform/PostedCall.h"
#include "search/QVReplaceRequest.h"

namespace {

// Only the outcome and the name are set; the count and the lines keep their defaults.
QV_DOCUMENT_REPLACE_RESULT RefusedDocument(const std::wstring& name)
{
    QV_DOCUMENT_REPLACE_RESULT result;
    result.outcome = QV_DOCUMENT_REPLACE_RESULT::Refused;
    result.name = name;
    return result;
}

}  // namespace

CReplaceDocuments::CReplaceDocuments(HWND frame, std::vector<HWND> activeOne, std::vector<HWND> all)
    : m_frame(frame), m_active(std::move(activeOne)), m_all(std::move(all))
{
}

// The view's replace is read back only as a count, so the matches are searched for here first to
// learn which lines will change. A window that is gone, or has no document, gives a result with
// its default outcome, which ReplaceInOpenFile reads as NotOpen.
QV_DOCUMENT_REPLACE_RESULT CReplaceDocuments::ReplaceInChild(HWND child, const QV_REPLACE_SPEC& spec)
{
    QV_DOCUMENT_REPLACE_RESULT result;
    CChildFrame* frame = ::IsWindow(child) ? GetChildFrameOf(child) : nullptr;
    CQVDocument* document = frame ? frame->GetDocument() : nullptr;
    if (!document)
        return result;
    // Set before the checks below, so that a refusal can name the document too.
    result.name = document->GetPathName().empty() ? document->GetUntitledName() : document->GetPathName();
    if (!document->CanChangeText() || document->IsReadOnly() || !frame->GetViewWindow())
        return RefusedDocument(result.name);
    // The scan runs once from the first position to the end, and the view gets this same copy, so
    // both work on the whole text whatever direction or selection the user searched with.
    CQVFindCondition condition = spec.condition;
    condition.Reverse = 0;
    condition.SelectOnly = 0;
    condition.Loop = 0;
    condition.Hilight = 0;  // the view's highlight stays as the user set it
    // The lines that hold a match, as the view's replace finds them.
    std::set<int32_t> matched;
    QV_TEXT_POS at = MakeTextPos(0, 0), start, end;
    const QV_TEXT_POS last = MakeTextPos(INT32_MAX, INT32_MAX);
    for (bool first = true; document->FindForward(condition, at, last, start, end, first); first = false) {
        matched.insert(start.line);
        // An end before the search position would send the scan backwards, and it could then go
        // round without end.
        if (end.line < at.line || (end.line == at.line && end.column < at.column))
            break;
        at = end;
    }
    if (matched.empty()) {
        result.outcome = QV_DOCUMENT_REPLACE_RESULT::NoMatch;
        return result;
    }
    // Taken before the send, which changes the document.
    const int32_t linesBefore = document->GetLineCount();
    QV_REPLACE_REQUEST request;
    request.text = spec.replacement;
    request.replaceAll = 1;
    request.record = 0;
    SendLocalRecord(child, WM_QV_REPLACE, &condition, reinterpret_cast<LPARAM>(&request));
    if (request.count <= 0) {
        result.outcome = QV_DOCUMENT_REPLACE_RESULT::NoMatch;
        return result;
    }
    result.outcome = QV_DOCUMENT_REPLACE_RESULT::Replaced;
    result.count = request.count;
    // Where the change put line breaks in or took them out, the old numbers name other lines.
    if (document->GetLineCount() == linesBefore) {
        // The lock is held while the text pointers are in use; each line is copied into the result
        // before it is released.
        CSingleLock lock(document->GetLock());
        for (int32_t line : matched) {
            const wchar_t* text = document->GetLineText(line);
            result.lines.emplace_back(line + 1, std::wstring(text ? text : L"", text ? document->GetLineLength(line) : 0));
        }
    }
    return result;
}

// The frames are asked one after another, and the first outcome other than NotOpen ends the round,
// so a file open in two frames is changed in the first one only. If a call did not run because the
// window is gone, the next frame is asked.
QV_DOCUMENT_REPLACE_RESULT CReplaceDocuments::ReplaceInOpenFile(const std::wstring& path, const QV_REPLACE_SPEC& spec,
                                                                const std::function<bool()>& stopped)
{
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries()) {
        if (!entry.window)
            continue;
        QV_DOCUMENT_REPLACE_RESULT result;
        const HWND window = entry.window;
        const bool ran = platform::CallOnWindowThread(
            window, WM_QV_POSTED_CALL,
            [&] {
                CMainFrame* frame = FindMainFrame(window);
                HWND child = frame ? frame->FindChildByPath(path) : nullptr;
                if (child)
                    result = ReplaceInChild(child, spec);
            },
            stopped);
        // A frame that did not answer may have the file open: the file is left alone.
        if (!ran && ::IsWindow(window))
            return RefusedDocument(path);
        if (result.outcome != QV_DOCUMENT_REPLACE_RESULT::NotOpen)
            return result;
    }
    return QV_DOCUMENT_REPLACE_RESULT();
}

// The window is looked up on the starting frame's thread, as ReplaceInChild needs. A call that did
// not run gives the default result, not Refused as in ReplaceInOpenFile.
QV_DOCUMENT_REPLACE_RESULT CReplaceDocuments::ReplaceInWindow(HWND window, const QV_REPLACE_SPEC& spec,
                                                              const std::function<bool()>& stopped)
{
    QV_DOCUMENT_REPLACE_RESULT result;
    if (!platform::CallOnWindowThread(
            m_frame, WM_QV_POSTED_CALL, [&] { result = ReplaceInChild(window, spec); }, stopped))
        return QV_DOCUMENT_REPLACE_RESULT();
    return result;
}
