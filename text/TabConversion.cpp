// Tabs and blanks of a text run.
#include "text/TabConversion.h"

#include "text/CharClass.h"

namespace {

// Columns the unit at i takes; the second half of a surrogate pair takes none, since the pair
// is one character drawn in two cells.
int UnitColumns(const wchar_t* s, size_t i)
{
    wchar_t c = s[i];
    // A low half at index 0, or without its high half before it, is measured by its class.
    if (c >= 0xDC00 && c <= 0xDFFF && i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF)
        return 0;
    return GetCharClass(&c) == QV_CHARCLASS_WIDE ? 2 : 1;
}

// The result lies past column even when column is itself a stop: at width 4, 5 gives 8 and 8 gives
// 12. The width must be at least 1, since it divides.
int NextStop(int column, int tabWidth) { return column + tabWidth - column % tabWidth; }

}  // namespace

std::wstring ExpandTabs(const wchar_t* source, size_t count, int column, int tabWidth)
{
    if (tabWidth < 1)
        tabWidth = 1;
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        wchar_t c = source[i];
        if (c == L'\t') {
            int stop = NextStop(column, tabWidth);
            out.append(static_cast<size_t>(stop - column), L' ');
            column = stop;
        } else {
            out += c;
            // CR and LF each restart the count, so the column passed in matters only up to the
            // first line end.
            column = (c == L'\r' || c == L'\n') ? 0 : column + UnitColumns(source, i);
        }
    }
    return out;
}

std::wstring CompressTabs(const wchar_t* source, size_t count, int column, int tabWidth)
{
    if (tabWidth < 1)
        tabWidth = 1;
    std::wstring out;
    out.reserve(count);
    size_t i = 0;
    while (i < count) {
        wchar_t c = source[i];
        if (c == L' ') {
            size_t run = 1;
            while (i + run < count && source[i + run] == L' ')
                ++run;
            i += run;
            // A lone blank stays a blank even when it ends right at a stop.
            if (run == 1) {
                out += L' ';
                ++column;
                continue;
            }
            // Each tab replaces the blanks up to the next stop: from column 2 at width 4, 7 blanks
            // become a tab to 4, a tab to 8 and one blank, ending at 9.
            while (run > 0) {
                int stop = NextStop(column, tabWidth);
                size_t reach = static_cast<size_t>(stop - column);
                if (reach <= run) {
                    out += L'\t';
                    column = stop;
                    run -= reach;
                } else {
                    out.append(run, L' ');
                    column += static_cast<int>(run);
                    run = 0;
                }
            }
            continue;
        }
        out += c;
        // A tab already there is kept, and so are blanks before it that reach no stop.
        if (c == L'\t')
            column = NextStop(column, tabWidth);
        else if (c == L'\r' || c == L'\n')
            column = 0;
        else
            column += UnitColumns(source, i);
        ++i;
    }
    return out;
}
