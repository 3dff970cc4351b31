// Whether an in-process COM class that could not be made has a library to be made from.
#pragma once
#include <windows.h>

namespace platform {

// True when the failure to create the class means its library is not there to use: the class is
// not registered, or the library its registration names cannot be loaded (a missing or a
// disabled component). False when the library loads, so the failure is the class's or the
// system's own reason, which the caller tells as such.
bool IsInprocServerMissing(REFCLSID classId, HRESULT createFailure);

}  // namespace platform
