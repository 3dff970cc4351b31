// The text of a file as the editor reads it, for comparing files before and after a change.
#pragma once

#include <string>

#include "text/CQVLine.h"
#include "text/TextFileR.h"

// The text of the file as read in the code (0: detected, else fallback), line ends included;
// detected, when given, takes the code the reader used.
inline std::wstring ReadDecodedText(const std::wstring& path, int code, int fallback, int* detected = nullptr)
{
    TextFileR reader(code, fallback);
    if (!reader.Open(path.c_str()))
        return L"<unreadable>";
    if (detected)
        *detected = reader.GetCharCode();
    std::wstring text;
    wchar_t* buffer = reader.GetScratch(TextFileR::kLineBufferUnits);
    while (reader.GetStatus() != TextFileRPimpl::kStatusEnd) {
        int32_t eol;
        size_t n = reader.ReadBuf(buffer, TextFileR::kLineBufferUnits, eol);
        text.append(buffer, n);
        text += GetEolText(eol);
    }
    return text;
}
