// The helper's 8-bit strings and message boxes, and the dialog separator.
#include "helper/HelperUi.h"

#include <tuple>
#include "base/Utility.h"
#include "resources/HelperIds.h"

namespace helper {

// Prepares the helper's texts and paints small parts of its dialogs. Resource strings, error
// messages and other text start out as UTF-16 and pass through ToSystemCodePage when an 8-bit
// string is wanted; the message box functions then hand that to CenteredMessageBox. Inside this
// namespace a plain LoadResourceString is the 8-bit one, while ::LoadResourceString yields the
// wide text that FormatHelperString fills in. Nothing is kept between calls.
std::string LoadResourceString(UINT id)
{
    const wchar_t* text = nullptr;
    // A buffer size of 0 makes LoadStringW store a pointer to the resource itself instead of
    // copying. That text has no closing NUL, so the returned length must go with it.
    int n = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text)
        return std::string();
    return ToSystemCodePage(std::wstring(text, static_cast<size_t>(n)));
}

std::string ToSystemCodePage(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The first call measures. The count is in bytes and can exceed the characters: two kanji need
    // 4 bytes in code page 932.
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string SystemErrorText(DWORD error)
{
    return ToSystemCodePage(SystemErrorMessage(error));
}

std::wstring SystemErrorMessage(DWORD error)
{
    wchar_t* text = nullptr;
    // No arguments are supplied, so inserts such as %1 must be ignored. The system allocates the
    // buffer, hence the LocalFree.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring s = n && text ? std::wstring(text, n) : L"エラー " + std::to_wstring(error);
    if (text)
        LocalFree(text);
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r'))
        s.pop_back();
    return s;
}

std::wstring FormatHelperString(UINT id, std::initializer_list<std::wstring> arguments)
{
    std::wstring text = ::LoadResourceString(id);
    size_t at = 0;
    for (const std::wstring& argument : arguments) {
        // The search resumes behind the inserted text: "%s: %s" with "a%s" and "b" goes on at 3
        // and gives "a%s: b". Surplus arguments are dropped and surplus placeholders stay.
        at = text.find(L"%s", at);
        if (at == std::wstring::npos)
            break;
        text.replace(at, 2, argument);
        at += argument.size();
    }
    return text;
}

int MessageBoxFromResource(HWND owner, UINT textId, UINT captionId, UINT flags)
{
    return MessageBoxWithResourceCaption(owner, LoadResourceString(textId), captionId, flags);
}

int MessageBoxWithResourceCaption(HWND owner, const std::string& text, UINT captionId, UINT flags)
{
    return CenteredMessageBox(owner, text.c_str(), LoadResourceString(captionId).c_str(), flags);
}

void SetHelperIcons(HWND window)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto icon = [instance](int metricX, int metricY) {
        // LR_SHARED leaves the icon to the system, so nobody here destroys it.
        return reinterpret_cast<LPARAM>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_HELPER), IMAGE_ICON,
                                                   GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_SHARED));
    };
    SendMessageW(window, WM_SETICON, ICON_BIG, icon(SM_CXICON, SM_CYICON));
    SendMessageW(window, WM_SETICON, ICON_SMALL, icon(SM_CXSMICON, SM_CYSMICON));
}

void DrawDialogSeparator(HWND dialog, HDC dc, int buttonId)
{
    RECT client;
    RECT button;
    HWND control = GetDlgItem(dialog, buttonId);
    if (!control || !GetClientRect(dialog, &client) || !GetWindowRect(control, &button))
        return;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&button), 2);
    // With a client 300 wide and the button's top at 200, the line starts at 6,192 and is 288
    // wide.
    const int x = client.left + 6;
    const int y = button.top - 8;
    const int width = client.right - client.left - 12;
    if (width <= 0)
        return;
    auto fill = [dc](int left, int top, int w, int h, int colour) {
        RECT r{left, top, left + w, top + h};
        FillRect(dc, &r, GetSysColorBrush(colour));
    };
    // A 3-D frame 2 pixels high: top and left edges in shadow, right and bottom in highlight.
    fill(x, y, width - 1, 1, COLOR_BTNSHADOW);
    fill(x, y, 1, 1, COLOR_BTNSHADOW);
    fill(x + width - 1, y, 1, 2, COLOR_BTNHIGHLIGHT);
    fill(x, y + 1, width, 1, COLOR_BTNHIGHLIGHT);
}

void PaintDialogSeparator(HWND dialog, int buttonId)
{
    PAINTSTRUCT ps;
    // BeginPaint validates the update region; without it WM_PAINT would keep coming.
    HDC dc = BeginPaint(dialog, &ps);
    DrawDialogSeparator(dialog, dc, buttonId);
    EndPaint(dialog, &ps);
}

}  // namespace helper
