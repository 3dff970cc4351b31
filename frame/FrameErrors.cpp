// Reports of exceptions that the frame's loops and handlers catch and survive.
#include "frame/FrameErrors.h"
#include <string>

void ReportFrameException(const wchar_t* functionName)
{
    std::wstring text = L"例外が発生しました。\r\n";
    text += functionName ? functionName : L"";
    MessageBoxW(GetActiveWindow(), text.c_str(), L"例外発生", MB_OK | MB_ICONERROR);
}
