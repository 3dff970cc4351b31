// IQVCommandRecorder: what the main frame's command routing needs of the macro recorder, and the
// process-wide slot where the macro manager installs itself.
#pragma once
#include <windows.h>

class IQVCommandRecorder {
public:
    virtual ~IQVCommandRecorder() = default;
    // Offered every command a main frame receives, also one that is disabled and will not run;
    // the recorder keeps it only while recording is on and decides itself which ids it skips.
    virtual void RecordCommand(UINT id) = 0;
};

// The installed recorder, or null while none is installed (no command is then recorded).
IQVCommandRecorder* GetCommandRecorder();
// Installs the recorder (null removes it) and answers the one it replaces. The recorder must
// outlive every frame that may still receive commands.
IQVCommandRecorder* SetCommandRecorder(IQVCommandRecorder* recorder);
