// CQVWshObjClipboardData: the script object "ClipboardData": reads, writes and empties the text
// of the system clipboard, with the frame's window as the clipboard's owner.
#pragma once
#include "automation/CQVWshObj.h"

// Threads: the script's UI thread only (see CQVWshObj).
class CQVWshObjClipboardData : public CQVWshObj {
public:
    using CQVWshObj::CQVWshObj;
    const QV_WSH_MEMBER* GetMemberTable() override;
};
