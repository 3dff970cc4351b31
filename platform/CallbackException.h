// CallbackException: hands an exception caught in a window procedure over to the code that
// called into the system (the message loop, a modal call), which throws it again.
#pragma once

namespace platform {
// An exception must not leave a window procedure: the system may swallow it on the way back
// through its own frames. Procedures keep the first one here; the message loop (or the
// modal call that ran the procedure) throws it again once the system has returned.
void KeepCallbackException();
// Throws the kept exception, if any, and forgets it.
void RethrowCallbackException();
}  // namespace platform
