// UpdateHandOff: the update helpers this program started. Before the helper installs an update it
// asks every frame of the program to close (the registered close message, with its process id);
// a frame honours that only while a helper this program started for an update is running under
// that process id. Any other program on the desktop can send the same registered message, and
// from it nothing is closed.
#pragma once
#include <windows.h>

#include <string>

// Threads: every UI thread of the program starts helpers and asks; one lock guards the list of
// helpers, held only for the list itself (nothing waits under it).
class UpdateHandOff {
public:
    // Starts the helper with the parameters through the shell (verb "runas" asks for elevation,
    // null opens it) and keeps it until it has ended. Its process id, or 0 when it could not be
    // started.
    static DWORD Start(const std::wstring& helper, const std::wstring& parameters, const wchar_t* verb);
    // Whether a helper started here runs now with the process id job (helpers that have ended
    // are forgotten).
    static bool IsExpected(WPARAM job);
};
