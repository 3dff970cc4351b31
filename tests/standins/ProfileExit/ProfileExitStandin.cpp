// Writes one key before and one after DestroySingletons (as at the end of the main routine),
// then just returns: the store's process-exit hook has to write the second key.
#include "base/Singletons.h"
#include "settings/CQVProfile.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    CQVProfile::GetInstance()->WriteString(L"s", L"before", L"1", argv[1]);
    DestroySingletons();
    CQVProfile::GetInstance()->LoadFile(argv[1]);
    CQVProfile::GetInstance()->WriteString(L"s", L"after", L"2", argv[1]);
    return 0;
}
