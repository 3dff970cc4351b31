// Wide formats the compiler must refuse; built once per case with -DCASE=n, and every case but
// 0 must fail to compile. Case 0 is the sound form of the same calls, so a failure of the
// others cannot come from anything else.
#include <string>
#include "platform/WideFormat.h"

int main()
{
    std::wstring name = L"CPlusPlus";
    wchar_t letter = L'A';
    int number = 1;
    (void)name, (void)letter, (void)number;
#if CASE == 0
    FormatText(L"%ls %lc %d %zu %p %5.2f %%", name, letter, number, sizeof(int), &number, 1.5);
#elif CASE == 1
    FormatText(L"書式 \"%s\" を追加します。", name);  // a bare "%s" means narrow to one runtime
#elif CASE == 2
    FormatText(L"%c", letter);  // a bare "%c" likewise
#elif CASE == 3
    FormatText(L"%d", name);  // a string where a number belongs
#elif CASE == 4
    FormatText(L"%ls", "narrow");  // a narrow string where a wide one belongs
#elif CASE == 5
    FormatText(L"%d %d", number);  // an argument missing
#elif CASE == 6
    FormatText(L"%d", number, number);  // an argument too many
#elif CASE == 7
    FormatText(L"%d", sizeof(int));  // a 64-bit size where a 32-bit number belongs
#elif CASE == 8
    const wchar_t* format = name.c_str();
    FormatText(format, number);  // not a literal: nothing could check it
#elif CASE == 9
    FormatText(L"%n", &number);  // writes through its argument
#endif
    return 0;
}
