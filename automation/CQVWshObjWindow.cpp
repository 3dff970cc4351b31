// The global Window object of a script.
#include "automation/CQVWshObjWindow.h"

#include <algorithm>

#include "automation/CQVScriptCalls.h"
#include "automation/CQVWshObjClipboardData.h"
#include "automation/CQVWshObjDocument.h"
#include "automation/CQVWshObjEditor.h"
#include "automation/CQVWshObjPopupMenu.h"
#include "automation/CQVWshSite.h"
#include "automation/IQVScriptFrame.h"
#include "base/Utility.h"
#include "resources/MainFrameIds.h"
#include "view/CQVEditorView.h"

namespace {

// The downcast is unchecked. It relies on these routines being reached through kWindowMembers, the
// table that CQVWshObjWindow itself hands out.
CQVWshObjWindow* WindowOf(CQVWshObj* object) { return static_cast<CQVWshObjWindow*>(object); }

// The active view of a member routine whose arguments pass wsh::CheckArgs; null with
// DISP_E_EXCEPTION in hr without a view, or with the arguments' failure.
CQVEditorView* WinViewWithArgs(CQVWshObj* object, const DISPPARAMS* params, HRESULT& hr, UINT least, UINT most,
                               std::initializer_list<VARTYPE> types = {})
{
    // The view is looked up before the arguments are checked, so without a view even a call with
    // wrong arguments ends in DISP_E_EXCEPTION.
    CQVEditorView* view = WindowOf(object)->GetActiveView();
    hr = view ? wsh::CheckArgs(params, least, most, types) : DISP_E_EXCEPTION;
    // A null view and a failed hr go together here, which is why callers that test hr can use the
    // view without a null check of their own.
    return SUCCEEDED(hr) ? view : nullptr;
}

HRESULT WinClipboardData(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    return FAILED(hr) ? hr : wsh::ReturnObject(result, object->GetSite()->GetClipboardDataObject());
}

HRESULT WinDocument(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    // The document is reached through the editor object with a null argument, the same call that
    // CQVWshSite::FindItem makes for the named item Document. Keep the two alike, or the property
    // and the named item could differ.
    return FAILED(hr) ? hr
                      : wsh::ReturnObject(result, object->GetSite()->GetEditorObject()->GetDocumentObject(nullptr));
}

HRESULT WinEditor(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    return FAILED(hr) ? hr : wsh::ReturnObject(result, object->GetSite()->GetEditorObject());
}

HRESULT WinScrollRead(CQVWshObj* object, DISPPARAMS* params, VARIANT* result, int bar)
{
    HRESULT hr;
    CQVEditorView* view = WinViewWithArgs(object, params, hr, 0, 0);
    // Scripts count scroll positions from 1 and the view from 0, so a view at position 0 reads as
    // 1. WinScrollWrite takes the 1 off again.
    return FAILED(hr) ? hr : wsh::ReturnInt(result, view->GetScrollPosition(bar) + 1);
}

HRESULT WinScrollWrite(CQVWshObj* object, DISPPARAMS* params, int bar)
{
    HRESULT hr;
    CQVEditorView* view = WinViewWithArgs(object, params, hr, 1, 1, {VT_I4});
    if (FAILED(hr))
        return hr;
    // ScrollBy wants a distance, so the 1-based target becomes a 0-based one and the current
    // position is taken off: writing 11 with the view at 4 gives 11 - 1 - 4 = 6. The sum is done
    // in long long because a target near the LONG minimum would overflow 32 bits. The clamp to
    // half the int range makes the cast lossless and leaves headroom for adding the move to a
    // position.
    const int move = static_cast<int>(std::clamp<long long>(
        static_cast<long long>(wsh::Int(params, 0)) - 1 - view->GetScrollPosition(bar), INT_MIN / 2, INT_MAX / 2));
    if (bar == SB_HORZ)
        view->ScrollBy(move, 0);
    else
        view->ScrollBy(0, move);
    return S_OK;
}

HRESULT WinScrollX(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    return WinScrollRead(object, params, result, SB_HORZ);
}
HRESULT WinPutScrollX(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*) { return WinScrollWrite(object, params, SB_HORZ); }
HRESULT WinScrollY(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    return WinScrollRead(object, params, result, SB_VERT);
}
HRESULT WinPutScrollY(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*) { return WinScrollWrite(object, params, SB_VERT); }

HRESULT WinStatus(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    return FAILED(hr) ? hr : wsh::ReturnText(result, object->GetFrame()->GetStatusMessage());
}

HRESULT WinPutStatus(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    // The upper limit of UINT_MAX lets surplus arguments through; just the first one is read.
    HRESULT hr = wsh::CheckArgs(params, 1, UINT_MAX, {VT_BSTR});
    if (SUCCEEDED(hr))
        object->GetFrame()->SetStatusMessage(wsh::Text(params, 0));
    return hr;
}

HRESULT WinPutRedraw(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVEditorView* view = WinViewWithArgs(object, params, hr, 1, 1, {VT_BOOL});
    // Goes through the window object instead of messaging the view directly, so that a view left
    // without drawing is remembered and restored by the destructor.
    if (SUCCEEDED(hr))
        WindowOf(object)->SetRedraw(view->m_hWnd, wsh::IsTrue(params, 0));
    return hr;
}

HRESULT WinHighlight(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr;
    CQVEditorView* view = WinViewWithArgs(object, params, hr, 0, 0);
    return FAILED(hr) ? hr : wsh::ReturnText(result, view->GetHighlightCondition().Text);
}

HRESULT WinPutHighlight(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr;
    CQVEditorView* view = WinViewWithArgs(object, params, hr, 1, UINT_MAX, {VT_BSTR});
    if (FAILED(hr))
        return hr;
    // Starts from a copy of the frame's find condition and replaces just the text, so the other
    // settings of the highlight follow the current search while the frame's own condition is not
    // assigned to.
    CQVFindCondition condition = object->GetFrame()->GetFindCondition();
    condition.Text = wsh::Text(params, 0);
    view->HighlightText(condition);
    return S_OK;
}

// alert and confirm: the value as text in the product's box.
HRESULT WinBox(CQVWshObj* object, DISPPARAMS* params, UINT type, int& answer)
{
    // Each step runs only if the one before succeeded. When the value cannot be turned into text
    // no box appears, and answer keeps what the caller put there.
    HRESULT hr = wsh::CheckCount(params, 1, UINT_MAX);
    std::wstring text;
    if (SUCCEEDED(hr))
        hr = CQVWshObj::VariantToText(wsh::Arg(params, 0), text);
    if (SUCCEEDED(hr))
        answer = object->GetFrame()->ShowScriptMessage(text, LoadResourceString(IDR_MAINFRAME), type);
    return hr;
}

HRESULT WinAlert(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    int answer = 0;
    return WinBox(object, params, MB_OK | MB_ICONWARNING, answer);
}

HRESULT WinConfirm(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    int answer = 0;
    const HRESULT hr = WinBox(object, params, MB_OKCANCEL | MB_ICONINFORMATION, answer);
    // Only IDOK counts as consent; any other answer reads as false.
    return FAILED(hr) ? hr : wsh::ReturnBool(result, answer == IDOK);
}

HRESULT WinClose(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    // Without an active child there is nothing to close, and the call still succeeds.
    if (SUCCEEDED(hr) && object->GetFrame()->GetScriptActiveChild())
        object->GetFrame()->CloseActiveChild();
    return hr;
}

HRESULT WinCreatePopupMenu(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    const HRESULT hr = wsh::CheckCount(params, 0, 0);
    if (FAILED(hr))
        return hr;
    auto* menu = new CQVWshObjPopupMenu(object->GetSite(), object->GetFrame());
    // The local reference keeps the new menu alive across ReturnObject. Once Release gives it up,
    // the menu lives on only by references taken elsewhere, such as the result's.
    menu->AddRef();
    wsh::ReturnObject(result, menu);
    menu->Release();
    return S_OK;
}

HRESULT WinPrompt(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    // Both the message and the initial text are required; further arguments are ignored.
    HRESULT hr = wsh::CheckCount(params, 2, UINT_MAX);
    std::wstring message;
    std::wstring initial;
    if (SUCCEEDED(hr))
        hr = CQVWshObj::VariantToText(wsh::Arg(params, 0), message);
    if (SUCCEEDED(hr))
        hr = CQVWshObj::VariantToText(wsh::Arg(params, 1), initial);
    if (FAILED(hr))
        return hr;
    std::wstring answer;
    // When the frame returns false the script gets its initial text back, so prompt with "abc" as
    // second argument then yields "abc", not an empty or null value.
    if (!object->GetFrame()->PromptScriptText(message, initial, answer))
        answer = initial;
    return wsh::ReturnText(result, answer);
}

HRESULT WinSleep(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr = wsh::CheckArgs(params, 1, UINT_MAX, {VT_I4});
    // Passing the run's calls lets a stop cut the wait short; without them SleepServing would run
    // to its full time.
    if (SUCCEEDED(hr))
        CQVWshObjWindow::SleepServing(wsh::Int(params, 0), object->GetCalls().get());
    return hr;
}

// The first routine reads or calls a member, the second writes it. A null marks the direction a
// member lacks: Redraw can be written but not read, editor read but not written. The row of nulls
// closes the table, so new members go above it.
const QV_WSH_MEMBER kWindowMembers[] = {
    {L"clipboardData", WinClipboardData, nullptr, 0, QV_WSH_PROPERTY},
    {L"document", WinDocument, nullptr, 0, QV_WSH_PROPERTY},
    {L"editor", WinEditor, nullptr, 0, QV_WSH_PROPERTY},
    {L"ScrollX", WinScrollX, WinPutScrollX, 0, QV_WSH_PROPERTY},
    {L"ScrollY", WinScrollY, WinPutScrollY, 0, QV_WSH_PROPERTY},
    {L"status", WinStatus, WinPutStatus, 0, QV_WSH_PROPERTY},
    {L"Redraw", nullptr, WinPutRedraw, 0, QV_WSH_PROPERTY},
    {L"Highlight", WinHighlight, WinPutHighlight, 0, QV_WSH_PROPERTY},
    {L"alert", WinAlert, nullptr, 0, QV_WSH_METHOD},
    {L"Close", WinClose, nullptr, 0, QV_WSH_METHOD},
    {L"confirm", WinConfirm, nullptr, 0, QV_WSH_METHOD},
    {L"CreatePopupMenu", WinCreatePopupMenu, nullptr, 0, QV_WSH_METHOD},
    {L"prompt", WinPrompt, nullptr, 0, QV_WSH_METHOD},
    {L"Sleep", WinSleep, nullptr, 0, QV_WSH_METHOD},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

CQVWshObjWindow::~CQVWshObjWindow()
{
    // A view may have been closed since the script turned its drawing off, hence the IsWindow
    // test. A handle listed twice gets the same message twice.
    for (HWND view : m_redrawOff) {
        if (IsWindow(view))
            ::SendMessageW(view, WM_SETREDRAW, TRUE, 0);
    }
}

const QV_WSH_MEMBER* CQVWshObjWindow::GetMemberTable() { return kWindowMembers; }

// Nothing is cached: each call asks the frame again, so the result follows the active tab. Do not
// keep the pointer across anything that can dispatch messages, since the tab may close meanwhile.
CQVEditorView* CQVWshObjWindow::GetActiveView()
{
    IQVScriptFrame* frame = GetFrame();
    HWND child = frame->GetScriptActiveChild();
    return child ? frame->GetScriptChildView(child) : nullptr;
}

// WM_SETREDRAW with TRUE does not repaint by itself, so turning drawing on also invalidates the
// whole view to show what changed in between.
void CQVWshObjWindow::SetRedraw(HWND view, bool on)
{
    ::SendMessageW(view, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (!on) {
        // Added without looking for an earlier entry, while turning on removes one entry. Off,
        // off, on therefore leaves one handle behind, and the destructor sends that view one more
        // TRUE.
        m_redrawOff.push_back(view);
        return;
    }
    ::InvalidateRect(view, nullptr, TRUE);
    const auto found = std::find(m_redrawOff.begin(), m_redrawOff.end(), view);
    if (found != m_redrawOff.end())
        m_redrawOff.erase(found);
}

void CQVWshObjWindow::SleepServing(LONG milliseconds, CQVScriptCalls* calls)
{
    // Zero is handled before the first MarkYield, so it neither counts as a yield nor dispatches a
    // message.
    if (milliseconds == 0) {
        ::Sleep(0);
        return;
    }
    if (calls && milliseconds > 0)
        calls->MarkYield();
    constexpr LONG kSlice = 50;
    // A wait of 120 ms runs as slices of 50, 50 and 20, with at most three messages dispatched.
    // Only the slices are counted down, so time spent in message handlers makes the real wait
    // longer. The stop is tested before each slice and is thus noticed after the current slice and
    // its message. A negative value never enters the loop.
    for (LONG left = milliseconds; left > 0 && !(calls && calls->IsStopped());) {
        const LONG slice = std::min(left, kSlice);
        ::Sleep(static_cast<DWORD>(slice));
        left -= slice;
        MSG msg;
        // PM_REMOVE also takes WM_QUIT off the queue. It must be posted again with its exit code,
        // or the thread's own loop would never see it and would keep running.
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // Marked again after the message was handled, because a handler may have taken long since
        // the previous mark.
        if (calls)
            calls->MarkYield();
    }
}
