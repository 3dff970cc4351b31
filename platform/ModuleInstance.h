// ModuleInstance: the module (program or library) that the calling code was linked into.
#pragma once
#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace platform {
// The layer is linked into each module statically, so this names the right one also inside a
// library: its window classes and resources, not the host program's.
inline HINSTANCE ThisModule()
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}
}  // namespace platform
