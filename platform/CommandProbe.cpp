// CommandProbe: the registered probe message and the question through it.
#include "platform/CommandProbe.h"

namespace platform {

UINT GetCommandProbeMessage()
{
    // Registering twice from two threads gives the same number, so no lock is needed.
    static const UINT message = ::RegisterWindowMessageW(L"QV_Probe_Command");
    return message;
}

bool HasCommandHandler(HWND window, UINT id)
{
    return window && ::SendMessageW(window, GetCommandProbeMessage(), MAKEWPARAM(id, 0), 0) == 1;
}

}  // namespace platform
