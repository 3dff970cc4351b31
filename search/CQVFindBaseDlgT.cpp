// The helpers the modeless search dialogs share: sending a search to a view, whether a search
// text can be searched, and the text a history box has selected.
#include "search/CQVFindBaseDlgT.h"
#include "base/ProgramMessages.h"
#include "search/FindText.h"

void SendFindToView(HWND view, const CQVFindCondition& condition, int incremental)
{
    if (view && ::IsWindow(view))
        SendLocalRecord(view, WM_QV_FIND, &condition, incremental);
}

bool IsUsableFindText(const std::wstring& text, int regexp)
{
    return !text.empty() && (!regexp || IsValidRegexPattern(text.c_str()));
}

std::wstring GetSelectedComboText(HWND combo)
{
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return std::wstring();
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}
