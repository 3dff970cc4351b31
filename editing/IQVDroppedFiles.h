// IQVDroppedFiles: where files dropped on an editor view go. The main frame that owns the view's
// window opens them; an editor never reads a dropped file as text. The program registers one
// handler at start-up, before the first UI thread; a drop without a handler is refused.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <cstdint>

class IQVDroppedFiles {
public:
    // The data offers CF_HDROP. window: the view under the drop, whose frame takes the files.
    // Answers as a drop listener does (handled stays 1 when the drop was taken), and sets the
    // effect.
    virtual int32_t OpenDroppedFiles(HWND window, IDataObject* data, DWORD keyState, DWORD* effect,
                                     int32_t* handled) = 0;

protected:
    ~IQVDroppedFiles() = default;
};

// Set once at start-up (null again at the end); read on the UI threads.
void SetDroppedFilesHandler(IQVDroppedFiles* handler);
IQVDroppedFiles* GetDroppedFilesHandler();
