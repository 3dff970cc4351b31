// Regular expressions that name a line end, over texts with each kind of line end: the editor's
// replace all and the replace in folders must change a text alike (one table, both tests run it).
#pragma once

struct LineEndPatternCase {
    const char* what;
    const wchar_t* text;
    const wchar_t* pattern;
    const wchar_t* replacement;
    const wchar_t* after;
    int count;
};

inline const LineEndPatternCase kLineEndPatternCases[] = {
    {"no CR in an LF text", L"a\nb\nc", L"\\r", L"", L"a\nb\nc", 0},
    {"LF named before a CR LF", L"a,\r\nb", L",\\n", L",", L"a,b", 1},
    {"lone CRs only", L"a\rb\r\nc\nd", L"\\r(?!\\n)", L"-", L"a-b\r\nc\nd", 1},
    {"CR LF named, LF ends stay", L"a\r\nb\nc", L"\\r\\n", L"+", L"a+b\nc", 1},
};
