// Writes one key before and one after the end-of-run destruction of the ini store, then returns
// without destroying the store again: the process-exit hook has to write the second key.
#include "core/CQVProfile.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    CQVProfile::GetInstance()->WriteString(L"s", L"before", L"1", argv[1]);
    CQVProfile::DestroyInstance();
    CQVProfile::GetInstance()->LoadFile(argv[1]);
    CQVProfile::GetInstance()->WriteString(L"s", L"after", L"2", argv[1]);
    return 0;
}
