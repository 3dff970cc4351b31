// Reports of exceptions that the frame's loops and handlers catch and survive.
#pragma once
#include <windows.h>

// Shows the exception report over the active window, naming the function that caught it.
void ReportFrameException(const wchar_t* functionName);
