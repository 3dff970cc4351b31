// Vemo.exe program entry.
#include <windows.h>
#include "core/Object.h"
#include "core/SmallObjectPool.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    g_pSmallObjectPool = new CQVSmallObjectPool;
    delete g_pSmallObjectPool;
    g_pSmallObjectPool = nullptr;
    return 0;
}
