// Tabs and blanks of a text run: tabs expanded to blanks and runs of blanks compressed to tabs,
// counting columns as the editor shows them.
#pragma once
#include <cstddef>
#include <string>

// A wide character (coarse class 30) takes two columns, a surrogate pair two in all; CR and LF
// start column 0 again. A tab width below 1 counts as 1.

// Every tab becomes the blanks up to the next tab stop.
std::wstring ExpandTabs(const wchar_t* source, size_t count, int column, int tabWidth);
// Runs of two or more blanks become tabs wherever a whole stretch reaches a tab stop.
std::wstring CompressTabs(const wchar_t* source, size_t count, int column, int tabWidth);
