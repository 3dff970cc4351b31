// ModuleInstance: the module (program or library) that the calling code was linked into,
// and the hand-over of exceptions that window procedures cannot let pass.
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

// An exception must not leave a window procedure: the system may swallow it on the way back
// through its own frames. Procedures keep the first one here; the message loop (or the
// modal call that ran the procedure) throws it again once the system has returned.
void KeepCallbackException();
// Throws the kept exception, if any, and forgets it.
void RethrowCallbackException();
}  // namespace platform
