// The ClipboardData object. A clipboard that another program holds is a failure the script
// sees: nothing is emptied or written without the clipboard open.
#include "automation/CQVWshObjClipboardData.h"

#include "automation/IQVScriptFrame.h"
#include "editing/CQVClipboard.h"

namespace {

HRESULT ClipClearData(CQVWshObj* object, WORD, DISPPARAMS*, VARIANT*)
{
    CQVClipboard clipboard;
    if (!clipboard.Open(object->GetFrame()->GetScriptFrameWindow()))
        return E_FAIL;
    return ::EmptyClipboard() ? S_OK : E_FAIL;
}

HRESULT ClipGetData(CQVWshObj* object, WORD, DISPPARAMS*, VARIANT* result)
{
    CQVClipboard clipboard;
    if (!clipboard.Open(object->GetFrame()->GetScriptFrameWindow()))
        return E_FAIL;
    const wchar_t* text = nullptr;
    int32_t count = 0;
    clipboard.GetText(&text, &count);
    // The count takes in the terminating zero when there is one.
    while (count > 0 && text[count - 1] == 0)
        --count;
    return wsh::ReturnText(result, text ? std::wstring(text, static_cast<size_t>(count)) : std::wstring());
}

HRESULT ClipSetData(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr = wsh::CheckArgs(params, 1, UINT_MAX, {VT_BSTR});
    if (FAILED(hr))
        return hr;
    return CQVClipboard::SetString(object->GetFrame()->GetScriptFrameWindow(), wsh::Text(params, 0)) ? S_OK : E_FAIL;
}

const QV_WSH_MEMBER kClipboardMembers[] = {
    {L"clearData", ClipClearData, nullptr, 0, QV_WSH_METHOD},
    {L"getData", ClipGetData, nullptr, 0, QV_WSH_METHOD},
    {L"setData", ClipSetData, nullptr, 0, QV_WSH_METHOD},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

const QV_WSH_MEMBER* CQVWshObjClipboardData::GetMemberTable() { return kClipboardMembers; }
