// The main frames' side of the options dialog.
#include "frame/CQVFrameOptionHost.h"

#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "panes/CQVTabHistory.h"

namespace {

// The owner's frame when it runs on this thread; another thread's lists are not touched here.
CMainFrame* OwnFrame(HWND owner)
{
    CMainFrame* frame = owner ? CQVMainFrameList::GetInstance()->FindFrame(owner) : nullptr;
    if (!frame || ::GetWindowThreadProcessId(frame->m_hWnd, nullptr) != ::GetCurrentThreadId())
        return nullptr;
    return frame;
}

}  // namespace

std::vector<HWND> CQVFrameOptionHost::FrameWindows()
{
    std::vector<HWND> windows;
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries()) {
        if (entry.window)
            windows.push_back(entry.window);
    }
    return windows;
}

void CQVFrameOptionHost::ClearRecentFiles(HWND owner)
{
    if (CMainFrame* frame = OwnFrame(owner))
        frame->ReloadRecentFiles();
}

void CQVFrameOptionHost::ClearRecentFolders(HWND owner)
{
    if (CMainFrame* frame = OwnFrame(owner))
        frame->ReloadRecentFolders();
}

void CQVFrameOptionHost::ClearInputHistory(HWND owner, int kind)
{
    if (CMainFrame* frame = OwnFrame(owner)) {
        frame->GetHistoryData().Clear(kind);
        frame->GetHistoryData().SaveHistory(kind, true);
    }
}

void CQVFrameOptionHost::ClearTabHistory()
{
    // The store and its file are the process's: cleared here whether or not a pane shows them;
    // the panes hear of it and refresh on their own threads.
    CQVTabHistory::GetInstance()->Clear();
}

CQVAccelItems CQVFrameOptionHost::GetShortcuts(HWND owner)
{
    CMainFrame* frame = OwnFrame(owner);
    if (frame && frame->GetAccelTable())
        return frame->GetAccelTable()->GetItems();
    return IQVOptionHost::GetShortcuts(owner);
}

void CQVFrameOptionHost::ApplyShortcuts(HWND owner, const CQVAccelItems& items)
{
    CMainFrame* frame = OwnFrame(owner);
    CQVAccelTable* table = frame ? frame->GetAccelTable() : nullptr;
    if (!table)
        return;
    table->SetItems(items);
    table->Build();
    // The frame's message loop and its find dialogs use the rebuilt handles from here; a first
    // stroke that was waiting for its second is forgotten.
    frame->UseMainAccelerators();
}
